/*
 * Picks one named block out of the document line by line and turns its hexadecimal words into
 * bytes; a name that no block carries gives an empty vector.
 */
#pragma once
// The golden blocks of docs/twain-bridge.md ("```golden NAME" ... "```"),
// as bytes; "00*n" stands for n zero bytes.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv_test {

inline std::vector<std::uint8_t> GoldenBytes(const std::string& wanted) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/docs/twain-bridge.md");
  std::vector<std::uint8_t> bytes;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == "```golden " + wanted;
      continue;
    }
    if (line == "```") break;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      // For "00*4" the star is at 2, so the value 0 goes in 4 times; for "1f" find gives npos,
      // substr takes the whole word and it goes in once.
      const auto star = word.find('*');
      const auto value = static_cast<std::uint8_t>(std::stoul(word.substr(0, star), nullptr, 16));
      bytes.insert(bytes.end(), star == std::string::npos ? 1 : std::stoul(word.substr(star + 1)),
                   value);
    }
  }
  return bytes;
}

}  // namespace orv_test
