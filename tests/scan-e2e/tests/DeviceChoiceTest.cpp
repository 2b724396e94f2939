// Scanwise started on the simulator with a scanner on the bus and an
// all-in-one on the network, no device chosen at launch: the real engine
// asks which to open, the window shows the device sheet and the engine goes
// on with the device the user picked (the simulator's journal says which
// bundle it set up). On the recording backend in this process; on the Qt
// backend (offscreen) the sheet is written to build/screens/scanui_window/.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFPreferences.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/DevicePanels.h"
#include "scanner/ui/ScanControl.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

const std::string kNib = std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist";
// The all-in-one the simulator's finder names.
const std::string kAiOModel = "Orvane AiO 3100";
const std::string kAiOEntry =
    "<key>all-in-one</key><dict><key>uri</key><string>usb://Orv/AiO3100"
    "</string><key>model</key><string>" +
    kAiOModel + "</string></dict>";
// The model name of the simulated scanner's product 0x0401.
const std::string kScannerModel = "Orv Scanvela Sim 0401";

// What the device sheet showed and where, as the user met it.
struct SheetSeen {
  int runs = 0;
  bool onMainWindow = false;
  std::string scannerTitle, aioTitle;
};

// The simulator's script of the tests, with the all-in-one when `aio`.
std::string Script(bool aio) {
  std::string script = orv_test::kSimulatedScannerScript;
  if (aio) {
    const std::string at = "<dict>";
    script.insert(script.find(at) + at.size(), kAiOEntry);
  }
  return script;
}

class DeviceChoiceTest : public ::testing::Test {
 protected:
  DeviceChoiceTest() {
    folder.MakeFolder("config");
    folder.MakeFolder("tmp");
    env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
        .Set("HOME", folder.Path())
        .Set("TMPDIR", folder.PathOf("tmp"))
        .Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_SCANNER_SIM_SCRIPT", folder.PathOf("script.plist"))
        .Set("ORV_SCANNER_SIM_RECORD", folder.PathOf("journal"))
        .Unset("ORV_PREFS_ROOT");
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  }
  ~DeviceChoiceTest() override { Unload(); }
  // The engine shut down, the controller, its nib and the default centre's
  // observers forgotten.
  void Unload() {
    if (gsKivraPtr && controller && controller->Facade()) controller->Facade()->Shutdown();
    controller.reset();
    nib.objects.clear();
    NSNotificationCenter::ResetForTesting();
  }
  // The main nib's controller, launched with no device chosen.
  void Launch() {
    RegisterScanwiseClasses();
    Controller::SetResourcesFolder(ORV_SCANWISE_RESOURCES);
    nib = orv::appkit::LoadNib(kNib);
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    ASSERT_TRUE(controller) << nib.error;
    ASSERT_EQ(controller->m_Device, 0);
  }
  // On the recording backend: the buttons pressed, in order, in the device
  // sheet whenever it runs; what it showed goes to `seen`.
  void LaunchPressing(bool aio, std::vector<std::string> buttons) {
    folder.Write("script.plist", Script(aio));
    auto backend = std::make_unique<orv::appkit::RecordingBackend>();
    recording = backend.get();
    orv::appkit::UseBackend(std::move(backend));
    Launch();
    if (HasFatalFailure()) return;
    recording->OnModal("DeviceSelection", [this, buttons](NSWindow& panel) {
      Look(panel);
      for (const std::string& b : buttons) {
        auto button = Button(panel, b.c_str());
        ASSERT_TRUE(button) << b;
        button->PerformClick();
      }
    });
    controller->ApplicationDidFinishLaunching();
  }
  static std::shared_ptr<NSButton> Button(NSWindow& panel, const char* name) {
    return std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView(name));
  }
  void Look(NSWindow& panel) {
    ++seen.runs;
    seen.onMainWindow = NSApp.AttachedSheet(*controller->MainWindow()).get() == &panel;
    auto scanner = Button(panel, "mScanvelaButton");
    auto aio = Button(panel, "mAiOButton");
    seen.scannerTitle = scanner ? scanner->Title() : "";
    seen.aioTitle = aio ? aio->Title() : "";
  }
  // The product ids the simulator's driver bundle was set up for, in order.
  std::vector<std::string> ProductsSetUp() const {
    std::vector<std::string> ids;
    std::istringstream journal(orv_test::ReadFile(folder.PathOf("journal")));
    for (std::string line; std::getline(journal, line);) {
      if (line.rfind("SetProductID ", 0) == 0) ids.push_back(line.substr(13));
    }
    return ids;
  }
  std::int32_t DeviceUsed() const {
    std::int32_t device = -1;
    if (controller && controller->Facade()) controller->Facade()->get_DeviceUsed(&device);
    return device;
  }

  orv_test::TempFolder folder{"orv-device-choice"};
  orv_test::EnvironmentScope env;
  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
  SheetSeen seen;
};

// OK on either device: the sheet on the main window with the two devices'
// names, the engine told the choice and opening that device.
TEST_F(DeviceChoiceTest, TheChosenDeviceIsTheOneTheEngineOpens) {
  const struct {
    const char* name;
    std::vector<std::string> pressed;
    std::int32_t answer;
    const char* product;  // as the simulator journals it
  } rows[] = {
      {"the all-in-one", {"mAiOButton", "mOKButton"}, 2, "pid=1281"},
      {"the scanner", {"mAiOButton", "mScanvelaButton", "mOKButton"}, 1, "pid=1025"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    seen = {};
    fs::remove(folder.PathOf("journal"));
    Unload();
    LaunchPressing(true, row.pressed);
    if (HasFatalFailure()) return;
    EXPECT_EQ(seen.runs, 1);
    EXPECT_TRUE(seen.onMainWindow);
    EXPECT_EQ(seen.scannerTitle, kScannerModel);
    EXPECT_EQ(seen.aioTitle, kAiOModel);
    EXPECT_EQ(controller->DeviceSelectionPanel()->result(), row.answer);
    EXPECT_FALSE(controller->DeviceSelectionPanel()->IsVisible());
    EXPECT_EQ(DeviceUsed(), row.answer);
    EXPECT_EQ(ProductsSetUp(), std::vector<std::string>{row.product});
    EXPECT_FALSE(NSApp.IsTerminated());
  }
}

// Cancel: the engine's call answered 0 and returned before the application
// quits, which it then does from the main loop.
TEST_F(DeviceChoiceTest, ACancelledChoiceQuitsFromTheMainLoop) {
  LaunchPressing(true, {"mAiOButton", "mCancelButton"});
  if (HasFatalFailure()) return;
  EXPECT_EQ(seen.runs, 1);
  EXPECT_TRUE(seen.onMainWindow);
  EXPECT_EQ(controller->DeviceSelectionPanel()->result(), 0);
  EXPECT_FALSE(NSApp.IsTerminated());
  // The quit is the main loop's next work: run it until then (a minute at
  // most, so that a lost quit fails rather than hangs).
  for (int i = 0; i < 600 && !NSApp.IsTerminated(); ++i) recording->RunUntil(0.1);
  EXPECT_TRUE(NSApp.IsTerminated());
}

// With only the scanner there is nothing to ask: the engine opens it.
TEST_F(DeviceChoiceTest, OnlyAScannerAsksNothing) {
  LaunchPressing(false, {"mAiOButton", "mOKButton"});
  if (HasFatalFailure()) return;
  EXPECT_EQ(seen.runs, 0);
  EXPECT_EQ(DeviceUsed(), 1);
  EXPECT_EQ(ProductsSetUp(), std::vector<std::string>{"pid=1025"});
  for (const std::string& line : recording->Journal()) {
    EXPECT_EQ(line.find("DeviceSelection"), std::string::npos) << line;
  }
}

// On the Qt backend: the sheet as it stands over the window, written as a
// PNG once it is the modal run's panel, then the all-in-one chosen.
TEST_F(DeviceChoiceTest, TheSheetIsWrittenAsAPicture) {
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanui_window";
  fs::create_directories(screens);
  const std::string png = screens + "/device-selection.png";
  fs::remove(png);
  folder.Write("script.plist", Script(true));
  env.Set("QT_QPA_PLATFORM", "offscreen");
  orv::appkit::UseBackend(orv::appkit::MakeQtBackend());
  Launch();
  if (HasFatalFailure()) return;
  NSApp.SetDelegate(controller);
  bool grabbed = false;
  std::int32_t device = -1;
  // Once the modal run is over and launching has finished (a timer of the
  // main loop's default mode, silent during modal runs), the engine's
  // device is read and the application ends.
  const auto finish = [&](NSTimer&) {
    device = DeviceUsed();
    NSApp.Terminate();
  };
  // Asked again at each turn of the main loop until a modal run is up (or
  // launching finished without one: nothing is answered then, the row
  // fails rather than hangs).
  std::function<void()> answer = [&] {
    if (!NSApp.InModalRun()) {
      if (controller->m_bLaunchingFinished) return NSApp.Terminate();
      return orv::appkit::PerformOnMainThread(answer);
    }
    const std::shared_ptr<DeviceSelection>& panel = controller->DeviceSelectionPanel();
    Look(*panel);
    grabbed = orv::appkit::GrabToPNG(*panel, png);
    Button(*panel, "mAiOButton")->PerformClick();
    Button(*panel, "mOKButton")->PerformClick();
    NSTimer::ScheduledTimerWithTimeInterval(0, finish);
  };
  orv::appkit::PerformOnMainThread(answer);
  NSApp.Run();
  EXPECT_TRUE(grabbed);
  EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 0u);
  EXPECT_EQ(seen.runs, 1);
  EXPECT_TRUE(seen.onMainWindow);
  EXPECT_EQ(seen.scannerTitle, kScannerModel);
  EXPECT_EQ(seen.aioTitle, kAiOModel);
  EXPECT_EQ(device, 2);
}

}  // namespace
