/*
 * Converts between absolute paths, file URLs and the path-holding FSRef and FSSpec. FSPathMakeRef
 * is the gate into references: FSpMakeFSRef and CFURLGetFSRef both go through it and so share its
 * existence check and its refusal of relative paths. The way back only reads the stored path, so
 * an object removed in the meantime still yields its old path.
 */
#include "platform/launch/Files.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace orv::launch {

OSErr ErrnoToOSErr(int error) noexcept {
  switch (error) {
    case 0:
      return noErr;
    // ENOTDIR arises when a path runs through a plain file, as in /etc/passwd/x; nothing can be
    // there, so it counts as missing.
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case EEXIST:
    case ELOOP:
      return dupFNErr;
    case EACCES:
    case EPERM:
      return afpAccessDenied;
    case EROFS:
      return wPrErr;
    case ENAMETOOLONG:
    case EINVAL:
      return bdNamErr;
    case ENOMEM:
      return memFullErr;
    default:
      return ioErr;
  }
}

std::string LastComponent(const std::string& path) {
  // Trailing slashes go first, but the root's own stays: "/a/b//" becomes "/a/b" and gives "b",
  // while "//" shrinks to "/" and gives "".
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty() || p == "/") return "";
  const std::string::size_type slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string ParentFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::string::size_type slash = p.rfind('/');
  if (slash == std::string::npos || p == "/") return "";
  // For "/usr" the slash is at 0 and substr(0, 0) would be empty, so the root is named outright;
  // "/usr/bin/" gives "/usr".
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string PathOfURL(CFURLRef url) {
  if (url == nullptr) return "";
  UInt8 buffer[PATH_MAX];
  if (!CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)) return "";
  std::string path(reinterpret_cast<const char*>(buffer));
  // A relative URL with no absolute base can still yield a path here; it is dropped so that
  // callers only get absolute ones.
  return !path.empty() && path[0] == '/' ? path : "";
}

CFURLRef CreateURLOfPath(const std::string& path, bool isDirectory) {
  if (path.empty()) return nullptr;
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), isDirectory);
}

}  // namespace orv::launch

OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
  if (path == nullptr || path[0] != '/') return bdNamErr;
  const std::string p(reinterpret_cast<const char*>(path));
  struct stat info;
  // lstat looks at the link itself, so a dangling link still gets a reference.
  if (::lstat(p.c_str(), &info) != 0) return orv::launch::ErrnoToOSErr(errno);
  if (isDirectory != nullptr) {
    // stat follows links here, so a link to a folder reports TRUE and a dangling link FALSE.
    struct stat target;
    *isDirectory = (::stat(p.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) ? TRUE : FALSE;
  }
  if (ref != nullptr) ref->path = p;
  return noErr;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
  if (ref == nullptr || path == nullptr) return paramErr;
  // The added 1 is the closing NUL: "/tmp" needs 5 bytes. When it does not fit, nothing is
  // written.
  if (ref->path.size() + 1 > maxPathSize) return fileBoundsErr;
  std::memcpy(path, ref->path.c_str(), ref->path.size() + 1);
  return noErr;
}

OSErr FSRefMakeFSSpec(const FSRef* ref, FSSpec* spec) {
  if (ref == nullptr || spec == nullptr) return paramErr;
  spec->path = ref->path;
  return noErr;
}

OSErr FSpMakeFSRef(const FSSpec* spec, FSRef* ref) {
  if (spec == nullptr) return paramErr;
  return FSPathMakeRef(reinterpret_cast<const UInt8*>(spec->path.c_str()), ref, nullptr);
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref) {
  const std::string path = orv::launch::PathOfURL(url);
  if (path.empty()) return FALSE;
  return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), ref, nullptr) == noErr;
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* ref) {
  if (ref == nullptr || ref->path.empty()) return nullptr;
  struct stat info;
  // If the object has gone, stat fails and the URL is still made, as that of a plain file.
  const bool folder = ::stat(ref->path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  return orv::launch::CreateURLOfPath(ref->path, folder);
}
