#include "driver/process/FdIO.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

namespace FdIO {

namespace {

bool WaitWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

bool WriteVectorAll(int fd, iovec* pieces, size_t count) {
  while (count > 0 && pieces->iov_len == 0) {
    ++pieces;
    --count;
  }
  while (count > 0) {
    const int batch = count > IOV_MAX ? IOV_MAX : static_cast<int>(count);
    ssize_t n = ::writev(fd, pieces, batch);
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(fd)) continue;
      return false;
    }
    size_t done = static_cast<size_t>(n);
    while (count > 0 && done >= pieces->iov_len) {
      done -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + done;
      pieces->iov_len -= done;
    }
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  iovec piece{const_cast<void*>(data), size};
  return WriteVectorAll(fd, &piece, 1);
}

size_t ReadAll(int fd, void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(data) + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace FdIO
