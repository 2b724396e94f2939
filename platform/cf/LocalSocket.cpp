/*
 * Carries byte messages between processes of one user over Unix stream sockets. A server turns a
 * name into a path, listens there and accepts peers of its own user id, while a client connects to
 * the same path; both build frames in byte vectors, send them and cut whole frames out of what
 * they have read. No state is kept here: callers own the descriptors and buffers, and the socket
 * file is what joins the two sides.
 */
#include "platform/cf/LocalSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace orv::cf {

namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must leave room for the terminating zero that the memset put there: with Linux's
  // 108-byte sun_path the longest path is 107 bytes.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

// A new socket and the address of `path`; -1 (errno set) when the path
// does not fit an address or no socket can be had.
int NewSocketFor(const std::string& path, sockaddr_un& address) {
  if (!FillAddress(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}  // namespace

std::string PrivateSocketPath(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return std::string();
  const std::string folder = PrivateFolderPath();
  if (folder.empty()) return std::string();
  const std::string path = folder + "/" + name;
  sockaddr_un address;
  return FillAddress(path, address) ? path : std::string();
}

int ListenLocal(const std::string& path) {
  sockaddr_un address;
  const int fd = NewSocketFor(path, address);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EADDRINUSE) {
      ::close(fd);
      return -1;
    }
    // A socket file is there: taken when nobody answers on it.
    const int probe = ConnectLocal(path);
    if (probe >= 0) {
      ::close(probe);
      ::close(fd);
      errno = EADDRINUSE;
      return -1;
    }
    // Reached when the probe could not connect. lstat looks at the entry itself, so a plain file
    // or a link stays in place and only a socket file is unlinked before the second bind.
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
        ::unlink(path.c_str()) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      errno = EADDRINUSE;
      return -1;
    }
  }
  // The mode is set before listen because no client can connect until listen has run.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0 ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    // unlink and close may overwrite errno, so the code of the step that failed is kept for the
    // caller.
    const int error = errno;
    ::unlink(path.c_str());
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void CloseListener(int fd, const std::string& path) {
  if (fd < 0) return;
  ::unlink(path.c_str());
  ::close(fd);
}

int ConnectLocal(const std::string& path) {
  sockaddr_un address;
  const int fd = NewSocketFor(path, address);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int AcceptSameUser(int listener, int* refused) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Both errors end a single attempt, not the queue, so the loop tries again; an empty queue
      // (EAGAIN) leaves with -1.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return -1;
    }
    struct ucred peer;
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
        peer.uid == geteuid())
      return fd;
    ::close(fd);
    if (refused) ++*refused;
  }
}

void AppendFrame(std::vector<std::uint8_t>& out, const std::uint8_t* body, std::size_t size) {
  // Lowest byte first: a size of 258 is written as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  out.insert(out.end(), body, body + size);
}

FrameResult TakeFrame(std::vector<std::uint8_t>& buffer, std::size_t bound,
                      std::vector<std::uint8_t>& body) {
  if (buffer.size() < 4) return FrameResult::kNeedMore;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(buffer[i]) << (8 * i);
  // Tested before the body is waited for, so a length above the bound is refused from its four
  // bytes alone.
  if (length == 0 || length > bound) return FrameResult::kBad;
  if (buffer.size() - 4 < length) return FrameResult::kNeedMore;
  body.assign(buffer.begin() + 4, buffer.begin() + 4 + length);
  buffer.erase(buffer.begin(), buffer.begin() + 4 + length);
  return FrameResult::kFrame;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace orv::cf
