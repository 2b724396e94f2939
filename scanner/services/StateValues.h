#pragma once
// State that outlives a scan: how the application was started and what it
// does for a TWAIN client, where scans go, the flatbed's state and a colour
// shared between tool panels (StateValues); the active scanner of the
// scanner preferences (PreferenceManager, PreferenceFile). Main thread only.

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "scanner/services/ITwainTransferRequest.h"
#include "scanner/services/KivraTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class DeviceManager;

class StateValues {
 public:
  static StateValues& Instance();
  virtual ~StateValues();

  void PutTwainAppName(const char* name);
  void GetTwainAppName(char* name, std::size_t size) const;
  void PutTwainInSession(bool on) { fTwainInSession = on; }
  bool GetTwainInSession() const { return fTwainInSession; }
  void PutTwainClosed(bool on) { fTwainClosed = on; }
  void PutTwainShowUI(bool on) { fTwainShowUI = on; }
  bool GetTwainShowUI() const { return fTwainShowUI; }
  void SetTwainLaunched() { fTwainLaunched = 1; }
  bool GetTwainLaunched() const { return fTwainLaunched != 0; }
  void PutTwainInterface(ITwainTransferRequest* twain) { fTwain = twain; }
  // Passes the request to the TWAIN side registered (none: nothing).
  void PutTwainTransfer(std::int32_t count);
  void PutColorValue(const KV_COLOR_VAL& value) { fColor = value; }
  void GetColorValue(KV_COLOR_VAL* value) const { *value = fColor; }
  void SetLaunchType(DEVICE_TYPE type) { fLaunchType = type; }
  DEVICE_TYPE GetLaunchType() const { return fLaunchType; }
  void SetFromButton(bool on) { fFromButton = on; }
  bool GetFromButton() const { return fFromButton; }
  void SetFlatbedState(bool on) { fFlatbed = on; }
  bool GetFlatbedState() const { return fFlatbed; }

  // The folder `name` in the user's Documents folder (both created, 0700,
  // when missing) becomes the scan folder; the scan file name is cleared.
  // False when either cannot be had.
  bool InitializeScannerOutput(CFStringRef name);
  // Not the caller's.
  CFURLRef GetScanFolder() const { return fScanFolder.get(); }
  // Takes the caller's reference.
  void SetScanFolder(CFURLRef folder);
  void SetScanFileName(CFStringRef name);
  // A copy for the caller and true when a name is stored; else false and
  // *name untouched.
  bool GetScanFileName(CFStringRef* name) const;

 private:
  StateValues() = default;
  char fTwainAppName[256] = {};
  bool fTwainInSession = false;
  bool fTwainClosed = false;
  bool fTwainShowUI = false;
  std::uint8_t fTwainLaunched = 0;
  KV_COLOR_VAL fColor{0, 0, 0};
  ITwainTransferRequest* fTwain = nullptr;
  DEVICE_TYPE fLaunchType = DEVICE_TYPE_NONE;
  orv::cf::CFHolder<CFURLRef> fScanFolder;
  orv::cf::CFHolder<CFStringRef> fScanFileName;
  bool fFromButton = false;
  bool fFlatbed = true;
};

// The scanner preferences domain.
inline constexpr const char* kScannerPrefsDomain = "com.orv.scanner.prefs";

class PreferenceManager {
 public:
  PreferenceManager();
  ~PreferenceManager();
  PreferenceManager(const PreferenceManager&) = delete;
  PreferenceManager& operator=(const PreferenceManager&) = delete;
  // "activeScannerID" (caller owns), or null.
  CFTypeRef GetProductID() const;
  // Made on first use.
  DeviceManager& Devices();

 private:
  orv::cf::CFHolder<CFStringRef> fDomain;
  std::unique_ptr<DeviceManager> fDevices;
};

class PreferenceFile {
 public:
  // The active scanner's product id; 0 when none is set.
  void GetProductID(std::uint16_t* productID) const;

 private:
  PreferenceManager fManager;
};
