/*
 * Locates bundle folders, reads their Info.plist and from the two answers questions about
 * identity, resources, localised strings and loadable code. Open builds the bundle object, for
 * CFBundleCreate and for the main bundle alike, and later calls derive disk paths from the fields
 * it sets. Unless the caller names one localisation, resource and string lookups ask Localizations
 * for the language folders that exist, try them in order and then turn to the unlocalised folder.
 * String tables and the dlopen handle are filled in on demand under one mutex per bundle.
 */
#include "platform/cf/CFInternal.h"

ORV_CF_CONSTANT_STRING(kCFBundleInfoDictionaryVersionKey, "CFBundleInfoDictionaryVersion");
ORV_CF_CONSTANT_STRING(kCFBundleExecutableKey, "CFBundleExecutable");
ORV_CF_CONSTANT_STRING(kCFBundleIdentifierKey, "CFBundleIdentifier");
ORV_CF_CONSTANT_STRING(kCFBundleVersionKey, "CFBundleVersion");
ORV_CF_CONSTANT_STRING(kCFBundleDevelopmentRegionKey, "CFBundleDevelopmentRegion");
ORV_CF_CONSTANT_STRING(kCFBundleNameKey, "CFBundleName");
ORV_CF_CONSTANT_STRING(kCFBundleLocalizationsKey, "CFBundleLocalizations");

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cf/CFURLInternal.h"

namespace {

using orv::cf::CFHolder;

// stat follows symbolic links, so a link to a folder counts as a folder. A failed stat, as for a
// missing path, gives false.
bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder that cannot be opened gives an empty list, so callers need no check of their own. The
// sort is needed because readdir promises no order.
std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Utf8(CFStringRef s) { return s ? orv::cf::Utf8Lossy(s) : std::string(); }

// Takes the place of an unreadable Info.plist, so that lookups in info need no null check.
CFDictionaryRef EmptyDictionary() {
  return CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}

// A dictionary read from a property-list file, or null.
CFDictionaryRef ReadDictionary(const std::string& path) {
  CFHolder<CFURLRef> url(orv::cf::UrlFromPathBytes(path, false));
  CFDataRef data = nullptr;
  if (!url || !CFURLCreateDataAndPropertiesFromResource(nullptr, url.get(), &data, nullptr, nullptr,
                                                        nullptr))
    return nullptr;
  // The data is owned here; the holder releases it on both returns below.
  CFHolder<CFDataRef> holder(data);
  CFPropertyListRef p =
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
  // A property list may have another root, such as an array. That object is released here because
  // the caller only sees null.
  if (p && CFGetTypeID(p) != CFDictionaryGetTypeID()) {
    CFRelease(p);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(p);
}

struct LanguageName {
  const char* code;
  const char* english;
};
constexpr LanguageName kLanguageNames[] = {
    {"en", "English"}, {"fr", "French"},  {"de", "German"}, {"ja", "Japanese"},
    {"it", "Italian"}, {"es", "Spanish"}, {"nl", "Dutch"},
};

// Adds lang and its aliases, skipping those already listed, so the first mention fixes a
// language's rank. "fr-CA" becomes "fr_CA", which matches no table row; the recursive call on "fr"
// then adds "fr" and "French".
void AddLanguage(std::vector<std::string>& out, std::string lang) {
  // A name that could leave the Resources folder names no localisation.
  if (lang.empty() || lang.find('/') != std::string::npos || lang.find("..") != std::string::npos)
    return;
  auto add = [&](const std::string& l) {
    if (!l.empty() && std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
  };
  std::replace(lang.begin(), lang.end(), '-', '_');
  add(lang);
  std::string base = lang.substr(0, lang.find('_'));
  for (const LanguageName& n : kLanguageNames) {
    if (lang == n.code || lang == n.english) {
      add(n.code);
      add(n.english);
    }
  }
  // The base has no '_' left and equals its own base, so the recursion ends after one level.
  if (base != lang) AddLanguage(out, base);
}

}  // namespace

// One bundle folder and what is known of it. Most fields are set before the object is handed out
// and are then only read, without locking; tables and handle change later and need the lock.
struct __CFBundle final : orv::cf::Object {
  __CFBundle() : Object(orv::cf::kTypeBundle) {}
  ~__CFBundle() override {
    if (info) CFRelease(info);
    // A stored table may be null, since failed reads are remembered too.
    for (auto& [k, table] : tables) {
      if (table) CFRelease(table);
    }
    if (handle && !is_main) dlclose(handle);
  }
  // Compares path text, so two objects made separately for the same path are equal. Hash covers
  // the same bytes, which keeps equal bundles at equal hashes.
  bool Equal(const Object& other) const override {
    return path == static_cast<const __CFBundle&>(other).path;
  }
  CFHashCode Hash() const override { return orv::cf::HashBytes(path.data(), path.size()); }
  void Describe(std::u16string& out) const override {
    orv::cf::AppendAscii(out, "CFBundle ");
    out += orv::cf::Utf8ToUtf16(path).value_or(u"?");
  }

  std::string Contents() const { return flat ? path : path + "/Contents"; }
  std::string Resources() const { return flat ? path : path + "/Contents/Resources"; }
  // Takes the file name from Info.plist, else the running program's name (main bundle), else the
  // folder name without its extension: "/a/Foo.bundle" gives "Foo". Whether the file exists is
  // left to the callers.
  std::string ExecutablePath() const {
    std::string name;
    if (auto v = CFDictionaryGetValue(info, kCFBundleExecutableKey);
        v && CFGetTypeID(v) == CFStringGetTypeID()) {
      name = Utf8(static_cast<CFStringRef>(v));
    } else if (!executable_hint.empty()) {
      name = executable_hint;
    } else {
      name = path.substr(path.rfind('/') + 1);
      name = name.substr(0, name.rfind('.'));
    }
    // A slash would lead to another folder. The empty string means "no executable" to the callers.
    if (name.empty() || name.find('/') != std::string::npos) return "";
    return flat ? path + "/" + name : Contents() + "/MacOS/" + name;
  }

  // The .lproj folder names to search, best first, that exist.
  std::vector<std::string> Localizations() const {
    // Worked out anew on each call, so a changed preference or environment variable takes effect
    // in an existing bundle.
    std::vector<std::string> wanted;
    CFHolder<CFPropertyListRef> prefs(
        CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), kCFPreferencesCurrentApplication));
    if (prefs && CFGetTypeID(prefs.get()) == CFArrayGetTypeID()) {
      auto a = static_cast<CFArrayRef>(prefs.get());
      for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
        CFTypeRef v = CFArrayGetValueAtIndex(a, i);
        if (CFGetTypeID(v) == CFStringGetTypeID())
          AddLanguage(wanted, Utf8(static_cast<CFStringRef>(v)));
      }
    }
    // The first variable with a non-empty value decides, even if it is "C" and adds nothing, hence
    // the break. "de_DE.UTF-8" is cut to "de_DE" and contributes de_DE, de and German.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(var);
      if (!v || !*v) continue;
      std::string s = v;
      s = s.substr(0, s.find_first_of(".@"));
      if (s != "C" && s != "POSIX") AddLanguage(wanted, s);
      break;
    }
    if (auto v = CFDictionaryGetValue(info, kCFBundleDevelopmentRegionKey);
        v && CFGetTypeID(v) == CFStringGetTypeID())
      AddLanguage(wanted, Utf8(static_cast<CFStringRef>(v)));
    AddLanguage(wanted, "en");
    std::vector<std::string> found;
    for (const std::string& l : wanted) {
      if (IsDir(Resources() + "/" + l + ".lproj")) found.push_back(l);
    }
    return found;
  }

  // The table, read once; null when the file is missing or unreadable.
  CFDictionaryRef Table(const std::string& lproj, const std::string& name) {
    // Held during the file read as well, so two threads wanting the same table cannot both load it
    // and leave one dictionary without an owner.
    std::lock_guard<std::mutex> guard(lock);
    auto key = std::make_pair(lproj, name);
    auto it = tables.find(key);
    if (it != tables.end()) return it->second;
    std::string dir = lproj.empty() ? Resources() : Resources() + "/" + lproj + ".lproj";
    CFDictionaryRef table = ReadDictionary(dir + "/" + name + ".strings");
    // Null is stored too: a missing file costs one attempt, and a table put on disk later is not
    // noticed by this bundle. The map owns the reference; callers borrow it.
    tables.emplace(key, table);
    return table;
  }

  std::string path;
  // True when the folder has no Contents subfolder.
  bool flat = false;
  bool is_main = false;
  // File name of the running program; stays empty in bundles other than the main one.
  std::string executable_hint;
  // Owned, and never null once Open has returned.
  CFDictionaryRef info = nullptr;
  // Guards tables and handle. It is not recursive, so code holding it must not call a function
  // that takes it.
  std::mutex lock;
  std::map<std::pair<std::string, std::string>, CFDictionaryRef> tables;
  void* handle = nullptr;
};

namespace {

__CFBundle* Open(const std::string& path) {
  // Trailing slashes are dropped because Equal, Hash and the folder-name case of ExecutablePath
  // work on the text; "/a/Foo.bundle/" would give an empty name. A lone "/" is kept.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (!IsDir(p)) return nullptr;
  auto* b = new __CFBundle;
  b->path = p;
  // Must come before the next line, since Contents() reads flat to decide where Info.plist lies.
  b->flat = !IsDir(p + "/Contents");
  b->info = ReadDictionary(b->Contents() + "/Info.plist");
  if (!b->info) b->info = EmptyDictionary();
  return b;
}

// "txt" and ".txt" both give ".txt"; null, "" and "." give an empty suffix.
std::string TypeSuffix(CFStringRef type) {
  std::string t = Utf8(type);
  if (!t.empty() && t[0] == '.') t.erase(0, 1);
  if (t.empty()) return t;
  std::string suffix = ".";
  suffix.append(t);
  return suffix;
}

// "/sub" for a folder below Resources, without doubled slashes.
std::string SubDir(CFStringRef sub) {
  // "/a/b/" loses its last slash, then its leading ones, and comes out as "/a/b"; null or "//"
  // gives an empty string, meaning Resources itself.
  std::string s = Utf8(sub);
  while (!s.empty() && s.back() == '/') s.pop_back();
  size_t start = s.find_first_not_of('/');
  if (start == std::string::npos) return std::string();
  // Appended rather than "/" + s.substr(): g++ 12 at -O3 warns (wrongly)
  // of an overlapping copy in the operator+ form.
  std::string dir = "/";
  dir.append(s, start, std::string::npos);
  return dir;
}

CFURLRef FileUrl(const std::string& path) { return orv::cf::UrlFromPathBytes(path, IsDir(path)); }

// Whether a relative path has a ".." component, which could lead out of
// the Resources folder.
bool ClimbsUp(const std::string& path) {
  // "a/../b" is compared as "a", then "..", and gives true; "a..b" is a single component and gives
  // false.
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
      return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// The first hit wins: the .lproj folders in the order given, then Resources itself if unlocalized
// is set. A folder counts as a hit just as a file does.
CFURLRef FindResource(CFBundleRef b, CFStringRef name, CFStringRef type, CFStringRef sub,
                      const std::vector<std::string>& lprojs, bool unlocalized) {
  std::string file = Utf8(name) + TypeSuffix(type);
  // With an empty file name the paths below would name the searched folder itself and match it.
  if (file.empty() || ClimbsUp(file) || ClimbsUp(Utf8(sub))) return nullptr;
  for (const std::string& l : lprojs) {
    std::string p = b->Resources() + "/" + l + ".lproj" + SubDir(sub) + "/" + file;
    if (IsFile(p) || IsDir(p)) return FileUrl(p);
  }
  if (unlocalized) {
    std::string p = b->Resources() + SubDir(sub) + "/" + file;
    if (IsFile(p) || IsDir(p)) return FileUrl(p);
  }
  return nullptr;
}

// For 0 to 99, one hex digit per decimal digit: 42 gives 4 << 4 | 2 = 0x42.
int Bcd(int v) { return ((v / 10) << 4) | (v % 10); }

}  // namespace

CFTypeID CFBundleGetTypeID(void) { return orv::cf::kTypeBundle; }

CFBundleRef CFBundleGetMainBundle(void) {
  // A function-local static is initialised once even when threads race for it, so all callers
  // share one object. A null result is kept as well.
  static CFBundleRef main_bundle = [] {
    char buf[PATH_MAX];
    // readlink writes no terminating zero; the size passed leaves a byte for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return static_cast<CFBundleRef>(nullptr);
    buf[n] = 0;
    char real[PATH_MAX];
    std::string exe = realpath(buf, real) ? real : buf;
    std::string dir = exe.substr(0, exe.rfind('/'));
    std::string name = exe.substr(exe.rfind('/') + 1);
    const std::string marker = "/Contents/MacOS";
    __CFBundle* b = nullptr;
    // "/opt/X/Contents/MacOS/run" has the folder "/opt/X/Contents/MacOS", which ends in the
    // marker, so "/opt/X" is opened. The strict comparison demands some text before the marker.
    if (dir.size() > marker.size() &&
        dir.compare(dir.size() - marker.size(), marker.size(), marker) == 0) {
      b = Open(dir.substr(0, dir.size() - marker.size()));
    }
    // Also reached when the outer folder could not be opened. dir is empty for an executable
    // directly in the root, hence "/".
    if (!b) b = Open(dir.empty() ? "/" : dir);
    if (b) {
      b->is_main = true;
      b->executable_hint = name;
      b->MakeConstant();
    }
    return static_cast<CFBundleRef>(b);
  }();
  return main_bundle;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundle_url) {
  if (!bundle_url) return nullptr;
  auto path = orv::cf::FileSystemPath(bundle_url, true, false);
  if (!path || path->empty()) return nullptr;
  return Open(*path);
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  CFTypeRef v = CFDictionaryGetValue(bundle->info, kCFBundleIdentifierKey);
  // A property list can hold a number or another type under this key, so the cast needs the check.
  // The string belongs to info.
  return v && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) { return bundle->info; }

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
  return CFDictionaryGetValue(bundle->info, key);
}

CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle) {
  CFTypeRef v = CFDictionaryGetValue(bundle->info, kCFBundleDevelopmentRegionKey);
  return v && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

// Parses from left to right with i as the shared position. "10.4b7" gives major 10, minor 4, bug
// 0, stage 0x60 and build 7, packed as 0x10406007.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle) {
  CFTypeRef v = CFDictionaryGetValue(bundle->info, kCFBundleVersionKey);
  if (!v || CFGetTypeID(v) != CFStringGetTypeID()) return 0;
  std::string s = Utf8(static_cast<CFStringRef>(v));
  size_t i = 0;
  auto number = [&](int max_digits, int& out) {
    size_t start = i;
    out = 0;
    // Reads at most one digit past the limit, enough to see that a number is too long: "100" as
    // major consumes three digits and fails the test below.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && int(i - start) < max_digits + 1)
      out = out * 10 + (s[i++] - '0');
    return i > start && int(i - start) <= max_digits;
  };
  int major = 0, minor = 0, bug = 0, stage = 0x80, build = 0;
  if (!number(2, major)) return 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!number(1, minor)) return 0;
    if (i < s.size() && s[i] == '.') {
      ++i;
      if (!number(1, bug)) return 0;
    }
  }
  if (i < s.size()) {
    if (s.compare(i, 2, "fc") == 0) {
      stage = 0x60, i += 2;  // final candidate counts as beta
    } else if (s[i] == 'd') {
      stage = 0x20, ++i;
    } else if (s[i] == 'a') {
      stage = 0x40, ++i;
    } else if (s[i] == 'b') {
      stage = 0x60, ++i;
    } else {
      return 0;
    }
    // A stage needs a number that fits the low byte, with nothing after it: "1.0b" and "1.0b256"
    // both give 0.
    if (!number(3, build) || build > 255 || i != s.size()) return 0;
  }
  return UInt32(Bcd(major)) << 24 | UInt32(minor) << 20 | UInt32(bug) << 16 | UInt32(stage) << 8 |
         UInt32(build);
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  return orv::cf::UrlFromPathBytes(bundle->path, true);
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
  return orv::cf::UrlFromPathBytes(bundle->Resources(), true);
}

CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle) {
  return orv::cf::UrlFromPathBytes(bundle->Contents() + "/PlugIns", true);
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  std::string p = bundle->ExecutablePath();
  if (p.empty() || !IsFile(p)) return nullptr;
  return orv::cf::UrlFromPathBytes(p, false);
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resource_name,
                                 CFStringRef resource_type, CFStringRef sub_dir_name) {
  return FindResource(bundle, resource_name, resource_type, sub_dir_name, bundle->Localizations(),
                      true);
}

CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resource_name,
                                                CFStringRef resource_type, CFStringRef sub_dir_name,
                                                CFStringRef localization_name) {
  std::string l = Utf8(localization_name);
  // Without a slash, the name with ".lproj" appended stays a single folder name below Resources.
  if (l.empty() || l.find('/') != std::string::npos) return nullptr;
  return FindResource(bundle, resource_name, resource_type, sub_dir_name, {l}, false);
}

CFArrayRef CFBundleCopyResourceURLsOfType(CFBundleRef bundle, CFStringRef resource_type,
                                          CFStringRef sub_dir_name) {
  if (ClimbsUp(Utf8(sub_dir_name)))
    return CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);
  std::string suffix = TypeSuffix(resource_type);
  auto matches = [&](const std::string& dir) {
    std::vector<std::string> out;
    for (const std::string& n : ListNames(dir)) {
      if (!IsFile(dir + "/" + n) && !IsDir(dir + "/" + n)) continue;
      // The strict size test leaves out a file called just ".txt" when that is the suffix.
      if (suffix.empty() || (n.size() > suffix.size() &&
                             n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0))
        out.push_back(n);
    }
    return out;
  };
  // The ordered map is what sorts the result by name.
  std::map<std::string, std::string> found;  // name -> path
  for (const std::string& l : bundle->Localizations()) {
    std::string dir = bundle->Resources() + "/" + l + ".lproj" + SubDir(sub_dir_name);
    auto names = matches(dir);
    if (names.empty()) continue;
    for (const std::string& n : names) found[n] = dir + "/" + n;
    // Lower-ranked localisations add nothing, not even names that this one lacks.
    break;
  }
  std::string plain = bundle->Resources() + SubDir(sub_dir_name);
  // emplace keeps an existing entry, so a localised file hides the unlocalised one of the same
  // name.
  for (const std::string& n : matches(plain)) found.emplace(n, plain + "/" + n);
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const auto& [name, path] : found) {
    // The array retains the URL through its callbacks; the holder then drops the reference made
    // here.
    CFHolder<CFURLRef> u(FileUrl(path));
    if (u) CFArrayAppendValue(out, u.get());
  }
  return out;
}

CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle) {
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  const std::string ext = ".lproj";
  for (const std::string& n : ListNames(bundle->Resources())) {
    if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0 &&
        IsDir(bundle->Resources() + "/" + n)) {
      CFHolder<CFStringRef> s(orv::cf::MakeStringUtf8(n.substr(0, n.size() - ext.size())));
      if (s) CFArrayAppendValue(out, s.get());
    }
  }
  return out;
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef table_name) {
  std::string table = table_name ? Utf8(table_name) : "Localizable";
  if (key && !table.empty() && table.find('/') == std::string::npos) {
    std::vector<std::string> lprojs = bundle->Localizations();
    lprojs.push_back("");  // the unlocalised table last
    for (const std::string& l : lprojs) {
      CFDictionaryRef t = bundle->Table(l, table);
      if (!t) continue;
      // A table without the key, or with something other than a string under it, does not end the
      // search; the next folder is tried.
      CFTypeRef text = CFDictionaryGetValue(t, key);
      if (text && CFGetTypeID(text) == CFStringGetTypeID())
        return static_cast<CFStringRef>(CFRetain(text));
    }
  }
  // The fallbacks are retained like a found text, so the caller releases the result whichever was
  // chosen.
  if (value && CFStringGetLength(value) > 0) return static_cast<CFStringRef>(CFRetain(value));
  return key ? static_cast<CFStringRef>(CFRetain(key)) : nullptr;
}

// When already loaded, it returns without another dlopen, so one unload undoes any number of
// loads. After a failure handle stays null and the next call tries again.
Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
  std::lock_guard<std::mutex> guard(bundle->lock);
  if (bundle->handle) return true;
  if (bundle->is_main) {
    // A null name gives a handle for the running program, so no path is needed.
    bundle->handle = dlopen(nullptr, RTLD_NOW);
  } else {
    std::string p = bundle->ExecutablePath();
    if (p.empty() || !IsFile(p)) return false;
    bundle->handle = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  return bundle->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
  std::lock_guard<std::mutex> guard(bundle->lock);
  return bundle->handle != nullptr;
}

// The main bundle keeps its handle. For other bundles, pointers obtained earlier from
// CFBundleGetFunctionPointerForName must not be used afterwards, as dlclose may unmap the code.
void CFBundleUnloadExecutable(CFBundleRef bundle) {
  std::lock_guard<std::mutex> guard(bundle->lock);
  if (bundle->handle && !bundle->is_main) dlclose(bundle->handle);
  if (!bundle->is_main) bundle->handle = nullptr;
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef function_name) {
  // Loading comes before the lock because CFBundleLoadExecutable takes the same mutex.
  if (!function_name || !CFBundleLoadExecutable(bundle)) return nullptr;
  std::lock_guard<std::mutex> guard(bundle->lock);
  return dlsym(bundle->handle, Utf8(function_name).c_str());
}

// dlsym finds data and functions alike, so one lookup serves both.
void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbol_name) {
  return CFBundleGetFunctionPointerForName(bundle, symbol_name);
}
