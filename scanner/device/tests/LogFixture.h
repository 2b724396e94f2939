/*
 * Tests built on this fixture store log settings as preferences, let the log write, and compare
 * the file's text with banners built from known ids. SetUp redirects the environment before it
 * resets the log's shared state, so nothing cached from an earlier test or the real folders
 * carries over. TearDown takes the id source out and resets again, leaving the next test a fresh
 * start.
 */
#pragma once
// The driver log's test fixture: a private temporary folder (the default
// log lies in it) and preferences root, UTC, the fake clock, banner ids of
// the test's choosing, and the log's settings stored as the registry
// emulation reads them.

#include <gtest/gtest.h>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Files.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/device/log/Log.h"
#include "scanner/device/log/LogIds.h"
#include "scanner/device/log/LogSettings.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace orv_scandevice_test {

inline const CFStringRef kDomain = CFSTR("com.orv.scanvela.registry");

// The process id is shared and atomic, so threads may read it while a test changes it. The thread
// id is per thread, and each new thread starts at 0x10 until it sets its own.
inline std::atomic<DWORD> gProcess{0x1234};
inline thread_local DWORD tThread = 0x10;
inline orv::scandevice::LogIds TestIds() { return {gProcess.load(), tThread}; }

inline std::string Banner(const char* ids) {
  const std::string stars(34, '*');
  return "\n" + stars + "\n**** " + ids + " ****\n" + stars + "\n\n";
}
// Matches the starting values of gProcess and tThread; a test that changes either needs its own
// banner.
inline const std::string kMainBanner = Banner("PID=0x1234(No Module), TID=0x10");

class RecordingSink : public orv::win32::TraceSink {
 public:
  void Trace(const char* text) override { fText += text; }
  std::string fText;
};

class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fEnv.Set("ORV_PREFS_ROOT", fFolder.Path() + "/prefs")
        .Set("TMPDIR", fFolder.Path())
        .Set("TZ", "UTC");
    tzset();
    orv::scandevice::InstallLogIdSource(TestIds);
    Reset();
  }
  void TearDown() override {
    orv::scandevice::InstallLogIdSource(nullptr);
    Reset();
    tzset();
  }
  static void Reset() {
    CLogSettings::ResetForTesting();
    CLog::ResetSharedStateForTesting();
  }
  void StoreNumber(const char* name, DWORD value) {
    // Widened to 64 bits because a DWORD above 0x7FFFFFFF would turn negative in a signed 32-bit
    // number.
    const std::int64_t wide = value;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &wide);
    Store(name, number);
  }
  // Takes over `value`.
  void Store(const char* name, CFPropertyListRef value) {
    // Releases the caller's reference on leaving the scope, so the caller must not release `value`
    // again.
    const orv::cf::CFHolder<CFPropertyListRef> held(value);
    const orv::cf::CFHolder<CFStringRef> key(
        CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    CFPreferencesSetAppValue(key.get(), value, kDomain);
    CFPreferencesAppSynchronize(kDomain);
  }
  void Settings(DWORD enabled, DWORD level, DWORD destination) {
    StoreNumber("LogEnabled", enabled);
    StoreNumber("LogLevel", level);
    StoreNumber("LogDestination", destination);
  }
  static std::string DefaultLog() {
    char folder[MAX_PATH] = {};
    GetTempPath(sizeof folder, folder);
    // GetTempPath ends its result with a separator, so the name follows directly.
    return std::string(folder) + "zorla.log";
  }
  static std::string Read(const std::string& path) {
    // Binary mode keeps the bytes as written. A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  orv_test::TempFolder fFolder{"scandevice-log"};
  orv_test::EnvironmentScope fEnv;
  orv_test::FakeClock fClock;
};

}  // namespace orv_scandevice_test
