#include "platform/orvutils/APMCacheDefaults.h"

#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"

namespace com_orv_cups_tessel1_util_1_0 {

APMCacheDefaults::APMCacheDefaults() { Reload(); }

APMCacheDefaults& APMCacheDefaults::Instance() {
  static APMCacheDefaults instance;
  return instance;
}

bool APMCacheDefaults::IsLoaded() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fLoaded;
}

bool APMCacheDefaults::IsEmpty() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fDictionary.GetCount() == 0;
}

CFTypeRef APMCacheDefaults::GetValueForKey(const AOrvString& key) const {
  std::lock_guard<std::mutex> guard(fLock);
  CFTypeRef value = nullptr;
  fDictionary.GetDataAsCFType(key, value);
  return value;
}

void APMCacheDefaults::Reload() {
  ADictionary read;
  bool loaded = false;
  CF_auto_ptr<CFURLRef> folder(FilePathUtil::GetLocalCachesFolderURL());
  if (folder) {
    AUrl file = AUrl(folder.get()).AppendPathComponent(AOrvString(kFileName), false);
    CF_auto_ptr<CFDataRef> data(file.CreateData());
    loaded = data && read.FromXML(data.get());
  }
  std::lock_guard<std::mutex> guard(fLock);
  fDictionary.Swap(read);
  fLoaded = loaded;
}

}  // namespace com_orv_cups_tessel1_util_1_0
