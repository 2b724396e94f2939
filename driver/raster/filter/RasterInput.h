#pragma once
// The job's CUPS raster read from a descriptor through a large buffer of
// our own.  The raster library asks for its compressed stream a few bytes
// at a time (a row's run headers, a row's bytes); reading the descriptor
// for each request costs one system call per raster row.  ARasterInput
// serves the requests from its buffer, refilled by one read(2) of up to its
// capacity; a request at least as large as the capacity, with the buffer
// empty, reads straight into the caller's memory.  Reads interrupted by a
// signal are retried and short reads are continued until the request is
// served or the stream ends.  One thread.

#include <cups/raster.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace orv_filter {

class ARasterInput {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

  explicit ARasterInput(int fd, std::size_t capacity = kDefaultCapacity);
  ARasterInput(ARasterInput const&) = delete;
  ARasterInput& operator=(ARasterInput const&) = delete;

  // A raster stream for reading that draws on this input; null when the
  // stream holds no raster.  The stream must be closed before this input
  // is destroyed.
  cups_raster_t* Open();

  // Up to `length` bytes into `buffer`: all of them unless the stream ends
  // or fails first.  0 at the end of the stream, -1 on a read error with
  // nothing served.
  ssize_t Read(unsigned char* buffer, std::size_t length);

  // The raster library's read callback; `context` is an ARasterInput.
  static ssize_t ReadCallback(void* context, unsigned char* buffer, std::size_t length);

 private:
  // One read(2) of the descriptor, retried when interrupted.
  ssize_t ReadOnce(unsigned char* buffer, std::size_t length);

  int fFd;
  std::size_t fCapacity;
  std::unique_ptr<unsigned char[]> fBuffer;
  std::size_t fBegin = 0;  // first byte not yet served
  std::size_t fEnd = 0;    // one past the last byte read
  bool fAtEnd = false;     // the descriptor reported its end or an error
};

}  // namespace orv_filter
