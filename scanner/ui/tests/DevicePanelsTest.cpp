// The device question and the resolution warning on the recording backend
// with the recording engine: the launch's device answers at once; without
// one the device sheet asks (the scanner's button on at first, the radio
// pair keeping one on) and a cancel answers 0, then quits from the main
// loop; the resolution warning opens with the automatic fix chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/DevicePanels.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

class DevicePanelsTest : public orv_test::ControllerFixture {
 protected:
  DevicePanelsTest() : ControllerFixture("orv-device-panels") {}
  void Launch() {
    ControllerFixture::Launch();
    recording->ClearJournal();
  }
  // The buttons pressed, in order, in the panel `name` when it runs.
  void Press(const std::string& name, std::vector<std::string> buttons) {
    recording->OnModal(name, [buttons](NSWindow& panel) {
      for (const std::string& b : buttons) {
        auto button = ButtonOf(panel, b.c_str());
        ASSERT_TRUE(button) << b;
        button->PerformClick();
      }
    });
  }
  bool Journalled(const std::string& line) const { return Count(line) > 0; }
  std::string SheetOnWindow(const std::string& panel) const {
    return "sheet " + panel + " on " + controller->MainWindow()->Name();
  }
};

TEST_F(DevicePanelsTest, TheLaunchsDeviceOrTheUsersChoiceAnswersTheEngine) {
  Launch();
  struct Row {
    const char* name;
    std::int32_t device;               // m_Device
    std::vector<std::string> pressed;  // in the sheet, when it is asked
    std::int32_t answer;
  };
  const Row rows[] = {
      {"the launch's scanner", 1, {}, 1},
      {"the launch's all-in-one", 2, {}, 2},
      {"another launch value", 7, {}, 2},
      {"asked, OK", 0, {"mOKButton"}, 1},
      {"asked, the all-in-one", 0, {"mAiOButton", "mOKButton"}, 2},
      {"asked, the all-in-one then the scanner",
       0,
       {"mAiOButton", "mScanvelaButton", "mOKButton"},
       1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    recording->ClearJournal();
    controller->m_Device = r.device;
    Press("DeviceSelection", r.pressed);
    EXPECT_EQ(controller->Facade()->getDevice(), r.answer);
    const bool asked = r.device == 0;
    EXPECT_EQ(Journalled(SheetOnWindow("DeviceSelection")), asked);
    EXPECT_EQ(Journalled("modal DeviceSelection"), asked);
    EXPECT_EQ(Journalled("end sheet DeviceSelection"), asked);
    EXPECT_FALSE(controller->DeviceSelectionPanel()->IsVisible());
    // One of the pair is on.
    auto on = [&](const char* name) {
      return std::dynamic_pointer_cast<NSButton>(
                 controller->DeviceSelectionPanel()->ContentView()->FindView(name))
                 ->State() == NSOnState;
    };
    EXPECT_NE(on("mScanvelaButton"), on("mAiOButton"));
    // The sheet opens again with the scanner chosen, whatever was chosen.
    auto scanner = std::dynamic_pointer_cast<NSButton>(
        controller->DeviceSelectionPanel()->ContentView()->FindView("mScanvelaButton"));
    ASSERT_TRUE(scanner);
    scanner->PerformClick();
  }
  EXPECT_FALSE(NSApp.IsTerminated());
}

TEST_F(DevicePanelsTest, ACancelledChoiceAnswersZeroThenQuits) {
  Launch();
  Press("DeviceSelection", {"mAiOButton", "mCancelButton"});
  EXPECT_EQ(controller->Facade()->getDevice(), 0);
  // Not from within the engine's call.
  EXPECT_FALSE(NSApp.IsTerminated());
  recording->RunUntil(0.1);
  EXPECT_TRUE(NSApp.IsTerminated());
}

TEST_F(DevicePanelsTest, TheDeviceButtonsCarryTheDevicesNames) {
  auto panel = std::make_shared<DeviceSelection>(std::string(ORV_SCANWISE_RESOURCES) +
                                                 "/en.lproj/DeviceSelection.nib.plist");
  ASSERT_TRUE(panel->Loaded());
  panel->InitalizeWithScanvelaAiO("Orvane 9000", "Orvane AiO 12");
  auto title = [&](const char* name) {
    return std::dynamic_pointer_cast<NSButton>(panel->ContentView()->FindView(name))->Title();
  };
  EXPECT_EQ(title("mScanvelaButton"), "Orvane 9000");
  EXPECT_EQ(title("mAiOButton"), "Orvane AiO 12");
}

TEST_F(DevicePanelsTest, TheResolutionWarningOpensWithTheFixChosen) {
  Launch();
  struct Row {
    const char* name;
    std::vector<std::string> pressed;
    bool fix;
  };
  const Row rows[] = {
      {"OK", {"mOKButton"}, true},
      {"let me change it", {"mAllowMeToFixButton", "mOKButton"}, false},
      {"let me, then the fix", {"mAllowMeToFixButton", "mFixResolutionButton", "mOKButton"}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    recording->ClearJournal();
    bool fixOnAtFirst = false;
    recording->OnModal("ResolutionTooHigh", [&](NSWindow& panel) {
      auto button = [&](const char* name) {
        return std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView(name));
      };
      fixOnAtFirst = button("mFixResolutionButton")->State() == NSOnState &&
                     button("mAllowMeToFixButton")->State() == NSOffState;
      for (const std::string& b : r.pressed) button(b.c_str())->PerformClick();
    });
    EXPECT_EQ(controller->RunResolutionTooHigh(), r.fix);
    EXPECT_TRUE(fixOnAtFirst);
    EXPECT_TRUE(Journalled(SheetOnWindow("ResolutionTooHigh")));
    EXPECT_TRUE(Journalled("end sheet ResolutionTooHigh"));
  }
}

}  // namespace
