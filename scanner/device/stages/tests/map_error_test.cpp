// Driver results as engine errors: every row of the device-error table in
// docs/scanner-errors.md (its last column), the rows of its result table,
// and the results no device error gives.
#include <gtest/gtest.h>

#include "scanner/device/stages/KembraStages.h"
#include "tests/support/scan/ScannerErrorTable.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The engine-error column of the device-error table and of the result
// table (the result list's own rows: scandevice_error_test holds the two
// together).
TEST(MapErrorTest, EngineErrorColumnsOfTheTables) {
  std::vector<std::pair<std::string, std::string>> results;  // result, engine error
  for (const auto& row : orv_test::ScannerErrorTable())
    results.push_back({row.result, row.engineError});
  const std::size_t deviceRows = results.size();
  for (const auto& row : orv_test::DriverResultTable())
    results.push_back({row.value, row.engineError});
  ASSERT_GT(deviceRows, 40u) << "docs/scanner-errors.md not read";
  ASSERT_GT(results.size() - deviceRows, 30u) << "no result table";
  for (const auto& [result, engineError] : results) {
    SCOPED_TRACE(result);
    const auto value = static_cast<IKembra::Result>(std::stoul(result, nullptr, 16));
    EXPECT_EQ(MapKembraResult(value), std::stoi(engineError));
  }
}

TEST(MapErrorTest, ResultsWithoutADeviceError) {
  struct Row {
    std::uint32_t result;
    std::int16_t engine;
  };
  const Row rows[] = {
      {0x00040001, 0},  {0x7FFFFFFF, 0},  {0x80000002, 2},  {0x80000003, 22}, {0x80000005, 22},
      {0x80000001, 25}, {0x80000008, 25}, {0x8004000C, 10}, {0x80040012, 30}, {0x80040016, 36},
      {0x80040017, 37}, {0x80040018, 38}, {0x8004001B, 25}, {0xFFFFFFFF, 25},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MapKembraResult(static_cast<IKembra::Result>(row.result)), row.engine)
        << std::hex << row.result;
  }
}

}  // namespace
