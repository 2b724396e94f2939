#pragma once
// Last error, process and thread ids, the trace calls and the small
// leftovers of the Win32 code.
//
// ATLTRACE and OutputDebugString write their text into the installed trace
// sink; with none installed nothing is written. Any thread may trace.

#include "platform/win32compat/Win32Types.h"

// The calling thread's last error, reset to 0 by reading it.
DWORD GetLastError();
void SetLastError(DWORD value);

// The real ids (getpid, gettid).
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

// 0: the code runs on Intel processors.
int PPC();
// Does nothing.
int L_FreeBitmap(void* bitmap);

void OutputDebugString(LPCSTR text);
void ATLTRACE(LPCSTR format, ...) __attribute__((format(printf, 1, 2)));

namespace orv::win32 {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // One traced text, as given (no line end is added). May be called from
  // any thread.
  virtual void Trace(const char* text) = 0;
};

// Installs `sink` (nullptr: none); returns the one installed before. The
// sink must outlive its installation.
TraceSink* InstallTraceSink(TraceSink* sink);

}  // namespace orv::win32
