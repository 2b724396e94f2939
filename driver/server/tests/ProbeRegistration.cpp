// The printer-information classes the sample models name, standing in for
// the command layer's own: the plain model object.
#include "driver/model/APrinterInformation.h"

namespace {

ACRPrinterInformation::AClassFactory<APrinterInformation> sSampleInformation(
    "ATVXPrinterInformation");
ACRPrinterInformation::AClassFactory<APrinterInformation> sSampleTarnwickInformation(
    "ATVXTarnwickPrinterInformation");

}  // namespace
