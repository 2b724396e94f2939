#include "platform/orvutils/OrvCore.h"

#include <sched.h>
#include <atomic>
#include <cstdlib>

namespace com_orv_cups_tessel1_util_1_0 {

void* OrvGlobalAlloc(std::size_t size) noexcept { return std::malloc(size ? size : 1); }

void OrvGlobalFree(void* block, int) noexcept { std::free(block); }

namespace {

inline void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

template <class Word>
void Enter(Word* lockWord) noexcept {
  std::atomic_ref<Word> word(*lockWord);
  for (unsigned spins = 0;; ++spins) {
    Word expected = 0;
    if (word.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                   std::memory_order_relaxed))
      return;
    // Regions are short: spin a little, then let the holder run.
    while (word.load(std::memory_order_relaxed) != 0) {
      if (++spins > 64)
        sched_yield();
      else
        CpuRelax();
    }
  }
}

template <class Word>
void Leave(Word* lockWord) noexcept {
  std::atomic_ref<Word>(*lockWord).store(0, std::memory_order_release);
}

}  // namespace

void __begin_critical_region(std::int32_t* lockWord) noexcept { Enter(lockWord); }
void __end_critical_region(std::int32_t* lockWord) noexcept { Leave(lockWord); }
void __begin_critical_region(std::uint32_t* lockWord) noexcept { Enter(lockWord); }
void __end_critical_region(std::uint32_t* lockWord) noexcept { Leave(lockWord); }

std::uint32_t StringHash(const char* text) noexcept {
  std::uint32_t hash = 2166136261u;
  if (text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      hash ^= *p;
      hash *= 16777619u;
    }
  }
  return hash;
}

}  // namespace com_orv_cups_tessel1_util_1_0
