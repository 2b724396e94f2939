// The operations the interface declares, in their order, against the list
// typed from the interface's description.

#include "scanner/engine/IKivraEvents.h"
#include "scanner/engine/KVInterface.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The name before the first parenthesis of `declaration`.
std::string NameBeforeParenthesis(const std::string& declaration) {
  std::size_t end = declaration.find('(');
  if (end == std::string::npos) return {};
  while (end > 0 && std::isspace(static_cast<unsigned char>(declaration[end - 1])) != 0) --end;
  std::size_t begin = end;
  while (begin > 0 && NameChar(declaration[begin - 1])) --begin;
  return declaration.substr(begin, end - begin);
}

// The names declared by `virtual HRESULT name(` in `text`, in order.
std::vector<std::string> Declared(const std::string& text) {
  static const std::string kPrefix = "virtual HRESULT ";
  std::vector<std::string> names;
  for (std::size_t at = text.find(kPrefix); at != std::string::npos;
       at = text.find(kPrefix, at + 1)) {
    names.push_back(NameBeforeParenthesis(text.substr(at, text.find(';', at) - at)));
  }
  return names;
}

// The list's two sections: the interface's and the engine's own.
struct Lists {
  std::vector<std::string> interface;
  std::vector<std::string> engine;
};

Lists ReadList() {
  std::istringstream in(
      orv_test::ReadFile(ORV_SOURCE_DIR "/scanner/engine/tests/data/operations.txt"));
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
  EXPECT_EQ(Declared(orv_test::ReadFile(ORV_SOURCE_DIR "/scanner/engine/IKivra.h")),
            lists.interface);
}

// The engine's own operations stand between two marker comments of its
// header.
TEST(OperationListTest, EngineAddsItsOwnOperationsInOrder) {
  const std::string header = orv_test::ReadFile(ORV_SOURCE_DIR "/scanner/engine/CKivra.h");
  const std::size_t begin = header.find("// The engine's own operations, in slot order.");
  const std::size_t end = header.find("// End of the engine's own operations.");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string block = header.substr(begin, end - begin);
  // One declaration a statement; comment lines hold no parenthesis.
  std::vector<std::string> names;
  std::istringstream lines(block);
  std::string statement;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("//") != std::string::npos) continue;
    statement += line;
    if (line.find(';') == std::string::npos) continue;
    names.push_back(NameBeforeParenthesis(statement));
    statement.clear();
  }
  EXPECT_EQ(names, ReadList().engine);
}

}  // namespace
