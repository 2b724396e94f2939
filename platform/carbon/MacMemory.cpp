#include "platform/carbon/MacMemory.h"

#include <cstdlib>

namespace {

thread_local OSErr tMemError = noErr;

}  // namespace

Ptr NewPtr(Size byteCount) {
  Ptr block = nullptr;
  if (byteCount >= 0) block = static_cast<Ptr>(std::malloc(byteCount > 0 ? size_t(byteCount) : 1));
  tMemError = block != nullptr ? noErr : memFullErr;
  return block;
}

void DisposePtr(Ptr p) {
  std::free(p);
  tMemError = noErr;
}

OSErr MemError() { return tMemError; }
