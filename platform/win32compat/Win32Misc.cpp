#include "platform/win32compat/Win32Misc.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

thread_local DWORD tLastError = 0;
std::atomic<orv::win32::TraceSink*> gSink{nullptr};

}  // namespace

DWORD GetLastError() {
  const DWORD value = tLastError;
  tLastError = 0;
  return value;
}

void SetLastError(DWORD value) { tLastError = value; }

DWORD GetCurrentProcessId() { return DWORD(::getpid()); }
DWORD GetCurrentThreadId() { return DWORD(::syscall(SYS_gettid)); }

int PPC() { return 0; }
int L_FreeBitmap(void*) { return 0; }

void OutputDebugString(LPCSTR text) {
  orv::win32::TraceSink* sink = gSink.load(std::memory_order_acquire);
  if (sink != nullptr && text != nullptr) sink->Trace(text);
}

void ATLTRACE(LPCSTR format, ...) {
  orv::win32::TraceSink* sink = gSink.load(std::memory_order_acquire);
  if (sink == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? std::size_t(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  sink->Trace(text.c_str());
}

namespace orv::win32 {

TraceSink* InstallTraceSink(TraceSink* sink) {
  return gSink.exchange(sink, std::memory_order_acq_rel);
}

}  // namespace orv::win32
