// Driver results as engine errors: every row of the device-error table in
// docs/scanner-errors.md (its last column), and the results no device error
// gives.
#include <gtest/gtest.h>

#include "scanner/device/stages/KembraStages.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(' ');
  const auto end = s.find_last_not_of(' ');
  return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
}

TEST(MapErrorTest, EngineErrorColumnOfTheErrorTable) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/docs/scanner-errors.md");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.rfind("| ", 0) != 0 || line.rfind("| device error", 0) == 0) continue;
    std::vector<std::string> cells;
    std::stringstream cellsIn(line.substr(1));
    std::string cell;
    while (std::getline(cellsIn, cell, '|')) cells.push_back(Trim(cell));
    ASSERT_EQ(cells.size(), 5u) << line;
    const std::string result = cells[2].substr(0, cells[2].find(' '));
    const auto value = static_cast<IKembra::Result>(std::stoul(result, nullptr, 16));
    EXPECT_EQ(MapKembraResult(value), std::stoi(cells[4])) << line;
    ++rows;
  }
  EXPECT_GT(rows, 40) << "docs/scanner-errors.md not read";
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
