#include "devicemodel/base/ADMPlugInManager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <vector>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/base/DMDictionaryExtension.h"
#include "platform/cf/OrvRoot.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLock.h"

const char* const kDMPlugInClasses = "DMPlugInClasses";
const char* const kDMPlugInProtocolName = "DMPlugInProtocolName";

std::string DMCoreBundlePath() { return orv::GetOrvRoot() + "/Library/Frameworks/Core.framework"; }

namespace {

struct ClassState {
  NSRecursiveLock lock;
  std::shared_ptr<ADMPlugInManager> shared;
  std::map<std::string, ADMPlugInManager::ProxyMaker> protocols;
};

ClassState& State() {
  static ClassState* state = new ClassState;
  return *state;
}

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::shared_ptr<ADMPlugInManager> ADMPlugInManager::SharedManager() {
  ClassState& s = State();
  std::lock_guard<NSRecursiveLock> guard(s.lock);
  if (!s.shared) s.shared = std::make_shared<ADMPlugInManager>();
  return s.shared;
}

void ADMPlugInManager::RegisterProtocol(const std::string& protocol, ProxyMaker maker) {
  ClassState& s = State();
  std::lock_guard<NSRecursiveLock> guard(s.lock);
  s.protocols.emplace(protocol, std::move(maker));
}

void ADMPlugInManager::ResetForTesting() {
  ClassState& s = State();
  std::lock_guard<NSRecursiveLock> guard(s.lock);
  s.shared.reset();
}

bool ADMPlugInManager::LoadPlugInMatching(const PlistValue::Dictionary& pattern) {
  return LoadPlugInForClass(nullptr, pattern);
}

bool ADMPlugInManager::LoadPlugInForClass(Class cls, const PlistValue::Dictionary& pattern) {
  std::lock_guard<NSRecursiveLock> guard(State().lock);
  std::shared_ptr<NSBundle> bundle = NSBundle::BundleForClass(cls);
  if (!bundle) bundle = NSBundle::BundleWithPath(DMCoreBundlePath());
  if (!bundle) return false;
  return LoadPlugInFromBaseDir(bundle->ResourcePath() + "/PlugIns", pattern);
}

bool ADMPlugInManager::LoadPlugInFromBaseDir(const std::string& path,
                                             const PlistValue::Dictionary& pattern) {
  std::lock_guard<NSRecursiveLock> guard(State().lock);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  for (const std::string& name : EntriesOf(path)) {
    std::shared_ptr<NSBundle> bundle = NSBundle::BundleWithPath(path + "/" + name);
    if (!bundle) continue;
    const PlistValue::Dictionary* dictionary = bundle->InfoDictionary().AsDictionary();
    if (dictionary == nullptr || !ContainsObjectsFromDictionary(*dictionary, pattern)) continue;
    if (const std::string why = bundle->WhyUntrusted(); !why.empty()) {
      if (DMIsLoggingEnabled()) {
        ZMFLog("debug", "ADMPlugInManager: skipped plug-in '%@': %@", bundle->BundlePath(), why);
      }
      continue;
    }
    if (bundle->Load()) RegisterClasses(*bundle);
    return true;
  }
  return false;
}

void ADMPlugInManager::RegisterClasses(const NSBundle& bundle) {
  auto getClass = reinterpret_cast<DMPlugInGetClassFunction>(
      bundle.FunctionPointerForName(DM_PLUGIN_GET_CLASS_SYMBOL));
  const PlistValue* names = bundle.InfoDictionary().AsDictionary()->Find(kDMPlugInClasses);
  if (getClass == nullptr || names == nullptr || names->AsArray() == nullptr) return;
  ClassState& s = State();
  for (const PlistValue& name : *names->AsArray()) {
    if (name.AsString() == nullptr) continue;
    const DMPlugInClass* table = getClass(name.AsString()->c_str(), DM_PLUGIN_ABI_VERSION);
    if (table == nullptr || table->abiVersion != DM_PLUGIN_ABI_VERSION ||
        table->protocol == nullptr) {
      continue;
    }
    auto maker = s.protocols.find(table->protocol);
    if (maker == s.protocols.end()) continue;
    if (NSClass::Factory factory = maker->second(*name.AsString(), table)) {
      NSRegisterClass(*name.AsString(), std::move(factory), bundle.BundlePath());
    }
  }
}
