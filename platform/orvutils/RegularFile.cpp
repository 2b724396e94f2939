#include "platform/orvutils/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/orvutils/AOrvException.h"

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

// Closes the descriptor on every way out.
struct AFileDescriptor {
  int fd;
  ~AFileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string ReadRegularFile(const std::string& path, std::size_t limit, const std::string& what) {
  const std::string name = what + " " + path;
  auto notRegular = [&]() -> void {
    throw AOrvBadParameterException(name + " is not a regular file", 0, nullptr);
  };
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) notRegular();
  } else if (::lstat(path.c_str(), &info) == 0) {
    notRegular();  // a dangling link or a loop of links
  }
  AFileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    if ((errno == ENOENT || errno == ELOOP) && ::lstat(path.c_str(), &info) == 0) notRegular();
    throw AOrvNotFoundException(name + " cannot be opened", 0, nullptr);
  }
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) notRegular();
  auto tooLarge = [&]() -> void {
    throw AOrvBadParameterException(name + " is larger than " + std::to_string(limit) + " bytes", 0,
                                    nullptr);
  };
  if (static_cast<unsigned long long>(info.st_size) > limit) tooLarge();
  std::string data;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw AOrvNotFoundException(name + " cannot be read", 0, nullptr);
    if (got == 0) break;
    data.append(chunk, static_cast<std::size_t>(got));
    if (data.size() > limit) tooLarge();  // it grew while it was read
  }
  return data;
}

}  // namespace com_orv_cups_tessel1_util_1_0
