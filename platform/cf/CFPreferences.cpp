// Preferences: one property-list file per domain, kept in memory once read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFURLInternal.h"
#include "platform/cf/OrvRoot.h"

// Serves preference reads and sets from in-memory dictionaries, each backed by one property-list
// file. The public functions turn an application id and a user into a file path through
// DomainPath; that path is also the key into the shared Store, whose single mutex covers the work
// that follows. Load reads a file when its path is first needed, and a set changes the dictionary
// and rewrites the whole file before the lock is given back. SyncDomain retries a write that
// failed and then drops the dictionary, so the next Load goes to disk again.
ORV_CF_CONSTANT_STRING(kCFPreferencesAnyApplication, "kCFPreferencesAnyApplication");
ORV_CF_CONSTANT_STRING(kCFPreferencesCurrentApplication, "kCFPreferencesCurrentApplication");
ORV_CF_CONSTANT_STRING(kCFPreferencesAnyHost, "kCFPreferencesAnyHost");
ORV_CF_CONSTANT_STRING(kCFPreferencesCurrentHost, "kCFPreferencesCurrentHost");
ORV_CF_CONSTANT_STRING(kCFPreferencesAnyUser, "kCFPreferencesAnyUser");
ORV_CF_CONSTANT_STRING(kCFPreferencesCurrentUser, "kCFPreferencesCurrentUser");

namespace {

using orv::cf::CFHolder;

struct Domain {
  // Holds one reference, given back in SyncDomain when the domain leaves the store.
  CFMutableDictionaryRef values = nullptr;  // null until read
  // True when the last write failed, so the dictionary holds changes that the file lacks.
  bool dirty = false;
};

struct Store {
  // Guards the map and the dictionaries in it. It stays held during file reads and writes, so
  // memory and file change in step. It is not recursive: code that runs under it must not call the
  // public functions below.
  std::mutex lock;
  std::map<std::string, Domain> domains;  // by file path
};

Store& TheStore() {
  static Store* store = new Store;  // lives until exit, for exit handlers
  return *store;
}

// An unset variable and an empty one look the same to callers, so setting one to "" selects the
// default.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// An empty result means there is no usable name, which DomainPath turns into "no domain".
std::string ApplicationName(CFStringRef app) {
  if (!app) return "";
  // The constants are recognised by pointer, not by text. A different string object with the same
  // characters counts as an ordinary application name. AnyUser compares in the same way.
  if (app == kCFPreferencesAnyApplication) return ".GlobalPreferences";
  if (app == kCFPreferencesCurrentApplication) {
    if (CFBundleRef main = CFBundleGetMainBundle()) {
      if (CFStringRef id = CFBundleGetIdentifier(main)) return orv::cf::Utf8Lossy(id);
    }
    char buf[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string exe(buf, size_t(n));
    // "/usr/bin/tool" gives "tool". Without a slash, npos + 1 wraps to 0 and the whole text is
    // kept.
    return exe.substr(exe.rfind('/') + 1);
  }
  return orv::cf::Utf8Lossy(app);
}

bool AnyUser(CFStringRef user) { return user == kCFPreferencesAnyUser; }

std::string Folder(bool any_user) {
  // The environment is read on every call, so changing a variable sends later calls to another
  // path and therefore to another Store entry.
  std::string root = Env("ORV_PREFS_ROOT");
  if (!root.empty()) return root + (any_user ? "/Library/Preferences" : "/User");
  if (any_user) return orv::GetOrvRoot() + "/Library/Preferences";
  std::string config = Env("XDG_CONFIG_HOME");
  if (!config.empty()) return config;
  return Env("HOME") + "/.config";
}

// The domain's file, or "" for a name that cannot be a file name.
std::string DomainPath(CFStringRef app, bool any_user) {
  std::string name = ApplicationName(app);
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return "";
  // With HOME=/home/u and neither of the other variables set, the id "org.demo" for the current
  // user becomes /home/u/.config/org.demo.plist.
  return Folder(any_user) + "/" + name + ".plist";
}

// The type callbacks make the dictionary retain its keys and values, so callers may drop their own
// references after a set.
CFMutableDictionaryRef NewDictionary() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

// The caller owns the result. A missing file, unreadable content and a root that is not a
// dictionary all end in a new empty dictionary.
CFMutableDictionaryRef ReadDomain(const std::string& path) {
  CFHolder<CFURLRef> url(orv::cf::UrlFromPathBytes(path, false));
  CFDataRef data = nullptr;
  if (url && CFURLCreateDataAndPropertiesFromResource(nullptr, url.get(), &data, nullptr, nullptr,
                                                      nullptr)) {
    CFHolder<CFDataRef> holder(data);
    // Mutable containers are asked for because SetIn and SetManyIn edit this dictionary in place;
    // the cast below depends on that option.
    CFPropertyListRef p = CFPropertyListCreateWithData(
        nullptr, data, kCFPropertyListMutableContainers, nullptr, nullptr);
    if (p && CFGetTypeID(p) == CFDictionaryGetTypeID())
      return static_cast<CFMutableDictionaryRef>(const_cast<void*>(p));
    if (p) CFRelease(p);
  }
  return NewDictionary();
}

// Call with store.lock held, and do not use the reference after releasing it, since SyncDomain may
// erase the entry. A missing file also gets an entry, so it is not looked for again until a
// synchronize.
Domain& Load(Store& store, const std::string& path) {
  Domain& d = store.domains[path];
  if (!d.values) d.values = ReadDomain(path);
  return d;
}

bool MakeFolders(const std::string& folder, mode_t mode) {
  std::string partial;
  size_t i = 0;
  // Each pass makes one more level. For "/a/b" the prefixes are "" (skipped), "/a" and "/a/b";
  // then i is 5, past the size of 4, and the loop ends.
  while (i <= folder.size()) {
    size_t slash = folder.find('/', i);
    if (slash == std::string::npos) slash = folder.size();
    partial = folder.substr(0, slash);
    // EEXIST also comes back when a plain file has that name; the stat at the end turns that case
    // into a failure. Folders that already exist keep their mode.
    if (!partial.empty() && mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
    i = slash + 1;
  }
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteDomain(const std::string& path, CFDictionaryRef values, bool any_user) {
  std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder, any_user ? 0755 : 0700)) return false;
  CFHolder<CFDataRef> xml(
      CFPropertyListCreateData(nullptr, values, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (!xml) return false;
  // The temporary file sits beside its target because rename replaces a file atomically only
  // within one file system. Readers see either the old list or the new one. mkstemp overwrites the
  // X's, so temp then holds the real name.
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  const UInt8* p = CFDataGetBytePtr(xml.get());
  size_t left = size_t(CFDataGetLength(xml.get()));
  // mkstemp creates the file with mode 0600. fchmod is not cut down by the umask, so an any-user
  // file really ends up 0644.
  bool ok = fchmod(fd, any_user ? 0644 : 0600) == 0;
  while (ok && left > 0) {
    ssize_t n = write(fd, p, left);
    // A signal before any byte was written is no failure. A short write only advances p and left,
    // and the loop goes on.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  // close comes first in the expression so that the descriptor is released even when a write has
  // failed.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

CFPropertyListRef CopyFrom(CFStringRef key, CFStringRef app, bool any_user) {
  if (!key) return nullptr;
  std::string path = DomainPath(app, any_user);
  if (path.empty()) return nullptr;
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  CFTypeRef v = CFDictionaryGetValue(Load(store, path).values, key);
  // The retain must happen under the lock: as soon as it is released, another thread may remove
  // the value and free it.
  return v ? CFRetain(v) : nullptr;
}

void SetIn(CFStringRef key, CFPropertyListRef value, CFStringRef app, bool any_user) {
  if (!key) return;
  std::string path = DomainPath(app, any_user);
  if (path.empty()) return;
  CFHolder<CFPropertyListRef> copy;
  if (value) {
    // The copy is checked, not the original, so what was validated is what gets stored. One value
    // that cannot be written would make WriteDomain fail for the entire domain, so it is refused
    // here.
    copy.reset(CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable));
    if (!copy || !CFPropertyListIsValid(copy.get(), kCFPropertyListXMLFormat_v1_0)) return;
  }
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  Domain& d = Load(store, path);
  if (copy) {
    CFDictionarySetValue(d.values, key, copy.get());
  } else {
    CFDictionaryRemoveValue(d.values, key);
  }
  // A failed write does not undo the change; it only marks the domain for SyncDomain to retry.
  d.dirty = !WriteDomain(path, d.values, any_user);
}

void SetManyIn(CFDictionaryRef set, CFArrayRef remove, CFStringRef app, bool any_user) {
  std::string path = DomainPath(app, any_user);
  if (path.empty()) return;
  // Copies first, outside the lock; keys that are not strings and values
  // that are not property lists are left out.
  std::vector<std::pair<CFStringRef, CFHolder<CFPropertyListRef>>> copies;
  const CFIndex n = set ? CFDictionaryGetCount(set) : 0;
  std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  if (n > 0) CFDictionaryGetKeysAndValues(set, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i) {
    const void* key = keys[static_cast<size_t>(i)];
    if (!key || CFGetTypeID(key) != CFStringGetTypeID()) continue;
    CFHolder<CFPropertyListRef> copy(CFPropertyListCreateDeepCopy(
        nullptr, values[static_cast<size_t>(i)], kCFPropertyListImmutable));
    if (!copy || !CFPropertyListIsValid(copy.get(), kCFPropertyListXMLFormat_v1_0)) continue;
    // The key is only borrowed from set, which the caller keeps alive for the length of the call.
    // The dictionary retains it when it is stored.
    copies.emplace_back(static_cast<CFStringRef>(key), std::move(copy));
  }
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  Domain& d = Load(store, path);
  for (const auto& [key, copy] : copies) CFDictionarySetValue(d.values, key, copy.get());
  const CFIndex removals = remove ? CFArrayGetCount(remove) : 0;
  // Removal comes last, so a key that is in both collections ends up absent.
  for (CFIndex i = 0; i < removals; ++i) {
    const void* key = CFArrayGetValueAtIndex(remove, i);
    if (key && CFGetTypeID(key) == CFStringGetTypeID()) CFDictionaryRemoveValue(d.values, key);
  }
  d.dirty = !WriteDomain(path, d.values, any_user);
}

Boolean SyncDomain(CFStringRef app, bool any_user) {
  std::string path = DomainPath(app, any_user);
  if (path.empty()) return false;
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  auto it = store.domains.find(path);
  // A domain that is not in memory has nothing unsaved, so this counts as success without touching
  // the disk.
  if (it == store.domains.end()) return true;
  Domain& d = it->second;
  if (d.dirty) {
    // On failure the entry stays, still dirty. Dropping it here would lose the only copy of the
    // unsaved changes.
    if (!WriteDomain(path, d.values, any_user)) return false;
    d.dirty = false;
  }
  // Domain has no destructor, so the reference is released by hand before the erase. d is dangling
  // after that.
  CFRelease(d.values);
  store.domains.erase(it);
  return true;
}

}  // namespace

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef application_id) {
  CFPropertyListRef v = CopyFrom(key, application_id, false);
  return v ? v : CopyFrom(key, application_id, true);
}

// Changes the current user's domain only. Removing a key here can uncover an any-user value, which
// CFPreferencesCopyAppValue then returns.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value,
                              CFStringRef application_id) {
  SetIn(key, value, application_id, false);
}

Boolean CFPreferencesAppSynchronize(CFStringRef application_id) {
  return SyncDomain(application_id, false);
}

Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef application_id,
                                        Boolean* key_exists_and_has_valid_format) {
  CFHolder<CFPropertyListRef> v(CFPreferencesCopyAppValue(key, application_id));
  bool valid = false, result = false;
  if (v) {
    CFTypeID t = CFGetTypeID(v.get());
    if (t == CFBooleanGetTypeID()) {
      valid = true, result = CFBooleanGetValue(static_cast<CFBooleanRef>(v.get()));
    } else if (t == CFNumberGetTypeID()) {
      // Reading as a double keeps fractions: 0.5 counts as true, where an integer conversion would
      // lose it.
      double d = 0;
      CFNumberGetValue(static_cast<CFNumberRef>(v.get()), kCFNumberDoubleType, &d);
      valid = true, result = d != 0;
    } else if (t == CFStringGetTypeID()) {
      auto s = static_cast<CFStringRef>(v.get());
      auto is = [&](CFStringRef word) {
        return CFStringCompare(s, word, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
      };
      // A string that matches none of the four words, such as "1", leaves both valid and result
      // false.
      if (is(CFSTR("true")) || is(CFSTR("yes"))) valid = result = true;
      if (is(CFSTR("false")) || is(CFSTR("no"))) valid = true, result = false;
    }
  }
  if (key_exists_and_has_valid_format) *key_exists_and_has_valid_format = valid;
  return result;
}

CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef application_id,
                                        Boolean* key_exists_and_has_valid_format) {
  CFHolder<CFPropertyListRef> v(CFPreferencesCopyAppValue(key, application_id));
  bool valid = false;
  CFIndex result = 0;
  if (v && CFGetTypeID(v.get()) == CFNumberGetTypeID()) {
    valid = true;
    CFNumberGetValue(static_cast<CFNumberRef>(v.get()), kCFNumberCFIndexType, &result);
  } else if (v && CFGetTypeID(v.get()) == CFStringGetTypeID()) {
    auto s = static_cast<CFStringRef>(v.get());
    CFIndex n = CFStringGetLength(s);
    CFIndex i = 0;
    if (n > 0 &&
        (CFStringGetCharacterAtIndex(s, 0) == '-' || CFStringGetCharacterAtIndex(s, 0) == '+'))
      i = 1;
    // Something must follow the optional sign. "" (0 < 0) and "-" (1 < 1) fail here, "-12" goes on
    // to check its digits from index 1, and "12a" fails in the loop.
    valid = i < n;
    for (; i < n && valid; ++i) {
      UniChar c = CFStringGetCharacterAtIndex(s, i);
      valid = c >= '0' && c <= '9';
    }
    if (valid) result = CFStringGetIntValue(s);
  }
  if (key_exists_and_has_valid_format) *key_exists_and_has_valid_format = valid;
  return result;
}

CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef application_id,
                                         CFStringRef user_name, CFStringRef) {
  return CopyFrom(key, application_id, AnyUser(user_name));
}

void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef application_id,
                           CFStringRef user_name, CFStringRef) {
  SetIn(key, value, application_id, AnyUser(user_name));
}

void CFPreferencesSetMultiple(CFDictionaryRef keys_to_set, CFArrayRef keys_to_remove,
                              CFStringRef application_id, CFStringRef user_name, CFStringRef) {
  SetManyIn(keys_to_set, keys_to_remove, application_id, AnyUser(user_name));
}

Boolean CFPreferencesSynchronize(CFStringRef application_id, CFStringRef user_name, CFStringRef) {
  return SyncDomain(application_id, AnyUser(user_name));
}

CFArrayRef CFPreferencesCopyKeyList(CFStringRef application_id, CFStringRef user_name,
                                    CFStringRef) {
  std::string path = DomainPath(application_id, AnyUser(user_name));
  if (path.empty()) return nullptr;
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  CFDictionaryRef values = Load(store, path).values;
  CFIndex n = CFDictionaryGetCount(values);
  if (n == 0) return nullptr;
  std::vector<const void*> keys(static_cast<size_t>(n));
  CFDictionaryGetKeysAndValues(values, keys.data(), nullptr);
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // The array retains the keys, so the result stays usable after the lock is released and the
  // domain dropped.
  for (const void* k : keys) CFArrayAppendValue(out, k);
  // A dictionary promises no key order, so the sort is what makes the result repeatable.
  CFArraySortValues(
      out, CFRangeMake(0, n),
      [](const void* a, const void* b, void*) {
        return CFStringCompare(static_cast<CFStringRef>(a), static_cast<CFStringRef>(b), 0);
      },
      nullptr);
  return out;
}
