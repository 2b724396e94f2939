#include "driver/raster/filter/StdinSpool.h"

#include <cups/cups.h>
#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string>

#include "driver/process/ACUPSLogStream.h"
#include "platform/orvutils/AOrvException.h"

namespace orv_filter {

namespace {

// Writes all `length` bytes; false on an error other than an interruption.
bool WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies `in` to `out` up to the end of `in`; false on any error.  A
// photograph's document runs to megabytes: large pieces keep the calls
// few.
bool CopyAll(int in, int out) {
  constexpr std::size_t kChunk = std::size_t{256} << 10;
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  for (;;) {
    const ssize_t got = ::read(in, chunk.get(), kChunk);
    if (got == 0) {
      return true;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (!WriteAll(out, chunk.get(), static_cast<std::size_t>(got))) {
      return false;
    }
  }
}

}  // namespace

std::string SpoolToTempFile(int fd, int logFd) {
  char name[1024] = "";
  std::string path;
  const int out = cupsTempFd(name, sizeof name);
  if (out >= 0) {
    const bool copied = CopyAll(fd, out);
    const bool closed = ::close(out) == 0;
    if (copied && closed) {
      path = name;
    } else {
      ::unlink(name);
    }
  }
  if (path.empty()) {
    std::string const message = "Cannot save stdin data to temporary file \"" + path + "\"";
    ACUPSLogStream(ACUPSLogStream::kError, logFd) << message << std::endl;
    throw com_orv_cups_tessel1_util_1_0::AOrvInternalException(message);
  }
  ACUPSLogStream(ACUPSLogStream::kDebug, logFd)
      << "copying stdin data to temp print file \"" << path << "\"" << std::endl;
  return path;
}

}  // namespace orv_filter
