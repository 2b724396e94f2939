#pragma once
// The golden byte blocks of a document of the tree, which its tests read:
// each "```golden NAME" ... "```" block as bytes, two hexadecimal digits a
// byte, "00*n" standing for n zero bytes.
//
//   const auto golden = orv_test::GoldenBlocks("docs/twain-bridge.md");
//   EXPECT_EQ(Encode(value), golden.at("TwainEventRec"));

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orv_test {

// The blocks of `document` (a path below the source tree) by name.
inline std::map<std::string, std::vector<std::uint8_t>> GoldenBlocks(const std::string& document) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/" + document);
  std::map<std::string, std::vector<std::uint8_t>> blocks;
  std::string line, name;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line.rfind("```golden ", 0) == 0) {
      name = line.substr(10);
      blocks[name];
      inside = true;
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside) {
      std::istringstream words(line);
      std::string word;
      while (words >> word) {
        const auto star = word.find('*');
        const auto value = static_cast<std::uint8_t>(std::stoul(word.substr(0, star), nullptr, 16));
        const std::size_t times = star == std::string::npos ? 1 : std::stoul(word.substr(star + 1));
        blocks[name].insert(blocks[name].end(), times, value);
      }
    }
  }
  return blocks;
}

}  // namespace orv_test
