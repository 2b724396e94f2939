// panosaver.action as a workflow's step, on its job's thread, the main thread running the
// application under the recording backend; the save panel answered ahead.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/OrvWorkflow.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/imageio/ImageIO.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

using orv::actions::OrvActionData;
using orv::actions::OrvActionJob;

// Tells the main thread, through its queue, that the run has ended.
class EndsTheRun final : public orv::actions::OrvActionJobDelegate {
 public:
  void WorkflowDidEnd(const std::shared_ptr<orv::actions::OrvWorkflow>&, OrvActionJob&) override {
    orv::appkit::PerformOnMainThread([this] { fEnded = true; });
  }
  bool fEnded = false;
};

class PanoSaverBundleTest : public ::testing::Test {
 protected:
  PanoSaverBundleTest() {
    fEnv.Set("ORV_ROOT", ORV_BUILD_ROOT)
        .Set("TMPDIR", fFolder.PathOf("tmp"))
        .Set("HOME", fFolder.Path())
        .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("XDG_CONFIG_HOME", fFolder.PathOf("config"));
    fFolder.MakeFolder("tmp");
    auto recording = std::make_unique<orv::appkit::RecordingBackend>();
    fRecording = recording.get();
    orv::appkit::UseBackend(std::move(recording));
  }
  ~PanoSaverBundleTest() override { orv::appkit::UseBackend(nullptr); }

  // Runs the step with the panel answered `answer`; the job afterwards.
  std::shared_ptr<OrvActionJob> Save(std::optional<std::string> answer) {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(80 * 60 * 3, 90);
    auto image = NSBitmapImageRep::WithBitmapData(pixels->data(), pixels, 80, 60, 8, 3, false,
                                                  NSCalibratedRGBColorSpace, 80 * 3);
    auto job = std::make_shared<OrvActionJob>(
        std::make_shared<orv::actions::OrvWorkflow>(PlistValue::Dictionary{
            {"Workflow",
             PlistValue::Dictionary{{"Steps", PlistValue::Array{PlistValue::Dictionary{
                                                  {"OrvActionName", "panosaver.action"}}}}}}}));
    auto window = std::make_shared<NSWindow>();
    NSApp.Register(window);
    job->SetParameterValue(window, "WINDOW_REFERENCE");
    job->SetParameterValue(image, "IMAGE_REPRESENTATION");
    job->SetParameterValue("p-Panorama.jpg", "RECOMMENDED_FILE_NAME");
    job->AddData(OrvActionData::ActionDataWithFilepath("/tiles/a.jpg"));
    EndsTheRun delegate;
    job->SetDelegate(&delegate);
    orv::appkit::AnswerNextSavePanel(std::move(answer));
    job->RunWorkflowInThread(true);
    // The main loop serves the panel's work until the run's end comes through its queue.
    while (!delegate.fEnded) fRecording->RunUntil(1.0);
    NSThread::WaitForDetachedThreads();
    job->SetDelegate(nullptr);
    return job;
  }

  orv::appkit::RecordingBackend* fRecording = nullptr;
  orv_test::TempFolder fFolder{"panosaver-bundle"};
  orv_test::EnvironmentScope fEnv;
};

TEST_F(PanoSaverBundleTest, SaveWritesTheJpegAndLeavesOneItemForItAndThePreferences) {
  const std::string out = fFolder.MakeFolder("Pictures/out") + "/mine.jpg";
  const auto job = Save(out);
  EXPECT_FALSE(job->IsTerminated());
  const auto source = orv::imageio::ImageSource::CreateWithFile(out);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Type(), "public.jpeg");
  const PlistValue::Array data = job->Data();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<OrvActionData>(data[0].AsObject())->GetURL(), out);
  EXPECT_TRUE(job->Parameters().empty());
  EXPECT_EQ(NSUserDefaults::StandardUserDefaults().ObjectForKey("OrvPanoSaver_LastSavedPath"),
            PlistValue(fFolder.PathOf("Pictures/out")));
  EXPECT_EQ(NSUserDefaults::StandardUserDefaults().ObjectForKey("OrvPanoSaver_OpenInPreview"),
            PlistValue(0));
}

TEST_F(PanoSaverBundleTest, CancelLeavesNoItemsNoParametersAndStopsTheWorkflow) {
  const auto job = Save(std::nullopt);
  EXPECT_TRUE(job->IsTerminated());
  EXPECT_TRUE(job->Data().empty());
  EXPECT_TRUE(job->Parameters().empty());
}

}  // namespace
