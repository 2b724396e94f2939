#pragma once
// File and folder operations over file URLs, and the folders the system
// names by role.
//
// Folders by role (system-wide ones below the installation root, which is
// the environment variable ORV_ROOT when set, else the compiled-in prefix):
//   local domain, caches       <root>/Library/Caches
//   local domain, preferences  <root>/Library/Preferences
//   user domain, caches        $XDG_CACHE_HOME, else ~/.cache
//   user domain, preferences   $XDG_CONFIG_HOME, else ~/.config
//   user domain, desktop       $XDG_DESKTOP_DIR, else ~/Desktop
//   user domain, logs          $XDG_STATE_HOME/Logs, else ~/.local/state/Logs
//   user domain, documents     $XDG_DOCUMENTS_DIR, else ~/Documents
//   temporary items (any domain)  $TMPDIR (else /tmp)/orv-<euid>, a private
//                              folder created with the permissions 0700 and
//                              refused when it is a link or another user's.
// URLs returned by Create/Search/Get...URL functions are owned by the caller.

#include "platform/cf/CFURL.h"
#include "platform/orvutils/AOrvString.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

namespace FilePathUtil {

enum FolderDomain { kLocalFolderDomain = 1, kUserFolderDomain = 2 };
enum FolderType {
  kCachesFolderType = 1,
  kPreferencesFolderType = 2,
  kDesktopFolderType = 3,
  kTemporaryItemsFolderType = 4,
  kLogsFolderType = 5,
  kDocumentsFolderType = 6
};

// Results of GetURLStatInfo.
enum URLStatStatus {
  kURLStatInfoValid = 0,    // the information was filled in
  kURLStatFailed = 1,       // the path could not be examined; info zeroed
  kURLStatNothingThere = 2  // nothing exists at the path: nothing to check
};

// The URL of `path` (POSIX style); null for an empty path.
CFURLRef CreateURLForFileSystemPath(const AOrvString& path, bool isDirectory);
// The URL's path; empty for a null URL.
AOrvString GetFileSystemPathForURL(CFURLRef url);
// The URL's path as UTF-8 bytes; empty for a null URL.
std::string GetUTF8FileSystemPathForURL(CFURLRef url);

bool IsDirectoryExistsAtURL(CFURLRef url);
// A regular file (or anything but a folder) exists at the URL.
bool IsFileExistsAtURL(CFURLRef url);
// Creates the folder with the permission bits `mode` (less the process's
// file-creation mask), with the missing folders above it when
// `intermediate`; true when the folder exists afterwards.
bool CreateDirectoryAtURL(CFURLRef url, mode_t mode, bool intermediate);
// Creates an empty file with `mode` when none is there (never following a
// link in its place); true when a file exists afterwards.
bool CreateFileAtURL(CFURLRef url, mode_t mode);
// Deletes the file (or empty folder) at the URL; true when it is gone.
bool DeleteFileAtURL(CFURLRef url);
// lstat of the URL's path into `info` (see URLStatStatus).
int GetURLStatInfo(CFURLRef url, struct stat& info);

// The URL of the folder of `type` in `domain` (see the table above),
// created (with 0700) when missing and `create` is set; null when the
// folder cannot be named (or created).
CFURLRef SearchURLInDomainForType(FolderDomain domain, FolderType type, bool create);
// The local (system-wide) caches folder.
CFURLRef GetLocalCachesFolderURL();

// The installation root (ORV_ROOT, else the compiled-in prefix), without a
// trailing slash: orv::GetOrvRoot (platform/cf/OrvRoot.h).
std::string GetInstallRoot();

// Whether `path` is a private folder of this process: a real folder (not a
// link to one), owned by the effective user, that neither its group nor
// others may write. Every check of a folder the process keeps to itself
// uses this one.
bool IsPrivateFolder(const std::string& path) noexcept;

}  // namespace FilePathUtil

}  // namespace com_orv_cups_tessel1_util_1_0
