// The driver log: which settings write which lines of each kind of call,
// the level test, both name tables, the process and thread banner, a
// golden log of nested traces, and the log file's creation.
#include <gtest/gtest.h>

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/device/log/HResult.h"
#include "scanner/device/log/Log.h"
#include "scanner/device/log/LogIds.h"
#include "scanner/device/log/LogSettings.h"
#include "scanner/device/tests/LogFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using orv_scandevice_test::Banner;
using orv_scandevice_test::gProcess;
using orv_scandevice_test::kMainBanner;
using orv_scandevice_test::RecordingSink;
using orv_scandevice_test::tThread;
using LogTest = orv_scandevice_test::LogFixture;

// The calls the table makes, each taking 7 ms on the fake clock.
void Succeed(orv_test::FakeClock& clock) {
  // The error word is declared before the trace object and so outlives it. hr takes its address
  // here, and the exit line, written when hr goes out of scope, prints whatever the word holds at
  // that moment.
  DWORD error = 0;
  CKembraHRESULT hr("Succeed", &error);
  clock.Advance(7000);
  hr = 0;
}
// Result and error word are set last, just before the scope ends and the exit line is written.
// That line shows -1 as 0xFFFFFFFF and gives the error word by name and number. The 0x2A handed to
// the constructor appears as SessionID in both the entry and the exit line.
void Fail(orv_test::FakeClock& clock) {
  DWORD error = 0;
  CHRESULT hr("Fail", 0x2A, &error);
  clock.Advance(7000);
  error = TERR_SCANNER_COMMUNICATION_FAILED;
  hr = -1;
}
// The outer trace is given no error word, so its exit line has no KembraError part, and its
// result, which is not assigned, prints as 0x0. Succeed's 7 ms are the only time that passes, so
// both exit lines report 7 MS.
void Nested(orv_test::FakeClock& clock) {
  CKembraHRESULT outer("Outer");
  CLog log;
  log.LogString("inside");
  Succeed(clock);
}
void Text(orv_test::FakeClock&) {
  CLog log;
  log.LogPrintf("%d pages of %s", 3, "text");
}
void Dump(orv_test::FakeClock&) {
  CLog log;
  // The stream is null unless the level carries both flags, so the check has to come before the
  // first write. Level 0x90000042 gives no stream here, 0x90000052 does.
  if (std::ostringstream* s = log.GetOutputStream(kLogMessage | kLogDump)) {
    *s << " <<< dump >>> \n";
    log.ReleaseOutputStream(s);
  }
}
void OtherThread(orv_test::FakeClock&) {
  CLog log;
  log.LogString("before");
  // Joining at once fixes the order of the three records. The id is set inside the new thread and
  // must leave the main thread's id alone: kOtherThread expects the main banner again before
  // "after".
  std::thread([] {
    tThread = 0x20;
    CLog other;
    other.LogString("on the other thread");
  }).join();
  log.LogString("after");
}

// These strings are built from one another. Objects at namespace scope in one file are initialised
// in the order of their definitions, so a string must stand above the ones that use it.
const std::string kTime = "Sat Feb  3 04:05:06 2001";
const std::string kSucceedEntry = "+++Succeed : " + kTime + "\n";
const std::string kSucceedExit =
    "---Succeed :  Returned 0x0, KembraError=S_OK (0x0): Elapsed Time = 7 MS\n\n";
const std::string kFailEntry = "+++Fail : SessionID=0x2A : " + kTime + "\n";
const std::string kFailExit =
    "---Fail : SessionID=0x2A :  ERROR: Returned 0xFFFFFFFF, "
    "ZorlaError=TERR_SCANNER_COMMUNICATION_FAILED (0xC): Elapsed Time = 7 MS\n\n";
const std::string kOuterEntry = "+++Outer : " + kTime + "\n";
const std::string kOuterExit = "---Outer :  Returned 0x0: Elapsed Time = 7 MS\n\n";
const std::string kInside = "     inside\n";
// Each open call indents a record by five spaces. The empty line that ends an exit record is not
// indented, which is why the prefix is put before the two lines and not after the last line feed.
const std::string kNestedSucceed = "     " + kSucceedEntry + "     " + kSucceedExit;
const std::string kText = "3 pages of text\n";
const std::string kDump = " <<< dump >>> \n";
const std::string kOtherThread = kMainBanner + "before\n" +
                                 Banner("PID=0x1234(No Module), TID=0x20") +
                                 "on the other thread\n" + kMainBanner + "after\n";

TEST_F(LogTest, EachSettingWritesItsLinesOfEachCall) {
  using Call = void (*)(orv_test::FakeClock&);
  struct Row {
    const char* what;
    DWORD enabled, level, destination;
    Call call;
    std::string file;
  };
  // The destination column is a set of bits: 1 is the log file, 2 the debug output, 0 nowhere. The
  // level column decides the rest. For example, 0x90000052 is 0x90000042 with 0x10 added, and that
  // one bit turns the dump from an empty file into the banner and the dump's text.
  const Row rows[] = {
      // Logging off, or on without a destination: nothing.
      {"off", 0, 0x90000052, 1, Nested, ""},
      {"no destination", 1, 0x90000052, 0, Fail, ""},
      {"level 0", 1, 0, 1, Fail, ""},
      // The default level: errors alone.
      {"default, success", 1, CLogSettings::kDefaultLevel, 1, Succeed, ""},
      {"default, failure", 1, CLogSettings::kDefaultLevel, 1, Fail, kMainBanner + kFailExit},
      {"default, text", 1, CLogSettings::kDefaultLevel, 1, Text, ""},
      // Traces and text, errors included; no dumps.
      {"0x90000042, success", 1, 0x90000042, 1, Succeed,
       kMainBanner + kSucceedEntry + kSucceedExit},
      {"0x90000042, failure", 1, 0x90000042, 1, Fail, kMainBanner + kFailEntry + kFailExit},
      {"0x90000042, nested", 1, 0x90000042, 1, Nested,
       kMainBanner + kOuterEntry + kInside + kNestedSucceed + kOuterExit},
      {"0x90000042, text", 1, 0x90000042, 1, Text, kMainBanner + kText},
      {"0x90000042, dump", 1, 0x90000042, 1, Dump, ""},
      {"0x90000042, another thread", 1, 0x90000042, 1, OtherThread, kOtherThread},
      // Without the error bit a failing call loses its exit line.
      {"0x10000042, success", 1, 0x10000042, 1, Succeed,
       kMainBanner + kSucceedEntry + kSucceedExit},
      {"0x10000042, failure", 1, 0x10000042, 1, Fail, kMainBanner + kFailEntry},
      // Dumps need their kind bit.
      {"0x90000052, dump", 1, 0x90000052, 1, Dump, kMainBanner + kDump},
      {"0x10000010, text", 1, 0x10000010, 1, Text, ""},
      // The debug output alone writes no file.
      {"debug output only", 1, 0x90000042, 2, Text, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Records are appended, so the file of the row before must go first; removing a file that does
    // not exist is no error. Reset has to come before the call as well, because the settings read
    // first would otherwise hold for the rows that follow.
    std::filesystem::remove(DefaultLog());
    Reset();
    Settings(row.enabled, row.level, row.destination);
    row.call(fClock);
    EXPECT_EQ(Read(DefaultLog()), row.file);
    // Traces must leave the depth as they found it, also when the settings keep them from writing.
    // A depth left at 1 would indent the records of the next call by five spaces.
    EXPECT_EQ(CLog::CallDepth(), 0);
  }
}

TEST_F(LogTest, TheDebugOutputGetsTheRecordsWhenItsBitIsSet) {
  RecordingSink sink;
  // The sink is a local object, so the earlier one is put back before the test returns; otherwise
  // later output would go to a destroyed sink. Destination 3 is both bits, so the same text is
  // expected in the sink and in the file.
  orv::win32::TraceSink* previous = orv::win32::InstallTraceSink(&sink);
  Settings(1, 0x90000042, 3);
  Text(fClock);
  orv::win32::InstallTraceSink(previous);
  EXPECT_EQ(sink.fText, kMainBanner + kText);
  EXPECT_EQ(Read(DefaultLog()), kMainBanner + kText);
}

TEST_F(LogTest, IsEnabledTestsTheFlagsAgainstTheLevel) {
  struct Row {
    DWORD level, flags;
    bool enabled;
  };
  // Flags pass only if the level holds all their bits, after a missing category or kind has been
  // filled in. 0x10000012 against 0x90000042 fails because 0x10 is absent, though 0x10000000 and
  // 0x2 are there; against 0x90000052 it passes. Error flags are the exception: bit 31 in the
  // level is enough, even where the kind bit is absent.
  const Row rows[] = {
      {0x80000040, 0x80000002, true},   // errors whenever the level has bit 31
      {0x10000040, 0x80000002, false},  // ... and only then
      {0x80000040, 0x10000040, false},  // the category must be in the level
      {0x90000040, 0x10000040, true},
      {0x90000040, 0x00000040, true},   // no category: an ordinary message
      {0x80000040, 0x00000040, false},  // ... which the level must carry
      {0x90000008, 0x10000000, true},   // no kind: kind 0x8
      {0x90000040, 0x10000000, false},
      {0x90000040, 0x00000000, false},  // neither
      {0x90000048, 0x00000000, true},
      {0x90000042, 0x10000012, false},  // every bit, not some
      {0x90000052, 0x10000012, true},
      {0x00000000, 0x80000002, false},  // level 0: nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.level << " " << row.flags);
    Reset();
    Settings(1, row.level, 1);
    CLog log;
    EXPECT_EQ(log.IsEnabled(row.flags), row.enabled);
    // Callers use the null stream as their level test, so both ways of asking have to agree for
    // each row.
    EXPECT_EQ(log.GetOutputStream(row.flags) != nullptr, row.enabled);
  }
  Reset();
  // This level lets errors through, so the missing destination alone makes the answer false.
  Settings(1, 0x90000042, 0);
  EXPECT_FALSE(CLog().IsEnabled(0x80000002));
}

TEST_F(LogTest, TheSettingsReadFirstHoldForTheProcess) {
  Settings(1, 0x90000042, 1);
  // Each temporary CLog ends with its statement, so the log is left and entered again between the
  // records. Inside the block a second CLog begins and ends while outer is still alive. Neither
  // pattern may cause the changed settings to be read.
  CLog().LogString("on");
  Settings(0, 0, 0);
  // Balanced use never deletes the instance: the values read first stay.
  CLog().LogString("still on");
  {
    CLog outer;
    CLog().LogString("still on");
  }
  CLog().LogString("still on");
  EXPECT_EQ(Read(DefaultLog()), kMainBanner + "on\nstill on\nstill on\nstill on\n");
}

TEST_F(LogTest, EveryCodeOfBothTablesIsNamedAndAnUnknownWordIsNot) {
  // Each row is looked up again by its code until the end mark. Two rows with one code but
  // different names would fail here, since a lookup can give only one of the names.
  for (const LogCodeName* table : {kKembraResultNames, kZorlaErrorNames}) {
    for (const LogCodeName* row = table; row->code != kLogCodeTableEnd; ++row) {
      EXPECT_STREQ(LogCodeNameOf(table, row->code), row->name);
    }
  }
  // The ends of the tables and a few in between, as the log prints them.
  struct Row {
    bool driver;
    DWORD word;
    const char* name;
  };
  const Row rows[] = {
      {true, 0x40001, "KEMBRA_S_WAITING"},
      {true, 0x80000002, "E_OUTOFMEMORY"},
      {true, 0x8004001A, "KEMBRA_E_BACKING_NOT_REMOVED"},
      {true, 0x8004000D, "KEMBRA_E_UNKNOWN"},
      {true, 0x80040000, "error string not defined"},
      {true, 0xFFFF, "error string not defined"},
      {false, 0, "none"},
      {false, 109, "TERR_ADF_DPD"},
      {false, 320, "TERR_BACKING_NOT_REMOVED (TMA)"},
      {false, 701, "TERR_IMPRINTER_NO_CARTRIDGE"},
      {false, 18, "error string not defined"},
      {false, 0x1234ABCD, "error string not defined"},
  };
  // The settings are stored once, before the loop, so the rows rely on Reset leaving the stored
  // values in place.
  Settings(1, 0x90000002, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(DefaultLog());
    Reset();
    DWORD error = 0;
    if (row.driver) {
      CKembraHRESULT hr("Call", &error);
      error = row.word;
    } else {
      CHRESULT hr("Call", 0, &error);
      error = row.word;
    }
    // The text runs up to "Elapsed" so that the name and the whole number are matched. Numbers are
    // upper-case hexadecimal: word 109 must appear as ", ZorlaError=TERR_ADF_DPD (0x6D): Elapsed".
    std::ostringstream expected;
    expected << (row.driver ? ", KembraError=" : ", ZorlaError=") << row.name << " (0x" << std::hex
             << std::uppercase << row.word << "): Elapsed";
    EXPECT_NE(Read(DefaultLog()).find(expected.str()), std::string::npos) << Read(DefaultLog());
  }
}

TEST_F(LogTest, TheBannerMarksTheFirstRecordAndEachChangeOfWriter) {
  Settings(1, 0x90000040, 1);
  CLog log;
  log.LogString("one");
  log.LogString("two");
  // A change of process puts PID and TID on two starred lines, whereas a change of thread alone,
  // as in OtherThread, keeps them on one. Going back to 0x1234 writes a banner again, because the
  // comparison is with the last writer and not with all earlier ones.
  gProcess = 0x99;  // another process, the same thread id
  log.LogString("three");
  gProcess = 0x1234;
  log.LogString("four");
  EXPECT_EQ(Read(DefaultLog()), kMainBanner + "one\ntwo\n" +
                                    Banner("PID=0x99(No Module) ****\n**** TID=0x10") + "three\n" +
                                    Banner("PID=0x1234(No Module) ****\n**** TID=0x10") + "four\n");
}

TEST_F(LogTest, ThreeNestedTracesMakeTheGoldenLog) {
  Settings(1, 0x90000042, 1);
  {
    // All three traces share this word, and each prints the value it finds when it closes. The
    // lamp and read traces therefore both show 0x11, and the scan trace shows the word set after
    // they have ended.
    DWORD error = 0;
    CKembraHRESULT scan("scan2", &error);
    {
      CHRESULT read("Read", "65536 bytes", 0x7, &error);
      {
        CHRESULT lamp("lampOn", 0x7, &error);
        fClock.Advance(3000);
        CLog log;
        log.LogPrintf("lamp %s", "warm");
        error = TERR_SCANNER_LAMP_FAILED;
        lamp = -2;
      }
      // This time passes after the lamp trace has closed and before the read trace does. The lamp
      // line thus reports 3 MS and the two outer ones 3 + 2 = 5 MS.
      fClock.Advance(2000);
      read = -2;
    }
    error = 0x80040006;
    scan = static_cast<std::int32_t>(0x80040006);
  }
  const std::string golden =
      kMainBanner +
      "+++scan2 : Sat Feb  3 04:05:06 2001\n"
      "     +++Read(65536 bytes) : SessionID=0x7 : Sat Feb  3 04:05:06 2001\n"
      "          +++lampOn : SessionID=0x7 : Sat Feb  3 04:05:06 2001\n"
      "               lamp warm\n"
      "          ---lampOn : SessionID=0x7 :  ERROR: Returned 0xFFFFFFFE, "
      "ZorlaError=TERR_SCANNER_LAMP_FAILED (0x11): Elapsed Time = 3 MS\n\n"
      "     ---Read : SessionID=0x7 :  ERROR: Returned 0xFFFFFFFE, "
      "ZorlaError=TERR_SCANNER_LAMP_FAILED (0x11): Elapsed Time = 5 MS\n\n"
      "---scan2 :  ERROR: Returned 0x80040006, "
      "KembraError=KEMBRA_E_SCANNER_IN_USE (0x80040006): Elapsed Time = 5 "
      "MS\n\n";
  EXPECT_EQ(Read(DefaultLog()), golden);
}

// The formatted text alone: not indented to the call's depth and not ended,
// so that the next record goes on from it.
TEST_F(LogTest, PrintfNWritesTheTextAlone) {
  Settings(1, 0x90000042, 1);
  {
    DWORD error = 0;
    CHRESULT call("Call", 0x7, &error);
    CLog log;
    // One call is open, so a normal record would start with five spaces. Here they appear only
    // after "2 of 3;", as the indent of the LogPrintf record that goes on in the same line.
    log.LogPrintfN(kLogMessage | kLogText, "%d of %s;", 2, "3");
    log.LogPrintf("then %s", "a line");
  }
  const std::string written = Read(DefaultLog());
  EXPECT_NE(written.find(" : " + kTime + "\n2 of 3;     then a line\n"), std::string::npos)
      << written;
}

TEST_F(LogTest, TheDefaultLogIsPrivateAndNeverWrittenThroughALink) {
  Settings(1, 0x90000040, 1);
  {
    CLog log;
    log.LogString("kept");
  }
  struct stat info {};
  // lstat looks at the entry itself, so a link in the log's place would not pass with the mode of
  // its target.
  ASSERT_EQ(::lstat(DefaultLog().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string target = fFolder.Path() + "/target";
  // An empty target is made first, so that text written through the link would show up in it. The
  // record must be dropped and the link left standing, not replaced by a new file.
  std::ofstream(target) << "";
  std::filesystem::remove(DefaultLog());
  std::filesystem::create_symlink(target, DefaultLog());
  {
    CLog log;
    log.LogString("lost");
  }
  EXPECT_EQ(Read(target), "");
  EXPECT_TRUE(std::filesystem::is_symlink(DefaultLog()));
}

// A log looks for its file when it first writes: call traces that write
// nothing (every driver call has one) cost no look at the private folder.
TEST_F(LogTest, TheFileIsLookedForWhenTheFirstRecordIsWritten) {
  // The folder's name ends in the effective user id, so each user has a separate one: id 501 gives
  // "orv-501".
  const std::string privateFolder = fFolder.Path() + "/orv-" + std::to_string(::geteuid());
  Settings(0, 0x90000040, 1);
  {
    DWORD error = 0;
    CKembraHRESULT hr("Quiet", &error);
    CLog log;
    log.LogPrintf("%s", "not written");
  }
  EXPECT_FALSE(std::filesystem::exists(privateFolder));
}

TEST_F(LogTest, ALogFileTheUserSetIsUsedAsGiven) {
  const std::string path = fFolder.Path() + "/mine.log";
  // The path is stored before the first CLog exists, since settings are read once and then kept.
  Store("LogFile", CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  Settings(1, 0x90000040, 1);
  CLog log;
  EXPECT_EQ(log.LogFilePath(), path);
  log.LogString("mine");
  // The file is read while log is still alive, so a record has to be in the file when LogString
  // returns and not only when the object ends.
  EXPECT_EQ(Read(path), kMainBanner + "mine\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(DefaultLog()));
}

TEST_F(LogTest, AStreamKeptOpenWritesEachRecordOnceAndTheRestAtTheEnd) {
  Settings(1, 0x90000040, 1);
  {
    CLog log;
    std::ostringstream* s = log.GetOutputStream();
    ASSERT_NE(s, nullptr);
    *s << "first\n";
    // The second argument writes what the stream holds but keeps the stream usable. "first" must
    // not come out again with "second", which is written when log is destroyed at the end of the
    // block.
    log.ReleaseOutputStream(s, 1);
    *s << "second\n";
  }
  EXPECT_EQ(Read(DefaultLog()), kMainBanner + "first\nsecond\n");
}

}  // namespace
