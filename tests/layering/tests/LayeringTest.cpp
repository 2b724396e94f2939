// The layering check on the repository's own tree, and on small trees of
// its own that each break one rule.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/layering/LayerCheck.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Lines(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

TEST(Layering, TheTreeKeepsToItsTable) {
  const std::vector<std::string> problems =
      orv_layering::CheckTree(ORV_SOURCE_DIR, ORV_SOURCE_DIR "/tests/layering/layers.txt");
  EXPECT_TRUE(problems.empty()) << Lines(problems);
}

// The floors of the scanner include nothing above them: a file planted in
// the ABI or in the services that reaches up fails the real table.
TEST(Layering, TheScannerFloorsRefuseUpwardIncludes) {
  const struct {
    const char* file;
    const char* include;
  } cases[] = {
      {"scanner/abi/Planted.h", "scanner/device/IKembra.h"},
      {"scanner/abi/Planted.h", "scanner/pipeline/Collab.h"},
      {"scanner/services/Planted.cpp", "scanner/device/IKembra.h"},
      {"scanner/services/Planted.cpp", "scanner/pipeline/Collab.h"},
      {"scanner/services/Planted.cpp", "scanner/engine/IKivra.h"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> problems =
        orv_layering::CheckTree(ORV_SOURCE_DIR, ORV_SOURCE_DIR "/tests/layering/layers.txt",
                                {{c.file, std::string("#include \"") + c.include + "\"\n"}});
    ASSERT_EQ(problems.size(), 1u) << c.file << " -> " << c.include << ":\n" << Lines(problems);
    EXPECT_EQ(problems[0].rfind(std::string(c.file) + ":1: includes \"" + c.include + "\"", 0), 0u)
        << problems[0];
  }
}

// Qt's headers belong to the AppKit layer alone.
TEST(Layering, OnlyTheAppKitLayerIncludesQt) {
  const struct {
    const char* file;
    const char* text;
    bool refused;
  } cases[] = {
      {"scanner/services/Planted.cpp", "#include <QWidget>\n", true},
      {"scanner/services/Planted.cpp", "#  include <QtCore/QObject>\n", true},
      {"platform/appkit/Planted.cpp", "#include <QWidget>\n", false},
      {"scanner/services/Planted.cpp", "#include <queue>\n", false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> problems = orv_layering::CheckTree(
        ORV_SOURCE_DIR, ORV_SOURCE_DIR "/tests/layering/layers.txt", {{c.file, c.text}});
    EXPECT_EQ(problems.size(), c.refused ? 1u : 0u) << c.file << " " << c.text << Lines(problems);
    if (c.refused && problems.size() == 1) {
      EXPECT_NE(problems[0].find(":1: includes <Q"), std::string::npos) << problems[0];
    }
  }
}

// Two layers, low (an interface and an implementation header) and high
// above it, and shared test support.
const char* const kTable = R"(# layers
low:
  interface: I*.h
high: low
  interface: I*.h
tests/support: low:if
)";

const std::map<std::string, std::string> kTree = {
    {"low/ILow.h", "#pragma once\n"},
    {"low/ALow.h", "#pragma once\n#include \"low/ILow.h\"\n"},
    {"low/ALow.cpp", "#include \"ALow.h\"\n#include <vector>\n"},
    {"low/tests/Helper.h", "#pragma once\n"},
    {"low/tests/LowTest.cpp",
     "#include \"low/tests/Helper.h\"\n#include \"tests/support/Double.h\"\n"},
    {"high/IHigh.h", "#pragma once\n#include \"low/ILow.h\"\n"},
    {"high/AHigh.cpp", "#include \"high/IHigh.h\"\n#include \"low/ALow.h\"\n"},
    {"tests/support/Double.h", "#pragma once\n#include \"low/ILow.h\"\n"},
    {"tests/support/Fake.h", "#pragma once\n#include \"low/ILow.h\"\n"},
    // The directories the build adds, in order.
    {"CMakeLists.txt", "set(ORV_ALL_DIRS\n  low\n  high  # above low\n)\n"},
    {"low/CMakeLists.txt", ""},
    {"high/CMakeLists.txt", ""},
    // A build tree is not looked at.
    {"build/CMakeCache.txt", ""},
    {"build/generated.cpp", "#include \"nowhere.h\"\n"},
};

TEST(Layering, NamesEachBrokenRuleWithItsLine) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // added to (or replacing in) kTree
    std::string problem;                       // "" when the tree keeps to the table
    std::string table = kTable;
  } cases[] = {
      {"the tree as it is", {}, ""},
      {"a lower layer including a higher one",
       {{"low/ALow.cpp", "#include \"ALow.h\"\n#include \"high/IHigh.h\"\n"}},
       "low/ALow.cpp:2: includes \"high/IHigh.h\", but low may not include from high (its row in "
       "layers.txt)"},
      {"an implementation header through an interface-only entry",
       {{"tests/support/Double.h", "#pragma once\n#include \"low/ALow.h\"\n"}},
       "tests/support/Double.h:2: includes \"low/ALow.h\", but tests/support may include only the "
       "interface of low (I*.h)"},
      {"an interface header including a lower implementation",
       {{"high/IHigh.h", "#pragma once\n#include \"low/ALow.h\"\n"}},
       "high/IHigh.h:2: the interface header includes \"low/ALow.h\": an interface includes only "
       "platform layers and the interfaces of lower layers"},
      {"an interface header including a higher interface",
       {{"low/ILow.h", "#pragma once\n#include \"high/IHigh.h\"\n"}},
       "low/ILow.h:2: the interface header includes \"high/IHigh.h\": an interface includes only "
       "platform layers and the interfaces of lower layers",
       "low: high:if\n  interface: I*.h\nhigh: low\n  interface: I*.h\ntests/support: low:if\n"},
      {"an interface header including its own implementation",
       {{"low/ILow.h", "#pragma once\n\n#include \"ALow.h\"\n"}},
       "low/ILow.h:3: the interface header includes \"ALow.h\", an implementation header of its "
       "own directory (interface: I*.h)"},
      {"a directory without a row",
       {{"other/Tool.cpp", "#include \"low/ILow.h\"\n"}},
       "other/Tool.cpp:1: the directory other has no row in layers.txt: add one naming the "
       "directories it may include from"},
      {"a folder below a directory, which keeps to the directory's row",
       {{"low/detail/Part.cpp", "#include \"low/ILow.h\"\n#include \"high/IHigh.h\"\n"}},
       "low/detail/Part.cpp:2: includes \"high/IHigh.h\", but low may not include from high"},
      {"a test file of another directory",
       {{"high/AHigh.cpp", "#include \"low/tests/Helper.h\"\n"}},
       "high/AHigh.cpp:1: includes \"low/tests/Helper.h\", a test file of low; share it through "
       "tests/support"},
      {"an include of no file",
       {{"high/AHigh.cpp", "#include \"high/Gone.h\"\n"}},
       "high/AHigh.cpp:1: includes \"high/Gone.h\", which is no file of the tree"},
      {"a table naming a higher layer whole",
       {},
       "layers.txt:1: low may include the higher layer high only through its interface: write "
       "high:if",
       "low: high\nhigh: low\ntests/support: low\n"},
      {"a table naming a directory without a row",
       {},
       "layers.txt:1: low names gone, which has no row",
       "low: gone\nhigh: low\ntests/support:\n"},
      {"a permission that no file uses",
       {},
       "layers.txt:6: tests/support names high:if, but no file of tests/support includes from it: "
       "remove it",
       std::string(kTable).replace(std::string(kTable).find("low:if"), 6, "low:if high:if")},
      {"a row for a folder the tree does not have",
       {},
       "layers.txt:7: a row for gone, which is no folder of the tree",
       std::string(kTable) + "gone: low\n"},
      {"a built directory that does not exist",
       {{"CMakeLists.txt", "set(ORV_ALL_DIRS low\n  high\n  gone)\n"}},
       "CMakeLists.txt:3: ORV_ALL_DIRS lists gone, which is no folder with a CMakeLists.txt"},
      {"a built directory whose sources have no row",
       {{"CMakeLists.txt", "set(ORV_ALL_DIRS\n  low\n  low/extra\n  high\n)\n"},
        {"low/extra/CMakeLists.txt", ""},
        {"low/extra/Extra.cpp", "#include \"low/ILow.h\"\n"}},
       "CMakeLists.txt:3: ORV_ALL_DIRS lists low/extra, whose sources have no row in layers.txt"},
  };
  for (const Case& c : cases) {
    orv_test::TempFolder root("layering");
    std::map<std::string, std::string> files = kTree;
    for (const auto& [path, text] : c.files) files[path] = text;
    for (const auto& [path, text] : files) root.Write(path, text);
    root.Write("layers.txt", c.table);
    const std::vector<std::string> problems =
        orv_layering::CheckTree(root.Path(), root.PathOf("layers.txt"));
    if (c.problem.empty()) {
      EXPECT_TRUE(problems.empty()) << c.what << ":\n" << Lines(problems);
    } else {
      ASSERT_EQ(problems.size(), 1u) << c.what << ":\n" << Lines(problems);
      EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u)
          << c.what << ":\n  got  " << problems[0] << "\n  want " << c.problem;
    }
  }
}

}  // namespace
