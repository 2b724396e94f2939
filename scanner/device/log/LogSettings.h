#pragma once
// The driver log's settings: four values of the registry emulation, read
// once per process on the first Instance() call.
//
//   "LogEnabled"      non-zero enables logging (default 0)
//   "LogLevel"        which messages are written (default 0x80000040)
//   "LogDestination"  1: the log file, 2: the debug output (default 0)
//   "LogFile"         the log file's path (default empty: zorla.log in the
//                     private temporary folder)
//
// A message's flag word holds a category in its top four bits (0x80000000
// errors, 0x10000000 ordinary messages) and a kind in the other 28 (0x2
// call traces, 0x10 record dumps, 0x40 free text). Any thread may ask.

#include "platform/win32compat/Win32Types.h"

#include <cstddef>

enum : DWORD {
  kLogError = 0x80000000,
  kLogMessage = 0x10000000,
  kLogTrace = 0x2,
  kLogDump = 0x10,
  kLogText = 0x40,
};

class CLogSettings {
 public:
  static constexpr DWORD kDefaultLevel = 0x80000040;
  static constexpr std::size_t kMaxLogFile = 259;

  // The one instance, created (and the values read) on the first call;
  // counts up. The identifier is not used.
  static CLogSettings* Instance(const char* identifier);
  // Counts down; the instance goes only when the count was already 0, so in
  // balanced use the values read first hold for the process.
  static void Term();
  // For tests: deletes the instance, so that the next Instance() reads the
  // values again.
  static void ResetForTesting();

  virtual ~CLogSettings() = default;

  bool IsEnabled() const { return fEnabled != 0 && fDestination != 0; }
  bool IsEnabled(DWORD flags) const;
  DWORD GetLogDestination() const { return fDestination; }
  DWORD GetLogLevel() const { return fLevel; }
  // False when "LogFile" is empty; else copies at most `size` characters
  // (terminated when they fit) and returns true.
  bool GetLogFilename(char* buffer, std::size_t size) const;

 private:
  CLogSettings();

  DWORD fEnabled = 0;
  DWORD fLevel = kDefaultLevel;
  DWORD fDestination = 0;
  char fFile[kMaxLogFile + 1] = {};
};
