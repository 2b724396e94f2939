#include "platform/devaccess/TcpTransport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace com_orv_cups_tessel1_util_1_0::devaccess {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int ConnectOne(const addrinfo* address, Clock::time_point deadline) {
  int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                    address->ai_protocol);
  if (fd < 0) return -1;
  if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      ::close(fd);
      return -1;
    }
    for (;;) {
      pollfd p{fd, POLLOUT, 0};
      int ready = ::poll(&p, 1, MsLeft(deadline));
      if (ready < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      int error = 0;
      socklen_t size = sizeof error;
      if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        ::close(fd);
        return -1;
      }
      break;
    }
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

int TcpConnect(const std::string& host, int port, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0 && MsLeft(deadline) > 0; a = a->ai_next) {
    fd = ConnectOne(a, deadline);
  }
  ::freeaddrinfo(found);
  return fd;
}

std::size_t TcpWriteAll(int fd, const void* bytes, std::size_t length) {
  const auto* next = static_cast<const char*>(bytes);
  std::size_t written = 0;
  while (written < length) {
    ssize_t count = ::send(fd, next + written, length - written, MSG_NOSIGNAL);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR && errno != EAGAIN) break;
      if (p.revents & (POLLERR | POLLNVAL)) break;
      continue;
    }
    break;  // EPIPE, ECONNRESET, ...: the connection is gone
  }
  return written;
}

long TcpRead(int fd, void* buffer, std::size_t length, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, MsLeft(deadline));
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    if (ready == 0) return 0;
    ssize_t count = ::recv(fd, buffer, length, 0);
    if (count > 0) return count;
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return -1;
  }
}

void TcpClose(int fd, int timeoutMs) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_WR);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char drop[512];
  while (MsLeft(deadline) > 0 && TcpRead(fd, drop, sizeof drop, MsLeft(deadline)) > 0) {
  }
  ::close(fd);
}

bool TcpQuery(const std::string& host, int port, const std::string& request, int timeoutMs,
              std::string& reply) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  reply.clear();
  int fd = TcpConnect(host, port, timeoutMs);
  if (fd < 0) return false;
  bool complete = false;
  if (TcpWriteAll(fd, request.data(), request.size()) == request.size()) {
    char buffer[1024];
    while (!complete && MsLeft(deadline) > 0 && reply.size() < 65536) {
      long count = TcpRead(fd, buffer, sizeof buffer, MsLeft(deadline));
      if (count <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(count));
      complete = reply.find('\f') != std::string::npos;
    }
  }
  TcpClose(fd, std::max(0, std::min(MsLeft(deadline), 1000)));
  if (complete) reply.erase(reply.find('\f') + 1);
  return complete;
}

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess
