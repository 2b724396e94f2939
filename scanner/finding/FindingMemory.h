#pragma once
// The engine's buffers are vectors whose allocation may fail without
// throwing: each asks platform/carbon's allocation gate first (so tests can
// refuse one) and a refused or failed allocation leaves the vector empty.

#include "platform/carbon/MacMemory.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace orv::finding {

// Replaces `buffer` by `count` zeroed elements; false (and `buffer` empty)
// when the memory cannot be had.
template <class T>
bool Allocate(std::vector<T>& buffer, std::size_t count) {
  buffer.clear();
  buffer.shrink_to_fit();
  if (!orv::carbon::MayAllocate(static_cast<std::int64_t>(count * sizeof(T)))) return false;
  try {
    buffer.assign(count, T{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace orv::finding
