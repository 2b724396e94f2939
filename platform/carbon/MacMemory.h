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

// Relocatable blocks, reached through their master pointer. Blocks never
// move here: HLock and HUnlock only record the state (HGetState: 0x80 when
// locked). A new handle is not locked; NewHandle and NewHandleClear ask
// the allocation gate like NewPtr and set MemError alike.
typedef Ptr* Handle;
Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
// Frees the block and its master pointer; null is accepted.
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void HLock(Handle h);
void HUnlock(Handle h);
SInt8 HGetState(Handle h);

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
