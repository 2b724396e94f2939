// The tool windows with the real engine on the simulated scanner, in this
// process on the recording backend: what their controls change in the
// preview's own pixels. Each row needs an image stage of the engine and is
// skipped, naming the class, while that stage is not registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFPreferences.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/pipeline/model/StageRegistry.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/tools/ToolPanels.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"

namespace {

// Hears one notification.
struct Listener : NSObject {
  bool posted = false;
  void Heard(const NSNotification&) { posted = true; }
};

// The stage `name` is there, else the row is skipped naming it.
#define ORV_NEEDS_STAGE(name)                                           \
  if (orv::model::StageRegistry::Instance().Find(name) == nullptr) {    \
    GTEST_SKIP() << name << " is not registered: the row waits for it"; \
  }

class LaterStagesTest : public ::testing::Test {
 protected:
  LaterStagesTest() {
    folder.MakeFolder("config");
    folder.MakeFolder("tmp");
    folder.Write("script.plist", orv_test::kSimulatedScannerScript);
    env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
        .Set("HOME", folder.Path())
        .Set("TMPDIR", folder.PathOf("tmp"))
        .Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_SCANNER_SIM_SCRIPT", folder.PathOf("script.plist"))
        .Unset("ORV_PREFS_ROOT");
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
    auto backend = std::make_unique<orv::appkit::RecordingBackend>();
    recording = backend.get();
    orv::appkit::UseBackend(std::move(backend));
    RegisterScanwiseClasses();
    RegisterToolPanelClasses();
    Controller::SetResourcesFolder(ORV_SCANWISE_RESOURCES);
    ScanwiseResourcesFolder() = ORV_SCANWISE_RESOURCES;
    nib =
        orv::appkit::LoadNib(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist");
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    if (controller) controller->ApplicationDidFinishLaunching();
  }
  ~LaterStagesTest() override {
    tools.clear();
    if (gsKivraPtr && controller && controller->Facade()) controller->Facade()->Shutdown();
    controller.reset();
    nib.objects.clear();
    NSNotificationCenter::ResetForTesting();
  }
  template <class T>
  std::shared_ptr<T> Tool(const char* name) {
    auto tool = std::dynamic_pointer_cast<T>(MakeToolPanel(name));
    EXPECT_TRUE(tool && tool->Loaded()) << name;
    if (!tool) return nullptr;
    tool->SetScanControl(controller->Facade());
    tool->InitValues();
    tools.push_back(tool);
    return tool;
  }
  // A preview to its end (the main loop run until the engine's end of the
  // pass is heard, a minute at most: a lost notification must not hang).
  bool Preview() {
    auto listener = std::make_shared<Listener>();
    NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                      std::string("ScanEndedNotification"));
    controller->Scan(nullptr);
    for (int i = 0; i < 600 && !listener->posted; ++i) recording->RunUntil(0.1);
    NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
    return listener->posted && controller->Facade()->ImageRef();
  }
  // The engine's next end of a pass (the preview drawn again after a
  // change), the main loop run meanwhile; ten seconds at most.
  bool Rendered() {
    auto listener = std::make_shared<Listener>();
    NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                      std::string("ScanEndedNotification"));
    for (int i = 0; i < 100 && !listener->posted; ++i) recording->RunUntil(0.1);
    NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
    return listener->posted;
  }
  // The preview's pixels that are black in every sample, and those that
  // are neither black nor white.
  struct Census {
    std::int64_t black = 0, grey = 0, all = 0;
  };
  Census Count() const {
    Census c;
    const auto image = controller->Facade()->ImageRef();
    if (!image || !image->data) return c;
    for (std::int32_t y = 0; y < image->height; ++y) {
      const std::uint8_t* row = image->data + std::size_t(y) * image->bytesPerRow;
      for (std::int32_t x = 0; x < image->width; ++x) {
        int lo = 255, hi = 0;
        if (image->bitsPerPixel == 1) {
          lo = hi = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        } else if (image->bitsPerPixel == 4) {
          lo = hi = ((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF) * 17;
        } else {
          const int samples = image->bitsPerPixel / 8;
          for (int s = 0; s < samples; ++s) {
            lo = std::min<int>(lo, row[x * samples + s]);
            hi = std::max<int>(hi, row[x * samples + s]);
          }
        }
        ++c.all;
        c.black += hi == 0;
        c.grey += lo > 0 && hi < 255;
      }
    }
    return c;
  }

  orv_test::TempFolder folder{"orv-tools-engine"};
  orv_test::EnvironmentScope env;
  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
  std::vector<std::shared_ptr<NibToolPanel>> tools;
};

TEST_F(LaterStagesTest, TheExposureHistogramIsThePreviews) {
  ORV_NEEDS_STAGE("ThistoTran");
  ASSERT_TRUE(controller && controller->Facade());
  auto tool = Tool<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  ASSERT_TRUE(Preview());
  std::int32_t count = 0;
  controller->Facade()->get_autoExposeHistoPixCount(&count);
  ASSERT_GT(count, 1);
  const std::shared_ptr<ExHistogramView> view = tool->HistogramView();
  // Heard from the engine during the preview: built columns, the tallest
  // one point below the top.
  const auto& built = view->Built();
  const std::int32_t height = std::int32_t(view->Bounds().size.height);
  EXPECT_EQ(*std::max_element(built.begin(), built.end()), height - 1);
  const orv::appkit::Pixels p = orv::appkit::DrawView(*view);
  // Each column's bottom pixel is its own grey (columns of height 0 are
  // black there), never the grey of a view with nothing to show.
  int drawn = 0;
  for (int x = 0; x < p.width; ++x) {
    const unsigned char* px = p.rgba.data() + (std::size_t(p.height - 1) * p.width + x) * 4;
    drawn += built[std::size_t(x)] > 0 && px[0] != 128;
  }
  EXPECT_GT(drawn, 10);
}

TEST_F(LaterStagesTest, TheHighlightAlarmBlackensClippedPreviewPixels) {
  ORV_NEEDS_STAGE("Tclip");
  ASSERT_TRUE(controller && controller->Facade());
  auto tool = Tool<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  // Highlights pulled down, so the light part of the bed clips.
  controller->Facade()->put_Highlight(100);
  ASSERT_TRUE(Preview());
  const Census before = Count();
  auto alarm = std::dynamic_pointer_cast<NSButton>(tool->FindView("mHighlightsAlarmButton"));
  ASSERT_TRUE(alarm);
  alarm->SetState(1);
  alarm->SendAction();
  ASSERT_TRUE(Preview());
  const Census after = Count();
  EXPECT_GT(after.black, before.black + before.all / 100)
      << "black pixels " << before.black << " → " << after.black << " of " << after.all;
  // Closing the panel puts the alarm off: the next preview is as before.
  tool->Close();
  ASSERT_TRUE(Preview());
  EXPECT_EQ(Count().black, before.black);
}

TEST_F(LaterStagesTest, TheThresholdMakesLineArtOfThePreview) {
  ORV_NEEDS_STAGE("Tthreshold");
  ASSERT_TRUE(controller && controller->Facade());
  controller->Facade()->put_ImageType(6);
  auto tool = Tool<ThresholdTool>("ThresholdTool");
  ASSERT_TRUE(tool);
  auto field = std::dynamic_pointer_cast<NSTextField>(tool->FindView("mThresholdEdit"));
  ASSERT_TRUE(field && field->IsEnabled());
  ASSERT_TRUE(Preview());
  std::int64_t black[2] = {};
  const char* const levels[] = {"64", "192"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(levels[i]);
    field->SetStringValue(levels[i]);
    field->SendAction();
    // The engine draws the preview again with the new threshold.
    ASSERT_TRUE(Rendered());
    const Census c = Count();
    ASSERT_GT(c.all, 0);
    black[i] = c.black;
  }
  // A pixel is white above the threshold: the higher one blackens more.
  EXPECT_GT(black[1], black[0] + black[0] / 2) << black[0] << " then " << black[1];
}

}  // namespace
