// Revealing a file on both backends: the recording backend journals it; on
// Qt the folder holding it goes to xdg-open (a recording stub on PATH) as
// one absolute argument, spaces and a leading '-' included. Applications
// found under the root and launched by their launch-table names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"

namespace orv::appkit::test {
namespace {

// The path is not created here and SelectFile still returns true. The entry is the word reveal,
// one space and the path as given, with no quoting of the space inside it.
TEST(WorkspaceTest, TheRecordingBackendJournalsAReveal) {
  BackendScope backend(Kind::kRecording);
  EXPECT_TRUE(NSWorkspace::SharedWorkspace().SelectFile("/scans/a scan.tif"));
  EXPECT_EQ(backend.Recording()->Journal(), std::vector<std::string>{"reveal /scans/a scan.tif"});
}

TEST(WorkspaceTest, OnQtTheHoldingFolderGoesToXdgOpen) {
  BackendScope backend(Kind::kQt);
  orv_test::TempFolder folder("orv-appkit-reveal");
  orv_test::EnvironmentScope env;
  // The temporary bin folder stands first, so a program in it is found before one of the same name
  // in the system folders.
  env.Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin");
  orv_test::InstallRecordingScript(folder, "xdg-open");
  // The second row is the hard one: folder "-n" would read as an option if it were passed as a
  // relative name. The expected argument is the folder's absolute path, which starts with '/'.
  const struct {
    const char* file;
    const char* shown;  // the folder xdg-open gets (below the temporary one)
  } rows[] = {{"scans of today/scan 1.tif", "scans of today"}, {"-n/--help.tif", "-n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    // The file has to exist before it is revealed, as the missing one at the end of the test is
    // refused.
    const std::string file = folder.Write(row.file, "x");
    orv_test::LaunchRecord record(folder, "reveal");
    EXPECT_TRUE(NSWorkspace::SharedWorkspace().SelectFile(file));
    // The whole argument list is compared, so a path split at the spaces of "scans of today" would
    // fail as three arguments.
    EXPECT_EQ(record.Arguments(), std::vector<std::string>{folder.PathOf(row.shown)});
  }
  EXPECT_FALSE(NSWorkspace::SharedWorkspace().SelectFile(folder.PathOf("missing.tif")));
}

TEST(WorkspaceTest, ApplicationsAreFoundUnderTheRootsApplicationsFolder) {
  orv_test::TempFolder root("orv-appkit-apps");
  orv_test::EnvironmentScope env;
  env.Set("ORV_ROOT", root.Path());
  root.MakeFolder("Applications/orvAutomation.app/Contents");
  root.Write("Applications/Viewer", "x");
  const std::string apps = root.PathOf("Applications/");
  // An application is found by its folder's name with or without ".app", and a plain file such as
  // Viewer by its own name. The last three names give nothing although they lead to something that
  // exists: the empty one to Applications itself, ".." to the root, and the last one back to
  // Viewer. A lookup that only joined the name to the folder and tested for existence would fail
  // here.
  const struct {
    const char* name;
    std::optional<std::string> path;
  } rows[] = {
      {"orvAutomation.app", apps + "orvAutomation.app"},
      {"orvAutomation", apps + "orvAutomation.app"},
      {"Viewer", apps + "Viewer"},
      {"Missing.app", std::nullopt},
      {"Missing", std::nullopt},
      {"", std::nullopt},
      {"..", std::nullopt},
      {"../Applications/Viewer", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NSWorkspace::SharedWorkspace().FullPathForApplication(row.name), row.path);
  }
}

// Applications launched and files opened by the launch table's display
// names (recording scripts as the programs), xdg-open for a name the table
// lacks.
TEST(WorkspaceTest, ApplicationsLaunchByTheirTableName) {
  orv_test::TempFolder folder("orv-appkit-launch");
  orv_test::EnvironmentScope env;
  env.Set("ORV_PREFS_ROOT", folder.PathOf("prefs"))
      .Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin");
  const std::string studio = orv_test::InstallRecordingScript(folder, "studio");
  const std::string preview = orv_test::InstallRecordingScript(folder, "preview");
  orv_test::InstallRecordingScript(folder, "xdg-open");
  // The two entries differ in one key: Preview has an arguments array and the studio none. That is
  // why the launch below expects an empty list and the opening expects "--view" first.
  folder.Write("prefs/User/com.orv.launchservices.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>Applications</key><array>"
               "<dict><key>creator</key><string>OVSd</string><key>program</key><string>" +
                   studio +
                   "</string><key>name</key><string>Orv Lumetta Studio</string></dict>"
                   "<dict><key>creator</key><string>PrVw</string><key>program</key><string>" +
                   preview +
                   "</string><key>arguments</key><array><string>--view</string></array>"
                   "<key>name</key><string>Preview</string></dict>"
                   "</array></dict></plist>\n");
  const std::string photo = folder.Write("pano 1.jpg", "x");
  NSWorkspace& workspace = NSWorkspace::SharedWorkspace();
  {
    orv_test::LaunchRecord record(folder, "studio");
    EXPECT_TRUE(workspace.LaunchApplication("Orv Lumetta Studio"));
    EXPECT_EQ(record.Arguments(), std::vector<std::string>{});
  }
  // The table's own arguments come before the file. The second name is not in the table, so the
  // file goes alone to xdg-open.
  const struct {
    const char* application;
    std::vector<std::string> arguments;
  } opens[] = {{"Preview", {"--view", photo}}, {"No Such Viewer", {photo}}};
  for (const auto& row : opens) {
    SCOPED_TRACE(row.application);
    orv_test::LaunchRecord record(folder, row.application);
    EXPECT_TRUE(workspace.OpenFile(photo, row.application));
    EXPECT_EQ(record.Arguments(), row.arguments);
  }
  // Launching has no such way out: the name that OpenFile accepted just above is refused here,
  // since there is no file to hand on. The next two checks show that names match by case and that
  // a known application does not help a missing file.
  EXPECT_FALSE(workspace.LaunchApplication("No Such Viewer"));
  EXPECT_FALSE(workspace.LaunchApplication("orv lumetta studio"));
  EXPECT_FALSE(workspace.OpenFile(folder.PathOf("missing.jpg"), "Preview"));
}

}  // namespace
}  // namespace orv::appkit::test
