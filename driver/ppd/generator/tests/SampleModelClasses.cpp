// The printer-information classes the sample models name, standing in for
// the model classes the driver does not register yet: the plain model
// object.
#include "driver/model/APrinterInformation.h"

namespace {

ACRPrinterInformation::AClassFactory<APrinterInformation> sSampleInformation(
    "ATVXPrinterInformation");
ACRPrinterInformation::AClassFactory<APrinterInformation> sSampleTarnwickInformation(
    "ATVXTarnwickPrinterInformation");

}  // namespace
