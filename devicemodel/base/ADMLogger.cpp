#include "devicemodel/base/ADMLogger.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "devicemodel/base/ADMObjectCache.h"
#include "platform/carbon/Clock.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"
#include "platform/orvutils/LogSafety.h"

const char* const kDMLogConfigPath = "%@/ZMFLogLevel";
const char* const kDMLogLevelEnvironment = "DMLogLevel";
const char* const kDMLogPoolThreadLogsKey = "DMLogPoolThreadLogs";

namespace orv::dm {

LogFile::~LogFile() { ::close(fFd); }

bool LogFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fFd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

std::string UserLogsFolder() {
  using namespace com_orv_cups_tessel1_util_1_0;
  CF_auto_ptr<CFURLRef> url(FilePathUtil::SearchURLInDomainForType(
      FilePathUtil::kUserFolderDomain, FilePathUtil::kLogsFolderType, false));
  return url ? FilePathUtil::GetUTF8FileSystemPathForURL(url.get()) : std::string();
}

std::string LevelFilePath() { return StringWithFormat(kDMLogConfigPath, UserLogsFolder()); }

std::string DefaultLogFilePath() {
  return StringWithFormat("%@/ZMF_%@.log", UserLogsFolder(), program_invocation_short_name);
}

}  // namespace orv::dm

using orv::dm::LogFile;

namespace {

constexpr std::uint32_t kUnknownLevel = 0x7FFFFFFF;

struct ClassState {
  std::shared_ptr<ADMLogger> defaultLogger;
  std::shared_ptr<ADMObjectCache> levelCache;
  std::map<std::string, std::weak_ptr<ADMLoggerImp>> byPath;
};

ClassState& State() {
  static ClassState* state = new ClassState;  // loggers may log from exit handlers
  return *state;
}

thread_local std::vector<std::shared_ptr<ADMLogger>> tLoggers;

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// The level word of the level file; empty when there is none.
std::string ReadLevelFile() {
  const int fd = ::open(orv::dm::LevelFilePath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string();
  char buffer[256];  // a level word and some blanks
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? Trimmed(std::string(buffer, std::size_t(n))) : std::string();
}

std::string LocalTimeStamp() {
  const orv::carbon::LocalDateTime t = orv::carbon::LocalNow();
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.microsecond / 1000);
  return text;
}

}  // namespace

// --- ADMLogger ---

NSRecursiveLock& ADMLogger::ClassLock() {
  static NSRecursiveLock* lock = new NSRecursiveLock;
  return *lock;
}

std::shared_ptr<ADMLogger> ADMLogger::Logger() {
  return ADMLoggerImp::Create(Level(), std::nullopt);
}

std::shared_ptr<ADMLogger> ADMLogger::LoggerWithLogLevel(const Level& level) {
  return ADMLoggerImp::Create(level, std::nullopt);
}

std::shared_ptr<ADMLogger> ADMLogger::LoggerWithLogLevel(
    const Level& level, const std::optional<std::string>& logFile) {
  return ADMLoggerImp::Create(level, logFile);
}

std::shared_ptr<ADMLogger> ADMLogger::LoggerWithLogLevel(const Level& level,
                                                         std::shared_ptr<LogFile> file) {
  return ADMLoggerImp::Create(level, std::move(file));
}

std::shared_ptr<ADMLogger> ADMLogger::DefaultLogger() {
  std::lock_guard<NSRecursiveLock> guard(ClassLock());
  ClassState& s = State();
  // A logger whose file could not be opened is tried again next time.
  if (!s.defaultLogger) s.defaultLogger = ADMLoggerImp::Create(Level(), std::nullopt);
  return s.defaultLogger;
}

ADMLogger::Level ADMLogger::EnvironmentLogLevel() {
  std::shared_ptr<ADMObjectCache> cache;
  {
    std::lock_guard<NSRecursiveLock> guard(ClassLock());
    ClassState& s = State();
    if (!s.levelCache) s.levelCache = ADMObjectCache::ObjectCache();
    cache = s.levelCache;
  }
  const PlistValue cached = cache->CachedObjectForKeyWithinInterval(kDMLogLevelEnvironment, 5.0);
  if (const std::string* level = cached.AsString()) return *level;
  const std::string level = ReadLevelFile();
  if (level.empty()) return std::nullopt;
  cache->CacheObjectForKey(level, kDMLogLevelEnvironment);
  return level;
}

std::uint32_t ADMLogger::LevelValueFromString(const Level& level) {
  static const std::map<std::string, std::uint32_t, std::less<>> values = {
      {"debug2", 6}, {"debug", 5}, {"errors", 4}, {"warnings", 3}, {"info", 2}, {"nolog", 1}};
  if (!level) return kUnknownLevel;
  auto it = values.find(*level);
  return it == values.end() ? kUnknownLevel : it->second;
}

std::optional<std::string> ADMLogger::InfoPrefixFromString(const Level& level) {
  static const std::map<std::string, std::string, std::less<>> prefixes = {
      {"debug2", "D "}, {"debug", "D "}, {"errors", "E "}, {"warnings", "W "}, {"info", "I "}};
  if (!level) return std::nullopt;
  auto it = prefixes.find(*level);
  return it == prefixes.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::shared_ptr<LogFile> ADMLogger::CreateLogFileIfNeeded(const std::string& path) {
  // Never through a link, and never blocking on a special file.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);  // blocking writes from here on
  return std::make_shared<LogFile>(fd);
}

bool ADMLogger::WouldPrint(const Level&) const { return false; }

void ADMLogger::PrintLine(const Level&, const std::string&) {}

void ADMLogger::ResetForTesting() {
  std::shared_ptr<ADMLogger> gone;
  {
    std::lock_guard<NSRecursiveLock> guard(ClassLock());
    gone = std::move(State().defaultLogger);
    State().levelCache.reset();
  }
  tLoggers.clear();
}

// --- ADMLoggerImp ---

std::shared_ptr<ADMLoggerImp> ADMLoggerImp::Create(const Level& level,
                                                   const std::optional<std::string>& logFile) {
  std::lock_guard<NSRecursiveLock> guard(ClassLock());
  const std::string path = logFile ? *logFile : orv::dm::DefaultLogFilePath();
  ClassState& s = State();
  if (auto it = s.byPath.find(path); it != s.byPath.end()) {
    if (std::shared_ptr<ADMLoggerImp> existing = it->second.lock()) return existing;
  }
  std::shared_ptr<ADMLoggerImp> logger = Create(level, CreateLogFileIfNeeded(path));
  if (!logger) return nullptr;
  logger->fLogFile = path;
  s.byPath[path] = logger;
  return logger;
}

std::shared_ptr<ADMLoggerImp> ADMLoggerImp::Create(const Level& level,
                                                   std::shared_ptr<LogFile> file) {
  if (!file) return nullptr;
  return std::shared_ptr<ADMLoggerImp>(new ADMLoggerImp(level, std::move(file)));
}

ADMLoggerImp::~ADMLoggerImp() {
  if (fLogFile.empty()) return;
  std::lock_guard<NSRecursiveLock> guard(ClassLock());
  ClassState& s = State();
  auto it = s.byPath.find(fLogFile);
  if (it != s.byPath.end() && it->second.expired()) s.byPath.erase(it);
}

void ADMLoggerImp::StartLogging() {
  ADMLoggerPool::AddLogger(std::static_pointer_cast<ADMLogger>(shared_from_this()));
}

void ADMLoggerImp::EndLogging() { ADMLoggerPool::RemoveLogger(this); }

bool ADMLoggerImp::WouldPrint(const Level& level) const {
  const std::uint32_t message = LevelValueFromString(level);
  std::uint32_t threshold;
  if (fLogLevel) {
    threshold = LevelValueFromString(fLogLevel);
  } else {
    const Level environment = EnvironmentLogLevel();
    threshold = LevelValueFromString(environment);
    if (threshold == kUnknownLevel) return false;
  }
  return threshold >= message;
}

void ADMLoggerImp::PrintLine(const Level& level, const std::string& message) {
  const std::string line =
      InfoPrefixFromString(level).value_or("(null)") + " [" + LocalTimeStamp() + "] " + message;
  const std::string safe = LogSafety::RedactURIUserInfo(line) + "\n";
  std::lock_guard<std::mutex> guard(fLock);
  fFileHandle->Write(safe);  // a failed write is dropped
}

// --- ADMLoggerPool ---

void ADMLoggerPool::AddLogger(std::shared_ptr<ADMLogger> logger) {
  if (tLoggers.capacity() == 0) tLoggers.reserve(5);
  tLoggers.push_back(std::move(logger));
}

void ADMLoggerPool::RemoveLogger(const ADMLogger* logger) {
  std::erase_if(tLoggers,
                [logger](const std::shared_ptr<ADMLogger>& l) { return l.get() == logger; });
}

std::shared_ptr<ADMLogger> ADMLoggerPool::LastLogger() {
  return tLoggers.empty() ? nullptr : tLoggers.back();
}

bool DMIsLoggingEnabled() {
  struct stat info;
  return ::stat(orv::dm::LevelFilePath().c_str(), &info) == 0 &&
         ADMLogger::EnvironmentLogLevel().has_value();
}
