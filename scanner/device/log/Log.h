#pragma once
// The driver log's writer. Each message is one record: a stream asked with
// the message's flags (none when they are not enabled), filled, and written
// out whole when it is released: appended to the log file (destination
// 1), passed to the debug output (destination 2). Before the first record
// of a process, and whenever another process or thread writes, a banner
// names the writer's ids.
//
//   CLog log;
//   log.LogPrintf("%d pages", n);            // free text, indented
//   if (std::ostringstream* s = log.GetOutputStream(kLogMessage | kLogDump)) {
//     *s << "...";
//     log.ReleaseOutputStream(s);
//   }
//
// The call depth (five spaces of indentation per level) and the ids of the
// last record are shared by the process. Records from several threads are
// appended one at a time, each whole; one CLog belongs to one thread.

#include "platform/win32compat/Win32Types.h"
#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/device/log/LogSettings.h"

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class CLog {
 public:
  static constexpr std::size_t kFormatBuffer = 16384;

  CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;
  // Writes out every stream still open.
  virtual ~CLog();

  // A new stream for a message of `flags` (0x10000040 without), or null
  // when they are not enabled.
  virtual std::ostringstream* GetOutputStream();
  virtual std::ostringstream* GetOutputStream(DWORD flags);
  // Writes the stream's record. keep = 0 also closes the stream; otherwise
  // it stays open, empty, for the next record.
  virtual void ReleaseOutputStream(std::ostringstream* stream, int keep = 0);

  bool IsEnabled(DWORD flags) const { return fSettings->IsEnabled(flags); }
  // The file records go to (empty when none can be had).
  const std::string& LogFilePath() const;

  // One indented line.
  void LogString(const char* text) { LogString(kLogMessage | kLogText, text); }
  void LogString(DWORD flags, const char* text);
  void LogPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogPrintf(DWORD flags, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Formatted text alone: no indentation, no line end.
  void LogPrintfN(DWORD flags, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // " << SCANNER PARAMETERS >>> " and one line per field, as a record of
  // kind 0x10 or-ed into `flags`.
  void LogStruct(const SCANNER_PARAMETERS& parameters, DWORD flags);

  // The process's call depth, and its change by the call traces.
  static int CallDepth();
  static void EnterCall();
  static void LeaveCall();
  // The indentation of the current depth.
  static std::string Indentation();
  // For tests: depth 0 and no record written yet (the next one has the
  // banner).
  static void ResetSharedStateForTesting();

 private:
  void WriteRecord(const std::string& text);
  void LogFormatted(DWORD flags, bool line, const char* format, va_list arguments)
      __attribute__((format(printf, 4, 0)));

  CLogSettings* fSettings;
  DWORD fDestination;
  std::vector<std::unique_ptr<std::ostringstream>> fStreams;
  // The file and the format buffer are had when first needed.
  mutable std::string fPath;
  mutable bool fPrivatePath = false;
  mutable bool fPathKnown = false;
  std::unique_ptr<char[]> fBuffer;
};
