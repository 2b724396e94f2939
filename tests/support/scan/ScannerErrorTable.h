#pragma once
// The device-error table of docs/scanner-errors.md as rows of cells: device
// error, its name, the driver result (a footnote mark dropped), the result's
// name and the engine error. The header row and the rule are left out.
//
//   for (const auto& row : orv_test::ScannerErrorTable()) ...

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv_test {

struct ScannerErrorRow {
  std::string code, name, result, resultName, engineError;
};

inline std::vector<ScannerErrorRow> ScannerErrorTable() {
  const auto trim = [](const std::string& s) {
    const auto begin = s.find_first_not_of(' ');
    const auto end = s.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
  };
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/docs/scanner-errors.md");
  std::vector<ScannerErrorRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) != 0 || line.rfind("| device error", 0) == 0) continue;
    std::vector<std::string> cells;
    std::stringstream cellsIn(line.substr(1));
    for (std::string cell; std::getline(cellsIn, cell, '|');) cells.push_back(trim(cell));
    cells.resize(5);
    rows.push_back(
        {cells[0], cells[1], cells[2].substr(0, cells[2].find(' ')), cells[3], cells[4]});
  }
  return rows;
}

}  // namespace orv_test
