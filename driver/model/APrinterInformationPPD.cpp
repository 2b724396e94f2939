// The model's provider of extra PPD attributes, made by the PPD layer
// through its creation hook.

#include <exception>

#include "driver/model/APrinterInformation.h"
#include "driver/ppd/model/PPDAttributeProviderHook.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

IPPDAttributeProvider* APrinterInformation::CreatePPDAttributeProvider() {
  PPDAttributeProviderMaker maker = PPDAttributeProviderHook();
  if (maker == nullptr) {
    throw AOrvNotReadyException("APrinterInformation::CreatePPDAttributeProvider is not available");
  }
  IPPDAttributeProvider* provider = nullptr;
  try {
    AOrvString path(PrinterInfoDefs::kPPDAttr);
    path += " ";
    path += PrinterInfoDefs::kPPDAttributesAttr;
    const AAttribute* node = ModelNode().GetRelativeChild(AAttributePath(path));
    if (node != nullptr) {
      provider = maker(*node);
    }
  } catch (const std::exception&) {
    // No PPD section or no attributes node: no provider.
  }
  return provider;
}
