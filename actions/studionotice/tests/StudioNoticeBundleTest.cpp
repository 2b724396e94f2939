// studionotice.action as a workflow's step: the events it sends reach a
// recording studio of this process, its launches of the studio start a
// program of the launch table that tells each start, and its pause runs on
// a fake clock (it ends at once, the clock moved on by 2 s).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/OrvWorkflow.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/studio/RecordingStudio.h"

namespace {

using orv::actions::OrvActionData;
using orv::actions::OrvActionJob;

class StudioNoticeBundleTest : public ::testing::Test {
 protected:
  StudioNoticeBundleTest() {
    fEnv.Set("ORV_ROOT", ORV_BUILD_ROOT)
        .Set("TMPDIR", fFolder.MakeFolder("tmp"))
        .Set("HOME", fFolder.Path())
        .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("XDG_CONFIG_HOME", fFolder.PathOf("config"));
    // The studio's row: a program that tells its start on its standard error.
    const std::string studio = fFolder.Write("bin/studio", "#!/bin/sh\necho launched >&2\n");
    std::filesystem::permissions(studio, std::filesystem::perms::owner_all);
    fFolder.Write("prefs/User/com.orv.launchservices.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>Applications</key><array><dict><key>creator</key><string>OVSd</string>"
                  "<key>program</key><string>" +
                      studio +
                      "</string><key>name</key><string>Orv Lumetta Studio</string>"
                      "<key>kind</key><string>command</string></dict></array></dict></plist>\n");
  }

  // Runs the action as the one step of a job holding `items` (file paths;
  // nullopt: an item without one); the pause runs on the fake clock.
  // Answers how often the studio was started: the run's standard error is a
  // pipe that every program started meanwhile holds until it ends, so its
  // end is read once the last of them has gone.
  int Run(const std::vector<std::optional<std::string>>& items) {
    auto job = std::make_shared<OrvActionJob>(
        std::make_shared<orv::actions::OrvWorkflow>(PlistValue::Dictionary{
            {"Workflow",
             PlistValue::Dictionary{{"Steps", PlistValue::Array{PlistValue::Dictionary{
                                                  {"OrvActionName", "studionotice.action"}}}}}}}));
    for (const auto& item : items)
      job->AddData(item ? OrvActionData::ActionDataWithFilepath(*item)
                        : std::make_shared<OrvActionData>());
    int starts[2];
    EXPECT_EQ(pipe2(starts, O_CLOEXEC), 0);
    const int standardError = dup(2);
    dup2(starts[1], 2);
    close(starts[1]);
    const std::int64_t before = fClock.MonotonicMicroseconds();
    job->RunWorkflowInThread(false);
    const std::int64_t paused = fClock.MonotonicMicroseconds() - before;
    dup2(standardError, 2);
    close(standardError);
    std::string told;
    char buffer[256];
    for (ssize_t n; (n = read(starts[0], buffer, sizeof buffer)) != 0;)
      if (n > 0) told.append(buffer, static_cast<std::size_t>(n));
    close(starts[0]);
    EXPECT_GE(paused, 2'000'000);
    EXPECT_FALSE(job->IsTerminated());
    int launched = 0;
    for (std::size_t at = 0; (at = told.find("launched\n", at)) != std::string::npos; ++at)
      ++launched;
    return launched;
  }

  orv_test::TempFolder fFolder{"studionotice-bundle"};
  orv_test::EnvironmentScope fEnv;
  orv_test::FakeClock fClock;
};

// Two items: 'fNew' with the folder and the file, then 'addF' with the
// folder, for each in turn; the studio launched after each event.
TEST_F(StudioNoticeBundleTest, TwoItemsSendFourEventsAndLaunchTheStudioAfterEach) {
  orv_test::RecordingStudio studio;
  ASSERT_TRUE(studio.IsOpen());
  const std::string first = fFolder.Write("pictures/one/Panorama 1.jpg", "x");
  const std::string second = fFolder.Write("pictures/two/Panorama 2.jpg", "x");
  const std::string one = fFolder.PathOf("pictures/one"), two = fFolder.PathOf("pictures/two");
  EXPECT_EQ(Run({first, second}), 4);
  EXPECT_EQ(studio.EventsBeforeTheMark(),
            (std::vector<std::string>{
                std::string("fNew [") + one + ", " + first + "]", std::string("addF ") + one,
                std::string("fNew [") + two + ", " + second + "]", std::string("addF ") + two}));
}

// Nothing is sent for an item without a path, nor for a job without items;
// with nobody serving 'OVSd' the events are lost. None launches the studio,
// and each pauses all the same.
TEST_F(StudioNoticeBundleTest, NothingIsSentOrLaunchedWithoutAPathOrAServer) {
  const std::string picture = fFolder.Write("pictures/Panorama.jpg", "x");
  const struct {
    const char* name;
    std::vector<std::optional<std::string>> items;
    bool serving;
  } rows[] = {
      {"an item without a path", {std::nullopt}, true},
      {"no items", {}, true},
      {"nobody serving", {picture}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<orv_test::RecordingStudio> studio;
    if (row.serving) {
      studio.emplace();
      ASSERT_TRUE(studio->IsOpen());
    }
    EXPECT_EQ(Run(row.items), 0);
    if (studio) {
      EXPECT_EQ(studio->EventsBeforeTheMark(), std::vector<std::string>{});
    }
  }
}

}  // namespace
