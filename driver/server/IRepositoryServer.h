#pragma once
// What the command server offers the commands it runs and the PPD generator
// it hands "GETPPD" to: the loaded model tree, the one-model cache, the
// start-up options, and the hook through which "GETPPD" reaches the PPD
// generator.
//
// The server is single-threaded; every call runs on its command loop.
// Objects handed out (the manager, the cached printer information and job
// settings, the string table, the stream proxy) stay owned by the server;
// the cached ones are valid until a command changes the cache key.

#include <istream>

#include "driver/model/IPrinterInformation.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettings.h"

class AStreamWarningsProxy;
class AStringTable;

class IRepositoryServer {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using AAttribute = com_orv_cups_tessel1_util_1_0::AAttribute;
  using AJobSettings = com_orv_cups_tessel1_util_1_0::AJobSettings;
  using IAttributeMgr = com_orv_cups_tessel1_util_1_0::IAttributeMgr;

  // CUPS versions of the "-cups-version" option.
  static constexpr int kCUPS11 = 272;
  static constexpr int kCUPS12 = 288;

  virtual ~IRepositoryServer() = default;

  // The executable's path as the server was started with it.
  virtual AOrvString GetModulePath() const = 0;
  // kCUPS11 (the default) or kCUPS12.
  virtual int GetCUPSVersion() const = 0;
  virtual const IAttributeMgr& GetAttributeMgr() const = 0;
  // "-kind" (default "Generic Printer").
  virtual const AOrvString& GetPrinterKind() const = 0;
  // "-icc-root" as a directory URL text without its trailing "/"; empty
  // when not given.
  virtual const AOrvString& GetICCRoot() const = 0;
  // The PPD writer's proxy (warning mode, writing to standard output) and
  // the localisation tables of "-localization-root" and
  // "-non-localizable-strings" (the PPD generator sets its current
  // language).
  virtual AStreamWarningsProxy& GetStreamProxy() = 0;
  virtual AStringTable& GetStringTable() = 0;

  // Makes the one-model cache hold (model, region, version) and hands out
  // its objects through the non-null out-parameters.  An empty region or
  // version keeps the cached one.  Throws "Invalid region name." for an
  // unknown region (the cache is left as it was) and what the model's
  // construction throws.
  virtual void GetModelInfo(const AOrvString& model, const AOrvString& region,
                            const AOrvString& version, IPrinterInformation** info,
                            AJobSettings** settings) = 0;
  // The model's node of the loaded tree; an unknown code name throws
  // AOrvInternalException "Unknow printer model.".
  virtual const AAttribute* GetPrinterRootTag(const AOrvString& codeName) const = 0;
  // The Script Manager region code of a region name; an unknown name throws
  // AOrvException (-1) "Invalid region name.".
  virtual long GetRegionCode(const AOrvString& region) const = 0;
};

// The "GETPPD" command body: reads the command's arguments from `args`
// (positioned after the command word), writes the PPD and its finish line,
// returns 0 or -1.  The PPD generator registers it at static
// initialisation; with none registered, "GETPPD" fails with
// AOrvNotReadyException "APPDGenerator - the PPD generator is not available
// yet".
using PPDCommandHook = int (*)(IRepositoryServer& server, std::istream& args);

namespace server_detail {
// Constant-initialised, so a registration at static initialisation in any
// file is never overwritten.
inline PPDCommandHook& PPDHookSlot() noexcept {
  static PPDCommandHook slot = nullptr;
  return slot;
}
}  // namespace server_detail

// Sets (null: clears) the hook.  Call at static initialisation.
inline void SetPPDCommandHook(PPDCommandHook hook) noexcept { server_detail::PPDHookSlot() = hook; }
inline PPDCommandHook GetPPDCommandHook() noexcept { return server_detail::PPDHookSlot(); }

struct PPDCommandHookRegistration {
  explicit PPDCommandHookRegistration(PPDCommandHook hook) noexcept { SetPPDCommandHook(hook); }
};
