#pragma once
// Time and sleeping, on platform/carbon's one clock (tests replace it). Any
// thread may call them.

#include "platform/win32compat/Win32Types.h"

// The current local date and time: day of week always 0, milliseconds the
// fraction of the second truncated.
void GetLocalTime(LPSYSTEMTIME time);
// Milliseconds since the clock's start (the microsecond count / 1000),
// truncated to 32 bits.
DWORD GetCurrentTime();
DWORD GetTickCount();
// Waits ms / 16 ticks of 1/60 s, at least one tick.
void Sleep(DWORD milliseconds);
