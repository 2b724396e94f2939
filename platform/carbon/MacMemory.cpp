#include "platform/carbon/MacMemory.h"

#include <atomic>
#include <cstdlib>

namespace {

thread_local OSErr tMemError = noErr;
std::atomic<orv::carbon::AllocationGate*> gGate{nullptr};

}  // namespace

Ptr NewPtr(Size byteCount) {
  Ptr block = nullptr;
  if (byteCount >= 0 && orv::carbon::MayAllocate(byteCount)) {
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

namespace orv::carbon {

AllocationGate* InstallAllocationGate(AllocationGate* gate) { return gGate.exchange(gate); }

bool MayAllocate(std::int64_t bytes) {
  AllocationGate* gate = gGate.load();
  return gate == nullptr || gate->Allow(bytes);
}

}  // namespace orv::carbon
