// The driver's defaults: a small dictionary that outlives one job, kept as
// an XML property list named "<bundle id>.defaults".  Its entry
// "com.orv.print.defaults.ORVDefaultsVer" holds the version of the driver
// bundle that started it; a dictionary of another version starts afresh.
//
// The file lives in a private folder named after the bundle identifier in
// the local caches folder (folder 0700, file 0600: only the driver's own
// user reads it).  It is written to a new file in that folder and renamed
// over the old one, so a link or another file in its place is replaced,
// never followed.
//
// Only the creation of the one object is guarded: its users must not call
// it from two threads at once.
#pragma once

#include "platform/cf/CFString.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"

#include <sys/types.h>

#include <cstdint>

namespace com_orv_cups_tessel1_util_1_0 {

extern const char* const kDefaultsVersionKey;           // "com.orv.print.defaults.ORVDefaultsVer"
extern const char* const kLastCanceledJobTimeStampKey;  // "...ORVLastCanceledJobTimeStamp"

class ADefaults {
 public:
  static ADefaults& Instance();

  // Keeps the bundle's identifier and version; must come before Load.
  void Init(const ABundle& bundle);
  // True when it started a fresh dictionary; false when it loaded a
  // compatible file or has no usable location.
  virtual bool Load();
  // Writes the dictionary when it is modified; the flag stays set when the
  // write fails.
  virtual void Sync();
  // The file named "<bundle id>.<suffix>"; empty without a location.
  virtual AUrl MakeURLToDefaults(CFStringRef suffix);
  virtual mode_t GetPermissionsToDefaultsFile() const;
  bool IsCompatible() const;
  // The file may be written over: nothing there, or our own regular file
  // with the file's permissions.
  bool IsConsistent() const;
  // "<bundle id>.<model>" (caller releases).  Throws AOrvInternalException
  // when it cannot be formed or the model name is not a plain file name.
  CFStringRef GetDefaultsFileNameForPrinterModel(const AOrvString& model) const;

  virtual ~ADefaults();

  ADictionary fDictionary;
  bool fModified = false;
  bool fLoaded = false;

 protected:
  ADefaults() = default;  // the one object comes from Instance()
  ADefaults(const ADefaults&) = delete;
  ADefaults& operator=(const ADefaults&) = delete;

 private:
  AUrl fUrl;
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFStringRef> fIdentifier;
  std::uint32_t fVersion = 0;
};

}  // namespace com_orv_cups_tessel1_util_1_0
