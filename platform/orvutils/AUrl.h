#pragma once
// A wrapper of one CFURL (file URLs: a path on this system).

#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFURL.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CF_auto_ptr.h"

namespace com_orv_cups_tessel1_util_1_0 {

class AUrl {
 public:
  // The empty URL (IsEmpty()).
  AUrl() = default;
  // The URL of a file-system path; `isDirectory` marks a folder.
  AUrl(const AOrvString& path, bool isDirectory, CFURLPathStyle style = kCFURLPOSIXPathStyle);
  // Retains `url` (null gives the empty URL).
  explicit AUrl(CFURLRef url);

  bool IsEmpty() const noexcept { return !fUrl; }
  // The wrapped URL, not retained (null when empty).
  CFURLRef GetCFURL() const noexcept { return fUrl.get(); }

  // Whether something exists at the URL's path.
  bool Exists() const;
  AUrl GetAbsoluteUrl() const;
  // The URL's path (POSIX style); empty for the empty URL.
  AOrvString GetFileSystemPath() const;
  AUrl AppendPathComponent(const AOrvString& component, bool isDirectory) const;

  // The location of the bundle that holds the executable at this URL
  // (".../X.driver" for ".../X.driver/Contents/MacOS/name"). An executable
  // outside a bundle throws AOrvNotFoundException
  // "AUrl::GetBundlePathFromExecutable - executable is not inside a bundle".
  AUrl GetBundlePathFromExecutable() const;
  // The URL of the running executable (/proc/self/exe, links resolved).
  static AUrl GetRunningExecutableUrl();

  // The whole content of the file (caller owns); null when the file is
  // missing or unreadable.
  CFDataRef CreateData() const;
  // Writes `data` as the file's whole content, then applies `properties`
  // (kCFURLFilePOSIXMode); false on failure.
  bool WriteDataWithProperties(CFDataRef data, CFDictionaryRef properties) const;

 private:
  CF_auto_ptr<CFURLRef> fUrl;
};

}  // namespace com_orv_cups_tessel1_util_1_0
