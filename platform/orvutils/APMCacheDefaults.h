#pragma once
// The cache defaults store: one dictionary kept as an XML property list in
// the local caches folder, in the file "com.orv.print.pmcache.defaults".
// The store is read when first asked for; the driver only reads it.

#include "platform/orvutils/ADictionary.h"

#include <mutex>

namespace com_orv_cups_tessel1_util_1_0 {

class APMCacheDefaults {
 public:
  // The one store of the process, loaded on first use.
  static APMCacheDefaults& Instance();

  // The file's name in the local caches folder.
  static constexpr const char* kFileName = "com.orv.print.pmcache.defaults";

  // Whether data was read from the file.
  bool IsLoaded() const;
  // Whether the dictionary holds no entry.
  bool IsEmpty() const;
  // The value under `key`, not retained (valid until the next Reload);
  // null when absent.
  CFTypeRef GetValueForKey(const AOrvString& key) const;
  // Reads the file again (a file that is missing or not a dictionary
  // leaves the store empty and not loaded).
  void Reload();

 private:
  APMCacheDefaults();

  mutable std::mutex fLock;
  ADictionary fDictionary;
  bool fLoaded = false;
};

}  // namespace com_orv_cups_tessel1_util_1_0
