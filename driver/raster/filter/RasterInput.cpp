#include "driver/raster/filter/RasterInput.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace orv_filter {

ARasterInput::ARasterInput(int fd, std::size_t capacity)
    : fFd(fd), fCapacity(std::max<std::size_t>(capacity, 1)),
      fBuffer(new unsigned char[fCapacity]) {}

cups_raster_t* ARasterInput::Open() {
  return cupsRasterOpenIO(&ARasterInput::ReadCallback, this, CUPS_RASTER_READ);
}

ssize_t ARasterInput::ReadCallback(void* context, unsigned char* buffer, std::size_t length) {
  return static_cast<ARasterInput*>(context)->Read(buffer, length);
}

ssize_t ARasterInput::ReadOnce(unsigned char* buffer, std::size_t length) {
  for (;;) {
    ssize_t const got = ::read(fFd, buffer, length);
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

ssize_t ARasterInput::Read(unsigned char* buffer, std::size_t length) {
  std::size_t served = 0;
  while (served < length) {
    if (fBegin == fEnd) {
      if (fAtEnd) {
        break;
      }
      std::size_t const wanted = length - served;
      if (wanted >= fCapacity) {
        ssize_t const got = ReadOnce(buffer + served, wanted);
        if (got <= 0) {
          fAtEnd = true;
          if (got < 0 && served == 0) {
            return -1;
          }
          break;
        }
        served += static_cast<std::size_t>(got);
        continue;
      }
      ssize_t const got = ReadOnce(fBuffer.get(), fCapacity);
      if (got <= 0) {
        fAtEnd = true;
        if (got < 0 && served == 0) {
          return -1;
        }
        break;
      }
      fBegin = 0;
      fEnd = static_cast<std::size_t>(got);
    }
    std::size_t const count = std::min(length - served, fEnd - fBegin);
    std::memcpy(buffer + served, fBuffer.get() + fBegin, count);
    fBegin += count;
    served += count;
  }
  return static_cast<ssize_t>(served);
}

}  // namespace orv_filter
