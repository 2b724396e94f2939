/*
 * Allocates plain blocks with malloc and builds handles on top of them, so both pass the
 * allocation gate and record their result in a per-thread error. A handle pairs a data block with
 * a small record holding its size and lock state; the data is freed before the record.
 */
#include "platform/carbon/MacMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

thread_local OSErr tMemError = noErr;

// A handle is the address of its block's master pointer, the first member.
struct HandleBlock {
  Ptr master = nullptr;
  Size size = 0;
  bool locked = false;
};

// The cast holds only while the master pointer stays the first member.
HandleBlock* BlockOf(Handle h) { return reinterpret_cast<HandleBlock*>(h); }
std::atomic<orv::carbon::AllocationGate*> gGate{nullptr};

}  // namespace

Ptr NewPtr(Size byteCount) {
  Ptr block = nullptr;
  if (byteCount >= 0 && orv::carbon::MayAllocate(byteCount)) {
    // A request for zero bytes takes one, since malloc(0) may return null and would then be
    // reported as a full memory.
    block = static_cast<Ptr>(std::malloc(byteCount > 0 ? size_t(byteCount) : 1));
  }
  tMemError = block != nullptr ? noErr : memFullErr;
  return block;
}

void DisposePtr(Ptr p) {
  std::free(p);
  tMemError = noErr;
}

OSErr MemError() { return tMemError; }

Handle NewHandle(Size byteCount) {
  Ptr data = NewPtr(byteCount);
  if (data == nullptr) return nullptr;
  auto* block = new (std::nothrow) HandleBlock;
  if (block == nullptr) {
    DisposePtr(data);
    // Set after DisposePtr, which resets the error to noErr.
    tMemError = memFullErr;
    return nullptr;
  }
  block->master = data;
  block->size = byteCount;
  return &block->master;
}

Handle NewHandleClear(Size byteCount) {
  Handle h = NewHandle(byteCount);
  if (h != nullptr && byteCount > 0) std::memset(*h, 0, size_t(byteCount));
  return h;
}

void DisposeHandle(Handle h) {
  if (h == nullptr) return;
  HandleBlock* block = BlockOf(h);
  DisposePtr(block->master);
  delete block;
}

Size GetHandleSize(Handle h) { return h != nullptr ? BlockOf(h)->size : 0; }

void HLock(Handle h) {
  if (h != nullptr) BlockOf(h)->locked = true;
}

void HUnlock(Handle h) {
  if (h != nullptr) BlockOf(h)->locked = false;
}

// 0x80 becomes -128 in the signed result, so test the bit or for nonzero, not for a positive
// value.
SInt8 HGetState(Handle h) { return h != nullptr && BlockOf(h)->locked ? SInt8(0x80) : SInt8(0); }

namespace orv::carbon {

AllocationGate* InstallAllocationGate(AllocationGate* gate) { return gGate.exchange(gate); }

bool MayAllocate(std::int64_t bytes) {
  AllocationGate* gate = gGate.load();
  return gate == nullptr || gate->Allow(bytes);
}

}  // namespace orv::carbon
