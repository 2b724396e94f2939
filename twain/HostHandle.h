#pragma once
// Handles the data source gives its host (docs/twain-bridge.md, "Handles"):
// one malloc'd block, the master pointer and size first, the data after
// them, so that the host frees it with free(). They read like any handle
// of platform/carbon (*h, GetHandleSize).

#include "platform/carbon/MacMemory.h"

#include <cstddef>

namespace orv::twainsource {

// A handle of `size` zeroed bytes, or null when the memory cannot be had.
Handle NewHostHandle(std::size_t size);
// A host handle holding what `handle` (from NewHandle) holds; `handle` is
// disposed of either way. Null when the memory cannot be had.
Handle HostHandleFrom(Handle handle);

}  // namespace orv::twainsource
