#pragma once
// The row buffers of a renderer: pooled buffers reused once nobody else
// holds them.  A caller takes a buffer, fills it and sends copies of it (the
// copies share its storage); once every copy is gone (the command sender
// has written and dropped them) the buffer is free again.  A buffer is free
// when its storage's use count reads 1, which orders every read of the
// dropped copies before the next write (ABuffer's count).
//
// The buffers stand in the order they were handed out, and the copies are
// dropped in about that order (the sender writes its queue in turn), so
// only the longest unused buffer is asked: free, it is handed out again,
// otherwise a new one is made.  A behind printer thus costs one look per
// buffer however many buffers its queue holds.  When a buffer is reused,
// the free buffers that follow it at the head are released while the pool
// holds more than its limit.
//
// Threads: the pool itself belongs to one thread; the copies it hands out
// may be read and dropped on others.

#include <cstddef>
#include <deque>
#include <memory>

#include "platform/orvutils/ABuffer.h"

class ABufferPool {
 public:
  explicit ABufferPool(std::size_t limit = 32) : fLimit(limit) {}
  ~ABufferPool() { FreePool(); }
  ABufferPool(const ABufferPool&) = delete;
  ABufferPool& operator=(const ABufferPool&) = delete;

  // The longest unused pooled buffer when it is free, resized to `size` (its
  // content is unspecified), or else a new one of `size` zero bytes.  The buffer stays the
  // pool's; copy it to keep its bytes beyond the next GetBuffer.
  com_orv_cups_tessel1_util_1_0::ABuffer& GetBuffer(std::size_t size);
  std::size_t GetBuffersCount() const { return fBuffers.size(); }
  // Releases the free buffers at the head while the pool holds more than
  // its limit.
  void CheckAndFreeUnused();
  // Appends a new buffer of `size` zero bytes.
  com_orv_cups_tessel1_util_1_0::ABuffer& IncrementCapacity(std::size_t size);
  void FreePool() { fBuffers.clear(); }

 private:
  // Longest unused first; a buffer handed out goes to the back.
  std::deque<std::unique_ptr<com_orv_cups_tessel1_util_1_0::ABuffer>> fBuffers;
  std::size_t fLimit;
};
