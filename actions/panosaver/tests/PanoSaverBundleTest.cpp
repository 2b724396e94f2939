// panosaver.action as a workflow's step, on its job's thread, the main thread running the
// application under the recording backend; the save panel answered ahead.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/OrvWorkflow.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/imageio/ImageIO.h"
#include "tests/support/AsUser.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"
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

// Stores a preference of this process's application domain, as the action does.
void SetPreference(const char* key, const PlistValue& value) {
  const orv::cf::CFHolder<CFStringRef> k(
      CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  const orv::cf::CFHolder<CFPropertyListRef> v(value.CreateCFPropertyList());
  CFPreferencesSetAppValue(k.get(), v.get(), kCFPreferencesCurrentApplication);
}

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

// The panel opens in the folder last saved to while it is there, else in ~/Pictures: a bare
// name entered is saved in the folder the panel opened in.
TEST_F(PanoSaverBundleTest, ThePanelOpensInTheLastFolderElseInPictures) {
  fFolder.MakeFolder("Pictures");
  const std::string kept = fFolder.MakeFolder("kept");
  const struct {
    const char* name;
    std::string last;
    std::string folder;
  } rows[] = {{"there", kept, kept},
              {"vanished", fFolder.PathOf("gone"), fFolder.PathOf("Pictures")},
              {"a file", fFolder.Write("plain", "x"), fFolder.PathOf("Pictures")}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetPreference("OrvPanoSaver_LastSavedPath", PlistValue(row.last));
    const auto job = Save(std::string(row.name) + ".jpg");
    const std::string out = row.folder + "/" + row.name + ".jpg";
    EXPECT_NE(orv::imageio::ImageSource::CreateWithFile(out), nullptr) << out;
    ASSERT_EQ(job->Data().size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<OrvActionData>(job->Data()[0].AsObject())->GetURL(), out);
  }
}

// With the box on, the saved file is opened by "Preview": its launch-table row (xdg-open, as
// the shipped row is; a recording script here), or xdg-open from PATH without a row.
TEST_F(PanoSaverBundleTest, TheBoxOnOpensTheSavedFileWithPreview) {
  fEnv.Set("PATH", fFolder.PathOf("bin") + ":/usr/bin:/bin");
  const std::string xdgOpen = orv_test::InstallRecordingScript(fFolder, "xdg-open");
  const std::string out = fFolder.MakeFolder("Pictures") + "/opened.jpg";
  for (const bool row : {true, false}) {
    SCOPED_TRACE(row ? "the Preview row" : "no row");
    fFolder.Write("prefs/User/com.orv.launchservices.plist",
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                              "version=\"1.0\"><dict><key>Applications</key><array>") +
                      (row ? "<dict><key>creator</key><string>prvw</string><key>program</key>"
                             "<string>" +
                                 xdgOpen +
                                 "</string><key>name</key><string>Preview</string><key>kind</"
                                 "key><string>command</string></dict>"
                           : std::string()) +
                      "</array></dict></plist>\n");
    SetPreference("OrvPanoSaver_OpenInPreview", PlistValue(1));
    orv_test::LaunchRecord record(fFolder, row ? "row" : "path");
    Save(out);
    bool ok = false;
    EXPECT_EQ(record.Arguments(&ok), std::vector<std::string>{out});
    EXPECT_TRUE(ok);
    EXPECT_EQ(NSUserDefaults::StandardUserDefaults().ObjectForKey("OrvPanoSaver_OpenInPreview"),
              PlistValue(1));
  }
}

// A folder the user may not change: the panel's check tells so by an alert naming the file and
// the folder while the panel stays up; the script then cancels it. Root may change any folder,
// so under root the run is made by `nobody` in a child, which answers whether its checks held.
TEST_F(PanoSaverBundleTest, AnUnwritableFolderIsToldByAnAlertWhileThePanelStaysUp) {
  const std::string locked = fFolder.MakeFolder("locked");
  const auto check = [&] {
    std::string message;
    fRecording->OnModal("Alert", [&message](NSWindow& panel) {
      message = std::static_pointer_cast<NSTextField>(panel.FindView("message"))->StringValue();
      std::static_pointer_cast<NSButton>(panel.FindView("default"))->PerformClick();
    });
    const auto job = Save(locked + "/kept out.jpg");
    EXPECT_EQ(message, "“kept out.jpg” cannot be saved in “" + locked +
                           "”: you may not change that folder.");
    const std::vector<std::string>& journal = fRecording->Journal();
    const auto alertEnded = std::find(journal.begin(), journal.end(), "end modal Alert");
    EXPECT_NE(alertEnded, journal.end());
    EXPECT_NE(std::find_if(alertEnded, journal.end(),
                           [](const std::string& line) { return line.rfind("end sheet", 0) == 0; }),
              journal.end())
        << "the panel ended before the alert";
    EXPECT_TRUE(job->IsTerminated());
    EXPECT_TRUE(job->Data().empty());
    EXPECT_FALSE(std::filesystem::exists(locked + "/kept out.jpg"));
  };
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    check();
    return;
  }
  const struct passwd* nobody = orv_test::Nobody();
  if (nobody == nullptr) GTEST_SKIP() << "running as root and there is no user nobody";
  // Everything the run writes belongs to nobody; the locked folder stays root's, 0755.
  ASSERT_EQ(::chmod(fFolder.Path().c_str(), 0755), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fFolder.Path())) {
    if (entry.path() != locked) {
      ASSERT_EQ(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
  }
  ASSERT_EQ(::chown(fFolder.Path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const int status = orv_test::RunAsUser(*nobody, [&] {
    check();
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << "the child's checks failed (its output is above)";
}

TEST_F(PanoSaverBundleTest, CancelLeavesNoItemsNoParametersAndStopsTheWorkflow) {
  const auto job = Save(std::nullopt);
  EXPECT_TRUE(job->IsTerminated());
  EXPECT_TRUE(job->Data().empty());
  EXPECT_TRUE(job->Parameters().empty());
}

}  // namespace
