/*
 * Builds a view of the installed scanners from property lists. The constructor takes two
 * snapshots, the master array and the installed array; the installed one holds those master
 * entries whose product number a device file names. Lookups by index or product number then work
 * on the installed snapshot, so later changes on disk go unseen. Task definitions, by contrast,
 * are read again from the bundle each time a task is resolved, and CreateTaskDefaults merges a
 * device's task entry with the definition it names. References from Create and Copy functions
 * belong to the caller, while objects from Get functions are only lent.
 */
#include "scanner/services/DeviceManager.h"

#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/launch/Files.h"
#include "scanner/services/Destinations.h"
#include "scanner/services/ServicesPaths.h"
#include "scanner/services/UtilsQRN.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using orv::cf::CFHolder;

namespace orv::services {

namespace {

// Property-list files larger than this are not the system's.
constexpr std::size_t kMaxPlistBytes = 16u << 20;

// Checked cast for values out of property lists, whose types depend on the file's content. A
// missing value and one of the wrong type both give null, so callers need a single test.
template <class T>
T As(CFTypeRef value, CFTypeID type) {
  return value != nullptr && CFGetTypeID(value) == type ? static_cast<T>(value) : nullptr;
}

}  // namespace

CFPropertyListRef CopyPlistData(const void* bytes, std::size_t length) {
  CFHolder<CFDataRef> data(
      CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), CFIndex(length)));
  if (!data) return nullptr;
  // Option 0 asks for immutable containers, which is why the functions that change a dictionary
  // work on a mutable copy.
  return CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr);
}

CFPropertyListRef CopyPlistFile(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging when the name belongs to a FIFO without a writer; the
  // regular-file test below then rejects it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info;
  std::string bytes;
  // The checks use the open descriptor, not the path, so they hold for the very file that is read
  // even if the name is replaced meanwhile.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      std::size_t(info.st_size) <= kMaxPlistBytes) {
    bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    // A read may deliver less than asked, so the loop goes on until the size is reached or a read
    // gives nothing more. The resize after it drops the unread tail, which would otherwise reach
    // the parser as zero bytes.
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  if (bytes.empty()) return nullptr;
  return CopyPlistData(bytes.data(), bytes.size());
}

CFPropertyListRef CopyBundlePlist(CFBundleRef bundle, CFStringRef name) {
  if (bundle == nullptr) return nullptr;
  CFHolder<CFURLRef> url(CFBundleCopyResourceURL(bundle, name, CFSTR("plist"), nullptr));
  if (!url) return nullptr;
  return CopyPlistFile(orv::launch::PathOfURL(url.get()));
}

}  // namespace orv::services

using orv::services::As;

DeviceManager::DeviceManager() {
  // The order matters: building the installed list looks each product number up in fMaster, and
  // with fMaster still empty no device would be found.
  fMaster.reset(CreateMasterDeviceList());
  fInstalled.reset(CreateInstalledDeviceList());
}

DeviceManager::~DeviceManager() = default;

// Created on first use and kept in the mutable fBundle, so the const readers can share it. A
// failure is not remembered: the next call tries again. The reference stays the manager's.
CFBundleRef DeviceManager::GetScannerInfoBundle() const {
  if (!fBundle) {
    CFHolder<CFURLRef> url(
        orv::launch::CreateURLOfPath(orv::services::ScannerInfoBundlePath(), true));
    if (url) fBundle.reset(CFBundleCreate(nullptr, url.get()));
  }
  return fBundle.get();
}

CFArrayRef DeviceManager::CreateMasterDeviceList() const {
  CFHolder<CFPropertyListRef> list(
      orv::services::CopyBundlePlist(GetScannerInfoBundle(), CFSTR("Devices")));
  // A list of another type is released by the holder and answered with null. A missing list passes
  // this test and comes out of release() as null too.
  if (list && CFGetTypeID(list.get()) != CFArrayGetTypeID()) return nullptr;
  return static_cast<CFArrayRef>(list.release());
}

CFDictionaryRef DeviceManager::CreateTaskDefinitionsList() const {
  CFHolder<CFPropertyListRef> list(
      orv::services::CopyBundlePlist(GetScannerInfoBundle(), CFSTR("Tasks")));
  if (list && CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(list.release());
}

std::vector<std::string> DeviceManager::GetDirectoryItemNamesWithPrefix(const std::string& folder,
                                                                        const std::string& prefix) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // A name shorter than the prefix compares unequal, since compare clamps the length to what is
    // there.
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes the installed indexes repeatable from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// The device file serves only for its number; the result is the first master entry with an equal
// one, borrowed from fMaster. The keys differ in case: "ProductID" in the device file, "productID"
// in the master list.
CFDictionaryRef DeviceManager::GetDeviceForDeviceFileAtPath(const std::string& name,
                                                            const std::string& folder) const {
  if (!fMaster) return nullptr;
  CFHolder<CFPropertyListRef> file(orv::services::CopyPlistFile(folder + "/" + name));
  auto dict = As<CFDictionaryRef>(file.get(), CFDictionaryGetTypeID());
  if (dict == nullptr) return nullptr;
  auto id = As<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("ProductID")), CFNumberGetTypeID());
  if (id == nullptr) return nullptr;
  for (CFIndex i = 0; i < CFArrayGetCount(fMaster.get()); ++i) {
    auto device =
        As<CFDictionaryRef>(CFArrayGetValueAtIndex(fMaster.get(), i), CFDictionaryGetTypeID());
    if (device == nullptr) continue;
    auto pid =
        As<CFNumberRef>(CFDictionaryGetValue(device, CFSTR("productID")), CFNumberGetTypeID());
    if (pid != nullptr && CFEqual(pid, id)) return device;
  }
  return nullptr;
}

// A missing folder gives an empty array, not null. Two device files with the same number put the
// same master entry in twice, and IndexOfProductID then finds the first.
CFArrayRef DeviceManager::CreateInstalledDeviceList() const {
  CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  const std::string folder = orv::services::DevicesFolderPath();
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return list;
  static const std::string kSuffix = ".plist";
  for (const std::string& name : GetDirectoryItemNamesWithPrefix(folder, "Orv Scanvela")) {
    // The size test comes first because the subtraction is unsigned and would wrap for a shorter
    // name. "Orv Scanvela 1.plist" passes, "Orv Scanvela 1.plist.old" does not.
    if (name.size() < kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    if (CFDictionaryRef device = GetDeviceForDeviceFileAtPath(name, folder))
      CFArrayAppendValue(list, device);
  }
  return list;
}

CFIndex DeviceManager::NumInstalledDevices() const {
  return fInstalled ? CFArrayGetCount(fInstalled.get()) : 0;
}

CFDictionaryRef DeviceManager::GetDeviceInfo(CFIndex index) const {
  if (index < 0 || index >= NumInstalledDevices()) return nullptr;
  return As<CFDictionaryRef>(CFArrayGetValueAtIndex(fInstalled.get(), index),
                             CFDictionaryGetTypeID());
}

CFNumberRef DeviceManager::GetDevicePID(CFIndex index) const {
  CFDictionaryRef device = GetDeviceInfo(index);
  return device == nullptr ? nullptr
                           : As<CFNumberRef>(CFDictionaryGetValue(device, CFSTR("productID")),
                                             CFNumberGetTypeID());
}

namespace {

CFStringRef TaskKey(TaskType type) {
  return type == kFrontPanelButtons ? CFSTR("frontPanelButtons") : CFSTR("deviceManagerTasks");
}

}  // namespace

// Counts the raw entries, including those that CreateTaskDefaults cannot resolve.
CFIndex DeviceManager::GetNumberOfTasks(TaskType type, CFIndex index) const {
  CFDictionaryRef device = GetDeviceInfo(index);
  if (device == nullptr) return 0;
  auto tasks = As<CFArrayRef>(CFDictionaryGetValue(device, TaskKey(type)), CFArrayGetTypeID());
  return tasks != nullptr ? CFArrayGetCount(tasks) : 0;
}

CFIndex DeviceManager::IndexOfProductID(CFNumberRef productID) const {
  for (CFIndex i = 0; i < NumInstalledDevices(); ++i) {
    CFNumberRef pid = GetDevicePID(i);
    if (pid != nullptr && productID != nullptr && CFEqual(pid, productID)) return i;
  }
  return -1;
}

CFMutableDictionaryRef DeviceManager::CreateTaskDefaults(CFNumberRef productID, CFIndex deviceIndex,
                                                         TaskType type, CFIndex taskIndex,
                                                         bool userMailProgram) const {
  // A product number takes precedence over deviceIndex. An unknown one becomes -1, which
  // GetDeviceInfo turns into null.
  const CFIndex index = productID != nullptr ? IndexOfProductID(productID) : deviceIndex;
  CFDictionaryRef device = GetDeviceInfo(index);
  if (device == nullptr) return nullptr;
  auto tasks = As<CFArrayRef>(CFDictionaryGetValue(device, TaskKey(type)), CFArrayGetTypeID());
  if (tasks == nullptr || taskIndex < 0 || taskIndex >= CFArrayGetCount(tasks)) return nullptr;
  auto entry =
      As<CFDictionaryRef>(CFArrayGetValueAtIndex(tasks, taskIndex), CFDictionaryGetTypeID());
  if (entry == nullptr) return nullptr;
  CFTypeRef name = CFDictionaryGetValue(entry, CFSTR("task"));
  CFTypeRef preview = CFDictionaryGetValue(entry, CFSTR("preview"));
  if (name == nullptr || preview == nullptr) return nullptr;
  CFHolder<CFDictionaryRef> definitions(CreateTaskDefinitionsList());
  if (!definitions) return nullptr;
  auto definition =
      As<CFDictionaryRef>(CFDictionaryGetValue(definitions.get(), name), CFDictionaryGetTypeID());
  if (definition == nullptr) return nullptr;
  // The copy starts from the definition, and the device's own entry contributes just its "preview"
  // value, stored as "showPreview".
  CFMutableDictionaryRef task = CFDictionaryCreateMutableCopy(nullptr, 0, definition);
  CFDictionarySetValue(task, CFSTR("showPreview"), preview);
  CFTypeRef transport = CFDictionaryGetValue(task, CFSTR("currentTransport"));
  // The flag is tested first so that, when it is false, the mail program is not looked up at all.
  // Tasks with another transport keep the creator of their definition.
  if (userMailProgram && transport != nullptr &&
      (CFEqual(transport, CFSTR("EmailDestWithImage")) ||
       CFEqual(transport, CFSTR("EmailDestWithText")))) {
    const OSType mail = UtilsQRN::GetSignatureForUsersDefaultEmail();
    // A filter of zero entries excludes nothing, so the mail program is checked against the
    // unfiltered destinations. If it is not among them, "defaultCreator" is used; without that key
    // "currentCreator" stays as it was.
    DestinationManager destinations(0, nullptr, nullptr);
    if (destinations.IsSupported(mail)) {
      CFHolder<CFStringRef> code(UtilsQRN::OsTypeToFourCharCode(mail));
      if (code) CFDictionarySetValue(task, CFSTR("currentCreator"), code.get());
    } else if (CFTypeRef fallback = CFDictionaryGetValue(task, CFSTR("defaultCreator"))) {
      CFDictionarySetValue(task, CFSTR("currentCreator"), fallback);
    }
  }
  return task;
}

// Both task arrays are replaced, even when the device had none, in which case an empty array is
// stored. Unresolvable entries are left out, so positions can shift: of entries 0, 1 and 2 with 1
// unresolvable, the result holds old 0 and 2 at positions 0 and 1.
CFMutableDictionaryRef DeviceManager::CreateDeviceInfoExtended(CFIndex index,
                                                               bool userMailProgram) const {
  CFDictionaryRef device = GetDeviceInfo(index);
  if (device == nullptr) return nullptr;
  CFMutableDictionaryRef extended = CFDictionaryCreateMutableCopy(nullptr, 0, device);
  for (TaskType type : {kDeviceManagerTasks, kFrontPanelButtons}) {
    CFHolder<CFMutableArrayRef> resolved(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (CFIndex i = 0; i < GetNumberOfTasks(type, index); ++i) {
      CFHolder<CFMutableDictionaryRef> task(
          CreateTaskDefaults(nullptr, index, type, i, userMailProgram));
      if (task) CFArrayAppendValue(resolved.get(), task.get());
    }
    CFDictionarySetValue(extended, TaskKey(type), resolved.get());
  }
  return extended;
}

CFMutableDictionaryRef DeviceManager::CreateDeviceInfoExtended(CFNumberRef productID,
                                                               bool userMailProgram) const {
  const CFIndex index = IndexOfProductID(productID);
  return index < 0 ? nullptr : CreateDeviceInfoExtended(index, userMailProgram);
}
