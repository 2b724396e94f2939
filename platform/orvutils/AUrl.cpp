#include "platform/orvutils/AUrl.h"

#include "platform/orvutils/AOrvException.h"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

AUrl::AUrl(const AOrvString& path, bool isDirectory, CFURLPathStyle style) {
  if (!path.IsEmpty())
    fUrl.reset(
        CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path.GetCFString(), style, isDirectory));
}

AUrl::AUrl(CFURLRef url) {
  if (url) fUrl.reset(static_cast<CFURLRef>(CFRetain(url)));
}

bool AUrl::Exists() const {
  if (IsEmpty()) return false;
  struct stat info;
  return lstat(GetFileSystemPath().GetCString(), &info) == 0;
}

AUrl AUrl::GetAbsoluteUrl() const {
  if (IsEmpty()) return AUrl();
  AUrl absolute;
  absolute.fUrl.reset(CFURLCopyAbsoluteURL(fUrl.get()));
  return absolute;
}

AOrvString AUrl::GetFileSystemPath() const {
  if (IsEmpty()) return AOrvString();
  CF_auto_ptr<CFStringRef> path(CFURLCopyFileSystemPath(fUrl.get(), kCFURLPOSIXPathStyle));
  return AOrvString(path.get());
}

AUrl AUrl::AppendPathComponent(const AOrvString& component, bool isDirectory) const {
  if (IsEmpty()) return AUrl();
  AUrl appended;
  appended.fUrl.reset(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, fUrl.get(),
                                                            component.GetCFString(), isDirectory));
  return appended;
}

AUrl AUrl::GetBundlePathFromExecutable() const {
  // <bundle>/Contents/MacOS/<name>
  std::string path = GetFileSystemPath().GetCString();
  const std::string marker = "/Contents/MacOS/";
  std::string::size_type at = path.rfind(marker);
  if (at == std::string::npos || at == 0 ||
      path.find('/', at + marker.size()) != std::string::npos || at + marker.size() == path.size())
    throw AOrvNotFoundException(
        "AUrl::GetBundlePathFromExecutable - executable is not inside a bundle");
  return AUrl(AOrvString(path.substr(0, at).c_str()), true);
}

AUrl AUrl::GetRunningExecutableUrl() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    throw AOrvInternalException("AUrl::GetRunningExecutableUrl - the executable cannot be found");
  path[length] = '\0';
  return AUrl(AOrvString(path), false);
}

CFDataRef AUrl::CreateData() const {
  if (IsEmpty()) return nullptr;
  CFDataRef data = nullptr;
  if (!CFURLCreateDataAndPropertiesFromResource(kCFAllocatorDefault, fUrl.get(), &data, nullptr,
                                                nullptr, nullptr))
    return nullptr;
  return data;
}

bool AUrl::WriteDataWithProperties(CFDataRef data, CFDictionaryRef properties) const {
  if (IsEmpty()) return false;
  return CFURLWriteDataAndPropertiesToResource(fUrl.get(), data, properties, nullptr);
}

}  // namespace com_orv_cups_tessel1_util_1_0
