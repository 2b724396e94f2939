#pragma once
// The Carbon subset of the scanning application (and of the other parts of
// the suite that need Carbon's clock):
//
//   MacTypes.h   OSType, OSErr, Ptr, Size, UnsignedWide, Point, result codes
//   Clock.h      the one replaceable clock: monotonic and wall time, the
//                local date and the asctime text of logs
//   Timer.h      TickCount, Microseconds, Delay (on that clock)
//   Events.h     WaitNextEvent over an installable event source
//   MacMemory.h  NewPtr, DisposePtr, MemError, handles
//   QuickDraw.h  Rect, PixMap, ColorTable, NewPixMap, GetCTable
//
// Nothing else of Carbon exists here; later layers add what they need.

#include "platform/carbon/Clock.h"
#include "platform/carbon/Events.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/MacTypes.h"
#include "platform/carbon/QuickDraw.h"
#include "platform/carbon/Timer.h"
