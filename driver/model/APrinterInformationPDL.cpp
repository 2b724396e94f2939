// The command-sequence provider of the model.  The command layer builds it
// through the creation hook it sets at static initialisation, so the model
// never links that layer; without the hook linked the provider is not
// available.

#include "driver/model/APrinterInformation.h"
#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;

void APrinterInformation::PDLProviderDelete::operator()(IPDLProvider* provider) const {
  delete provider;
}

IPDLProvider* APrinterInformation::GetPDLProvider() {
  std::lock_guard<std::mutex> lock(fPDLProviderLock);
  if (pdlProvider == nullptr) {
    const PDLProviderCreator create = GetPDLProviderCreator();
    if (create == nullptr) {
      throw AOrvNotReadyException("APrinterInformation::GetPDLProvider is not available");
    }
    try {
      pdlProvider.reset(create(*GetPrinterRootTag()));
    } catch (const AOrvException&) {
      // No root node: no provider now; the next call tries again.
      return nullptr;
    }
  }
  return pdlProvider.get();
}
