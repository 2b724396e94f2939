// Device errors as driver results: every row of docs/scanner-errors.md
// (the code's name in the driver log's device table, the result and its
// name in the result table), and the errors whose result depends on the
// scan or the device; the driver-result and engine-error tables against the
// lists the code is made from.
#include <gtest/gtest.h>

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/device/KembraResults.h"
#include "scanner/device/kembra/ZorlaErrorMap.h"
#include "scanner/device/log/HResult.h"
#include "scanner/services/KivraErrors.h"
#include "tests/support/scan/ScannerErrorTable.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

using orv::scandevice::MapZorlaError;
using orv::scandevice::ZorlaErrorContext;

TEST(ZorlaErrorTest, EveryRowOfTheErrorTableHolds) {
  const auto rows = orv_test::ScannerErrorTable();
  ASSERT_GT(rows.size(), 40u) << "docs/scanner-errors.md not read";
  bool sawOther = false;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    const auto expected = static_cast<std::int32_t>(std::stoul(row.result, nullptr, 16));
    const char* resultName = LogCodeNameOf(kKembraResultNames, static_cast<DWORD>(expected));
    ASSERT_NE(resultName, nullptr);
    EXPECT_EQ(row.resultName, resultName);
    if (row.code == "any other") {
      sawOther = true;
      for (std::uint32_t code : {19u, 99u, 133u, 999u, 0xFFFFFFFFu})
        EXPECT_EQ(MapZorlaError(code, {}), expected) << code;
      continue;
    }
    const auto code = static_cast<std::uint32_t>(std::stoul(row.code));
    EXPECT_EQ(MapZorlaError(code, {}), expected);
    const char* name = LogCodeNameOf(kZorlaErrorNames, code);
    if (row.name == "—") {
      EXPECT_EQ(name, nullptr);
    } else {
      EXPECT_STREQ(name, row.name.c_str());
    }
  }
  EXPECT_TRUE(sawOther);
}

// The feeder-detail interface of the jam rows: where the paper stuck, or
// a failing call.
struct Jam {
  static inline std::uint32_t place = 0;
  static inline bool fails = false;
  static inline std::uint32_t session = 0;
  static std::int32_t JamPlace(std::uint32_t s, std::uint32_t* p, std::uint32_t* error) {
    session = s;
    *p = place;
    *error = fails ? TERR_SCANNER_COMMUNICATION_FAILED : 0;
    return fails ? -1 : 0;
  }
};

TEST(ZorlaErrorTest, ResultsThatDependOnTheScanOrTheDevice) {
  const IFeederDetail detail{nullptr, &Jam::JamPlace};
  struct Row {
    const char* what;
    std::uint32_t error;
    ZorlaErrorContext context;
    std::uint32_t jamPlace;
    bool jamFails;
    std::uint32_t result;
  };
  const Row rows[] = {
      {"calibration, flatbed", 7, {}, 0, false, 0x8004000B},
      {"calibration, adapter", 7, {.scanUsesAdapter = true}, 0, false, 0x80040005},
      {"adapter lamp on the flatbed", 300, {}, 0, false, 0x80040005},
      {"jam, input tray", 100, {.feederDetail = &detail, .session = 7}, 130, false, 0x80040016},
      {"jam, output tray", 100, {.feederDetail = &detail, .session = 7}, 131, false, 0x80040017},
      {"jam, clean-out", 100, {.feederDetail = &detail, .session = 7}, 132, false, 0x80040018},
      {"jam, another place", 100, {.feederDetail = &detail, .session = 7}, 129, false, 0x8004000A},
      {"jam, failing call", 100, {.feederDetail = &detail, .session = 7}, 130, true, 0x8004000A},
      {"jam, no interface", 100, {}, 130, false, 0x8004000A},
      {"empty feeder, flatbed", 101, {}, 0, false, 0x8004000F},
      {"empty feeder, scroll-fed", 101, {.scrollFed = true}, 0, false, 0x80040012},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Jam::place = row.jamPlace;
    Jam::fails = row.jamFails;
    Jam::session = 0;
    EXPECT_EQ(MapZorlaError(row.error, row.context), static_cast<std::int32_t>(row.result));
    if (row.context.feederDetail != nullptr) {
      EXPECT_EQ(Jam::session, 7u);
    }
  }
}

// Every row of the driver-result list stands in the document's table with
// its value, log name and engine error, and the table has no row the list
// lacks.
TEST(ZorlaErrorTest, DriverResultTableIsTheList) {
  struct Listed {
    std::string constant;
    std::string logName;
    int engineError;
  };
  std::map<std::string, Listed> list;
  const auto hex = [](HRESULT value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return std::string(text);
  };
#define ORV_LISTED_RESULT(name, value, engineError, text)                                \
  EXPECT_TRUE(list.emplace(hex(kembra_result::name),                                     \
                           Listed{#name, (text) != nullptr ? (text) : "—", engineError}) \
                  .second)                                                               \
      << #name " listed twice";
  ORV_KEMBRA_RESULTS(ORV_LISTED_RESULT)
#undef ORV_LISTED_RESULT

  const auto rows = orv_test::DriverResultTable();
  ASSERT_GT(rows.size(), 30u) << "docs/scanner-errors.md not read";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    const auto found = list.find(row.value);
    ASSERT_NE(found, list.end()) << "a result the list lacks";
    EXPECT_EQ(row.constant, found->second.constant);
    EXPECT_EQ(row.logName, found->second.logName);
    EXPECT_EQ(row.engineError, std::to_string(found->second.engineError));
    list.erase(found);
  }
  for (const auto& [value, listed] : list) ADD_FAILURE() << listed.constant << " missing";
}

// The engine errors alike, against their list.
TEST(ZorlaErrorTest, EngineErrorTableIsTheList) {
  std::map<std::string, std::pair<std::string, std::string>> list;
#define ORV_LISTED_ERROR(name, number, text) \
  EXPECT_TRUE(list.emplace(#number, std::make_pair(#name, text)).second) << #name;
  ORV_KIVRA_ERRORS(ORV_LISTED_ERROR)
#undef ORV_LISTED_ERROR

  const auto rows = orv_test::EngineErrorTable();
  ASSERT_GT(rows.size(), 20u) << "docs/scanner-errors.md not read";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.number);
    const auto found = list.find(row.number);
    ASSERT_NE(found, list.end()) << "an error the list lacks";
    EXPECT_EQ(row.name, found->second.first);
    EXPECT_EQ(row.text, found->second.second);
    EXPECT_STREQ(kivra_error::Text(std::stoi(row.number)), row.text.c_str());
    list.erase(found);
  }
  for (const auto& [number, listed] : list) ADD_FAILURE() << listed.first << " missing";
}

}  // namespace
