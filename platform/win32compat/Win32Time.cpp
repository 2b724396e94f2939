#include "platform/win32compat/Win32Time.h"

#include "platform/carbon/Clock.h"
#include "platform/carbon/Timer.h"

void GetLocalTime(LPSYSTEMTIME time) {
  if (time == nullptr) return;
  const orv::carbon::LocalDateTime now = orv::carbon::LocalNow();
  time->wYear = WORD(now.year);
  time->wMonth = WORD(now.month);
  time->wDayOfWeek = 0;
  time->wDay = WORD(now.day);
  time->wHour = WORD(now.hour);
  time->wMinute = WORD(now.minute);
  time->wSecond = WORD(now.second);
  time->wMilliseconds = WORD(now.microsecond / 1000);
}

DWORD GetCurrentTime() {
  UnsignedWide now{};
  Microseconds(&now);
  return DWORD(((std::uint64_t(now.hi) << 32) | now.lo) / 1000);
}

DWORD GetTickCount() { return GetCurrentTime(); }

void Sleep(DWORD milliseconds) {
  const DWORD ticks = milliseconds >> 4;
  Delay(ticks > 0 ? ticks : 1, nullptr);
}
