// Whole reads and writes on descriptors: they loop over partial transfers
// and interrupted calls, and wait when a non-blocking descriptor is full.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

namespace FdIO {

// Writes all `count` pieces.  Returns false when the descriptor reports an
// error other than an interruption or a full non-blocking buffer.
bool WriteVectorAll(int fd, iovec* pieces, size_t count);

// Writes all `size` bytes; false on a hard error.
bool WriteAll(int fd, const void* data, size_t size);

// Reads exactly `size` bytes.  Returns the number read: `size`, or less when
// the descriptor reached its end or failed first.
size_t ReadAll(int fd, void* data, size_t size);

}  // namespace FdIO
