/*
 * Writes diagnostic text to files in the temporary folder. The free functions share one
 * process-wide file name and ask the logging parameter at each call, while a DebugLog object fixes
 * its switch and path when constructed. Both routes end in AppendToFile, which opens and closes
 * the file for each write, so no handle is held between lines.
 */
#include "scanner/finding/DebugLog.h"

#include "platform/win32compat/Win32Files.h"
#include "platform/win32compat/Win32Registry.h"
#include "scanner/finding/WriteDebugBmp.h"
#include "scanner/finding/cDataCollab.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace orv::finding {
namespace {

constexpr const char* kDefaultLog = "_AnalysisLog.txt";
constexpr std::size_t kLineLimit = 1024;

std::string& LogfileName() {
  static std::string name = kDefaultLog;
  return name;
}

bool LoggingOn() { return finding::CoGetValue(kLoggingEnabled) != 0; }

// Text past 1023 characters is cut off; the newline is added later, so a cut line still ends
// properly.
std::string Format(const char* format, va_list args) {
  char buffer[kLineLimit];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

std::string TimedLine(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%b %d,%Y %H:%M:%S", &local);
  return std::string(stamp) + "   " + text + "\n";
}

void AppendLog(const std::string& line) {
  if (!LoggingOn()) return;
  AppendToFile(TempFilePath(LogfileName()), line);
}

}  // namespace

std::uint32_t GetRegistryDWord(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvane\\DigitalImaging\\AnalysisLog\\", 0,
                   KEY_READ, &key) != 0) {
    return 0;
  }
  DWORD type = 0;
  DWORD value = 0;
  DWORD length = sizeof value;
  const LONG result =
      RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &length);
  RegCloseKey(key);
  return result == 0 && type == REG_DWORD ? value : 0;
}

std::string TempFilePath(const std::string& name) {
  char folder[MAX_PATH] = {};
  // An empty path is the failure signal: AppendToFile and RemoveOwnFile both do nothing with it.
  // The name is joined on directly, so the folder has to end in a separator.
  if (GetTempPath(sizeof folder, folder) == 0) return "";
  return std::string(folder) + name;
}

bool AppendToFile(const std::string& path, const std::string& bytes) {
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  // write may take only part of the bytes, so the rest is offered again. An error or a zero ends
  // the loop and the result is false, with the part already written left in the file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  ::close(fd);
  return done == bytes.size();
}

void RemoveOwnFile(const std::string& path) {
  // unlink removes a link itself, never what it points to, and no folder.
  if (!path.empty()) ::unlink(path.c_str());
}

// Null becomes an empty name, since a std::string must not be built from null.
void SetLogfile(const char* name) { LogfileName() = name != nullptr ? name : ""; }

const std::string& Logfile() { return LogfileName(); }

void ClearLog() {
  if (LoggingOn()) RemoveOwnFile(TempFilePath(LogfileName()));
}

void WriteLog(const char* text) { AppendLog(TimedLine(text)); }

void WriteLogX(const char* text) { AppendLog(std::string(text) + "\n"); }

void WriteLogFmt(const char* format, ...) {
  // Tested here as well as in AppendLog, so that nothing is formatted while logging is off.
  if (!LoggingOn()) return;
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  WriteLog(text.c_str());
}

void WriteLogFmtX(const char* format, ...) {
  if (!LoggingOn()) return;
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  WriteLogX(text.c_str());
}

void WriteLogInt(const char* label, long value) { WriteLogFmt("%s    %ld", label, value); }

void WriteRCF() {
  const cDataCollab table;
  const char* block = table.CoGetPointer<const char>(kConfigBlock);
  if (!LoggingOn() || block == nullptr) return;
  const std::string path =
      TempFilePath(table.CoGetValue(kLogMode) == 2 ? "_RuddleRCF.rcf" : "_AnalysisRCF.rcf");
  // AppendToFile only adds to a file, so the old copy goes first; otherwise blocks would pile up.
  RemoveOwnFile(path);
  AppendToFile(path, block);
}

// The switches are read once: a later registry change doesn't reach an existing object.
DebugLog::DebugLog(const char* name, const char* fileName)
    : m_enabled(GetRegistryDWord("DebugLog") != 0 && GetRegistryDWord(name) != 0),
      m_path(TempFilePath(fileName)) {}

void DebugLog::ClearLog() {
  if (m_enabled) RemoveOwnFile(m_path);
}

void DebugLog::WriteLog(const char* text) {
  if (m_enabled) AppendToFile(m_path, std::string(text) + "\n");
}

void DebugLog::WriteLogFmt(const char* format, ...) {
  if (!m_enabled) return;
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  // Inside the class this is the member WriteLog, which goes to m_path and not to the shared log.
  WriteLog(text.c_str());
}

void ResetDiagnosticsForTests() {
  LogfileName() = kDefaultLog;
  EnableWriteMaps(0);
}

}  // namespace orv::finding
