// The window on the Qt backend (offscreen) with the real engine on the
// simulated scanner, in a process of its own: a preview, a drag through
// Qt's pointer and Accept with the save panel answered, while the scanner's
// reads are slowed. The save panel with its accessory and the thermometer
// over the final are written to build/screens/scanui_e2e/; a click on the
// window's button during the final is never performed, the same click
// after it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/Thermometer.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Observer : NSObject {
  std::function<void()> heard;
  void Heard(const NSNotification&) { heard(); }
};

class Presses final : public orv::appkit::Responder {
 public:
  int count = 0;
  Presses() {
    DeclareAction("press:", [this](NSObject*) { ++count; });
  }
};

void Later(std::function<void()> work) {
  NSTimer::ScheduledTimerWithTimeInterval(0, [work](NSTimer&) { work(); });
}

// A click in the middle of `view` through Qt's pointer events.
bool Click(NSView& view) {
  const NSRect b = view.Bounds();
  const NSPoint middle{b.size.width / 2, b.size.height / 2};
  return orv::appkit::DragInView(view, middle, middle);
}

// Answers the save panel once it is the key window of its modal run,
// written as a PNG first.
void GrabAndAnswerSavePanel(const std::string& png, const std::string& path, bool* grabbed) {
  orv::appkit::PerformOnMainThread([=] {
    auto panel = std::dynamic_pointer_cast<NSSavePanel>(NSApp.KeyWindow());
    if (!panel || !NSApp.InModalRun()) return GrabAndAnswerSavePanel(png, path, grabbed);
    *grabbed = orv::appkit::GrabToPNG(*panel, png);
    orv::appkit::AnswerSavePanel(*panel, path);
  });
}

TEST(ScanwiseQtTest, AFinalTakesNoClickOnTheWindowAndShowsItsThermometer) {
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanui_e2e";
  fs::create_directories(screens);
  orv_test::TempFolder folder{"orv-scanwise-qt"};
  folder.MakeFolder("config");
  folder.MakeFolder("tmp");
  folder.MakeFolder("out");
  std::string script = orv_test::kSimulatedScannerScript;
  const std::string product = "<key>1025</key><dict>";
  script.insert(script.find(product) + product.size(),
                "<key>latency</key><dict><key>scanner.read</key><integer>20</integer></dict>");
  folder.Write("script.plist", script);
  // The saved file's folder is not opened.
  folder.Write("config/com.orv.scanwise.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>OpenFolder</key><integer>0</integer></dict></plist>\n");
  orv_test::EnvironmentScope env;
  env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
      .Set("HOME", folder.Path())
      .Set("TMPDIR", folder.PathOf("tmp"))
      .Set("ORV_ROOT", ORV_SIM_ROOT)
      .Set("ORV_SCANNER_SIM_SCRIPT", folder.PathOf("script.plist"))
      .Set("QT_QPA_PLATFORM", "offscreen")
      .Unset("ORV_PREFS_ROOT");
  orv::appkit::UseBackend(orv::appkit::MakeQtBackend());
  RegisterScanwiseClasses();
  Controller::SetResourcesFolder(ORV_SCANWISE_RESOURCES);
  orv::appkit::NibResult nib =
      orv::appkit::LoadNib(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist");
  auto controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
  ASSERT_TRUE(controller) << nib.error;
  NSApp.SetDelegate(controller);

  const std::string path = folder.PathOf("out/scan.tif");
  auto presses = std::make_shared<Presses>();
  bool panelGrabbed = false, thermometerGrabbed = false, clickedInStep = false, sent = false;
  int pressesDuringFinal = -1;
  long stepsBefore = 0, stepsAfter = 0;
  std::shared_ptr<NSButton> button;

  auto ended = std::make_shared<Observer>();
  ended->heard = [&] {
    NSNotificationCenter::DefaultCenter().RemoveObserver(ended.get());
    Later([&] {
      auto view = std::dynamic_pointer_cast<NSView>(controller->OutletNamed("mScanView"));
      ASSERT_TRUE(view && orv::appkit::DragInView(*view, {450, 60}, {200, 260}));
      // The window's button that starts a scan counts its clicks instead.
      button = std::dynamic_pointer_cast<NSButton>(controller->OutletNamed("mAcceptButton"));
      ASSERT_TRUE(button && button->IsEnabled());
      button->SetTarget(presses);
      button->SetAction("press:");
      GrabAndAnswerSavePanel(screens + "/save-panel.png", path, &panelGrabbed);
      stepsBefore = orv::appkit::ModalSessionSteps();
      controller->Accept(nullptr);
      stepsAfter = orv::appkit::ModalSessionSteps();
      pressesDuringFinal = presses->count;
      // Out of the final the same click is performed.
      Click(*button);
      NSApp.Terminate();
    });
  };
  NSNotificationCenter::DefaultCenter().AddObserver(ended, &Observer::Heard,
                                                    std::string("ScanEndedNotification"));
  auto progress = std::make_shared<Observer>();
  progress->heard = [&] {
    if (!controller->m_bSaveToFile) return;
    // The thermometer as the final moves it (the last picture kept).
    const bool first = !thermometerGrabbed;
    thermometerGrabbed =
        orv::appkit::GrabToPNG(*controller->ThermometerPanel(), screens + "/thermometer.png");
    if (!first) return;
    // Work the main loop serves next: within the thermometer's step.
    orv::appkit::PerformOnMainThread([&] {
      clickedInStep = NSApp.InModalSessionStep();
      sent = Click(*button);
    });
  };
  NSNotificationCenter::DefaultCenter().AddObserver(progress, &Observer::Heard,
                                                    std::string("UpdateThermometerNotification"));
  Later([&] { controller->Scan(nullptr); });
  NSApp.Run();

  EXPECT_TRUE(panelGrabbed);
  EXPECT_TRUE(thermometerGrabbed);
  EXPECT_GT(stepsAfter, stepsBefore);
  EXPECT_TRUE(sent);
  EXPECT_TRUE(clickedInStep);
  EXPECT_EQ(pressesDuringFinal, 0);
  EXPECT_EQ(presses->count, 1);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(fs::exists(folder.PathOf("out/scan01.tif")));
  NSNotificationCenter::DefaultCenter().RemoveObserver(progress.get());
  controller.reset();
  nib.objects.clear();
}

}  // namespace
