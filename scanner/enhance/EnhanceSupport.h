#pragma once
// What the enhancement stages share: arrays through the memory gate.

#include "platform/carbon/MacMemory.h"

#include <cstddef>
#include <memory>
#include <new>

namespace orv::enhance {

// n value-initialised elements, or none when memory is refused.
template <class T>
std::unique_ptr<T[]> NewSamples(std::size_t n) {
  if (!orv::carbon::MayAllocate(static_cast<std::int64_t>(n * sizeof(T)))) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[n == 0 ? 1 : n]());
}

}  // namespace orv::enhance
