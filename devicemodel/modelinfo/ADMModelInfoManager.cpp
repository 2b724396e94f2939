#include "devicemodel/modelinfo/ADMModelInfoManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/base/ADMPlugInManager.h"
#include "devicemodel/base/DMCategories.h"
#include "devicemodel/modelinfo/ADMModelInfoImp.h"
#include "platform/cf/OrvRoot.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr std::size_t kLargestModelFile = 16u * 1024u * 1024u;

// The file's bytes; nothing when it is no plain file, is larger than the
// largest model file, or cannot be read.
std::optional<NSData> ReadModelFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      std::size_t(st.st_size) > kLargestModelFile) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  NSData bytes(std::size_t(st.st_size));
  if (!bytes.empty() &&
      !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(st.st_size)))
    return std::nullopt;
  if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;  // grew meanwhile
  return bytes;
}

std::optional<std::string> Encipher(ADMSecureData* secure, const std::string& component) {
  if (!secure) return std::nullopt;
  const std::optional<NSData> coded =
      secure->EncryptDataWithCipher(NSData(component.begin(), component.end()), 2);
  if (!coded) return std::nullopt;
  return HexadecimalRepresentationString(*coded);
}

struct ManagerState {
  NSRecursiveLock lock;
  std::shared_ptr<ADMPrivateModelInfoManager> shared;
};

ManagerState& State() {
  static ManagerState* state = new ManagerState;
  return *state;
}

}  // namespace

// --- the info-file manager ---

ADMInfoFileManager::ADMInfoFileManager(std::optional<std::string> pathToFiles)
    : fSecureData(ADMSecureData::New()) {
  const std::string folder = pathToFiles.value_or("") + "/" + kZMFKey + "/";
  fPathToFamily = folder + Encipher(fSecureData.get(), LowercaseString(kDMFamilyName)).value_or("");
}

std::optional<std::string> ADMInfoFileManager::RealFileNameForFile(const std::string& file) {
  const std::string lower = LowercaseString(file);
  std::string real;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = lower.find('/', begin);
    const std::string component = lower.substr(begin, end == std::string::npos ? end : end - begin);
    std::optional<std::string> coded;
    {
      std::lock_guard<std::mutex> guard(fLock);
      const auto it = fFileNameCache.find(component);
      if (it != fFileNameCache.end()) {
        coded = it->second;
      } else if ((coded = Encipher(fSecureData.get(), component))) {
        fFileNameCache.emplace(component, *coded);
      }
    }
    if (coded) {
      if (!real.empty()) real += "/";
      real += *coded;
    }
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  if (real.empty()) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("errors", "ModelInfo: unknown real file name for file with name '%@'.", lower);
    }
    return std::nullopt;
  }
  return real;
}

std::vector<std::string> ADMInfoFileManager::FamilyList() {
  std::lock_guard<std::mutex> guard(fLock);
  if (fFamilyList) return *fFamilyList;
  std::vector<std::string> list;
  std::error_code error;
  namespace fs = std::filesystem;
  for (fs::recursive_directory_iterator it(fPathToFamily, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::optional<NSData> coded = DataFromHexadecimalRepresentation(name);
    std::optional<NSData> plain =
        coded && fSecureData ? fSecureData->DecryptDataWithCipher(*coded, 2) : std::nullopt;
    std::optional<std::string> text;
    if (plain && HexadecimalRepresentationString(*coded) == name) {
      text = StringFromHexadecimalRepresentation(HexadecimalRepresentationString(*plain));
    }
    if (!text) continue;
    list.push_back(*text);
    if (it->is_directory(error)) it.disable_recursion_pending();
  }
  std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  fFamilyList = list;
  return list;
}

std::optional<std::string> ADMInfoFileManager::FamilyNameForModel(
    const std::optional<std::string>& model) {
  if (!model) return std::nullopt;
  const std::string lower = LowercaseString(*model);
  for (const std::string& family : FamilyList()) {
    if (RangeOfString(lower, family, NSCaseInsensitiveSearch)) return family;
  }
  if (DMIsLoggingEnabled()) {
    ZMFLog("debug", "ModelInfo: unknown family name of device '%@'", *model);
  }
  return std::nullopt;
}

// --- the facade ---

std::shared_ptr<ADMPrivateModelInfoManager> ADMModelInfoManager::SharedManager() {
  return ADMPrivateModelInfoManager::SharedManager();
}

std::shared_ptr<ADMModelInfo> ADMModelInfoManager::ModelInfoWithModelName(const std::string&) {
  return nullptr;
}

bool ADMModelInfoManager::RegisterTable(const std::optional<std::string>&,
                                        const std::optional<std::string>&) {
  return false;
}

// --- the shared manager ---

std::shared_ptr<ADMPrivateModelInfoManager> ADMPrivateModelInfoManager::SharedManager() {
  ManagerState& s = State();
  std::lock_guard<NSRecursiveLock> guard(s.lock);
  if (!s.shared) s.shared = std::make_shared<ADMPrivateModelInfoManager>();
  return s.shared;
}

void ADMPrivateModelInfoManager::ResetForTesting() {
  ManagerState& s = State();
  std::lock_guard<NSRecursiveLock> guard(s.lock);
  s.shared.reset();
}

ADMPrivateModelInfoManager::ADMPrivateModelInfoManager()
    : fSecureData(ADMSecureData::New()),
      fInfoFileManager(std::make_shared<ADMInfoFileManager>(LocationOf(kZMFKey))) {}

std::shared_ptr<ADMModelInfo> ADMPrivateModelInfoManager::ModelInfoWithModelName(
    const std::string& model) {
  return ADMModelInfoImp::New(model);
}

std::string ADMPrivateModelInfoManager::ModelInfoPathForTable(const std::string& table) {
  std::lock_guard<std::mutex> guard(fLock);
  return LocationOf(table);
}

std::string ADMPrivateModelInfoManager::LocationOf(const std::string& table) const {
  if (table == kZMFKey) return DMCoreBundlePath() + "/Contents/Resources";
  const auto it = fRegisteredLocations.find(table);
  if (it != fRegisteredLocations.end()) return it->second;
  return orv::GetOrvRoot() + "/Library/Application Support/orv/zmf/ModelDatabase";
}

bool ADMPrivateModelInfoManager::IsValidTableLocation(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ADMPrivateModelInfoManager::PostTableLocationChangeNotification(const std::string& table) {
  NSNotificationCenter::DefaultCenter().PostNotificationName(
      kDMModelInfoTableLocationDidChangeNotification, nullptr,
      PlistValue::Dictionary{{kDMModelInfoChangedTableKey, table}});
}

bool ADMPrivateModelInfoManager::RegisterTable(const std::optional<std::string>& table,
                                               const std::optional<std::string>& path) {
  if (!table || !path) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("errors", "ModelInfo: Invalid parameters for registering table location");
    }
    return false;
  }
  if (*table == kZMFKey) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("warnings",
             "ModelInfo: attempt to register location of table with the reserved name.");
    }
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(fLock);
    const auto it = fRegisteredLocations.find(*table);
    if (it != fRegisteredLocations.end() && it->second == *path) return true;
    if (!IsValidTableLocation(*path)) {
      if (DMIsLoggingEnabled()) {
        ZMFLog("warnings", "ModelInfo: attempt to register invalid location '%@' of the table '%@'",
               *path, *table);
      }
      return false;
    }
    fRegisteredLocations[*table] = *path;
    fInfoHandlerCache.erase(*table);
  }
  PostTableLocationChangeNotification(*table);
  return true;
}

std::optional<std::string> ADMPrivateModelInfoManager::FamilyNameForModel(
    const std::optional<std::string>& model) {
  return fInfoFileManager->FamilyNameForModel(model);
}

std::shared_ptr<ADMModelInfoHandler> ADMPrivateModelInfoManager::ModelInfoHandlerForFile(
    const std::optional<std::string>& file, const std::optional<std::string>& table) {
  if (!file || !table) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("errors",
             "ModelInfo: model info manager cannot create a mode info handler for unknown file or "
             "table (file '%@', table '%@')",
             file, table);
    }
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(fLock);
  const std::string location = LocationOf(*table);
  if (const auto t = fInfoHandlerCache.find(*table); t != fInfoHandlerCache.end()) {
    if (const auto h = t->second.find(*file); h != t->second.end()) return h->second;
  }
  const std::optional<std::string> real = fInfoFileManager->RealFileNameForFile(*file);
  if (!real) return nullptr;
  const std::optional<NSData> bytes = ReadModelFile(location + "/" + *table + "/" + *real);
  if (!bytes) return nullptr;
  if (ADMModelInfoHandlerFactory::InfoFormatForData(*bytes) != kDMUnknownFormat) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("warnings", "ModelInfo: not encrypted contents of file '%@' in '%@' table", *file,
             *table);
    }
    return nullptr;
  }
  std::optional<NSData> plain =
      fSecureData ? fSecureData->DecryptDataWithCipher(*bytes, 0) : std::nullopt;
  std::shared_ptr<ADMModelInfoHandler> handler =
      plain ? ADMModelInfoHandlerFactory::HandlerForData(std::move(*plain), *table, *file)
            : nullptr;
  if (handler) {
    fInfoHandlerCache[*table][*file] = handler;
  } else if (DMIsLoggingEnabled()) {
    ZMFLog("errors", "ModelInfo: cannot get an info file handler for file '%@' in '%@' table",
           *file, *table);
  }
  return handler;
}
