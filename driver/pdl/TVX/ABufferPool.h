#pragma once
// The row buffers of a renderer: pooled buffers reused once nobody else
// holds them.  A caller takes a buffer, fills it and sends copies of it (the
// copies share its storage); once every copy is gone (the command sender
// has written and dropped them) the buffer is free again.  A buffer is free
// when its storage's use count reads 1, which orders every read of the
// dropped copies before the next write (ABuffer's count).  Free buffers
// beyond the limit are released when a buffer is reused.
//
// Threads: the pool itself belongs to one thread; the copies it hands out
// may be read and dropped on others.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/orvutils/ABuffer.h"

class ABufferPool {
 public:
  explicit ABufferPool(std::size_t limit = 32) : fLimit(limit) {}
  ~ABufferPool() { FreePool(); }
  ABufferPool(const ABufferPool&) = delete;
  ABufferPool& operator=(const ABufferPool&) = delete;

  // The first free pooled buffer, resized to `size` (its content is
  // unspecified), or a new one of `size` zero bytes.  The buffer stays the
  // pool's; copy it to keep its bytes beyond the next GetBuffer.
  com_orv_cups_tessel1_util_1_0::ABuffer& GetBuffer(std::size_t size);
  std::size_t GetBuffersCount() const { return fBuffers.size(); }
  // Releases free buffers from `start` on while the pool holds more than
  // its limit.
  void CheckAndFreeUnused(std::size_t start);
  // Appends a new buffer of `size` zero bytes.
  com_orv_cups_tessel1_util_1_0::ABuffer& IncrementCapacity(std::size_t size);
  void FreePool() { fBuffers.clear(); }

 private:
  std::vector<std::unique_ptr<com_orv_cups_tessel1_util_1_0::ABuffer>> fBuffers;
  std::size_t fLimit;
};
