#pragma once
// The framework's log: DMIsLoggingEnabled and ZMFLog over the logger class
// cluster ADMLogger (the public class), ADMLoggerImp (the file logger
// behind it) and ADMLoggerPool (a per-thread stack of loggers).
//
// Files, in the user's log folder (FilePathUtil's user logs:
// $XDG_STATE_HOME/Logs, else ~/.local/state/Logs):
//   "ZMFLogLevel"          the level file; logging is off while it is
//                          missing.  It holds one level word; white space
//                          and line ends around it do not count.  What it
//                          says is read again at most every 5 seconds.
//   "ZMF_<process>.log"    the log of a process (made 0600; a link, a
//                          folder or anything but a plain file in its place
//                          is refused, and nothing is logged there).
//
// Levels, highest first: "debug2" 6, "debug" 5, "errors" 4, "warnings" 3,
// "info" 2, "nolog" 1; any other word (and none) is unknown, 0x7FFFFFFF.
// A line is written when the threshold, as an unsigned number, is at least
// the line's level: the logger's own level when it has one (an unknown one
// lets everything through), else the level file's (none or an unknown one
// lets nothing through).  So a level file saying "warnings" lets
// "warnings", "info" and "nolog" lines through and holds back "errors",
// "debug" and "debug2" lines; a line of an unknown level is written only by
// a logger whose own level is unknown.
//
// A line is "<prefix> [<local time %Y%m%dT%H:%M:%S.mmm>] <message>\n" with
// the prefix "D " (debug, debug2), "E " (errors), "W " (warnings), "I "
// (info), "(null)" for a level without one, and every URI in it without its
// user-info (platform/orvutils/LogSafety.h).  Each line is one write, under
// the logger's lock: lines of one file never mix, whichever threads log.
//
// ZMFLog's format is printf's, with "%@" for any value or object by its
// description (platform/foundation/NSString.h).  Any thread may log.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSLock.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

// The level file, "%@" standing for the user's log folder: "%@/ZMFLogLevel".
extern const char* const kDMLogConfigPath;
// The key of the cached level: "DMLogLevel".
extern const char* const kDMLogLevelEnvironment;
// The name of a thread's logger stack: "DMLogPoolThreadLogs".
extern const char* const kDMLogPoolThreadLogsKey;

namespace orv::dm {

// A log file open for writing at its end.
class LogFile {
 public:
  explicit LogFile(int fd) : fFd(fd) {}
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();
  // Writes all of `bytes`; false when the file refused.
  bool Write(std::string_view bytes);

 private:
  int fFd;
};

// The folder of the user's logs, the level file and the log file of this
// process.
std::string UserLogsFolder();
std::string LevelFilePath();
std::string DefaultLogFilePath();

}  // namespace orv::dm

class ADMLogger : public NSObject {
 public:
  using Level = std::optional<std::string>;

  // The cluster's initialisers (init, initWithLogLevel:,
  // initWithLogLevel:logFile:, initWithLogLevel:fileHandle:): each makes
  // an ADMLoggerImp; null when its file cannot be opened.
  static std::shared_ptr<ADMLogger> Logger();
  static std::shared_ptr<ADMLogger> LoggerWithLogLevel(const Level& level);
  static std::shared_ptr<ADMLogger> LoggerWithLogLevel(const Level& level,
                                                       const std::optional<std::string>& logFile);
  static std::shared_ptr<ADMLogger> LoggerWithLogLevel(const Level& level,
                                                       std::shared_ptr<orv::dm::LogFile> file);

  std::string ClassName() const override { return "ADMLogger"; }

  // The logger of the process, made once (no level of its own, the
  // process's log file).
  static std::shared_ptr<ADMLogger> DefaultLogger();
  // The level file's word, kept for 5 seconds; nothing when there is none.
  static Level EnvironmentLogLevel();
  static std::uint32_t LevelValueFromString(const Level& level);
  // Nothing for a level without a prefix.
  static std::optional<std::string> InfoPrefixFromString(const Level& level);
  // The file at `path` open at its end (made empty, 0600, when missing);
  // null for a folder, a link, anything but a plain file, or a failure.
  static std::shared_ptr<orv::dm::LogFile> CreateLogFileIfNeeded(const std::string& path);

  // On ADMLogger itself these do nothing.
  virtual void StartLogging() {}
  virtual void EndLogging() {}

  template <class... A>
  void PrintWithLevel(std::string_view level, std::string_view format, const A&... arguments) {
    const Level l = Level(std::string(level));
    if (WouldPrint(l)) PrintLine(l, StringWithFormat(format, arguments...));
  }
  // Whether a line of `level` is written (see above); never on ADMLogger.
  virtual bool WouldPrint(const Level& level) const;
  // Writes one line of `level`; nothing on ADMLogger.
  virtual void PrintLine(const Level& level, const std::string& message);

  // Tests: forgets the default logger and the cached level, and empties the
  // calling thread's logger stack.
  static void ResetForTesting();

 protected:
  ADMLogger() = default;
  // The class-wide lock (the default logger, the path map).
  static NSRecursiveLock& ClassLock();
};

class ADMLoggerImp : public ADMLogger {
 public:
  // initWithLogLevel:logFile: (a null path: the process's log file). One
  // logger per path: while a logger of the path lives, it is returned (its
  // own level stays) and the file is not opened again.
  static std::shared_ptr<ADMLoggerImp> Create(const Level& level,
                                              const std::optional<std::string>& logFile);
  // initWithLogLevel:fileHandle:; null for a null file.
  static std::shared_ptr<ADMLoggerImp> Create(const Level& level,
                                              std::shared_ptr<orv::dm::LogFile> file);
  ~ADMLoggerImp() override;

  std::string ClassName() const override { return "ADMLoggerImp"; }
  const Level& LogLevel() const { return fLogLevel; }
  const std::string& LogFilePath() const { return fLogFile; }

  // Pushes the logger on the calling thread's stack; EndLogging takes it
  // off.
  void StartLogging() override;
  void EndLogging() override;
  bool WouldPrint(const Level& level) const override;
  void PrintLine(const Level& level, const std::string& message) override;

 private:
  ADMLoggerImp(Level level, std::shared_ptr<orv::dm::LogFile> file)
      : fLogLevel(std::move(level)), fFileHandle(std::move(file)) {}

  const Level fLogLevel;
  const std::shared_ptr<orv::dm::LogFile> fFileHandle;
  std::string fLogFile;  // set once, before the logger is shared
  std::mutex fLock;      // one line at a time
};

// Each thread's stack of loggers (strong references).
class ADMLoggerPool {
 public:
  static void AddLogger(std::shared_ptr<ADMLogger> logger);
  // Removes the entries of that logger; nothing when it is not there.
  static void RemoveLogger(const ADMLogger* logger);
  static std::shared_ptr<ADMLogger> LastLogger();
};

// The level file exists and says a level.
bool DMIsLoggingEnabled();

// Logs through the calling thread's last logger, else the default one.
template <class... A>
void ZMFLog(std::string_view level, std::string_view format, const A&... arguments) {
  std::shared_ptr<ADMLogger> logger = ADMLoggerPool::LastLogger();
  // Without a level file the default logger writes nothing: it is not made.
  if (!logger && ADMLogger::EnvironmentLogLevel()) logger = ADMLogger::DefaultLogger();
  if (logger) logger->PrintWithLevel(level, format, arguments...);
}
