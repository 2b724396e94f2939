#pragma once
// The command server: "Tessel1 server [options] ROOT" loads the model tree
// below ROOT once, then reads one command per line on standard input and
// answers on standard output until "EXIT" or the end of input.  Payloads go
// to descriptor 1 (the reply pipe, or a command's "-o" file); status lines
// ("ERR <text>", "FIN <command>") go to descriptor 2, which start-up points
// at the reply pipe (or at /dev/null with "-nostatus").  After every
// command, however it ended, descriptor 1 is back on the reply pipe.
// docs/command-server.md describes the commands, replies and files.
//
// One model is cached: its printer information and job settings are built
// on first use and kept until a command names another model, region or
// version.  A non-empty region also sets the process's region code
// (RegionUtils::SetScriptManagerVariable), which model objects built later
// see.
//
// Single-threaded.

#include <istream>
#include <map>
#include <memory>
#include <string>

#include "driver/server/IRepositoryServer.h"
#include "driver/server/ServerArguments.h"
#include "platform/cf/CFData.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/CF_auto_ptr.h"

class ARepositoryServer : public IRepositoryServer {
 public:
  // Parses the arguments (ServerArguments.h), redirects standard error,
  // loads the tree and builds the tables; throws on any failure.
  ARepositoryServer(int argc, const char** argv);
  ARepositoryServer(const ARepositoryServer&) = delete;
  ARepositoryServer& operator=(const ARepositoryServer&) = delete;
  ~ARepositoryServer() override;

  // The command loop: the status of the last command handled (0 or -1), 0
  // when none was.
  int Run();

  // The "server" mode body: "-v" as the only argument after the program
  // (argc 3, argv[1] "-v") prints "8.0"; otherwise a server over the whole
  // argument vector, whose Run gives the exit status.
  static int RunDeviceServer(int argc, const char** argv);

  AOrvString GetModulePath() const override;
  int GetCUPSVersion() const override { return fOptions.cupsVersion; }
  const IAttributeMgr& GetAttributeMgr() const override { return *fMgr; }
  const AOrvString& GetPrinterKind() const override { return fKind; }
  const AOrvString& GetICCRoot() const override { return fICCRoot; }
  AStreamWarningsProxy& GetStreamProxy() override;
  AStringTable& GetStringTable() override;
  void GetModelInfo(const AOrvString& model, const AOrvString& region, const AOrvString& version,
                    IPrinterInformation** info, AJobSettings** settings) override;
  const AAttribute* GetPrinterRootTag(const AOrvString& codeName) const override;
  long GetRegionCode(const AOrvString& region) const override;

  // The cache key: the model equal, region and version empty or equal.
  bool MatchModelCache(const AOrvString& model, const AOrvString& region,
                       const AOrvString& version) const;
  // Validates the region, releases the cached objects and stores the key
  // (empty region or version: the cached one stays).
  void ResetModelCache(const AOrvString& model, const AOrvString& region,
                       const AOrvString& version);
  const AOrvString& GetCachedModel() const { return fCachedModel; }
  const AOrvString& GetCachedRegion() const { return fCachedRegion; }
  const AOrvString& GetCachedVersion() const { return fCachedVersion; }

  // The handlers: each reads its arguments from the command line's stream
  // (after the command word) and returns 0, or throws.
  int HandleList(std::istream& args);
  int HandleGetPPD(std::istream& args);
  int HandleGetJS(std::istream& args);
  int HandleGetDPN(std::istream& args);
  int HandleDebug(std::istream& args);
  int HandleGetAttributeFromPPD(std::istream& args);
  int HandleRestart(std::istream& args);

  // The status lines, on descriptor 2.
  static void WriteError(const std::string& text);
  static void WriteFinish(const char* command);

 private:
  struct APPDParts;
  using Handler = int (ARepositoryServer::*)(std::istream&);

  IPrinterInformation* GetModelCachePrinterInfo();
  AJobSettings* GetModelCacheJobSettings();
  // The cached settings' stored bytes and PPD block, made once per cache
  // key while the settings are immutable (they always are: built and
  // pre-built settings both are), else made again for each call.
  struct AStoredForms {
    com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFDataRef> stored;
    std::string block;
  };
  const AStoredForms& GetModelCacheStoredForms();
  std::unique_ptr<AJobSettings> BuildJobSettings(IPrinterInformation* info) const;

  std::map<std::string, Handler> fCommands;
  AServerOptions fOptions;
  AOrvString fKind;
  AOrvString fICCRoot;
  std::unique_ptr<APPDParts> fPPD;
  std::map<AOrvString, long> fRegions;
  std::map<AOrvString, const AAttribute*> fPrinters;
  AOrvString fCachedModel;
  AOrvString fCachedRegion;
  AOrvString fCachedVersion;
  com_orv_cups_tessel1_util_1_0::AutoResource<IPrinterInformation> fCachedInfo;
  std::unique_ptr<AJobSettings> fCachedSettings;
  std::unique_ptr<AStoredForms> fCachedForms;
  com_orv_cups_tessel1_util_1_0::AutoResource<IAttributeMgr> fMgr;
};
