/*
 * Maps bundle folders to shared NSBundle objects and loads their code once its ownership has been
 * checked. BundleWithPath looks a path up in a process-wide table and makes the object on a miss;
 * BundleForClass goes through it too. Load must succeed before FunctionPointerForName gives a
 * symbol. Load first asks WhyUntrusted, which takes CheckOwner from the executable up to the
 * bundle's own folder.
 */
#include "platform/foundation/NSBundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace {

struct Bundles {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<NSBundle>> byPath;
};

Bundles& TheBundles() {
  static Bundles* bundles = new Bundles;  // loaded code is never unloaded
  return *bundles;
}

// The path of `url`, which this releases.
std::string PathOf(CFURLRef copied) {
  const orv::cf::CFHolder<CFURLRef> url(copied);
  if (!url) return std::string();
  char path[4096];
  // Passing true resolves a relative URL to an absolute path; a path that does not fit the buffer
  // counts as none.
  const bool ok = CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(path),
                                                   sizeof path);
  return ok ? std::string(path) : std::string();
}

// Empty when `path` is owned by root or the caller and not writable by
// everyone; else the reason.
std::string CheckOwner(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return path + " cannot be examined";
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
    return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  }
  if (info.st_mode & S_IWOTH) return path + " may be written by everyone";
  return std::string();
}

}  // namespace

NSBundle::NSBundle(std::string path, CFBundleRef bundle) : fPath(std::move(path)), fBundle(bundle) {
  fInfo = PlistValue::FromCFPropertyList(CFBundleGetInfoDictionary(bundle))
              .value_or(PlistValue(PlistValue::Dictionary()));
  // A property list may have another type at its root; replacing it keeps fInfo a dictionary for
  // every caller.
  if (fInfo.AsDictionary() == nullptr) fInfo = PlistValue(PlistValue::Dictionary());
}

std::shared_ptr<NSBundle> NSBundle::BundleWithPath(const std::string& path) {
  // Trailing slashes go, so "/a/B/" and "/a/B" share one key, while "/" stays whole.
  std::string key = path;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  Bundles& b = TheBundles();
  // Held through creation, so two threads asking for a new path cannot make two objects. Failures
  // are not remembered: a later call tries again.
  std::lock_guard<std::mutex> guard(b.lock);
  if (auto it = b.byPath.find(key); it != b.byPath.end()) return it->second;
  const orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(key.data()), CFIndex(key.size()), true));
  if (!url) return nullptr;
  CFBundleRef cf = CFBundleCreate(nullptr, url.get());
  if (cf == nullptr) return nullptr;
  std::shared_ptr<NSBundle> bundle(new NSBundle(key, cf));
  b.byPath.emplace(key, bundle);
  return bundle;
}

std::shared_ptr<NSBundle> NSBundle::BundleForClass(Class cls) {
  if (cls == nullptr || cls->BundlePath().empty()) return nullptr;
  return BundleWithPath(cls->BundlePath());
}

std::string NSBundle::ResourcePath() const {
  return PathOf(CFBundleCopyResourcesDirectoryURL(fBundle.get()));
}

std::string NSBundle::ExecutablePath() const {
  return PathOf(CFBundleCopyExecutableURL(fBundle.get()));
}

std::string NSBundle::WhyUntrusted() const {
  const std::string executable = ExecutablePath();
  if (executable.empty()) return "the bundle has no executable";
  // The added slash makes this a folder match: "/a/B2/x" is not inside "/a/B".
  if (executable.compare(0, fPath.size() + 1, fPath + "/") != 0) {
    return executable + " lies outside the bundle";
  }
  std::string why = CheckOwner(executable);
  // For a bundle /a/B with the executable /a/B/Contents/MacOS/x this checks /a/B/Contents/MacOS,
  // /a/B/Contents and /a/B, then stops.
  for (std::size_t slash = executable.rfind('/'); why.empty() && slash >= fPath.size();
       slash = executable.rfind('/', slash - 1)) {
    why = CheckOwner(executable.substr(0, slash));
    if (slash == fPath.size()) break;
  }
  return why;
}

// Leaves *why untouched when the code was loaded before, and empties it after a fresh load.
bool NSBundle::Load(std::string* why) {
  if (IsLoaded()) return true;
  std::string reason = WhyUntrusted();
  if (reason.empty() && !CFBundleLoadExecutable(fBundle.get())) {
    reason = "its executable cannot be loaded";
  }
  if (why) *why = reason;
  return reason.empty();
}

bool NSBundle::IsLoaded() const { return CFBundleIsExecutableLoaded(fBundle.get()); }

void* NSBundle::FunctionPointerForName(const std::string& name) const {
  // CFBundleGetFunctionPointerForName would load the executable by itself, bypassing the checks in
  // Load.
  if (!IsLoaded()) return nullptr;
  const orv::cf::CFHolder<CFStringRef> symbol(
      CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                              CFIndex(name.size()), kCFStringEncodingUTF8, false));
  if (!symbol) return nullptr;
  return CFBundleGetFunctionPointerForName(fBundle.get(), symbol.get());
}
