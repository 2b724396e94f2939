#pragma once
// Carbon's tick count, microsecond count and delay, on the one clock
// (Clock.h). Any thread may call them.

#include "platform/carbon/MacTypes.h"

// Ticks (1/60 s) since the clock's start, truncated to 32 bits.
UInt32 TickCount();
// Microseconds since the clock's start.
void Microseconds(UnsignedWide* microTickCount);
// Waits until the tick count has grown by `numTicks` (at once on a fake
// clock, which it advances); stores the tick count at the end in
// `*finalTicks` when that is not null.
void Delay(UInt32 numTicks, UInt32* finalTicks);
