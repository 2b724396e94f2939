#pragma once
// The tables of docs/scanner-errors.md as rows of cells, the header row and
// the rule left out:
//
//   ScannerErrorTable()  the device-error table: device error, its name,
//                        the driver result (a footnote mark dropped), the
//                        result's name and the engine error;
//   DriverResultTable()  the driver results: value, the name in the log,
//                        the constant, the engine error;
//   EngineErrorTable()   the engine errors: number, name, text.
//
// Backticks around a cell are dropped.
//
//   for (const auto& row : orv_test::ScannerErrorTable()) ...

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv_test {

// The rows of the table whose header row begins with `header`, each
// `columns` cells wide.
inline std::vector<std::vector<std::string>> ScannerErrorsDocTable(const std::string& header,
                                                                   std::size_t columns) {
  const auto trim = [](const std::string& s) {
    auto begin = s.find_first_not_of(' ');
    auto end = s.find_last_not_of(' ');
    if (begin == std::string::npos) return std::string();
    if (s[begin] == '`' && s[end] == '`' && end > begin) ++begin, --end;
    return s.substr(begin, end - begin + 1);
  };
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/docs/scanner-errors.md");
  std::vector<std::vector<std::string>> rows;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| " + header, 0) == 0) {
      inTable = true;
      continue;
    }
    if (line.rfind("|", 0) != 0) {
      inTable = false;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    std::vector<std::string> cells;
    std::stringstream cellsIn(line.substr(1));
    for (std::string cell; std::getline(cellsIn, cell, '|');) cells.push_back(trim(cell));
    cells.resize(columns);
    rows.push_back(cells);
  }
  return rows;
}

struct ScannerErrorRow {
  std::string code, name, result, resultName, engineError;
};

inline std::vector<ScannerErrorRow> ScannerErrorTable() {
  std::vector<ScannerErrorRow> rows;
  for (const auto& c : ScannerErrorsDocTable("device error", 5))
    rows.push_back({c[0], c[1], c[2].substr(0, c[2].find(' ')), c[3], c[4]});
  return rows;
}

struct DriverResultRow {
  std::string value, logName, constant, engineError;
};

inline std::vector<DriverResultRow> DriverResultTable() {
  std::vector<DriverResultRow> rows;
  for (const auto& c : ScannerErrorsDocTable("result |", 4))
    rows.push_back({c[0], c[1], c[2], c[3]});
  return rows;
}

struct EngineErrorRow {
  std::string number, name, text;
};

inline std::vector<EngineErrorRow> EngineErrorTable() {
  std::vector<EngineErrorRow> rows;
  for (const auto& c : ScannerErrorsDocTable("engine error |", 3))
    rows.push_back({c[0], c[1], c[2]});
  return rows;
}

}  // namespace orv_test
