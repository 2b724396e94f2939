#include "driver/server/ServerPPDParts.h"

#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

// The PPD document model is not part of the driver yet: the option values
// are kept, and what needs the model answers that it is not available.
namespace {

[[noreturn]] void NotAvailable() {
  throw AOrvNotReadyException("AStringTable - the PPD document model is not available yet");
}

}  // namespace

ARepositoryServer::APPDParts::APPDParts(const AServerOptions& options)
    : localizationRoots(options.localizationRoots),
      nonLocalizableStrings(options.nonLocalizableStrings) {}

AStreamWarningsProxy& ARepositoryServer::APPDParts::Proxy() { NotAvailable(); }

const AStringTable& ARepositoryServer::APPDParts::Table() const { NotAvailable(); }

std::set<AOrvString> ARepositoryServer::APPDParts::LanguageNames() const { NotAvailable(); }
