// The driver interface's operations stand in their slot order: the names
// declared in IKembra.h, in order, equal the list typed from the
// interface's description (tests/data/kembra-operations.txt), and so do
// the driver object's own operations declared in CKembra.h.
#include <gtest/gtest.h>

#include "scanner/device/IKembra.h"
#include "tests/support/FileBytes.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The list's sections ("[IKembra]", "[CKembra]") with their names.
std::map<std::string, std::vector<std::string>> ReadList() {
  std::istringstream in(orv_test::ReadFile(std::string(ORV_SOURCE_DIR) +
                                           "/scanner/device/tests/data/kembra-operations.txt"));
  std::map<std::string, std::vector<std::string>> sections;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    sections[section].push_back(line);
  }
  return sections;
}

// The virtual operations of `className` in header order (its destructor
// left out).
std::vector<std::string> DeclaredOperations(const std::string& header,
                                            const std::string& className) {
  const std::string text = orv_test::ReadFile(std::string(ORV_SOURCE_DIR) + "/" + header);
  const auto begin = text.find("class " + className + " ");
  EXPECT_NE(begin, std::string::npos) << className;
  if (begin == std::string::npos) return {};
  const auto end = text.find("\n};", begin);
  const std::string body = text.substr(begin, end - begin);
  // "virtual <type> <name>(": the name is the last word before the
  // parenthesis.
  std::vector<std::string> names;
  for (auto at = body.find("virtual "); at != std::string::npos;
       at = body.find("virtual ", at + 1)) {
    const auto paren = body.find('(', at);
    auto end = paren;
    while (end > at && body[end - 1] == ' ') --end;
    auto begin = end;
    while (begin > at && (std::isalnum(static_cast<unsigned char>(body[begin - 1])) != 0 ||
                          body[begin - 1] == '_'))
      --begin;
    if (body[begin - 1] != '~') names.push_back(body.substr(begin, end - begin));
  }
  return names;
}

TEST(KembraSlots, TheInterfaceDeclaresItsOperationsInSlotOrder) {
  const auto list = ReadList();
  ASSERT_EQ(list.count("IKembra"), 1u);
  EXPECT_EQ(DeclaredOperations("scanner/device/IKembra.h", "IKembra"), list.at("IKembra"));
}

TEST(KembraSlots, TheDriverObjectAddsItsOwnOperationsInOrder) {
  const auto list = ReadList();
  ASSERT_EQ(list.count("CKembra"), 1u);
  EXPECT_EQ(DeclaredOperations("scanner/device/kembra/CKembra.h", "CKembra"), list.at("CKembra"));
}

}  // namespace
