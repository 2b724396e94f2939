// The born-on date on the simulated scanner's device memory: which date
// opening leaves in the device (the device's own, the registry's, today's
// on the test clock, none), the two read-back forms and the date codes.
#include <gtest/gtest.h>

#include "scanner/device/kembra/BornOnDate.h"
#include "scanner/device/tests/LogFixture.h"
#include "tests/scanner-sim/SimBundle.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

using orv_scanner_sim::DriverBundle;
using orv_scanner_sim::OpenScanner;

constexpr std::uint16_t kProduct = 1025;
// 2008-03-10 in the device's form and in the registry's.
constexpr std::uint32_t kDevice2008 = 0x07D80A03;
constexpr std::uint32_t kRegistry2008 = 0x030A07D8;
// The test clock's day (2001-02-03) in the device's form.
constexpr std::uint32_t kToday = 0x07D10302;

DriverBundle& Driver() {
  static DriverBundle driver(std::string(ORV_SIM_SUPPORT) + "/Scanwise/LIB/OrvScanSim.bundle");
  return driver;
}

class BornOnDateTest : public orv_scandevice_test::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    fEnv.Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal"));
  }
  // A device memory holding `value` as its date (none: never written), and
  // the scripted fault of its write.
  void Device(std::optional<std::uint32_t> value, bool writeFails = false) {
    std::string values;
    if (value) values = "<key>8</key><integer>" + std::to_string(*value) + "</integer>";
    std::string product =
        "<key>entries</key><dict><key>nvramWrapper</key><dict><key>values</key>"
        "<dict>" +
        values + "</dict></dict></dict>";
    if (writeFails)
      product +=
          "<key>faults</key><array><dict><key>operation</key><string>nvramWrapper.writeValue"
          "</string><key>call</key><integer>1</integer><key>terr</key><integer>9</integer>"
          "</dict></array>";
    fEnv.Set("ORV_SCANNER_SIM_SCRIPT",
             fFolder.Write("script.plist", orv_scanner_sim::ScriptText(product, kProduct)));
  }
  int Writes() {
    const auto lines = orv_scanner_sim::JournalLines(fFolder.PathOf("journal"));
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("nvramWrapper.writeValue", 0) == 0;
    }));
  }
  static std::uint32_t Stored(const OpenScanner& scanner) {
    std::uint32_t value = 0, error = 0;
    scanner.table().nvramWrapper->readValue(scanner.session(), T_NVRAM_BORN_ON_DATE, &value,
                                            &error);
    return value;
  }
};

// What the registry holds for the model.
struct Registry {
  enum Kind { kNone, kNumber, kText } kind = kNone;
  std::uint32_t value = 0;
};

TEST_F(BornOnDateTest, OpeningLeavesAValidDateInTheDevice) {
  struct Row {
    const char* what;
    std::optional<std::uint32_t> device;
    Registry registry;
    std::int64_t wall;  // the test clock's time, 0: its default day
    bool writeFails;
    bool result;
    std::uint32_t stored;  // value 8 afterwards
    int writes;
  };
  constexpr std::int64_t k1999 = 946684799000000 - 86400000000;  // 1999-12-30
  constexpr std::int64_t k2101 = 4133980800000000;               // 2101-01-01
  const Row rows[] = {
      {"a valid device date stays",
       kDevice2008,
       {Registry::kNumber, 0x040B07D9},
       0,
       false,
       true,
       kDevice2008,
       0},
      {"month 15 takes the registry's",
       0x07D50C0F,
       {Registry::kNumber, kRegistry2008},
       0,
       false,
       true,
       kDevice2008,
       1},
      {"year 2101 takes the registry's",
       0x08350A03,
       {Registry::kNumber, kRegistry2008},
       0,
       false,
       true,
       kDevice2008,
       1},
      {"erased memory takes today", std::nullopt, {}, 0, false, true, kToday, 1},
      {"zeros take today", 0, {}, 0, false, true, kToday, 1},
      {"a text in the registry counts as none", 0, {Registry::kText}, 0, false, true, kToday, 1},
      {"an invalid registry date counts as none",
       0,
       {Registry::kNumber, 0x0D0A07D8},
       0,
       false,
       true,
       kToday,
       1},
      {"registry year 1999 counts as none",
       0,
       {Registry::kNumber, 0x030A07CF},
       0,
       false,
       true,
       kToday,
       1},
      {"today before 2000 writes nothing", 0, {}, k1999, false, false, 0, 0},
      {"today after 2100 writes nothing", 0, {}, k2101, false, false, 0, 0},
      {"a failing write", 0, {Registry::kNumber, kRegistry2008}, 0, true, false, 0, 1},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string model = "Scanvela " + std::to_string(++index);
    if (row.registry.kind == Registry::kNumber) StoreNumber(model.c_str(), row.registry.value);
    if (row.registry.kind == Registry::kText)
      Store(model.c_str(), CFStringCreateWithCString(nullptr, "2008-03-10", kCFStringEncodingUTF8));
    fClock.SetWall(row.wall != 0 ? row.wall : orv_test::FakeClock::kDefaultWall);
    std::remove(fFolder.PathOf("journal").c_str());
    Device(row.device, row.writeFails);
    OpenScanner scanner(Driver(), kProduct);
    COrvSWBornOnDate date(model.c_str(), scanner.table().nvramWrapper, scanner.session());
    EXPECT_EQ(date.SetBornOnDate(), row.result);
    EXPECT_EQ(Writes(), row.writes);
    EXPECT_EQ(Stored(scanner), row.stored);
  }
}

TEST_F(BornOnDateTest, WithoutDeviceMemoryNothingIsReadOrWritten) {
  COrvSWBornOnDate date("Scanvela", nullptr, 1);
  EXPECT_FALSE(date.SetBornOnDate());
  std::uint32_t number = 7;
  EXPECT_FALSE(date.GetBornOnDate(number));
  EXPECT_EQ(number, 0u);
  EXPECT_FALSE(date.WriteBornOnDateToScanner(SYSTEMTIME{2008, 3, 0, 10, 0, 0, 0, 0}));
}

TEST_F(BornOnDateTest, TheDeviceDateReadsAsANumberAndAsACode) {
  struct Row {
    std::uint32_t device;
    bool valid;
    std::uint32_t number;
    const char* code;
  };
  const Row rows[] = {
      {kDevice2008, true, 0x07D8030A, "18070"},
      {0x07D50C0F, false, 0, ""},
      {0x07D0000C, false, 0, ""},  // day 0
      {0x07D0200C, false, 0, ""},  // day 32
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.device);
    Device(row.device);
    OpenScanner scanner(Driver(), kProduct);
    COrvSWBornOnDate date("Scanvela", scanner.table().nvramWrapper, scanner.session());
    std::uint32_t number = 7;
    std::string code;
    EXPECT_EQ(date.GetBornOnDate(number), row.valid);
    EXPECT_EQ(number, row.number);
    EXPECT_EQ(date.GetBornOnDate(code), row.valid);
    EXPECT_EQ(code, row.code);
  }
}

TEST_F(BornOnDateTest, TheRegistryDateReadsAsACode) {
  StoreNumber("Scanvela", kRegistry2008);
  COrvSWBornOnDate date("Scanvela", nullptr, 1);
  std::string code;
  EXPECT_TRUE(date.GetSWBornOnDate(code));
  EXPECT_EQ(code, "18070");
  COrvSWBornOnDate other("Another", nullptr, 1);
  EXPECT_FALSE(other.GetSWBornOnDate(code));
  EXPECT_TRUE(date.SetSWBornOnDate());
}

TEST(BornOnDateCode, YearsAndDayOfTheYear) {
  struct Row {
    unsigned month, day, years;
    const char* code;
  };
  const Row rows[] = {
      {3, 10, 18, "18070"},  // a leap year, after February
      {1, 1, 10, "10001"},   {12, 31, 10, "10366"},
      {2, 5, 5, "05036"},    {2, 29, 10, "10060"},  // February of a leap year: no extra day yet
      {3, 1, 11, "11060"},                          // a common year
      {3, 1, 110, "110060"},  // 2100 is no leap year; a three-digit year count
  };
  for (const auto& row : rows)
    EXPECT_EQ(COrvSWBornOnDate::ConvertBODdata(row.month, row.day, row.years), row.code)
        << row.month << "/" << row.day << "/" << row.years;
}

}  // namespace
