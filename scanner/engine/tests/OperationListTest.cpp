// The operations the interface declares, in their order, against the list
// typed from the interface's description.

#include "scanner/engine/IKivraEvents.h"
#include "scanner/engine/KVInterface.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names declared by `virtual HRESULT name(` in `text`, in order.
std::vector<std::string> Declared(const std::string& text) {
  static const std::regex kDeclaration(R"(virtual\s+HRESULT\s+(\w+)\s*\()");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kDeclaration);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// The list's two sections: the interface's and the engine's own.
struct Lists {
  std::vector<std::string> interface;
  std::vector<std::string> engine;
};

Lists ReadList() {
  std::istringstream in(ReadFile(ORV_SOURCE_DIR "/scanner/engine/tests/data/operations.txt"));
  Lists lists;
  std::vector<std::string>* into = &lists.interface;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line == "[engine]") {
      into = &lists.engine;
      continue;
    }
    into->push_back(line);
  }
  return lists;
}

TEST(OperationListTest, InterfaceDeclaresTheListInOrder) {
  const Lists lists = ReadList();
  ASSERT_EQ(lists.interface.size(), 235u);
  EXPECT_EQ(Declared(ReadFile(ORV_SOURCE_DIR "/scanner/engine/IKivra.h")), lists.interface);
}

// The engine's own operations stand between two marker comments of its
// header.
TEST(OperationListTest, EngineAddsItsOwnOperationsInOrder) {
  const std::string header = ReadFile(ORV_SOURCE_DIR "/scanner/engine/CKivra.h");
  const std::size_t begin = header.find("// The engine's own operations, in slot order.");
  const std::size_t end = header.find("// End of the engine's own operations.");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  static const std::regex kMember(R"((\w+)\s*\([^;]*\)\s*(?:override)?\s*;)");
  const std::string block = header.substr(begin, end - begin);
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(block.begin(), block.end(), kMember);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  EXPECT_EQ(names, ReadList().engine);
}

}  // namespace
