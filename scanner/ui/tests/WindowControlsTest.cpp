// The main window's controls on the recording backend with the recording
// engine: what each action puts in the engine, in order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Nib.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

class WindowControlsTest : public orv_test::ControllerFixture {
 protected:
  WindowControlsTest() : ControllerFixture("orv-window-controls") {}
  // The engine's calls that name the final resolution, in order.
  std::vector<std::string> ResolutionCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : Engine()->journal) {
      if (call.find("FinalResolution") != std::string::npos) calls.push_back(call);
    }
    return calls;
  }
};

// The field's value goes to the engine: the field's own action always
// puts it; a commit only when the engine holds another value; the preview
// puts the typed value before its own work.
TEST_F(WindowControlsTest, TheTypedResolutionIsPut) {
  const struct Row {
    const char* how;
    double engine;
    const char* typed;
    std::vector<std::string> calls;
  } rows[] = {
      {"the field's action", 300, "600", {"put_FinalResolution 600"}},
      {"the field's action", 300, "300", {"put_FinalResolution 300"}},
      {"a commit", 300, "600", {"get_FinalResolution", "put_FinalResolution 600"}},
      {"a commit", 300, "300", {"get_FinalResolution"}},
      {"a commit", 1200, "75", {"get_FinalResolution", "put_FinalResolution 75"}},
      {"a preview", 300, "450", {"put_FinalResolution 450"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.how) + " " + r.typed);
    Relaunch({{"FinalResolution", r.engine}});
    auto field = std::dynamic_pointer_cast<NSControl>(controller->OutletNamed("mResolutionMenu"));
    ASSERT_TRUE(field);
    field->SetStringValue(r.typed);
    const std::string how = r.how;
    if (how == "the field's action") {
      controller->MainWindow()->MakeFirstResponder(field);
      field->SendAction();
      EXPECT_EQ(controller->MainWindow()->FirstResponder(), controller->OutletNamed("mScanView"));
    } else if (how == "a commit") {
      controller->validateResolution();
      EXPECT_FALSE(controller->m_bDontUpdateUI);
    } else {
      controller->Scan(nullptr);
    }
    const std::vector<std::string> calls = ResolutionCalls();
    ASSERT_GE(calls.size(), r.calls.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + r.calls.size()), r.calls);
    if (how != "a preview") {
      EXPECT_EQ(calls.size(), r.calls.size());
    }
  }
}

}  // namespace
