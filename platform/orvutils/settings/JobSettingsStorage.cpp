#include "platform/orvutils/settings/JobSettingsStorage.h"

#include "platform/cf/CFPropertyList.h"
#include "platform/orvutils/ACounted.h"
#include "platform/orvutils/settings/ATypeRegistry.h"
#include "platform/orvutils/settings/SettingsCF.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

namespace cf = settings_cf;

namespace {

constexpr const char kFormatName[] = "orv-job-settings";
constexpr std::int64_t kFormatVersion = 1;
// Stored settings of a model are far below this; larger expanded data are
// refused rather than filling memory.
constexpr std::size_t kMaxExpandedSize = 16u << 20;

// --- data containers

class AMemoryData : public ACounted<IDataContainer> {
 public:
  explicit AMemoryData(CFDataRef data)
      : fData(data ? CFDataCreateCopy(kCFAllocatorDefault, data) : nullptr) {}
  CFDataRef CopyData() const override {
    CF_auto_ptr<CFDataRef> copy(fData);
    return copy.release();
  }
  void SetData(CFDataRef data) override {
    fData.reset(data ? CFDataCreateCopy(kCFAllocatorDefault, data) : nullptr);
  }

 private:
  CF_auto_ptr<CFDataRef> fData;
};

class AFileData : public ACounted<IDataContainer> {
 public:
  AFileData(std::string path, CFURLRef url, mode_t mode)
      : fPath(std::move(path)), fURL(CF_auto_ptr<CFURLRef>::Retained(url)), fMode(mode) {}

  CFDataRef CopyData() const override {
    CFDataRef data = nullptr;
    SInt32 error = 0;
    if (CFURLCreateDataAndPropertiesFromResource(kCFAllocatorDefault, fURL.get(), &data, nullptr,
                                                 nullptr, &error))
      return data;
    if (error == kCFURLResourceNotFoundError) return nullptr;
    throw AOrvException(error, "Unable to read job-settings data");
  }

  void SetData(CFDataRef data) override {
    const int fd = ::open(fPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, fMode);
    if (fd < 0) throw AOrvException(errno, "Unable to write job-settings data");
    const UInt8* bytes = data ? CFDataGetBytePtr(data) : nullptr;
    CFIndex left = data ? CFDataGetLength(data) : 0;
    while (left > 0) {
      const ssize_t written = ::write(fd, bytes, static_cast<size_t>(left));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        const int error = errno ? errno : EIO;
        ::close(fd);
        throw AOrvException(error, "Unable to write job-settings data");
      }
      bytes += written;
      left -= written;
    }
    if (::close(fd) != 0) throw AOrvException(errno, "Unable to write job-settings data");
  }

 private:
  std::string fPath;
  CF_auto_ptr<CFURLRef> fURL;
  mode_t fMode;
};

[[noreturn]] void ThrowDamaged() {
  throw AOrvBadParameterException("Damaged compressed job-settings data");
}

class AArchiveData : public ACounted<IDataContainer> {
 public:
  explicit AArchiveData(IDataContainer* inner) : fInner(inner, true) {}

  CFDataRef CopyData() const override {
    CF_auto_ptr<CFDataRef> packed(fInner->CopyData());
    if (!packed) return nullptr;
    CFDataRef data = packed.get();
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) ThrowDamaged();
    stream.next_in = const_cast<Bytef*>(CFDataGetBytePtr(data));
    stream.avail_in = static_cast<uInt>(CFDataGetLength(data));
    std::vector<UInt8> out;
    UInt8 chunk[16384];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) {
        inflateEnd(&stream);
        ThrowDamaged();
      }
      out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
      if (out.size() > kMaxExpandedSize) {
        inflateEnd(&stream);
        throw AOrvBadParameterException("Compressed job-settings data too large");
      }
      if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
        // Input ended before the stream did.
        inflateEnd(&stream);
        ThrowDamaged();
      }
    }
    inflateEnd(&stream);
    return CFDataCreate(kCFAllocatorDefault, out.data(), static_cast<CFIndex>(out.size()));
  }

  void SetData(CFDataRef data) override {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      throw AOrvInternalException("Unable to compress job-settings data");
    const CFIndex length = data ? CFDataGetLength(data) : 0;
    stream.next_in = const_cast<Bytef*>(data ? CFDataGetBytePtr(data) : nullptr);
    stream.avail_in = static_cast<uInt>(length);
    std::vector<UInt8> out(deflateBound(&stream, static_cast<uLong>(length)));
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw AOrvInternalException("Unable to compress job-settings data");
    CF_auto_ptr<CFDataRef> packed(
        CFDataCreate(kCFAllocatorDefault, out.data(), static_cast<CFIndex>(stream.total_out)));
    fInner->SetData(packed.get());
  }

 private:
  AutoResource<IDataContainer> fInner;
};

// --- the dictionary storage

void AppendValue(CFMutableArrayRef array, const ASettingValueResource& value) {
  CF_auto_ptr<CFDictionaryRef> dict(ATypeRegistry::CreateDictionary(*value.get()));
  CFArrayAppendValue(array, dict.get());
}

void SetValueEntry(CFMutableDictionaryRef dict, const char* key,
                   const ASettingValueResource& value) {
  if (value.empty()) return;
  CF_auto_ptr<CFDictionaryRef> encoded(ATypeRegistry::CreateDictionary(*value.get()));
  cf::SetValue(dict, key, encoded.get());
}

// The stored value under `key` (none when absent); a value of another type
// than the setting's is damaged data.
ASettingValueResource ValueEntry(CFDictionaryRef dict, const char* key, const AOrvString& type) {
  CFDictionaryRef encoded = cf::GetDictionary(dict, key);
  if (!encoded) return ASettingValueResource();
  ASettingValueResource value(ATypeRegistry::CreateFromDictionary(encoded));
  if (value.type() != type) cf::ThrowBadData(key);
  return value;
}

CFMutableDictionaryRef CreateSettingDictionary(const ASetting& setting) {
  CFMutableDictionaryRef dict = cf::CreateDictionary();
  cf::SetString(dict, "code", setting.GetCodeName());
  cf::SetString(dict, "user", setting.GetUserName());
  cf::SetString(dict, "type", setting.GetTypeTag());
  cf::SetInt(dict, "enabled-state", setting.GetEnabledState());
  cf::SetBool(dict, "installable", setting.IsInstallableOption());
  cf::SetBool(dict, "synthetic", setting.IsSynthetic());
  cf::SetBool(dict, "enabled-state-setting", setting.IsEnabledState());
  cf::SetBool(dict, "custom-sizes", setting.AcceptsCustomSizes());
  cf::SetInt(dict, "weight", setting.GetWeight());
  if (!setting.GetFollowedCodeName().IsEmpty())
    cf::SetString(dict, "follows", setting.GetFollowedCodeName());
  CF_auto_ptr<CFMutableArrayRef> deps(cf::CreateStringArray(setting.GetDependencyCodeNames()));
  cf::SetValue(dict, "depends-on", deps.get());
  CF_auto_ptr<CFMutableArrayRef> values(cf::CreateArray());
  for (const auto& entry : setting.GetAllValidValues(true)) AppendValue(values.get(), entry.second);
  cf::SetValue(dict, "values", values.get());
  SetValueEntry(dict, "default", setting.GetDefaultValue());
  SetValueEntry(dict, "value", setting.GetValue());
  const ASettingMatrix& matrix = setting.GetDefaultMatrix();
  if (!matrix.empty()) {
    CF_auto_ptr<CFMutableArrayRef> axes(cf::CreateStringArray(matrix.axes));
    CF_auto_ptr<CFMutableArrayRef> cells(cf::CreateArray());
    for (const ASettingMatrix::Cell& cell : matrix.cells) {
      CF_auto_ptr<CFMutableDictionaryRef> entry(cf::CreateDictionary());
      CF_auto_ptr<CFMutableArrayRef> keys(cf::CreateStringArray(cell.keys));
      cf::SetValue(entry.get(), "keys", keys.get());
      cf::SetString(entry.get(), "value", cell.value);
      CFArrayAppendValue(cells.get(), entry.get());
    }
    cf::SetValue(dict, "matrix-axes", axes.get());
    cf::SetValue(dict, "matrix-cells", cells.get());
  }
  return dict;
}

std::unique_ptr<ASetting> LoadSetting(CFDictionaryRef dict) {
  if (!dict || CFGetTypeID(dict) != CFDictionaryGetTypeID()) cf::ThrowBadData("setting");
  const AOrvString code = cf::GetString(dict, "code");
  const AOrvString type = cf::GetString(dict, "type");
  if (code.IsEmpty() || !ATypeRegistry::IsKnownTag(type)) cf::ThrowBadData("setting");
  auto setting = std::make_unique<ASetting>(code, cf::GetString(dict, "user"), type);
  const std::int64_t state = cf::GetInt(dict, "enabled-state", kSettingEnabled);
  if (state != kSettingEnabled && state != kSettingDisabled) cf::ThrowBadData("enabled-state");
  setting->SetEnabledState(static_cast<std::uint32_t>(state));
  setting->SetInstallableOption(cf::GetBool(dict, "installable"));
  setting->SetSynthetic(cf::GetBool(dict, "synthetic"));
  setting->SetEnabledStateSetting(cf::GetBool(dict, "enabled-state-setting"));
  setting->SetAcceptsCustomSizes(cf::GetBool(dict, "custom-sizes"));
  setting->SetWeight(static_cast<std::int32_t>(cf::GetInt(dict, "weight")));
  setting->SetFollows(cf::GetString(dict, "follows"));
  for (const AOrvString& code : cf::GetStrings(cf::GetArray(dict, "depends-on"), "depends-on"))
    setting->AddDependency(code);
  ASettingMatrix matrix;
  matrix.axes = cf::GetStrings(cf::GetArray(dict, "matrix-axes"), "matrix-axes");
  if (CFArrayRef cells = cf::GetArray(dict, "matrix-cells")) {
    for (CFIndex i = 0; i < CFArrayGetCount(cells); ++i) {
      auto cell = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(cells, i));
      if (!cell || CFGetTypeID(cell) != CFDictionaryGetTypeID()) cf::ThrowBadData("matrix-cells");
      matrix.cells.push_back({cf::GetStrings(cf::GetArray(cell, "keys"), "matrix-cells"),
                              cf::GetString(cell, "value")});
    }
  }
  setting->SetDefaultMatrix(matrix);
  if (CFArrayRef values = cf::GetArray(dict, "values")) {
    for (CFIndex i = 0; i < CFArrayGetCount(values); ++i) {
      ASettingValueResource value(ATypeRegistry::CreateFromDictionary(
          static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(values, i))));
      if (value.type() != type) cf::ThrowBadData("values");
      setting->AddValidValue(value);
    }
  }
  setting->SetDefaultValue(ValueEntry(dict, "default", type));
  setting->StoreValue(ValueEntry(dict, "value", type));
  return setting;
}

class ADictionaryStorage : public ACounted<IJobSettingsStorage> {
 public:
  explicit ADictionaryStorage(IDataContainer* container) : fContainer(container, true) {}

  void Store(const AJobSettings& settings) override {
    CF_auto_ptr<CFMutableDictionaryRef> root(cf::CreateDictionary());
    CFMutableDictionaryRef dict = root.get();
    cf::SetString(dict, "format", AOrvString(kFormatName));
    cf::SetInt(dict, "version", kFormatVersion);
    cf::SetBool(dict, "immutable", settings.IsImmutable());
    CF_auto_ptr<CFMutableArrayRef> list(cf::CreateArray());
    for (const auto& setting : settings) {
      CF_auto_ptr<CFMutableDictionaryRef> entry(CreateSettingDictionary(*setting));
      CFArrayAppendValue(list.get(), entry.get());
    }
    cf::SetValue(dict, "settings", list.get());
    CF_auto_ptr<CFDataRef> data(CFPropertyListCreateData(
        kCFAllocatorDefault, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    if (!data) throw AOrvInternalException("Unable to serialise job settings");
    fContainer->SetData(data.get());
  }

  void Load(AJobSettings& settings) const override {
    CF_auto_ptr<CFDataRef> data(fContainer->CopyData());
    if (!data) throw AOrvNotFoundException("No job settings stored");
    CF_auto_ptr<CFPropertyListRef> plist(CFPropertyListCreateWithData(
        kCFAllocatorDefault, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID())
      cf::ThrowBadData("not a property list dictionary");
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    if (cf::GetString(dict, "format") != kFormatName ||
        cf::GetInt(dict, "version") != kFormatVersion)
      cf::ThrowBadData("format");
    AJobSettings loaded;
    if (CFArrayRef list = cf::GetArray(dict, "settings"))
      for (CFIndex i = 0; i < CFArrayGetCount(list); ++i)
        loaded.AddSetting(
            LoadSetting(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list, i))));
    settings = loaded;
    settings.SetImmutable(cf::GetBool(dict, "immutable"));
  }

 private:
  AutoResource<IDataContainer> fContainer;
};

bool ClimbsOut(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    const std::string part =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

IDataContainer* ADataContainer::Create(CFDataRef data) { return new AMemoryData(data); }

IDataContainer* AURLDataContainer::Create(CFURLRef url, mode_t mode) {
  if (!url) return nullptr;
  UInt8 path[4096];
  if (!CFURLGetFileSystemRepresentation(url, true, path, sizeof path)) return nullptr;
  return new AFileData(reinterpret_cast<const char*>(path), url, mode);
}

IDataContainer* AArchiveDataContainer::Create(IDataContainer* inner) {
  return inner ? new AArchiveData(inner) : nullptr;
}

IJobSettingsStorage* AJobSettingsDictionaryStorage::Create(IDataContainer* container) {
  return container ? new ADictionaryStorage(container) : nullptr;
}

AOrvString JobSettingsCacheUtility::GetCachePathForModel(const AOrvString& model) {
  std::string name = model.GetCString();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::string format = AOrvString(kJobSettingsCachePath).GetCString();
  std::string path;
  const std::size_t mark = format.find("%s");
  path = format.substr(0, mark) + name + format.substr(mark + 2);
  return AOrvString(path.c_str());
}

AJobSettings* JobSettingsCacheUtility::CreateJobSettings(const AOrvString& cachePath,
                                                         CFBundleRef bundle) {
  const std::string path = cachePath.GetCString();
  if (path.empty()) return nullptr;
  if (ClimbsOut(path)) {
    SettingsLog("Job-settings cache path refused: %s", path.c_str());
    return nullptr;
  }
  CF_auto_ptr<CFURLRef> url;
  if (path[0] == '/') {
    url.reset(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, cachePath.GetCFString(),
                                            kCFURLPOSIXPathStyle, false));
  } else {
    if (!bundle) return nullptr;
    CF_auto_ptr<CFURLRef> resources(CFBundleCopyResourcesDirectoryURL(bundle));
    if (!resources) return nullptr;
    url.reset(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, resources.get(),
                                                    cachePath.GetCFString(), false));
  }
  AutoResource<IDataContainer> file(AURLDataContainer::Create(url.get()));
  if (!file) return nullptr;
  CF_auto_ptr<CFDataRef> data(file->CopyData());
  if (!data) return nullptr;
  AutoResource<IDataContainer> memory(ADataContainer::Create(data.get()));
  // gzip data start with 1f 8b.
  const UInt8* bytes = CFDataGetBytePtr(data.get());
  if (CFDataGetLength(data.get()) >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b)
    memory.reset(AArchiveDataContainer::Create(memory.get()), false);
  AutoResource<IJobSettingsStorage> storage(AJobSettingsDictionaryStorage::Create(memory.get()));
  auto settings = std::make_unique<AJobSettings>();
  storage->Load(*settings);
  settings->SetImmutable(true);
  return settings.release();
}

}  // namespace com_orv_cups_tessel1_util_1_0
