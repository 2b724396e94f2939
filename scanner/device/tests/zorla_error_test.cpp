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
#include <utility>
#include <vector>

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

// A list's rows by key (its cells after the key) against a document
// table's rows: the same keys, each once, with the same cells.
using Cells = std::vector<std::string>;
void ExpectTableIsTheList(std::map<std::string, Cells> list,
                          const std::vector<std::pair<std::string, Cells>>& table) {
  ASSERT_GT(table.size(), 20u) << "docs/scanner-errors.md not read";
  for (const auto& [key, cells] : table) {
    SCOPED_TRACE(key);
    const auto found = list.find(key);
    ASSERT_NE(found, list.end()) << "a row the list lacks";
    EXPECT_EQ(cells, found->second);
    list.erase(found);
  }
  for (const auto& [key, cells] : list) ADD_FAILURE() << key << " missing from the document";
}

// Every row of the driver-result list stands in the document's table with
// its value, log name and engine error, and the table has no row the list
// lacks.
TEST(ZorlaErrorTest, DriverResultTableIsTheList) {
  std::map<std::string, Cells> list;
  const auto hex = [](HRESULT value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return std::string(text);
  };
#define ORV_LISTED_RESULT(name, value, engineError, text)                                       \
  EXPECT_TRUE(list.emplace(hex(kembra_result::name), Cells{(text) != nullptr ? (text) : "—",    \
                                                           #name, std::to_string(engineError)}) \
                  .second)                                                                      \
      << #name " listed twice";
  ORV_KEMBRA_RESULTS(ORV_LISTED_RESULT)
#undef ORV_LISTED_RESULT
  std::vector<std::pair<std::string, Cells>> table;
  for (const auto& row : orv_test::DriverResultTable())
    table.push_back({row.value, {row.logName, row.constant, row.engineError}});
  ExpectTableIsTheList(list, table);
}

// The engine errors alike, against their list and its texts.
TEST(ZorlaErrorTest, EngineErrorTableIsTheList) {
  std::map<std::string, Cells> list;
#define ORV_LISTED_ERROR(name, number, text) \
  EXPECT_TRUE(list.emplace(#number, Cells{#name, text}).second) << #name;
  ORV_KIVRA_ERRORS(ORV_LISTED_ERROR)
#undef ORV_LISTED_ERROR
  std::vector<std::pair<std::string, Cells>> table;
  for (const auto& row : orv_test::EngineErrorTable()) {
    EXPECT_STREQ(kivra_error::Text(std::stoi(row.number)), row.text.c_str()) << row.number;
    table.push_back({row.number, {row.name, row.text}});
  }
  ExpectTableIsTheList(list, table);
}

}  // namespace
