#pragma once
// The engine's diagnostics: the text log of every run, named debug logs,
// the copy of the configuration block, and the registry switches that turn
// them on. Everything lands in the private temporary folder (GetTempPath),
// files created 0600 and opened without following a link; nothing is
// written unless a switch is on. Every writer fails silently.
//
// The registry switches live under the key
// "Software\Orvane\DigitalImaging\AnalysisLog\" (found by name):
// "analysis" (the text log: parameter 34), "bitmaps", "WriteBmp2Enable",
// "DetailedLogEnabled", "DebugLog" (master switch of the named logs) and
// each named log's own name.
//
// Process-wide state (the log file's name, the maps switch) is reset by
// ResetDiagnosticsForTests. Single-threaded.

#include <cstdint>
#include <string>

namespace orv::finding {

// The value stored under `name`, or 0 when it is absent or not a number.
std::uint32_t GetRegistryDWord(const char* name);

// The path of `name` in the private temporary folder ("" when there is
// none).
std::string TempFilePath(const std::string& name);
// Appends `bytes` to the file `path` (created 0600, links refused); false
// when it cannot be opened.
bool AppendToFile(const std::string& path, const std::string& bytes);
// Removes the file or link at `path` (never what a link points to); a
// folder stays.
void RemoveOwnFile(const std::string& path);

// The text log (all but SetLogfile do nothing while parameter 34 is 0).
void SetLogfile(const char* name);
const std::string& Logfile();
void ClearLog();
void WriteLog(const char* text);   // a timed line
void WriteLogX(const char* text);  // an untimed line
void WriteLogFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteLogFmtX(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteLogInt(const char* label, long value);
// The configuration block (parameter 77) as "_AnalysisRCF.rcf", or
// "_RuddleRCF.rcf" in Ruddle mode, when logging is on.
void WriteRCF();

// A named debug log: on when "DebugLog" and the switch of its name are on.
class DebugLog {
 public:
  DebugLog(const char* name, const char* fileName);

  bool Enabled() const { return m_enabled; }
  const std::string& Path() const { return m_path; }
  void ClearLog();
  void WriteLog(const char* text);
  void WriteLogFmt(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  bool m_enabled = false;
  std::string m_path;
};

void ResetDiagnosticsForTests();

}  // namespace orv::finding
