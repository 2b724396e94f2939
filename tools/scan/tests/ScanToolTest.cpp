// orv-scan run as a user runs it, on the simulated scanner's installation:
// what it refuses before a scan, and the engine's error when no scanner is
// connected.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/scan/tests/ScanToolRun.h"

namespace {

using scantool_test::ScanTool;

TEST(ScanTool, AnUnknownExtensionIsRefusedBeforeAScan) {
  ScanTool tool;
  const auto run = tool.Run({"--preview", "--save", tool.folder.PathOf("scan.gif")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot save \"" + tool.folder.PathOf("scan.gif") + "\""),
            std::string::npos)
      << run.err;
  // Not even the driver bundle was loaded.
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("journal")));
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("scan.gif")));
}

TEST(ScanTool, NoScannerConnectedEndsWithError3) {
  ScanTool tool;
  tool.Script("<key>connected</key><array/>");
  const auto run = tool.Run({"--preview", "--save", tool.folder.PathOf("scan.tif")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("orv-scan: error 3 (scanner not found)"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(tool.folder.PathOf("scan.tif")));
  // The private preferences and page folders are gone.
  EXPECT_EQ(tool.Leftovers(), "");
}

}  // namespace
