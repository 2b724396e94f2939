// Time on the one clock, last error and ids, traces into the sink, and the
// text copies, conversions and string classes.
#include <gtest/gtest.h>

#include "platform/carbon/Timer.h"
#include "platform/win32compat/Win32Misc.h"
#include "platform/win32compat/Win32Text.h"
#include "platform/win32compat/Win32Time.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/scan/FakeClock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

TEST(Win32TimeTest, SleepWaitsMillisecondsOverSixteenTicksAtLeastOne) {
  struct Row {
    DWORD ms;
    UInt32 ticks;
  };
  // The wait is ms / 16 in whole ticks, so 31 gives 1, 100 gives 6 and 1000 gives 62. Zero still
  // waits one tick, which keeps a loop around Sleep(0) moving the clock on.
  const Row rows[] = {{0, 1}, {15, 1}, {16, 1}, {31, 1}, {32, 2}, {100, 6}, {1000, 62}};
  for (const Row& row : rows) {
    orv_test::FakeClock clock;
    Sleep(row.ms);
    EXPECT_EQ(TickCount(), row.ticks) << row.ms;
  }
}

TEST(Win32TimeTest, TickCountsAreClockMillisecondsInThirtyTwoBits) {
  struct Row {
    std::int64_t micro;
    DWORD ms;
  };
  // Microseconds are divided by 1000 with the rest dropped, then cut to 32 bits: 2^32 + 5 ms reads
  // as 5. The count thus wraps after about 49.7 days, and intervals should be taken as unsigned
  // differences.
  const Row rows[] = {{0, 0}, {999, 0}, {123456789, 123456}, {(1LL << 32) * 1000 + 5000, 5}};
  for (const Row& row : rows) {
    orv_test::FakeClock clock(row.micro);
    EXPECT_EQ(GetTickCount(), row.ms) << row.micro;
    EXPECT_EQ(GetCurrentTime(), row.ms) << row.micro;
  }
}

TEST(Win32TimeTest, GetLocalTimeIsTheClocksLocalDate) {
  orv_test::EnvironmentScope env("TZ", "UTC");
  ::tzset();
  orv_test::FakeClock clock;
  SYSTEMTIME now;
  // Every byte is set first, so a field that GetLocalTime left alone would read 65535.
  std::memset(&now, 0xFF, sizeof now);
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2001);
  EXPECT_EQ(now.wMonth, 2);
  EXPECT_EQ(now.wDayOfWeek, 0);
  EXPECT_EQ(now.wDay, 3);
  EXPECT_EQ(now.wHour, 4);
  EXPECT_EQ(now.wMinute, 5);
  EXPECT_EQ(now.wSecond, 6);
  EXPECT_EQ(now.wMilliseconds, 789);
  // POSIX reverses the sign in TZ: "UTC-2" is two hours ahead of UTC, so hour 4 becomes 6. tzset
  // must follow each change for the C library to take it up.
  env.Set("TZ", "UTC-2");
  ::tzset();
  GetLocalTime(&now);
  EXPECT_EQ(now.wHour, 6);
  env.Unset("TZ");
  ::tzset();
}

TEST(Win32MiscTest, LastErrorIsResetByReadingAndIdsAreTheRealOnes) {
  SetLastError(8);
  // A caller that needs the error twice must keep it, because the first read sets it back to 0.
  EXPECT_EQ(GetLastError(), 8u);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetCurrentProcessId(), DWORD(::getpid()));
  EXPECT_EQ(GetCurrentThreadId(), DWORD(::syscall(SYS_gettid)));
  EXPECT_EQ(PPC(), 0);
  EXPECT_EQ(L_FreeBitmap(nullptr), 0);
  EXPECT_EQ(MAKEWORD(0x1234, 0xAB), 0xAB34);
  EXPECT_EQ(MAKELONG(0x12345678, 0xFFFF), LONG(0xFFFF5678));
}

struct Lines : orv::win32::TraceSink {
  void Trace(const char* text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

TEST(Win32MiscTest, TracesGoToTheInstalledSinkAndNowhereWithout) {
  ATLTRACE("before %d\n", 1);
  OutputDebugString("before\n");
  Lines sink;
  // Installing returns the sink that was there before, null at first, so a caller can put it back
  // later.
  EXPECT_EQ(orv::win32::InstallTraceSink(&sink), nullptr);
  ATLTRACE("scan %s: %d lines\n", "final", 42);
  OutputDebugString("plain\n");
  // A text this long checks that formatting does not cut the trace to some fixed buffer.
  const std::string wide(5000, 'w');
  ATLTRACE("%s", wide.c_str());
  EXPECT_EQ(orv::win32::InstallTraceSink(nullptr), &sink);
  ATLTRACE("after %d\n", 2);
  ASSERT_EQ(sink.lines.size(), 3u);
  EXPECT_EQ(sink.lines[0], "scan final: 42 lines\n");
  EXPECT_EQ(sink.lines[1], "plain\n");
  EXPECT_EQ(sink.lines[2], wide);
}

TEST(Win32TextTest, CopiesStayTerminatedWithinTheirSize) {
  struct Row {
    const char* source;
    std::size_t size;
    std::size_t count;  // 0: _tcscpy_s
    int result;
    const char* copy;
  };
  // A source that is too long is cut to size - 1 characters in both calls, but only _tcscpy_s
  // reports it, with 1. _tcsncpy_s gives 0 even when "abcdef" shrinks to "abc" in 4 bytes, so its
  // result does not reveal the loss.
  const Row rows[] = {{"abc", 4, 0, 0, "abc"},     {"abcd", 4, 0, 1, "abc"},
                      {"abc", 1, 0, 1, ""},        {"", 1, 0, 0, ""},
                      {"abcdef", 8, 3, 0, "abc"},  {"abc", 8, 10, 0, "abc"},
                      {"abcdef", 4, 10, 0, "abc"}, {"abcdef", 4, 4, 0, "abc"}};
  for (const Row& row : rows) {
    char out[16];
    std::memset(out, '#', sizeof out);
    const int result = row.count == 0 ? _tcscpy_s(out, row.size, row.source)
                                      : _tcsncpy_s(out, row.size, row.source, row.count);
    EXPECT_EQ(result, row.result) << row.source << " " << row.size << " " << row.count;
    EXPECT_STREQ(out, row.copy) << row.source << " " << row.size << " " << row.count;
    EXPECT_EQ(out[row.size], '#') << "nothing beyond the size";
  }
  char untouched = '#';
  // With a size of 0 there is no room even for the terminator, so nothing may be written.
  EXPECT_EQ(_tcscpy_s(&untouched, 0, "x"), 1);
  EXPECT_EQ(untouched, '#');
}

TEST(Win32TextTest, ConversionsAreByteForCharacterAndCutAt255) {
  EXPECT_EQ(std::wstring(A2W("Scan 7")), L"Scan 7");
  EXPECT_EQ(std::string(W2A(L"Scan 7")), "Scan 7");
  // As a signed char 0xE9 is -23, and widening keeps that value instead of making it 233.
  // Narrowing takes the low byte, so the round trip restores the text.
  const char high[] = {'\xE9', 'a', '\0'};
  EXPECT_EQ(A2W(high)[0], WCHAR(-23));
  EXPECT_EQ(std::string(W2A(A2W(high))), std::string(high));
  // Narrowing keeps only the low byte, 0x3A of 0x263A, so characters beyond 8 bits are lost
  // without an error.
  const WCHAR beyond[] = {WCHAR(0x263A), 0};
  EXPECT_EQ(std::string(W2A(beyond)), "\x3A");
  EXPECT_STREQ(W2A(nullptr), "");
  EXPECT_EQ(std::wstring(A2W(nullptr)), L"");
  const std::string text(300, 't');
  // Longer text is cut without notice to 255 characters, in both directions.
  EXPECT_EQ(std::wcslen(A2W(text.c_str())), 255u);
  const std::wstring wide(300, L'w');
  EXPECT_EQ(std::strlen(W2A(wide.c_str())), 255u);
  WCHAR out[8];
  EXPECT_EQ(T2OLEcpy(out, "abc"), 3);
  EXPECT_EQ(std::wstring(out), L"abc");
}

TEST(Win32TextTest, StringClassesCopyWithinTheirBuffers) {
  CComBSTR empty;
  EXPECT_EQ(empty.Length(), 0u);
  CComBSTR name(L"Scanner");
  EXPECT_EQ(std::wstring(name), L"Scanner");
  CComBSTR copy(name);
  // The copy holds its own characters, so assigning to the original leaves it at "Scanner".
  name.Assign("Flatbed");
  EXPECT_EQ(std::wstring(name), L"Flatbed");
  EXPECT_EQ(std::wstring(copy), L"Scanner");
  copy = name;
  EXPECT_EQ(std::wstring(copy), L"Flatbed");
  name.Assign(L"Transparency", 5);
  EXPECT_EQ(std::wstring(name), L"Trans");
  // The count is an upper limit: copying stops at the terminator after four characters and does
  // not read on to ten.
  name.Assign(L"Film", 10);
  EXPECT_EQ(std::wstring(name), L"Film");
  name.Assign(std::wstring(400, L'x').c_str());
  EXPECT_EQ(name.Length(), 255u);
  name.Assign(std::string(400, 'y').c_str());
  EXPECT_EQ(name.Length(), 255u);
  CComBSTR none(nullptr);
  EXPECT_EQ(none.Length(), 0u);
  struct Row {
    const wchar_t* wide;
    const char* text;
    int sign;
  };
  // The last row pairs a sign-extended wide character with the byte 0xE9 it came from. They must
  // compare equal, in keeping with how A2W widens.
  const Row rows[] = {{L"abc", "abc", 0}, {L"abc", "abd", -1}, {L"abd", "abc", 1},
                      {L"ab", "abc", -1}, {L"", "", 0},        {L"\xFFFFFFE9", "\xE9", 0}};
  for (const Row& row : rows) {
    const int result = CComBSTR::mixcmp(row.wide, row.text);
    // Only the sign of the result is compared, so callers should not rely on exact values of -1 or
    // 1.
    EXPECT_EQ(result < 0 ? -1 : result > 0 ? 1 : 0, row.sign) << row.text;
  }
  CString date("Sat Feb  3 04:05:06 2001\n");
  EXPECT_STREQ(date, "Sat Feb  3 04:05:06 2001\n");
  CString longText(std::string(400, 'z').c_str());
  EXPECT_EQ(std::strlen(longText), 255u);
}

}  // namespace
