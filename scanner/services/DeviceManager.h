#pragma once
// The maker's installed scanners and what their front-panel buttons and
// device tasks do: the master device list and the task definitions of the
// scanner-info bundle ("Devices" and "Tasks"), joined with the device files
// "Orv Scanvela*.plist" of the devices folder ("ProductID"). Main thread
// only.

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"

#include <string>
#include <vector>

enum TaskType { kFrontPanelButtons = 0, kDeviceManagerTasks = 1 };

class DeviceManager {
 public:
  // Reads the master list, then the installed list.
  DeviceManager();
  virtual ~DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  CFIndex NumInstalledDevices() const;
  // Not retained; null outside the list.
  CFDictionaryRef GetDeviceInfo(CFIndex index) const;
  // Its "productID"; null without one.
  CFNumberRef GetDevicePID(CFIndex index) const;
  CFIndex GetNumberOfTasks(TaskType type, CFIndex index) const;
  // A copy of the device's dictionary with both task arrays resolved;
  // caller owns; null when the device is not found. Without
  // `userMailProgram` an e-mail task's "currentCreator" is left as its
  // definition has it: the desktop is not asked for the user's mail
  // program (which starts a program).
  CFMutableDictionaryRef CreateDeviceInfoExtended(CFIndex index, bool userMailProgram = true) const;
  CFMutableDictionaryRef CreateDeviceInfoExtended(CFNumberRef productID,
                                                  bool userMailProgram = true) const;
  // One resolved task (caller owns) or null.
  CFMutableDictionaryRef CreateTaskDefaults(CFNumberRef productID, CFIndex deviceIndex,
                                            TaskType type, CFIndex taskIndex,
                                            bool userMailProgram = true) const;

  CFBundleRef GetScannerInfoBundle() const;
  CFArrayRef CreateMasterDeviceList() const;
  CFDictionaryRef CreateTaskDefinitionsList() const;
  CFArrayRef CreateInstalledDeviceList() const;
  // Names of the folder's items that begin with `prefix`, in name order.
  static std::vector<std::string> GetDirectoryItemNamesWithPrefix(const std::string& folder,
                                                                  const std::string& prefix);
  // The master dictionary of the device file (not retained), or null.
  CFDictionaryRef GetDeviceForDeviceFileAtPath(const std::string& name,
                                               const std::string& folder) const;

 private:
  CFIndex IndexOfProductID(CFNumberRef productID) const;
  mutable orv::cf::CFHolder<CFBundleRef> fBundle;
  orv::cf::CFHolder<CFArrayRef> fMaster;
  orv::cf::CFHolder<CFArrayRef> fInstalled;
};

namespace orv::services {

// The property list of the bundle resource `name`.plist (caller owns), or
// null.
CFPropertyListRef CopyBundlePlist(CFBundleRef bundle, CFStringRef name);
// The property list of the file (caller owns), or null.
CFPropertyListRef CopyPlistFile(const std::string& path);
// The property list of `bytes` (caller owns), or null.
CFPropertyListRef CopyPlistData(const void* bytes, std::size_t length);

}  // namespace orv::services
