#pragma once
// Carbon's non-relocatable memory blocks. MemError answers the result of
// the calling thread's last NewPtr or DisposePtr.

#include "platform/carbon/MacTypes.h"

// A block of `byteCount` bytes (not cleared), or null with MemError
// memFullErr when it cannot be had (a negative count included).
Ptr NewPtr(Size byteCount);
// Frees a block from NewPtr; null is accepted.
void DisposePtr(Ptr p);
OSErr MemError();
