// The registry over the preferences domain: each kind of stored value as
// RegQueryValueEx gives it and as a number reader takes it; key paths do not
// matter; the domain's file is the one the preferences layer keeps.
#include <gtest/gtest.h>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Registry.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

const CFStringRef kDomain = CFSTR("com.orv.scanvela.registry");

// A number reader as the debug switches are: a value counts only when it
// exists and reads as a 32-bit number.
bool ReadNumber(const char* path, const char* name, DWORD& value) {
  HKEY key = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  DWORD type = 99;
  DWORD number = 0;
  DWORD length = sizeof number;
  const LONG result =
      RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&number), &length);
  RegCloseKey(key);
  if (result != 0 || type != REG_DWORD) return false;
  value = number;
  return true;
}

class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { fEnv.Set("ORV_PREFS_ROOT", fFolder.Path()); }
  // Takes over `value` (null: the name is removed).
  void Store(const char* name, CFPropertyListRef value) {
    const orv::cf::CFHolder<CFPropertyListRef> held(value);
    const orv::cf::CFHolder<CFStringRef> key(
        CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    CFPreferencesSetAppValue(key.get(), value, kDomain);
  }
  static CFNumberRef Number(CFNumberType type, const void* value) {
    return CFNumberCreate(nullptr, type, value);
  }

  orv_test::TempFolder fFolder{"win32-registry"};
  orv_test::EnvironmentScope fEnv;
};

TEST_F(Win32RegistryTest, EachKindOfValueReadsWithItsTypeLengthAndBytes) {
  const std::int16_t small = -2;
  const std::int32_t integer = 0x12345678;
  const std::int64_t wide = 0x7654321000000005LL;
  const double real = 1.1;  // 0x3FF199999999999A
  struct Row {
    const char* name;
    std::function<CFPropertyListRef()> make;  // null: absent
    LONG result;
    DWORD type;
    DWORD length;
    std::string bytes;  // the first `length` bytes of the data
    bool number;        // a number reader takes it
  };
  const Row rows[] = {
      {"Text", [] { return CFRetain(CFSTR("on")); }, 0, REG_NONE, 2, std::string("on"), false},
      {"Integer", [&] { return Number(kCFNumberSInt32Type, &integer); }, 0, REG_DWORD, 4,
       std::string("\x78\x56\x34\x12", 4), true},
      {"Short", [&] { return Number(kCFNumberSInt16Type, &small); }, 0, REG_DWORD, 4,
       std::string("\xFE\xFF\0\0", 4), true},
      {"Wide", [&] { return Number(kCFNumberSInt64Type, &wide); }, 0, REG_DWORD, 4,
       std::string("\x05\0\0\0", 4), true},
      {"Real", [&] { return Number(kCFNumberFloat64Type, &real); }, 0, REG_DWORD, 4,
       std::string("\x9A\x99\x99\x99", 4), true},
      {"Switch", [] { return CFRetain(kCFBooleanTrue); }, 0, REG_NONE, 1, std::string("\x01", 1),
       false},
      {"Absent", nullptr, 1, REG_NONE, 0, std::string(), false},
  };
  for (const Row& row : rows) {
    if (row.make) Store(row.name, row.make());
    unsigned char data[16];
    std::memset(data, 0, sizeof data);
    DWORD type = 99;
    DWORD length = sizeof data;
    EXPECT_EQ(RegQueryValueEx(nullptr, row.name, nullptr, &type, data, &length), row.result)
        << row.name;
    EXPECT_EQ(type, row.type) << row.name;
    EXPECT_EQ(length, row.length) << row.name;
    // Nothing is written beyond the bytes of the value.
    std::string expected = row.bytes;
    expected.resize(8, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 8), expected) << row.name;
    DWORD value = 0;
    EXPECT_EQ(ReadNumber("SOFTWARE\\Orvane\\Scanvela", row.name, value), row.number) << row.name;
  }
}

TEST_F(Win32RegistryTest, AStringThatDoesNotFitReadsEmptyAndNothingPassesTheLengthGiven) {
  Store("Text", CFRetain(CFSTR("longer")));
  char data[8] = "XXXXXXX";
  DWORD length = 4;
  EXPECT_EQ(GetRegValue("Text", nullptr, reinterpret_cast<LPBYTE>(data), &length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(data, "");
  EXPECT_EQ(data[1], 'X');
  const std::int32_t integer = 7;
  Store("Integer", CFNumberCreate(nullptr, kCFNumberSInt32Type, &integer));
  std::memcpy(data, "XXXXXXX", 8);
  length = 2;
  EXPECT_EQ(GetRegValue("Integer", nullptr, reinterpret_cast<LPBYTE>(data), &length), 0);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::string(data, 2), "XX");
}

TEST_F(Win32RegistryTest, AValueIsFoundByItsNameUnderAnyKeyPathInTheDomainsFile) {
  // The domain's file as a user (or the preferences layer) writes it.
  fFolder.Write("User/com.orv.scanvela.registry.plist",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<plist version=\"1.0\"><dict>\n"
                "<key>ImageDebugAll</key><integer>3</integer>\n"
                "<key>DNSDebug</key><string>3</string>\n"
                "</dict></plist>\n");
  for (const char* path :
       {"SOFTWARE\\Orvane\\Scanvela", "SOFTWARE\\Orvane\\Scanvela\\Transform", ""}) {
    DWORD value = 0;
    EXPECT_TRUE(ReadNumber(path, "ImageDebugAll", value)) << path;
    EXPECT_EQ(value, 3u) << path;
    EXPECT_FALSE(ReadNumber(path, "DNSDebug", value)) << path;
  }
}

TEST_F(Win32RegistryTest, OpeningAnyKeyGivesTheTickCountAsHandleAndSucceeds) {
  orv_test::FakeClock clock(2000000);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "No\\Such\\Key", 0, KEY_READ, &key), 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(key), 120u);
  EXPECT_EQ(RegCloseKey(key), 0);
}

}  // namespace
