/*
 * Answers CurrentLogIds through one process-wide function pointer, atomic so that it can be
 * swapped while other threads are logging.
 */
#include "scanner/device/log/LogIds.h"

#include "platform/win32compat/Win32Misc.h"

#include <atomic>

namespace orv::scandevice {

namespace {
std::atomic<LogIdSource> gSource{nullptr};
}

LogIds CurrentLogIds() {
  if (LogIdSource source = gSource.load()) return source();
  return {GetCurrentProcessId(), GetCurrentThreadId()};
}

void InstallLogIdSource(LogIdSource source) { gSource.store(source); }

}  // namespace orv::scandevice
