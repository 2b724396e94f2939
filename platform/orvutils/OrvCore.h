#pragma once
// Core services of the utility library: the block allocator of reference
// counted components, the light critical region guarding reference counts and
// registry maps, the registry key hash and the main thread's registration.

#include <cstddef>
#include <cstdint>

// Result code carried by the library's exceptions (0 is success).
typedef std::int32_t PelvanoError;

namespace com_orv_cups_tessel1_util_1_0 {

// A block of `size` bytes, aligned for any type, or null when memory is short
// (never throws). Blocks are returned with OrvGlobalFree.
void* OrvGlobalAlloc(std::size_t size) noexcept;

// Frees a block of OrvGlobalAlloc; a null block is ignored. `flags` is kept
// for callers, which always pass 0.
void OrvGlobalFree(void* block, int flags) noexcept;

// A short critical region named by a 32-bit lock word that starts at 0: one
// thread at a time is inside the region of one word; regions on different
// words do not exclude each other. The region is not recursive. The word is
// 0 whenever no thread is inside. Hold it only around a few instructions:
// callers build what they store outside the region and inside only read,
// store or swap values and handles, never allocating or freeing there.
void __begin_critical_region(std::int32_t* lockWord) noexcept;
void __end_critical_region(std::int32_t* lockWord) noexcept;
void __begin_critical_region(std::uint32_t* lockWord) noexcept;
void __end_critical_region(std::uint32_t* lockWord) noexcept;

// Enters the region of a lock word for the lifetime of the object.
class ACriticalRegion {
 public:
  explicit ACriticalRegion(std::int32_t* lockWord) noexcept : fLockWord(lockWord) {
    __begin_critical_region(fLockWord);
  }
  ~ACriticalRegion() { __end_critical_region(fLockWord); }
  ACriticalRegion(const ACriticalRegion&) = delete;
  ACriticalRegion& operator=(const ACriticalRegion&) = delete;

 private:
  std::int32_t* fLockWord;
};

// 32-bit hash of a C string (FNV-1a over its bytes): equal for equal text.
// A null string hashes as the empty one.
std::uint32_t StringHash(const char* text) noexcept;

// Called once by main before anything else: registers the calling thread as
// the process's main thread with the library's thread support. Calling it
// again does nothing.
void __orv_register_thread() noexcept;

}  // namespace com_orv_cups_tessel1_util_1_0
