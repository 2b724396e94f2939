#include "platform/orvutils/FilePathUtil.h"

#include "platform/cf/LocalSocket.h"
#include "platform/cf/OrvRoot.h"
#include "platform/orvutils/CF_auto_ptr.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace com_orv_cups_tessel1_util_1_0 {

namespace FilePathUtil {

namespace {

std::string PathOf(CFURLRef url) { return GetUTF8FileSystemPathForURL(url); }

CFURLRef URLForPath(const std::string& path, bool isDirectory) {
  if (path.empty()) return nullptr;
  return CreateURLForFileSystemPath(AOrvString(path.c_str()), isDirectory);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  struct passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

std::string UserFolder(const char* variable, const char* fallback) {
  std::string folder = Environment(variable);
  if (!folder.empty()) return folder;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallback;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectories(const std::string& path, mode_t mode, bool intermediate) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  if (intermediate) {
    std::string::size_type slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 &&
        !MakeDirectories(path.substr(0, slash), mode, true))
      return false;
  }
  if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  return IsDirectory(path);
}

// The private temporary folder: a folder of this user only, never a link
// (the one rule of platform/cf, which also closes an old folder left open).
std::string PrivateTemporaryFolder() {
  const std::string folder = orv::cf::PrivateFolderPath();
  return !folder.empty() && IsPrivateFolder(folder) ? folder : std::string();
}

std::string FolderPath(FolderDomain domain, FolderType type) {
  if (type == kTemporaryItemsFolderType) return PrivateTemporaryFolder();
  if (domain == kLocalFolderDomain) {
    switch (type) {
      case kCachesFolderType:
        return GetInstallRoot() + "/Library/Caches";
      case kPreferencesFolderType:
        return GetInstallRoot() + "/Library/Preferences";
      default:
        return std::string();
    }
  }
  if (domain == kUserFolderDomain) {
    switch (type) {
      case kCachesFolderType:
        return UserFolder("XDG_CACHE_HOME", ".cache");
      case kPreferencesFolderType:
        return UserFolder("XDG_CONFIG_HOME", ".config");
      case kDesktopFolderType:
        return UserFolder("XDG_DESKTOP_DIR", "Desktop");
      case kDocumentsFolderType:
        return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
      case kLogsFolderType: {
        const std::string state = UserFolder("XDG_STATE_HOME", ".local/state");
        return state.empty() ? state : state + "/Logs";
      }
      default:
        return std::string();
    }
  }
  return std::string();
}

}  // namespace

std::string GetInstallRoot() { return orv::GetOrvRoot(); }

bool IsPrivateFolder(const std::string& path) noexcept {
  struct stat info;
  return !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

CFURLRef CreateURLForFileSystemPath(const AOrvString& path, bool isDirectory) {
  if (path.IsEmpty()) return nullptr;
  return CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path.GetCFString(),
                                       kCFURLPOSIXPathStyle, isDirectory);
}

AOrvString GetFileSystemPathForURL(CFURLRef url) {
  if (!url) return AOrvString();
  CF_auto_ptr<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  return AOrvString(path.get());
}

std::string GetUTF8FileSystemPathForURL(CFURLRef url) {
  return GetFileSystemPathForURL(url).GetCString(kCFStringEncodingUTF8);
}

bool IsDirectoryExistsAtURL(CFURLRef url) { return IsDirectory(PathOf(url)); }

bool IsFileExistsAtURL(CFURLRef url) {
  std::string path = PathOf(url);
  struct stat info;
  return !path.empty() && lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool CreateDirectoryAtURL(CFURLRef url, mode_t mode, bool intermediate) {
  return MakeDirectories(PathOf(url), mode, intermediate);
}

bool CreateFileAtURL(CFURLRef url, mode_t mode) {
  std::string path = PathOf(url);
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  struct stat info;
  return errno == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DeleteFileAtURL(CFURLRef url) {
  std::string path = PathOf(url);
  if (path.empty()) return false;
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  // A folder: unlink refuses it.
  return rmdir(path.c_str()) == 0;
}

int GetURLStatInfo(CFURLRef url, struct stat& info) {
  std::memset(&info, 0, sizeof info);
  std::string path = PathOf(url);
  if (path.empty()) return kURLStatFailed;
  if (lstat(path.c_str(), &info) == 0) return kURLStatInfoValid;
  int error = errno;
  std::memset(&info, 0, sizeof info);
  return error == ENOENT || error == ENOTDIR ? kURLStatNothingThere : kURLStatFailed;
}

CFURLRef SearchURLInDomainForType(FolderDomain domain, FolderType type, bool create) {
  std::string path = FolderPath(domain, type);
  if (path.empty()) return nullptr;
  if (create && !MakeDirectories(path, 0700, true)) return nullptr;
  return URLForPath(path, true);
}

CFURLRef GetLocalCachesFolderURL() {
  std::string path = FolderPath(kLocalFolderDomain, kCachesFolderType);
  // A system-wide folder: the driver processes of every user read it.
  if (!MakeDirectories(path, 0755, true)) return nullptr;
  return URLForPath(path, true);
}

}  // namespace FilePathUtil

}  // namespace com_orv_cups_tessel1_util_1_0
