// stitchbundle.action as a workflow's step: loaded from the build root's action folder, run
// with the host's window under the recording backend.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/OrvActionManager.h"
#include "actions/runtime/OrvWorkflow.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/RecordingBackend.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/stitchfront/PanoramaReference.h"

namespace {

using orv::actions::OrvActionData;
using orv::actions::OrvActionJob;

// Gives each test its own temporary folders and a backend that records window calls instead of
// showing them.
class StitchBundleTest : public ::testing::Test {
 protected:
  StitchBundleTest() {
    fEnv.Set("ORV_ROOT", ORV_BUILD_ROOT)
        .Set("TMPDIR", fTmp.Path())
        .Set("ORV_PREFS_ROOT", fTmp.PathOf("prefs"))
        .Set("XDG_CONFIG_HOME", fTmp.PathOf("config"));
    auto recording = std::make_unique<orv::appkit::RecordingBackend>();
    // The backend's ownership moves to UseBackend on the next line, so this plain pointer is kept
    // for reading the journal. It is used only until the destructor replaces the backend.
    fRecording = recording.get();
    orv::appkit::UseBackend(std::move(recording));
  }
  ~StitchBundleTest() override { orv::appkit::UseBackend(nullptr); }

  orv_test::TempFolder fTmp{"stitchbundle"}, fTiles{"stitchbundle-tiles"};
  // Declared after the folders, so it is destroyed before them, while the paths in its variables
  // still exist.
  orv_test::EnvironmentScope fEnv;
  orv::appkit::RecordingBackend* fRecording = nullptr;
};

TEST_F(StitchBundleTest, TheStepStitchesTheJobsFilesOnASheetOfTheHostsWindow) {
  ASSERT_TRUE(orv::actions::OrvActionManager::IsActionAvailable("stitchbundle.action"));
  // Declared outside the block so that it alone survives when the workflow, job and window go out
  // of scope.
  std::shared_ptr<NSBitmapImageRep> kept;
  {
    const auto tiles =
        orv::stitch::test::WriteRow(fTiles.Path(), 3, 200, 150, orv::imageio::kTypeJPEG).paths;
    auto workflow = std::make_shared<orv::actions::OrvWorkflow>(PlistValue::Dictionary{
        {"Workflow",
         PlistValue::Dictionary{{"Steps", PlistValue::Array{PlistValue::Dictionary{
                                              {"OrvActionName", "stitchbundle.action"}}}}}}});
    auto job = std::make_shared<OrvActionJob>(workflow);
    auto window = std::make_shared<NSWindow>();
    NSApp.Register(window);
    // Without this parameter the panel would open as a window of its own, and the journal would
    // show no sheet.
    job->SetParameterValue(window, "WINDOW_REFERENCE");
    for (const std::string& tile : tiles) job->AddData(OrvActionData::ActionDataWithFilepath(tile));
    job->RunWorkflow();
    EXPECT_EQ(job->FailureText(), "");
    EXPECT_TRUE(job->Data().empty());
    kept = std::dynamic_pointer_cast<NSBitmapImageRep>(
        job->GetParameterValueForKey("IMAGE_REPRESENTATION").AsObject());
    // The name comes from the last file added, tile_2, not from its copy in the cache.
    EXPECT_EQ(job->GetParameterValueForKey("RECOMMENDED_FILE_NAME"),
              PlistValue("tile_2-Panorama.jpg"));
    EXPECT_FALSE(job->GetParameterValueForKey("PREVIEW_IMAGE_FILE").IsNull());
    EXPECT_EQ(NSApp.AttachedSheet(*window), nullptr);
  }
  // The bitmap outlives the job and the engine's other holders.
  ASSERT_NE(kept, nullptr);
  EXPECT_GT(kept->PixelsWide(), 300);
  // Adds up the first byte of every row. Reading them shows the pixels are still held, and a sum
  // above zero that they aren't all blank. Stepping by bytesPerRow allows for padded rows.
  long sum = 0;
  const NSBitmapImageRep::RGBRows rows = kept->RGB();
  for (int y = 0; y < kept->PixelsHigh(); ++y)
    sum += rows.pixels[std::size_t(y) * rows.bytesPerRow];
  EXPECT_GT(sum, 0);
  std::vector<std::string> sheets;
  for (const std::string& line : fRecording->Journal()) {
    // The closing line contains the same words, so one search finds both. Exactly two matches, in
    // order, mean the sheet opened once and closed once, although several calls try to close it.
    if (line.find("sheet StitchProgress") != std::string::npos) sheets.push_back(line);
  }
  EXPECT_THAT(sheets, ::testing::ElementsAre(::testing::StartsWith("sheet StitchProgress on "),
                                             "end sheet StitchProgress"));
}

}  // namespace
