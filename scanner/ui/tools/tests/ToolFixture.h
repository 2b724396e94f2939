#pragma once
// What the tool windows' tests share: the recording engine behind a facade,
// private preferences, the application's classes and nibs, a panel made by
// its class name.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFPreferences.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/services/KivraTypes.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/tools/ToolPanels.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace orv_test {

class ToolFixture : public ::testing::Test {
 protected:
  explicit ToolFixture(bool qt = false) : folder("orv-tool-panels") {
    folder.MakeFolder("config");
    env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
        .Set("HOME", folder.Path())
        .Set("QT_QPA_PLATFORM", "offscreen")
        .Unset("ORV_PREFS_ROOT");
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
    if (qt) {
      orv::appkit::UseBackend(orv::appkit::MakeQtBackend());
    } else {
      orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>());
    }
    RegisterScanwiseClasses();
    RegisterToolPanelClasses();
    ScanwiseResourcesFolder() = ORV_SCANWISE_RESOURCES;
    gsKivraPtr = &engine;
    engine.storePuts = true;
  }
  ~ToolFixture() override {
    gsKivraPtr = nullptr;
    StateValues::Instance().PutColorValue(KV_COLOR_VAL{});
    NSNotificationCenter::ResetForTesting();
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  }

  // The tool window of class `name`, handed the facade.
  template <class T>
  std::shared_ptr<T> Make(const char* name) {
    auto panel = std::dynamic_pointer_cast<T>(MakeToolPanel(name));
    EXPECT_TRUE(panel && panel->Loaded()) << name;
    if (panel) panel->SetScanControl(&facade);
    return panel;
  }
  template <class T>
  static std::shared_ptr<T> Control(NSWindow& panel, const char* name) {
    auto control = std::dynamic_pointer_cast<T>(panel.FindView(name));
    EXPECT_TRUE(control) << name;
    return control;
  }
  // The field's text typed and its action sent.
  static void Type(NSWindow& panel, const char* name, const std::string& text) {
    auto field = Control<NSTextField>(panel, name);
    field->SetStringValue(text);
    field->SendAction();
  }
  // A stepper clicked by `d`.
  static void Step(NSWindow& panel, const char* name, int d) {
    auto stepper = Control<NSStepper>(panel, name);
    stepper->SetIntValue(d);
    stepper->SendAction();
    EXPECT_EQ(stepper->IntValue(), 0) << name << " is not set back";
  }
  void Refresh() {
    NSNotificationCenter::DefaultCenter().PostNotificationName("UpdateUIControlsNotification",
                                                               nullptr);
  }
  std::size_t Puts(const std::string& name) const {
    return engine.Calls("put_" + name + " ").size();
  }

  TempFolder folder;
  EnvironmentScope env;
  ScanControl facade;
  RecordingKivra engine;
};

// The RGB of a drawn pixel at column x, row y counted from the top.
inline std::array<int, 3> At(const orv::appkit::Pixels& p, int x, int y) {
  const unsigned char* px = p.rgba.data() + (std::size_t(y) * std::size_t(p.width) + x) * 4;
  return {px[0], px[1], px[2]};
}

}  // namespace orv_test
