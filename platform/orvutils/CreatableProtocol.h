#pragma once
// The reference-counted component contract. A component starts with a count
// of 1 that belongs to its creator; Retain adds one reference and returns the
// new count, Release removes one and returns the new count, destroying the
// object when it reaches 0; GetRetainCount reads the current count. Counts
// change inside the component's critical region (ARefCount below does this).

#include "platform/orvutils/OrvCore.h"

#include <cstddef>
#include <cstdint>

namespace com_orv_cups_tessel1_util_1_0 {

class CreatableProtocol {
 public:
  virtual std::int32_t Retain() = 0;
  virtual std::int32_t Release() = 0;
  virtual std::int32_t GetRetainCount() const = 0;

  virtual ~CreatableProtocol() {}

  // Components live in blocks of OrvGlobalAlloc (new throws std::bad_alloc
  // when it gives null); their deleting destructors return the block with
  // OrvGlobalFree. Placement new builds a component in a block obtained
  // directly from OrvGlobalAlloc.
  static void* operator new(std::size_t size);
  static void operator delete(void* block) noexcept;
  static void* operator new(std::size_t, void* block) noexcept { return block; }
  static void operator delete(void*, void*) noexcept {}
};

// A retain count with its lock word: the count starts at 1 and the word at 0,
// and the count is only read or changed inside the region of the word.
class ARefCount {
 public:
  std::int32_t Increment() noexcept {
    ACriticalRegion region(&fLock);
    return ++fCount;
  }
  std::int32_t Decrement() noexcept {
    ACriticalRegion region(&fLock);
    return --fCount;
  }
  std::int32_t Get() const noexcept {
    ACriticalRegion region(&fLock);
    return fCount;
  }

 private:
  std::int32_t fCount = 1;
  mutable std::int32_t fLock = 0;
};

}  // namespace com_orv_cups_tessel1_util_1_0
