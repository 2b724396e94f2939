#include "driver/process/ADefaults.h"

#include "driver/process/FileNames.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

const char* const kDefaultsVersionKey = "com.orv.print.defaults.ORVDefaultsVer";
const char* const kLastCanceledJobTimeStampKey =
    "com.orv.print.defaults.ORVLastCanceledJobTimeStamp";

namespace {

std::string ToUTF8(CFStringRef string) {
  return string ? std::string(AOrvString(string).GetCString()) : std::string();
}

// Reads a whole regular file without following a link; null when missing.
CFDataRef ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  std::vector<UInt8> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    UInt8 buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  if (bytes.empty()) return nullptr;
  return CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size()));
}

// Writes the file through a new file beside it and a rename.
bool WriteFile(const std::string& path, CFDataRef data, mode_t mode) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const UInt8* bytes = CFDataGetBytePtr(data);
  size_t left = static_cast<size_t>(CFDataGetLength(data));
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    bytes += n;
    left -= static_cast<size_t>(n);
  }
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

ADefaults& ADefaults::Instance() {
  struct Instance : ADefaults {};
  static Instance sInstance;
  return sInstance;
}

ADefaults::~ADefaults() {
  if (fModified) Sync();
}

void ADefaults::Init(const ABundle& bundle) {
  fIdentifier = CF_auto_ptr<CFStringRef>::Retained(bundle.GetIdentifier());
  fVersion = bundle.GetVersionNumber();
}

mode_t ADefaults::GetPermissionsToDefaultsFile() const {
  // Only the driver's own user reads and writes its defaults.
  return 0600;
}

AUrl ADefaults::MakeURLToDefaults(CFStringRef suffix) {
  const std::string identifier = ToUTF8(fIdentifier.get());
  const std::string name = identifier + "." + ToUTF8(suffix);
  if (identifier.empty() || !IsPlainFileName(identifier) || !IsPlainFileName(name)) return AUrl();
  CF_auto_ptr<CFURLRef> caches(FilePathUtil::GetLocalCachesFolderURL());
  if (!caches.get()) return AUrl();
  const std::string folder =
      FilePathUtil::GetUTF8FileSystemPathForURL(caches.get()) + "/" + identifier;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return AUrl();
  if (!FilePathUtil::IsPrivateFolder(folder)) return AUrl();
  return AUrl(AOrvString((folder + "/" + name).c_str()), false);
}

bool ADefaults::Load() {
  fUrl = MakeURLToDefaults(CFSTR("defaults"));
  if (fUrl.IsEmpty()) return false;
  CF_auto_ptr<CFDataRef> data(ReadFile(fUrl.GetFileSystemPath().GetCString()));
  fLoaded = true;
  if (data.get() && fDictionary.FromXML(data.get()) && IsCompatible()) return false;
  ADictionary fresh;
  fresh.SetData(AOrvString(kDefaultsVersionKey), static_cast<long>(fVersion));
  fDictionary.Swap(fresh);
  return true;
}

bool ADefaults::IsCompatible() const {
  unsigned long stored = ~static_cast<unsigned long>(fVersion);
  try {
    fDictionary.GetData(AOrvString(kDefaultsVersionKey), stored);
  } catch (const std::exception&) {
    // No version, or not a number: incompatible.
  }
  return stored == fVersion;
}

bool ADefaults::IsConsistent() const {
  CF_auto_ptr<CFURLRef> url(fUrl.IsEmpty() ? nullptr : CFURLRef(CFRetain(fUrl.GetCFURL())));
  struct stat info;
  const int status = FilePathUtil::GetURLStatInfo(url.get(), info);
  if (status == FilePathUtil::kURLStatNothingThere) return true;
  if (status != FilePathUtil::kURLStatInfoValid || !S_ISREG(info.st_mode)) return false;
  return (info.st_mode & 07777) == GetPermissionsToDefaultsFile() && info.st_uid == ::geteuid();
}

void ADefaults::Sync() {
  if (!fModified || fUrl.IsEmpty()) return;
  CF_auto_ptr<CFDataRef> xml(fDictionary.GetXML());
  if (!xml.get()) return;
  // The rename replaces whatever stands at the name, consistent or not.
  if (WriteFile(fUrl.GetFileSystemPath().GetCString(), xml.get(), GetPermissionsToDefaultsFile()))
    fModified = false;
}

CFStringRef ADefaults::GetDefaultsFileNameForPrinterModel(const AOrvString& model) const {
  const std::string name = ToUTF8(fIdentifier.get()) + "." + model.GetCString();
  if (!fIdentifier || !IsPlainFileName(model.GetCString()))
    throw AOrvInternalException(
        "Unable to create file name for printer model in "
        "ADefaults::GetDefaultsFileNameForPrinterModel.",
        0, nullptr);
  CFStringRef result =
      CFStringCreateWithCString(kCFAllocatorDefault, name.c_str(), kCFStringEncodingUTF8);
  if (!result)
    throw AOrvInternalException(
        "Unable to create file name for printer model in "
        "ADefaults::GetDefaultsFileNameForPrinterModel.",
        0, nullptr);
  return result;
}

}  // namespace com_orv_cups_tessel1_util_1_0
