#pragma once
// Captures the trace log (OutputDebugString, ATLTRACE) while it lives: each
// traced text is one entry.

#include "platform/win32compat/Win32Misc.h"

#include <mutex>
#include <string>
#include <vector>

namespace orv_test {

class TraceLines final : public orv::win32::TraceSink {
 public:
  TraceLines() : fPrevious(orv::win32::InstallTraceSink(this)) {}
  ~TraceLines() override { orv::win32::InstallTraceSink(fPrevious); }
  TraceLines(const TraceLines&) = delete;
  TraceLines& operator=(const TraceLines&) = delete;

  void Trace(const char* text) override {
    const std::lock_guard<std::mutex> lock(fLock);
    fLines.emplace_back(text);
  }

  std::vector<std::string> Lines() const {
    const std::lock_guard<std::mutex> lock(fLock);
    return fLines;
  }

 private:
  orv::win32::TraceSink* fPrevious;
  mutable std::mutex fLock;
  std::vector<std::string> fLines;
};

}  // namespace orv_test
