#pragma once
// The process and thread ids the driver log's banner names: the real ones
// (GetCurrentProcessId, GetCurrentThreadId), unless a test installs its
// own, so that a log compares byte for byte.

#include "platform/win32compat/Win32Types.h"

namespace orv::scandevice {

struct LogIds {
  DWORD process;
  DWORD thread;
};

// The calling thread's ids, through the installed source.
LogIds CurrentLogIds();

// For tests: `source` answers the ids from now on (nullptr: the real ones
// again). The function must stay callable while installed.
using LogIdSource = LogIds (*)();
void InstallLogIdSource(LogIdSource source);

}  // namespace orv::scandevice
