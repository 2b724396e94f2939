/*
 * Puts new content in a synced, closed temporary file before renaming it over the target. The
 * first step to fail ends the chain, and its errno is what the thrown exception carries after the
 * temporary file is unlinked.
 */
#include "driver/server/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

[[noreturn]] void Fail(int error, const std::string& path) {
  throw AOrvException(error, "Unable to write " + path);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write is not an error; the loop goes on from the first byte not taken.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void ReplaceFileContents(const std::string& path, const void* data, std::size_t size) {
  mode_t mode;
  struct stat old;
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once. A mask of 077 gives a
    // new file 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
  }
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) Fail(errno, path);
  temp = name.data();
  bool ok = WriteAll(fd, static_cast<const char*>(data), size) && ::fchmod(fd, mode) == 0 &&
            ::fsync(fd) == 0;
  // Saved here because close may overwrite errno.
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Fail(error, path);
  }
}
