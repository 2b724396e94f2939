// Logging: the level file, thresholds, the log files and their lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/DMTestSupport.h"
#include "tests/support/scan/FakeClock.h"

namespace dmbase_test {
namespace {

// From the most talkative level to the least, then an unknown one. A known threshold in the level
// file therefore lets through the tail of this list that starts at it, without "weird".
const char* const kLevels[] = {"debug2", "debug", "errors", "warnings", "info", "nolog", "weird"};

// The message levels of the lines in the log, in order.
std::vector<std::string> LoggedLevels(const std::string& text) {
  std::vector<std::string> levels;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The tests log "level " and a name, so the name starts six characters after the last match. A
    // line without that text is kept whole and shows up in the failed comparison.
    const std::size_t at = line.rfind("level ");
    levels.push_back(at == std::string::npos ? line : line.substr(at + 6));
  }
  return levels;
}

class LoggerTest : public DMTest {};

TEST_F(LoggerTest, WithoutLevelFileNothingIsWritten) {
  EXPECT_FALSE(DMIsLoggingEnabled());
  for (const char* level : kLevels) ZMFLog(level, "level %s", level);
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(LoggerTest, LevelFileThresholds) {
  struct Row {
    const char* file;
    std::vector<std::string> written;
  };
  // The second row has blanks and line breaks around the level, which must not make it unknown.
  const Row rows[] = {
      {"warnings", {"warnings", "info", "nolog"}},
      {" \n debug2 \n", {"debug2", "debug", "errors", "warnings", "info", "nolog"}},
      {"nolog", {"nolog"}},
      {"errors", {"errors", "warnings", "info", "nolog"}},
      {"bogus", {}},  // an unknown level in the file lets nothing through
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    // Without a fresh start the level read for the previous row could still be in force, and its
    // lines would be counted again if the log file stayed.
    ResetFramework();
    std::filesystem::remove(LogFile());
    SetLevel(r.file);
    // Holds for the "bogus" row too: the presence of the file switches logging on, and its content
    // then decides which lines pass.
    EXPECT_TRUE(DMIsLoggingEnabled());
    for (const char* level : kLevels) ZMFLog(level, "level %s", level);
    EXPECT_EQ(LoggedLevels(LogText()), r.written);
  }
}

TEST_F(LoggerTest, OwnLevelDecidesAndAnUnknownOnePrintsEverything) {
  const std::string path = LogsFolder() + "/own.log";
  struct Row {
    ADMLogger::Level own;
    std::vector<std::string> written;
  };
  // An unknown own level lets everything through, even "weird", whereas an unknown level in the
  // level file stops everything.
  const Row rows[] = {
      {std::string("info"), {"info", "nolog"}},
      {std::string("everything"),
       {"debug2", "debug", "errors", "warnings", "info", "nolog", "weird"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(*r.own);
    std::filesystem::remove(path);
    std::shared_ptr<ADMLogger> logger = ADMLogger::LoggerWithLogLevel(r.own, path);
    ASSERT_NE(logger, nullptr);
    logger->StartLogging();  // no level file: the own level alone decides
    for (const char* level : kLevels) ZMFLog(level, "level %s", level);
    // Ends the logger's turn before the file is read; the check after the loop shows that no
    // logger is left behind to receive later messages.
    logger->EndLogging();
    EXPECT_EQ(LoggedLevels(Read(path)), r.written);
  }
  EXPECT_EQ(ADMLoggerPool::LastLogger(), nullptr);
}

TEST_F(LoggerTest, NewLevelIsSeenAfterFiveSecondsNotBefore) {
  orv_test::FakeClock clock;
  SetLevel("errors");
  ZMFLog("warnings", "level one");
  SetLevel("nolog");
  clock.Advance(5000000);  // exactly five seconds: the kept level holds
  ZMFLog("warnings", "level two");
  // One microsecond past the limit the file is read again, so "nolog" now holds and the third
  // warning is dropped.
  clock.Advance(1);
  ZMFLog("warnings", "level three");
  EXPECT_EQ(LoggedLevels(LogText()), (std::vector<std::string>{"one", "two"}));
  // The clock has not moved since the last reading, yet the missing file is noticed at once.
  std::filesystem::remove(LogsFolder() + "/ZMFLogLevel");
  EXPECT_FALSE(DMIsLoggingEnabled());
}

TEST_F(LoggerTest, OneLoggerPerPathOpenedOnce) {
  const std::string path = LogsFolder() + "/shared.log";
  std::shared_ptr<ADMLogger> first = ADMLogger::LoggerWithLogLevel(std::string("info"), path);
  ASSERT_NE(first, nullptr);
  // A second open would fail now: the same logger comes back instead.
  ASSERT_TRUE(std::filesystem::remove(path));
  // A folder at the same path makes any new attempt to open the log file fail.
  std::filesystem::create_directory(path);
  std::shared_ptr<ADMLogger> second = ADMLogger::LoggerWithLogLevel(std::string("debug"), path);
  EXPECT_EQ(second, first);
  // The level of the first request stays; the "debug" asked for later has no effect on a logger
  // that exists.
  EXPECT_EQ(*std::static_pointer_cast<ADMLoggerImp>(second)->LogLevel(), "info");
  // With both pointers gone the logger is gone as well, so the next request has to open the path
  // and meets the folder.
  first.reset();
  second.reset();
  EXPECT_EQ(ADMLogger::LoggerWithLogLevel(std::string("info"), path), nullptr);  // a folder
}

TEST_F(LoggerTest, OnlyPlainFilesAreLogFiles) {
  const std::string target = LogsFolder() + "/target";
  fFolder.Write("state/Logs/target", "kept\n");
  const std::string link = LogsFolder() + "/link.log";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(ADMLogger::CreateLogFileIfNeeded(link), nullptr);
  EXPECT_EQ(ADMLogger::LoggerWithLogLevel(std::string("info"), link), nullptr);
  // The link is refused, not followed, so its target keeps its content.
  EXPECT_EQ(Read(target), "kept\n");
  EXPECT_EQ(ADMLogger::CreateLogFileIfNeeded(LogsFolder()), nullptr);
  const std::string fifo = LogsFolder() + "/fifo.log";
  // Opening a pipe for writing can wait for a reader, so a refusal has to come back without
  // blocking the caller.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ADMLogger::CreateLogFileIfNeeded(fifo), nullptr);
  EXPECT_EQ(ADMLogger::LoggerWithLogLevel(std::string("info"), LogsFolder() + "/no/such/x.log"),
            nullptr);
}

TEST_F(LoggerTest, LinesAreStampedPrefixedAndRedacted) {
  // A fixed clock and UTC make the stamps predictable, so the whole log can be compared as text.
  orv_test::FakeClock clock;
  fEnvironment.Set("TZ", "UTC");
  tzset();
  SetLevel("debug2");
  // The user name and password before "@" must not reach the log, while the host and the query
  // stay.
  ZMFLog("debug", "opened %@ for %d jobs", "usb://u:pw@h/Orv?serial=1", 3);
  // "nolog" has no prefix, which prints as "(null)"; the array shows how "%@" writes a property
  // list value.
  ZMFLog("nolog", "%@", PlistValue(PlistValue::Array{1, "x"}));
  ZMFLog("errors", "%s", "e");
  const std::string text = LogText();
  std::istringstream lines(text);
  int count = 0;
  std::string message;
  for (std::string l; std::getline(lines, l); ++count) EXPECT_TRUE(IsLogLine(l, &message)) << l;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(text,
            "D  [20010203T04:05:06.789] opened usb://h/Orv?serial=1 for 3 jobs\n"
            "(null) [20010203T04:05:06.789] (1, x)\n"
            "E  [20010203T04:05:06.789] e\n");
  struct stat info;
  ASSERT_EQ(::stat(LogFile().c_str(), &info), 0);
  // Log files are readable and writable for their owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LoggerTest, LevelMapsAndTheDefaultLogger) {
  // Smaller values are more pressing: a line passes when its value does not exceed the threshold.
  // A missing level has the largest value here.
  EXPECT_EQ(ADMLogger::LevelValueFromString(std::string("debug2")), 6u);
  EXPECT_EQ(ADMLogger::LevelValueFromString(std::string("nolog")), 1u);
  EXPECT_EQ(ADMLogger::LevelValueFromString(std::nullopt), 0x7FFFFFFFu);
  // The prefix ends in a blank and the line format adds another, hence the two blanks after "D" in
  // the log.
  EXPECT_EQ(ADMLogger::InfoPrefixFromString(std::string("debug2")), "D ");
  EXPECT_EQ(ADMLogger::InfoPrefixFromString(std::string("nolog")), std::nullopt);
  std::shared_ptr<ADMLogger> logger = ADMLogger::DefaultLogger();
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(ADMLogger::DefaultLogger(), logger);
  EXPECT_EQ(std::static_pointer_cast<ADMLoggerImp>(logger)->LogFilePath(), LogFile());
  EXPECT_EQ(ADMLogger::Logger(), logger);  // the same path: the same logger
}

}  // namespace
}  // namespace dmbase_test
