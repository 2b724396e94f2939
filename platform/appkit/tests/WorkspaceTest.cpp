// Revealing a file on both backends: the recording backend journals it; on
// Qt the folder holding it goes to xdg-open (a recording stub on PATH) as
// one absolute argument, spaces and a leading '-' included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "tests/support/LaunchRecord.h"

namespace orv::appkit::test {
namespace {

TEST(WorkspaceTest, TheRecordingBackendJournalsAReveal) {
  BackendScope backend(Kind::kRecording);
  EXPECT_TRUE(NSWorkspace::SharedWorkspace().SelectFile("/scans/a scan.tif"));
  EXPECT_EQ(backend.Recording()->Journal(), std::vector<std::string>{"reveal /scans/a scan.tif"});
}

TEST(WorkspaceTest, OnQtTheHoldingFolderGoesToXdgOpen) {
  BackendScope backend(Kind::kQt);
  orv_test::TempFolder folder("orv-appkit-reveal");
  orv_test::EnvironmentScope env;
  env.Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin");
  orv_test::InstallRecordingScript(folder, "xdg-open");
  const struct {
    const char* file;
    const char* shown;  // the folder xdg-open gets (below the temporary one)
  } rows[] = {{"scans of today/scan 1.tif", "scans of today"}, {"-n/--help.tif", "-n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string file = folder.Write(row.file, "x");
    orv_test::LaunchRecord record(folder, "reveal");
    EXPECT_TRUE(NSWorkspace::SharedWorkspace().SelectFile(file));
    EXPECT_EQ(record.Arguments(), std::vector<std::string>{folder.PathOf(row.shown)});
  }
  EXPECT_FALSE(NSWorkspace::SharedWorkspace().SelectFile(folder.PathOf("missing.tif")));
}

}  // namespace
}  // namespace orv::appkit::test
