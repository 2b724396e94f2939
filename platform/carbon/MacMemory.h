#pragma once
// Carbon's non-relocatable memory blocks. MemError answers the result of
// the calling thread's last NewPtr or DisposePtr.
//
// Every allocation of the scanner that may fail without throwing (NewPtr,
// line buffers, the stages' work tables) asks the allocation gate first, so
// that tests can refuse one chosen allocation and watch the failure path.

#include "platform/carbon/MacTypes.h"

#include <cstdint>

// A block of `byteCount` bytes (not cleared), or null with MemError
// memFullErr when it cannot be had (a negative count included).
Ptr NewPtr(Size byteCount);
// Frees a block from NewPtr; null is accepted.
void DisposePtr(Ptr p);
OSErr MemError();

namespace orv::carbon {

// Decides whether an allocation of `bytes` bytes may go ahead.
class AllocationGate {
 public:
  virtual ~AllocationGate() = default;
  virtual bool Allow(std::int64_t bytes) = 0;
};

// Installs a gate (none: every allocation may go ahead) and returns the one
// it replaces. For tests; install it before the allocations it watches.
AllocationGate* InstallAllocationGate(AllocationGate* gate);
// The gate's answer (true without a gate).
bool MayAllocate(std::int64_t bytes);

}  // namespace orv::carbon
