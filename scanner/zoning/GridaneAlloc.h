#pragma once
// The engine's one way to allocate an array: it asks platform/carbon's
// allocation gate first and never throws, so a refused or failed
// allocation gives null and the stage answers -1. Arrays are owned by
// std::unique_ptr and start zeroed.

#include "platform/carbon/MacMemory.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace orv::zoning::engine {

template <class T>
std::unique_ptr<T[]> GridaneAllocate(std::int64_t count) {
  if (count < 0 || count > std::numeric_limits<std::int64_t>::max() / std::int64_t(sizeof(T))) {
    return nullptr;
  }
  if (!orv::carbon::MayAllocate(count * std::int64_t(sizeof(T)))) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[std::size_t(count)]());
}

// One record, through the same gate.
template <class T>
std::unique_ptr<T> GridaneNew() {
  if (!orv::carbon::MayAllocate(std::int64_t(sizeof(T)))) return nullptr;
  return std::unique_ptr<T>(new (std::nothrow) T());
}

}  // namespace orv::zoning::engine
