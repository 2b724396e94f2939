#include "driver/server/ARepositoryServer.h"

#include <fcntl.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>

#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/server/AAttributeMgrUtils.h"
#include "driver/server/AProcessIOContext.h"
#include "driver/server/JobSettingsCacheBlock.h"
#include "driver/server/ServerPPDParts.h"
#include "driver/server/ServerText.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/RegionUtils.h"
#include "platform/orvutils/attributes/ASundraAttribLoadPolicy.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// Script Manager region codes by position in the region list.
constexpr long kRegionCodes[] = {0, 11, 37, 14, 2, 71};

// The ICC root as a directory URL text without its trailing "/".
AOrvString ICCRootURL(const std::string& path) {
  if (path.empty()) return AOrvString();
  const AUrl url(AOrvString(path.c_str()), true);
  if (url.IsEmpty()) throw AOrvException(-1, "Invalid command line arguments.");
  std::string text = AOrvString(CFURLGetString(url.GetCFURL())).GetCString();
  if (!text.empty() && text.back() == '/') text.pop_back();
  return AOrvString(text.c_str());
}

}  // namespace

ARepositoryServer::ARepositoryServer(int argc, const char** argv)
    : fOptions(ParseServerOptions(argc, argv)) {
  fKind = AOrvString(fOptions.kind.c_str());
  fICCRoot = ICCRootURL(fOptions.iccRoot);

  // Status lines reach the client on the reply pipe even while a command
  // sends its payload to a file.
  AProcessIOContext& io = AProcessIOContext::Instance();
  if (fOptions.noStatus)
    io.Err().Reset("/dev/null", O_RDWR, 0);
  else
    io.Err().Reset(1);

  fPPD = std::make_unique<APPDParts>(fOptions);

  fMgr.reset(AAttributeMgrFactory::Create());
  AutoResource<ASundraAttribLoadPolicy> policy(
      ASundraAttribLoadPolicy::Create(kQuillanCodeBase, true));
  fMgr->Load(AOrvString(fOptions.root.c_str()), fOptions.debug, policy.get(),
             kPrintersDirectoryKey);
  fMgr->SetSpecialLocation(AOrvString(kPMResourcesSpecialLocationKeyword) + "/ICCProfiles",
                           fICCRoot);

  const std::vector<AOrvString> regions = RegionUtils::GetPossibleRegionNames();
  if (regions.size() > std::size(kRegionCodes))
    throw AOrvInternalException("Unknown region index.");
  for (std::size_t i = 0; i < regions.size(); ++i) fRegions[regions[i]] = kRegionCodes[i];
  AOrvString defaultRegion;
  if (!regions.empty()) defaultRegion = regions[0];
  ResetModelCache(AOrvString(), defaultRegion, AOrvString("1.0"));

  const AAttribute* printers =
      fMgr->GetAttributeNoThrow(AAttributePath(PrinterInfoDefs::kPrinterInfoAttr));
  if (printers != nullptr) {
    for (const AAttribute* model : printers->GetChildrenByOrder(true))
      fPrinters[AAttributeMgrUtils::GetPrinterCodeName(*model)] = model;
  }

  fCommands = {
      {"LIST", &ARepositoryServer::HandleList},
      {"GETPPD", &ARepositoryServer::HandleGetPPD},
      {"GETJS", &ARepositoryServer::HandleGetJS},
      {"GETDPN", &ARepositoryServer::HandleGetDPN},
      {"DEBUG", &ARepositoryServer::HandleDebug},
      {"GETATTRIBUTE", &ARepositoryServer::HandleGetAttributeFromPPD},
      {"RESTART", &ARepositoryServer::HandleRestart},
  };
}

ARepositoryServer::~ARepositoryServer() {
  fCachedForms.reset();
  fCachedSettings.reset();
  fCachedInfo.reset();
}

int ARepositoryServer::RunDeviceServer(int argc, const char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "-v") == 0) {
    std::cout << "8.0" << std::endl;
    return 0;
  }
  ARepositoryServer server(argc, argv);
  return server.Run();
}

void ARepositoryServer::WriteError(const std::string& text) {
  std::cerr << "ERR " << text << std::endl;
}

void ARepositoryServer::WriteFinish(const char* command) {
  std::cout.flush();
  std::cerr << "FIN " << command << std::endl;
}

int ARepositoryServer::Run() {
  int status = 0;
  AProcessIOContext& io = AProcessIOContext::Instance();
  try {
    std::string line;
    while (std::getline(std::cin, line)) {
      // A last line without its newline was cut off (the client died while
      // writing it): it is not run.
      if (std::cin.eof()) break;
      if (line.empty()) continue;
      // A NUL would cut a path or a word short at the C interfaces.
      if (line.find('\0') != std::string::npos) {
        WriteError("Invalid command line: it holds a NUL byte");
        status = -1;
        continue;
      }
      std::istringstream args(line);
      std::string word;
      args >> word;
      if (word == "EXIT") break;
      const auto command = fCommands.find(word);
      if (command == fCommands.end()) {
        WriteError("Unknow command " + word + ":");
        status = -1;
      } else {
        try {
          status = (this->*command->second)(args);
        } catch (const std::exception& e) {
          WriteError(e.what());
          status = -1;
        } catch (...) {
          WriteError("unexpected error occur while handle command: " + word);
          status = -1;
        }
      }
      // The next command starts on the reply pipe, whatever this one did.
      io.RedirectOutput(nullptr);
    }
  } catch (const std::exception& e) {
    WriteError(e.what());
    return -1;
  } catch (...) {
    WriteError("Unknown error in ARepositoryServer::Run");
    return -1;
  }
  return status;
}

IRepositoryServer::AOrvString ARepositoryServer::GetModulePath() const {
  return AOrvString(fOptions.modulePath.c_str());
}

AStreamWarningsProxy& ARepositoryServer::GetStreamProxy() { return fPPD->proxy; }

AStringTable& ARepositoryServer::GetStringTable() { return fPPD->table; }

const AAttribute* ARepositoryServer::GetPrinterRootTag(const AOrvString& codeName) const {
  const auto found = fPrinters.find(codeName);
  if (found == fPrinters.end()) throw AOrvInternalException("Unknow printer model.");
  return found->second;
}

long ARepositoryServer::GetRegionCode(const AOrvString& region) const {
  const auto found = fRegions.find(region);
  if (found == fRegions.end()) throw AOrvException(-1, "Invalid region name.");
  return found->second;
}

bool ARepositoryServer::MatchModelCache(const AOrvString& model, const AOrvString& region,
                                        const AOrvString& version) const {
  return model == fCachedModel && (region.IsEmpty() || region == fCachedRegion) &&
         (version.IsEmpty() || version == fCachedVersion);
}

void ARepositoryServer::ResetModelCache(const AOrvString& model, const AOrvString& region,
                                        const AOrvString& version) {
  // An unknown region fails before the cache changes.
  const long code = region.IsEmpty() ? 0 : GetRegionCode(region);
  fCachedForms.reset();
  fCachedSettings.reset();
  fCachedInfo.reset();
  fCachedModel = model;
  if (!region.IsEmpty()) {
    fCachedRegion = region;
    RegionUtils::SetScriptManagerVariable(RegionUtils::kScriptManagerRegionCode, code);
  }
  if (!version.IsEmpty()) fCachedVersion = version;
}

void ARepositoryServer::GetModelInfo(const AOrvString& model, const AOrvString& region,
                                     const AOrvString& version, IPrinterInformation** info,
                                     AJobSettings** settings) {
  if (!MatchModelCache(model, region, version)) ResetModelCache(model, region, version);
  if (info != nullptr) *info = GetModelCachePrinterInfo();
  if (settings != nullptr) *settings = GetModelCacheJobSettings();
}

IPrinterInformation* ARepositoryServer::GetModelCachePrinterInfo() {
  if (!fCachedInfo) {
    AutoResource<IPrinterInformation> info(
        ACRPrinterInformation::Create(fCachedModel, *fMgr, nullptr));
    info->SetPrinterKindString(fKind);
    info->SetPrinterVersionNumber(ConvertToVersionNumber(fCachedVersion));
    fCachedInfo.swap(info);
  }
  return fCachedInfo.get();
}

std::unique_ptr<AJobSettings> ARepositoryServer::BuildJobSettings(IPrinterInformation* info) const {
  const AOrvString cachePath = JobSettingsCacheUtility::GetCachePathForModel(info->GetModel());
  ABundle bundle;
  try {
    bundle = ABundle(AUrl(GetModulePath(), false).GetBundlePathFromExecutable());
  } catch (const AOrvNotFoundException&) {
    // Not inside a driver bundle: no pre-built settings.
  }
  if (!bundle.IsEmpty()) {
    std::unique_ptr<AJobSettings> prebuilt(
        JobSettingsCacheUtility::CreateJobSettings(cachePath, bundle));
    if (prebuilt) return prebuilt;
  }
  return std::unique_ptr<AJobSettings>(APDEManager().CreateJobSettings(info, *fMgr));
}

AJobSettings* ARepositoryServer::GetModelCacheJobSettings() {
  if (!fCachedSettings) fCachedSettings = BuildJobSettings(GetModelCachePrinterInfo());
  return fCachedSettings.get();
}

const ARepositoryServer::AStoredForms& ARepositoryServer::GetModelCacheStoredForms() {
  AJobSettings* settings = GetModelCacheJobSettings();
  if (!fCachedForms || !settings->IsImmutable()) {
    auto forms = std::make_unique<AStoredForms>();
    forms->stored = StoreJobSettings(*settings);
    std::ostringstream block;
    WriteJobSettingsBlock(block, forms->stored.get());
    forms->block = block.str();
    fCachedForms = std::move(forms);
  }
  return *fCachedForms;
}
