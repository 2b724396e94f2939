// Reading and writing the files that file URLs name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/cf/CFURLInternal.h"

// Reads, writes and removes the files behind file URLs through POSIX calls. The public functions
// first have PathOf turn the URL into a resolved path, then work on that path and report failures
// through Fail, with errno mapped to a URL error code by ErrorFor. Reading gathers bytes and
// properties in holders and hands them out only at the end, so a failure on the way leaves the
// caller's outputs null. Success sets the error code to 0.
ORV_CF_CONSTANT_STRING(kCFURLFileExists, "kCFURLFileExists");
ORV_CF_CONSTANT_STRING(kCFURLFileDirectoryContents, "kCFURLFileDirectoryContents");
ORV_CF_CONSTANT_STRING(kCFURLFileLength, "kCFURLFileLength");
ORV_CF_CONSTANT_STRING(kCFURLFileLastModificationTime, "kCFURLFileLastModificationTime");
ORV_CF_CONSTANT_STRING(kCFURLFilePOSIXMode, "kCFURLFilePOSIXMode");
ORV_CF_CONSTANT_STRING(kCFURLFileOwnerID, "kCFURLFileOwnerID");

namespace {

using orv::cf::CFHolder;

SInt32 ErrorFor(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kCFURLResourceNotFoundError;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
      return kCFURLResourceAccessViolationError;
    default:
      return kCFURLUnknownError;
  }
}

Boolean Fail(SInt32* error_code, SInt32 code) {
  if (error_code) *error_code = code;
  return false;
}

// The resolved path of a file URL, or the error code.
bool PathOf(CFURLRef url, std::string& path, SInt32& code) {
  // A URL that has no scheme even after resolving is accepted too; if its path is relative, the
  // system calls start from the current directory.
  if (!orv::cf::HasScheme(url, "file") && !orv::cf::HasScheme(url, nullptr)) {
    code = kCFURLUnknownSchemeError;
    return false;
  }
  auto p = orv::cf::FileSystemPath(url, true, false);
  if (!p || p->empty()) {
    code = kCFURLImproperArgumentsError;
    return false;
  }
  path = *p;
  return true;
}

bool ReadAll(const std::string& path, std::string& out, int& err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  struct stat st;
  // Opening a folder for reading can succeed, so it has to be refused here. Asking the descriptor
  // and not the path checks the very file that was opened.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    err = EISDIR;
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which may change errno.
      err = errno;
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  close(fd);
  return true;
}

bool Wanted(CFArrayRef desired, CFStringRef key) {
  // Compares pointers, which works because callers pass the constants themselves.
  if (!desired) return key != kCFURLFileDirectoryContents;
  return CFArrayContainsValue(desired, CFRangeMake(0, CFArrayGetCount(desired)), key);
}

void SetNumber(CFMutableDictionaryRef d, CFStringRef key, SInt64 v) {
  CFHolder<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
  CFDictionarySetValue(d, key, n.get());
}

CFArrayRef ListFolder(const std::string& path) {
  std::vector<std::pair<std::string, bool>> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      // stat follows links, so a link to a folder gets a directory URL, while a dangling link is
      // listed as a file.
      bool is_dir = stat((path + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      names.emplace_back(name, is_dir);
    }
    closedir(dir);
  }
  // readdir promises no order. Pairs compare by name first, byte by byte, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // path has no final '/' except for the root, where adding another would give "//name".
  std::string prefix = path == "/" ? path : path + "/";
  for (const auto& [name, is_dir] : names) {
    CFHolder<CFURLRef> u(orv::cf::UrlFromPathBytes(prefix + name, is_dir));
    if (u) CFArrayAppendValue(out, u.get());
  }
  return out;
}

bool ModeFrom(CFDictionaryRef properties, mode_t& mode) {
  if (!properties) return false;
  const void* v = CFDictionaryGetValue(properties, kCFURLFilePOSIXMode);
  if (!v || CFGetTypeID(v) != CFNumberGetTypeID()) return false;
  SInt64 m = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &m);
  // Drops the file type bits that a full st_mode value carries: 0100644 becomes 0644.
  mode = mode_t(m & 07777);
  return true;
}

}  // namespace

Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef, CFURLRef url,
                                                 CFDataRef* resource_data,
                                                 CFDictionaryRef* properties,
                                                 CFArrayRef desired_properties,
                                                 SInt32* error_code) {
  if (resource_data) *resource_data = nullptr;
  if (properties) *properties = nullptr;
  std::string path;
  SInt32 code = 0;
  if (!PathOf(url, path, code)) return Fail(error_code, code);
  CFHolder<CFDataRef> data;
  if (resource_data) {
    std::string bytes;
    int err = 0;
    if (!ReadAll(path, bytes, err)) return Fail(error_code, ErrorFor(err));
    data.reset(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
  }
  CFHolder<CFMutableDictionaryRef> props;
  if (properties) {
    props.reset(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks));
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    // A missing file is an answer here, not a failure: kCFURLFileExists becomes false and the
    // other properties are left out. If data was wanted too, ReadAll has already failed above.
    if (!exists && errno != ENOENT && errno != ENOTDIR) return Fail(error_code, ErrorFor(errno));
    if (Wanted(desired_properties, kCFURLFileExists))
      CFDictionarySetValue(props.get(), kCFURLFileExists,
                           exists ? kCFBooleanTrue : kCFBooleanFalse);
    if (exists) {
      if (Wanted(desired_properties, kCFURLFileLength))
        SetNumber(props.get(), kCFURLFileLength, SInt64(st.st_size));
      if (Wanted(desired_properties, kCFURLFilePOSIXMode))
        SetNumber(props.get(), kCFURLFilePOSIXMode, SInt64(st.st_mode & 07777));
      if (Wanted(desired_properties, kCFURLFileOwnerID))
        SetNumber(props.get(), kCFURLFileOwnerID, SInt64(st.st_uid));
      if (Wanted(desired_properties, kCFURLFileLastModificationTime)) {
        // CFDate counts from the start of 2001, 978307200 seconds after that of 1970, so 978307201
        // s and 500000000 ns give 1.5.
        CFHolder<CFDateRef> when(CFDateCreate(nullptr, double(st.st_mtim.tv_sec) -
                                                           kCFAbsoluteTimeIntervalSince1970 +
                                                           double(st.st_mtim.tv_nsec) * 1e-9));
        CFDictionarySetValue(props.get(), kCFURLFileLastModificationTime, when.get());
      }
      if (S_ISDIR(st.st_mode) && Wanted(desired_properties, kCFURLFileDirectoryContents)) {
        CFHolder<CFArrayRef> list(ListFolder(path));
        CFDictionarySetValue(props.get(), kCFURLFileDirectoryContents, list.get());
      }
    }
  }
  if (resource_data) *resource_data = data.release();
  if (properties) *properties = props.release();
  if (error_code) *error_code = 0;
  return true;
}

Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef data,
                                              CFDictionaryRef properties, SInt32* error_code) {
  std::string path;
  SInt32 code = 0;
  if (!PathOf(url, path, code)) return Fail(error_code, code);
  mode_t mode = 0;
  bool set_mode = ModeFrom(properties, mode);
  CFHolder<CFURLRef> absolute(CFURLCopyAbsoluteURL(url));
  if (CFURLHasDirectoryPath(absolute.get())) {
    if (data && CFDataGetLength(data) > 0) return Fail(error_code, kCFURLImproperArgumentsError);
    if (mkdir(path.c_str(), 0777) != 0) {
      // Kept because the stat below may overwrite errno. An existing folder is accepted; anything
      // else of that name reports the error of mkdir.
      int err = errno;
      struct stat st;
      if (err != EEXIST || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(error_code, ErrorFor(err));
    }
    // The umask narrows the mode given to mkdir but not the one given to chmod, so the wanted bits
    // need this second step.
    if (set_mode && chmod(path.c_str(), mode) != 0) return Fail(error_code, ErrorFor(errno));
  } else if (!data) {
    // Nothing is opened in this branch, so chmod on a missing file fails instead of creating one.
    if (set_mode && chmod(path.c_str(), mode) != 0) return Fail(error_code, ErrorFor(errno));
  } else {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(error_code, ErrorFor(errno));
    const UInt8* p = CFDataGetBytePtr(data);
    size_t left = size_t(CFDataGetLength(data));
    while (left > 0) {
      // write may take fewer bytes than asked, so p and left advance by n until nothing remains.
      ssize_t n = write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int err = errno;
        close(fd);
        return Fail(error_code, ErrorFor(err));
      }
      p += n;
      left -= size_t(n);
    }
    // The 0666 in open applies only to a new file and is cut by the umask; this sets the wanted
    // mode on old and new files alike.
    if (set_mode && fchmod(fd, mode) != 0) {
      int err = errno;
      close(fd);
      return Fail(error_code, ErrorFor(err));
    }
    // Some file systems report a delayed write error only at close, so its result counts.
    if (close(fd) != 0) return Fail(error_code, ErrorFor(errno));
  }
  if (error_code) *error_code = 0;
  return true;
}

Boolean CFURLDestroyResource(CFURLRef url, SInt32* error_code) {
  std::string path;
  SInt32 code = 0;
  if (!PathOf(url, path, code)) return Fail(error_code, code);
  struct stat st;
  // lstat looks at a link itself, so a link to a folder goes to unlink and its target stays. rmdir
  // refuses a folder that still has entries.
  if (lstat(path.c_str(), &st) != 0) return Fail(error_code, ErrorFor(errno));
  int r = S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
  if (r != 0) return Fail(error_code, ErrorFor(errno));
  if (error_code) *error_code = 0;
  return true;
}
