// The main window's controls and the menu commands on the recording
// backend with the recording engine: the engine's journal of each action
// (a typed resolution put first), the controls it enables and titles, the
// tool windows it opens, the drawer, the clipboard and the web site.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Scrap.h"
#include "platform/cf/CFPreferences.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/Thermometer.h"
#include "scanner/ui/ToolPanel.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

// Written as "40,100 320x250" so that a failed comparison can be read. The casts drop fractions,
// so frames that differ by less than a point may compare equal.
std::string Text(const NSRect& r) {
  return std::to_string(int(r.origin.x)) + "," + std::to_string(int(r.origin.y)) + " " +
         std::to_string(int(r.size.width)) + "x" + std::to_string(int(r.size.height));
}

// The tool windows' journal (class name and call, in order) while a test
// makes fake tools; outside such a test the classes make none.
std::vector<std::string>* gToolJournal = nullptr;

// Stands in for each tool window and only notes the calls it gets. Its 300 x 200 frame is what the
// centring checks below measure against.
class FakeTool : public ToolPanel {
 public:
  explicit FakeTool(std::string name) : ToolPanel(NSRect{{0, 0}, {300, 200}}), fName(name) {}
  void SetScanControl(ScanControl* control) override {
    // A null control is noted under another text, so a journal line without "null" proves that the
    // tool was given a real one.
    Note(control ? "SetScanControl" : "SetScanControl null");
  }
  void InitValues() override { Note("InitValues"); }
  void Shutdown() override { Note("Shutdown"); }

 private:
  // The pointer is looked at on each call, so a tool that outlives the test's journal notes
  // nothing instead of writing into a destroyed vector.
  void Note(const std::string& call) {
    if (gToolJournal) gToolJournal->push_back(fName + " " + call);
  }
  std::string fName;
};

// These are the names the classes are registered under and also the first word of each journal
// line.
constexpr const char* kTools[] = {"ResizeTool", "ThresholdTool", "ExposureTool", "ColorTool"};

void RegisterFakeTools() {
  for (const char* name : kTools) {
    const std::string n = name;
    // The factory holds its own copy of the name and reads gToolJournal when a tool is made, not
    // when it is registered. A test can therefore switch the tools off after registration by
    // clearing the pointer before it launches.
    NSRegisterClass(n, [n]() -> std::shared_ptr<NSObject> {
      if (!gToolJournal) return nullptr;
      return std::make_shared<FakeTool>(n);
    });
  }
}

// Loads the main window with fake tools and journals their calls. The helpers are public because
// the rows' functions reach them through a WindowActionsTest reference, which protected access
// from a test's derived class does not allow.
class WindowActionsTest : public orv_test::ControllerFixture {
 public:
  using ControllerFixture::Choose;
  WindowActionsTest() : ControllerFixture("orv-window-actions") {
    RegisterFakeTools();
    // Set before any launch: while this is null the registered classes make no tools.
    gToolJournal = &tools;
  }
  ~WindowActionsTest() override {
    // The controller goes first, while the journal is still alive to take calls from its tools.
    // Only then is the pointer cleared, since the vector is destroyed right after this body.
    orv_test::UnloadController(controller, nib);
    gToolJournal = nullptr;
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  }
  // The preferences the application starts with (the plist's dict body).
  void Preferences(const std::string& body) {
    // Call this before launching: the file replaces the whole preference set, and values the
    // window reads at start-up are not taken up later by a window already there.
    folder.Write("config/com.orv.scanwise.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                     body + "</dict></plist>\n");
    // Brings the preferences in step with the file just written, so values kept from an earlier
    // row do not hide it.
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  }
  // A window of its own for each row (both journals cleared).
  void Relaunch(std::map<std::string, double> values) {
    ControllerFixture::Relaunch(std::move(values));
    recording->ClearJournal();
    tools.clear();
  }
  template <class T>
  std::shared_ptr<T> Outlet(const char* name) const {
    // The checked cast gives null both for an unknown outlet and for one of another class, so
    // callers assert the result before using it.
    return std::dynamic_pointer_cast<T>(controller->OutletNamed(name));
  }
  // Puts text in the resolution field without sending its action, so the value stays pending until
  // some other control or command commits it. The assertion leaves only this helper, not the test
  // that called it.
  void Type(const char* text) {
    auto field = Outlet<NSControl>("mResolutionMenu");
    ASSERT_TRUE(field);
    field->SetStringValue(text);
  }
  std::vector<std::string> tools;
};

// The commit of a typed 600 while the engine holds 300.
const std::vector<std::string> kCommit = {"get_FinalResolution", "put_FinalResolution 600"};

// Puts the two commit calls in front: {"put_SharpenLevel 1"} becomes get_FinalResolution,
// put_FinalResolution 600, put_SharpenLevel 1.
std::vector<std::string> Committed(std::vector<std::string> calls) {
  calls.insert(calls.begin(), kCommit.begin(), kCommit.end());
  return calls;
}

// Every row starts with a typed, uncommitted 600. Rows wrapped in Committed must commit it before
// their own property; the others, such as rotation, automatic resolution and the menu commands,
// must leave it alone.
TEST_F(WindowActionsTest, EachActionPutsItsPropertyAfterTheTypedResolution) {
  struct Row {
    const char* name;
    std::map<std::string, double> engine;
    std::function<void(WindowActionsTest&)> act;
    std::vector<std::string> journal;
  };
  // Makes a row's action for a control: enable it, set its value if asked, send its action. The
  // inner function keeps copies of its arguments, as it runs long after this call has returned.
  auto control = [](const char* outlet, std::function<void(NSControl&)> set = nullptr) {
    return [outlet, set](WindowActionsTest& t) {
      auto c = t.Outlet<NSControl>(outlet);
      ASSERT_TRUE(c) << outlet;
      // Enabled by hand, so that the row does not depend on how the launch left the control.
      c->SetEnabled(true);
      if (set) set(*c);
      c->SendAction();
    };
  };
  // Only selects; the action is sent afterwards by the function above. The reference cast throws
  // if the outlet is not a pop-up, so a wrong outlet name cannot pass quietly.
  auto pick = [](int index) {
    return [index](NSControl& c) { dynamic_cast<NSPopUpButton&>(c).SelectItemAtIndex(index); };
  };
  auto check = [](int state) {
    return [state](NSControl& c) { dynamic_cast<NSButton&>(c).SetState(state); };
  };
  auto menu = [](std::int32_t tag) { return [tag](WindowActionsTest& t) { t.Choose(tag); }; };
  // Points the rows fix: the dust level is the menu index plus 2; a busy engine still gets the
  // resolution but not the Kodachrome put; toggles read first and put the opposite; descreen works
  // while zoomed, whereas deleting and clearing stop after reading get_CanUnZoom.
  const Row rows[] = {
      {"colour",
       {},
       control("mOutputTypeMenu", pick(0)),
       Committed({"put_ImageType 0", "put_AutoTypeEnabled 0"})},
      {"grey",
       {},
       control("mOutputTypeMenu", pick(1)),
       Committed({"put_ImageType 5", "put_AutoTypeEnabled 0"})},
      {"black and white",
       {},
       control("mOutputTypeMenu", pick(2)),
       Committed({"put_ImageType 6", "put_AutoTypeEnabled 0"})},
      {"sharpen on",
       {},
       control("mSharpenButton", check(NSOnState)),
       Committed({"put_SharpenLevel 1"})},
      {"sharpen off",
       {},
       control("mSharpenButton", check(NSOffState)),
       Committed({"put_SharpenLevel 0"})},
      {"auto resolution", {}, control("mAutoResolutionButton"), {"put_AutoResolutionEnabled 1"}},
      {"dust on",
       {},
       control("mDustScratchCheckBox", check(NSOnState)),
       Committed({"put_DustAndScratchEnabled 1"})},
      {"dust level index 0",
       {},
       control("mDustScratchButton", pick(0)),
       Committed({"put_DustAndScratchLevel 2"})},
      {"dust level index 1",
       {},
       control("mDustScratchButton", pick(1)),
       Committed({"put_DustAndScratchLevel 3"})},
      {"Kodachrome",
       {},
       control("mOptimizeForKodachrome", check(NSOnState)),
       Committed({"get_IsBusy", "put_KodachromeEnabled 1"})},
      {"Kodachrome busy",
       {{"IsBusy", 1}},
       control("mOptimizeForKodachrome", check(NSOnState)),
       Committed({"get_IsBusy"})},
      {"restore faded",
       {},
       control("mRestoreFadedButton", check(NSOnState)),
       Committed({"put_AutoFadedColorEnabled 1"})},
      {"rotate left button", {}, control("mRotateLeftButton"), {"RotateCounterClockwise"}},
      {"rotate right button", {}, control("mRotateRightButton"), {"RotateClockwise"}},
      {"rotate left item", {}, menu(kTagRotateLeft), {"RotateCounterClockwise"}},
      {"rotate right item", {}, menu(kTagRotateRight), {"RotateClockwise"}},
      {"invert",
       {{"InvertColors", 1}},
       menu(kTagInvert),
       {"get_InvertColors", "put_InvertColors 0"}},
      {"descreen",
       {},
       menu(kTagDescreen),
       {"get_CanUnZoom", "get_DemoireEnabled", "put_DemoireEnabled 1"}},
      {"descreen zoomed",
       {{"CanUnZoom", 1}, {"DemoireEnabled", 1}},
       menu(kTagDescreen),
       {"get_CanUnZoom", "get_DemoireEnabled", "put_DemoireEnabled 0"}},
      {"delete selection", {}, menu(kTagDeleteSelection), {"get_CanUnZoom", "ClearSelection"}},
      {"delete selection zoomed", {{"CanUnZoom", 1}}, menu(kTagDeleteSelection), {"get_CanUnZoom"}},
      {"clear all", {}, menu(kTagClearAll), {"get_CanUnZoom", "DeleteAllPhotos"}},
      {"clear all zoomed", {{"CanUnZoom", 1}}, menu(kTagClearAll), {"get_CanUnZoom"}},
      {"select all", {}, menu(kTagSelectAll), {"SelectAll"}},
      {"reset tools", {}, menu(kTagResetTools), {"ResetControls"}},
      {"view current",
       {},
       menu(kTagViewCurrent),
       {"get_IsBusy", "put_AllowedRect 0 0 540 470", "put_AllowedRect 0 0 543 473",
        "put_CancellationMode 0", "Zoom"}},
      {"view current busy", {{"IsBusy", 1}}, menu(kTagViewCurrent), {"get_IsBusy"}},
      {"view full zoomed", {{"CanUnZoom", 1}}, menu(kTagViewFull), {"get_CanUnZoom", "UnZoom"}},
      {"view full", {}, menu(kTagViewFull), {"get_CanUnZoom"}},
      {"destination", {}, control("mDestinationButton"), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::map<std::string, double> engine = r.engine;
    // The starting resolution differs from the typed 600, so the commit has something to change.
    // emplace would leave a row's own value in place.
    engine.emplace("FinalResolution", 300);
    Relaunch(engine);
    Type("600");
    r.act(*this);
    // The whole journal is compared, so an extra read or a changed order fails a row just as a
    // wrong put does.
    EXPECT_EQ(Engine()->journal, r.journal);
  }
}

// The mirror toggles, then the window shows the engine again.
TEST_F(WindowActionsTest, MirrorTogglesThenRefreshes) {
  Relaunch({{"Mirror", 0}, {"ImageSize", 2}});
  auto size = Outlet<NSTextField>("mSizeText");
  ASSERT_TRUE(size);
  // Blanked after the launch has filled it, so the text found at the end must come from the
  // refresh that follows the toggle.
  size->SetStringValue("");
  Choose(kTagMirror);
  // Only the first two calls are fixed, as the refresh adds reads of its own. The size check comes
  // first because the next lines index the journal.
  ASSERT_GE(Engine()->journal.size(), 2u);
  EXPECT_EQ(Engine()->journal[0], "get_Mirror");
  EXPECT_EQ(Engine()->journal[1], "put_Mirror 1");
  EXPECT_EQ(size->StringValue(), "Image Size 2.00 Megabytes");
}

TEST_F(WindowActionsTest, TheDustLevelFollowsItsCheckBox) {
  Relaunch({{"FinalResolution", 300}});
  auto box = Outlet<NSButton>("mDustScratchCheckBox");
  auto level = Outlet<NSPopUpButton>("mDustScratchButton");
  ASSERT_TRUE(box && level);
  // The second "on" matters: it shows the level being enabled again after the box itself had
  // turned it off.
  for (int state : {NSOnState, NSOffState, NSOnState}) {
    box->SetEnabled(true);
    box->SetState(state);
    box->SendAction();
    EXPECT_EQ(level->IsEnabled(), state == NSOnState);
  }
}

// A typed number out of range is brought to the nearest end and put: 0 and -5 give 1, 250 gives
// 100. A step that would leave the range is dropped whole: +1 at 100 puts nothing and changes
// neither control.
TEST_F(WindowActionsTest, AdaptiveLightingKeepsItsMaskWithinOneToAHundred) {
  struct Row {
    const char* name;
    double mask;
    std::function<void(WindowActionsTest&)> act;
    std::vector<std::string> puts;
    int shown;  // slider and field
    int arrow;
  };
  auto edit = [](const char* text) {
    return [text](WindowActionsTest& t) {
      auto f = t.Outlet<NSTextField>("mAdaptiveLightingEdit");
      f->SetEnabled(true);
      f->SetStringValue(text);
      f->SendAction();
    };
  };
  // The slider or the stepper set to `v`, then its action.
  auto number = [](const char* outlet, int v) {
    // Shared by slider and stepper, but the number means different things: the slider's is the new
    // mask, the stepper's is a difference.
    return [outlet, v](WindowActionsTest& t) {
      auto c = t.Outlet<NSControl>(outlet);
      c->SetEnabled(true);
      c->SetIntValue(v);
      c->SendAction();
    };
  };
  auto slide = [number](int v) { return number("mAdaptiveLightingSlider", v); };
  // The stepper holds only the last step, +1 or -1, and must be back at 0 after its action, or the
  // next click would not start from zero.
  auto step = [number](int d) { return number("mAdaptiveLightingArrow", d); };
  const Row rows[] = {
      {"typed 40", 25, edit("40"), {"put_RetinexMask 40"}, 40, 0},
      {"typed 0", 25, edit("0"), {"put_RetinexMask 1"}, 1, 0},
      {"typed -5", 25, edit("-5"), {"put_RetinexMask 1"}, 1, 0},
      {"typed 100", 25, edit("100"), {"put_RetinexMask 100"}, 100, 0},
      {"typed 250", 25, edit("250"), {"put_RetinexMask 100"}, 100, 0},
      {"slid to 60", 25, slide(60), {"put_RetinexMask 60"}, 60, 0},
      {"+1 at 50", 50, step(1), {"put_RetinexMask 51"}, 51, 0},
      {"-1 at 50", 50, step(-1), {"put_RetinexMask 49"}, 49, 0},
      {"+1 at 99", 99, step(1), {"put_RetinexMask 100"}, 100, 0},
      {"+1 at 100", 100, step(1), {}, 25, 0},
      {"-1 at 1", 1, step(-1), {}, 25, 0},
      {"-1 at 2", 2, step(-1), {"put_RetinexMask 1"}, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Relaunch({{"RetinexMask", r.mask}, {"RetinexEnabled", 1}});
    auto slider = Outlet<NSSlider>("mAdaptiveLightingSlider");
    auto field = Outlet<NSTextField>("mAdaptiveLightingEdit");
    ASSERT_TRUE(slider && field);
    // Both controls show 25 whatever the engine holds. In the row "+1 at 50" the result is 51, not
    // 26, so the step is added to the engine's mask and not to the number on show.
    slider->SetIntValue(25);
    field->SetIntValue(25);
    r.act(*this);
    EXPECT_EQ(Engine()->Calls("put_"), r.puts);
    // With nothing put, the planted 25 must still stand in both controls.
    if (r.puts.empty()) {
      EXPECT_EQ(slider->IntValue(), 25);
      EXPECT_EQ(field->IntValue(), 25);
    } else {
      EXPECT_EQ(slider->IntValue(), r.shown);
      EXPECT_EQ(field->IntValue(), r.shown);
    }
    EXPECT_EQ(Outlet<NSStepper>("mAdaptiveLightingArrow")->IntValue(), r.arrow);
  }
}

// Switching off resets the mask: the engine gets 25 after the enabled flag, and slider and field
// follow. Switching on puts no mask and leaves the 70 on show. All three controls are usable only
// while the box is on.
TEST_F(WindowActionsTest, AdaptiveLightingOffPutsTwentyFiveInTheEngineAndBothControls) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    Relaunch({{"FinalResolution", 300}, {"RetinexMask", 70}, {"RetinexEnabled", on}});
    auto box = Outlet<NSButton>("mAdaptiveLightingButton");
    auto slider = Outlet<NSSlider>("mAdaptiveLightingSlider");
    auto field = Outlet<NSTextField>("mAdaptiveLightingEdit");
    auto arrow = Outlet<NSStepper>("mAdaptiveLightingArrow");
    ASSERT_TRUE(box && slider && field && arrow);
    slider->SetIntValue(70);
    field->SetIntValue(70);
    Engine()->storePuts = true;
    // Pending when the box is clicked, so the resolution must be the first put in both cases.
    Type("600");
    box->SetEnabled(true);
    box->SetState(on ? NSOnState : NSOffState);
    box->SendAction();
    std::vector<std::string> puts = Engine()->Calls("put_");
    const std::vector<std::string> expected =
        on ? std::vector<std::string>{"put_FinalResolution 600", "put_RetinexEnabled 1"}
           : std::vector<std::string>{"put_FinalResolution 600", "put_RetinexEnabled 0",
                                      "put_RetinexMask 25"};
    EXPECT_EQ(puts, expected);
    EXPECT_EQ(slider->IntValue(), on ? 70 : 25);
    EXPECT_EQ(field->IntValue(), on ? 70 : 25);
    EXPECT_EQ(slider->IsEnabled(), on);
    EXPECT_EQ(field->IsEnabled(), on);
    EXPECT_EQ(arrow->IsEnabled(), on);
  }
}

// The output type titles and enables the adjust buttons; black and white
// turns exposure and adaptive lighting off and the button to the threshold
// tool. Buttons stay off away from the glass.
TEST_F(WindowActionsTest, TheOutputTypeTitlesAndEnablesTheAdjustButtons) {
  // On the glass, grey turns off the colour button but keeps its title, and black and white keeps
  // the button while turning the other three off. The slider follows the lighting box, which is
  // why it can be on with the feeder ready while the buttons stay off.
  const struct Row {
    int index;
    bool glass;
    bool lighting;
    const char* title;
    const char* tip;
    bool colour, exposure, box, slider;
    const char* opens;
  } rows[] = {
      {0, true, true, "AdjustColor", "Color Adjust Tooltip", true, true, true, true, "ColorTool"},
      {0, true, false, "AdjustColor", "Color Adjust Tooltip", true, true, true, false, "ColorTool"},
      {1, true, true, "AdjustColor", "Color Adjust Tooltip", false, true, true, true, "ColorTool"},
      {2, true, true, "AdjustBW", "BW Threshold Tooltip", true, false, false, false,
       "ThresholdTool"},
      {0, false, true, "AdjustColor", "Color Adjust Tooltip", false, false, false, true,
       "ColorTool"},
      {2, false, true, "AdjustBW", "BW Threshold Tooltip", false, false, false, false,
       "ThresholdTool"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.index) + (r.glass ? " glass" : " feeder") +
                 (r.lighting ? " lighting" : ""));
    // A ready feeder is how the engine says that the scan is not from the glass.
    Relaunch({{"ADFReady", r.glass ? 0 : 1}});
    auto menu = Outlet<NSPopUpButton>("mOutputTypeMenu");
    auto colour = Outlet<NSButton>("mAdjustColorBWButton");
    auto exposure = Outlet<NSButton>("mAdjustExposureButton");
    auto box = Outlet<NSButton>("mAdaptiveLightingButton");
    auto slider = Outlet<NSSlider>("mAdaptiveLightingSlider");
    ASSERT_TRUE(menu && colour && exposure && box && slider);
    // All four start disabled, so one found enabled below was turned on by the menu's action and
    // not left over from the launch.
    for (NSControl* c :
         std::initializer_list<NSControl*>{colour.get(), exposure.get(), box.get(), slider.get()}) {
      c->SetEnabled(false);
    }
    if (!r.glass) {
      colour->SetEnabled(false);
    }
    box->SetState(r.lighting ? NSOnState : NSOffState);
    menu->SelectItemAtIndex(r.index);
    menu->SendAction();
    EXPECT_EQ(colour->Title(), r.title);
    EXPECT_EQ(colour->ToolTip(), r.tip);
    EXPECT_EQ(colour->IsEnabled(), r.colour);
    EXPECT_EQ(exposure->IsEnabled(), r.exposure);
    EXPECT_EQ(box->IsEnabled(), r.box);
    EXPECT_EQ(slider->IsEnabled(), r.slider);
    // Sent straight to the controller, because in some rows the button is disabled and a click
    // could not show which tool it stands for.
    ASSERT_TRUE(controller->Perform("AdjustColorBW:", colour.get()));
    ASSERT_FALSE(tools.empty());
    // Filling the window is the last call of an opening, so the last journal line names the tool
    // that came up.
    EXPECT_EQ(tools.back(), std::string(r.opens) + " InitValues");
  }
}

TEST_F(WindowActionsTest, TheOutputTypesAreTitledByTheDeepPixelPreference) {
  for (int deep : {0, 1}) {
    SCOPED_TRACE(deep);
    // Written before the launch, because each window has to start with the preference already in
    // place. The third title is the same for both values.
    Preferences("<key>DeepPixel</key><integer>" + std::to_string(deep) + "</integer>");
    Relaunch({});
    auto menu = Outlet<NSPopUpButton>("mOutputTypeMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->ItemTitleAtIndex(0), deep ? "Color48" : "Color24");
    EXPECT_EQ(menu->ItemTitleAtIndex(1), deep ? "Gray16" : "Gray8");
    EXPECT_EQ(menu->ItemTitleAtIndex(2), "BlackAndWhite");
  }
}

// The tool windows: each made and given the facade at start-up, those left
// open reopened in their order, each opening at its saved rectangle or
// centred, filled, key and in front; once open, not again; Shutdown at quit.
TEST_F(WindowActionsTest, ToolWindowsOpenAtTheirSavedRectangleOrCentred) {
  // The corners give the size: left 40, right 360, top 100, bottom 350 is a 320 x 250 window at
  // 40,100. The colour rectangle has equal top and bottom, the resize one equal left and right,
  // and the exposure tool has none at all; these three must be centred.
  Preferences(
      "<key>XPADialogVisible</key><integer>1</integer>"
      "<key>BWDialogVisible</key><integer>1</integer>"
      "<key>BWDialogRect_top</key><integer>100</integer>"
      "<key>BWDialogRect_left</key><integer>40</integer>"
      "<key>BWDialogRect_bottom</key><integer>350</integer>"
      "<key>BWDialogRect_right</key><integer>360</integer>"
      "<key>ColorDialogRect_top</key><integer>100</integer>"
      "<key>ColorDialogRect_left</key><integer>40</integer>"
      "<key>ColorDialogRect_bottom</key><integer>100</integer>"
      "<key>ColorDialogRect_right</key><integer>360</integer>"
      "<key>ResizeDialogRect_top</key><integer>100</integer>"
      "<key>ResizeDialogRect_left</key><integer>40</integer>"
      "<key>ResizeDialogRect_bottom</key><integer>300</integer>"
      "<key>ResizeDialogRect_right</key><integer>40</integer>");
  // Launch and not Relaunch, which would clear the very start-up calls compared next.
  Launch();
  // All four tools get their control before the first one is filled, and only the two marked
  // visible are filled.
  EXPECT_EQ(tools,
            (std::vector<std::string>{"ResizeTool SetScanControl", "ThresholdTool SetScanControl",
                                      "ExposureTool SetScanControl", "ColorTool SetScanControl",
                                      "ThresholdTool InitValues", "ExposureTool InitValues"}));
  ASSERT_TRUE(controller->ThresholdTool() && controller->ExposureTool() &&
              controller->ColorTool() && controller->ResizeTool());
  EXPECT_EQ(Text(controller->ThresholdTool()->Frame()), Text(NSRect{{40, 100}, {320, 250}}));
  EXPECT_TRUE(controller->ThresholdTool()->IsVisible());
  // A plain window of the fake tools' size, centred by the same call, gives the expected place
  // without writing screen coordinates into the test.
  NSWindow centred(NSRect{{0, 0}, {300, 200}});
  centred.Center();
  EXPECT_EQ(Text(controller->ExposureTool()->Frame()), Text(centred.Frame()));
  tools.clear();
  // Open already: nothing.
  Choose(kTagBlackWhite);
  EXPECT_EQ(tools, std::vector<std::string>{});
  // A rectangle without height or without width: centred.
  Choose(kTagColour);
  Choose(kTagResize);
  EXPECT_EQ(tools, (std::vector<std::string>{"ColorTool InitValues", "ResizeTool InitValues"}));
  EXPECT_EQ(Text(controller->ColorTool()->Frame()), Text(centred.Frame()));
  EXPECT_EQ(Text(controller->ResizeTool()->Frame()), Text(centred.Frame()));
  // The resize tool was opened last, so it must have taken the key state.
  EXPECT_TRUE(controller->ResizeTool()->IsKeyWindow());
  EXPECT_TRUE(controller->ResizeTool()->IsVisible());
  tools.clear();
  controller->ApplicationWillTerminate();
  // Each tool is shut down once, in the order they were given their control, including those that
  // were open only later.
  EXPECT_EQ(tools, (std::vector<std::string>{"ResizeTool Shutdown", "ThresholdTool Shutdown",
                                             "ExposureTool Shutdown", "ColorTool Shutdown"}));
}

TEST_F(WindowActionsTest, WithoutToolWindowsTheirItemsDoNothing) {
  // Cleared before the launch, so the registered factories return null and the controller has to
  // run with no tools at all.
  gToolJournal = nullptr;
  Relaunch({});
  EXPECT_FALSE(controller->ColorTool());
  // There is nothing to compare here: choosing the items and quitting must simply get through with
  // every tool null.
  for (std::int32_t tag : {kTagResize, kTagColour, kTagBlackWhite, kTagExposure}) Choose(tag);
  controller->ApplicationWillTerminate();
}

// The drawer opens beside the window; when neither side of the screen has
// room for it the window moves left, 10 points from the right edge.
TEST_F(WindowActionsTest, TheDrawerMovesTheWindowOnlyWhenNeitherSideHasRoom) {
  // The sums use a screen 1280 wide and a drawer of 220. At 100 + 1000 there is 100 on the left
  // and 180 on the right, both under 220, so the window goes to 50. The last row, 1280 - 10 - 220
  // - 1100 = -50, shows that it may pass the left edge.
  const struct Row {
    double x, width;
    double movedTo;
  } rows[] = {
      {300, 600, 300},   // room on both sides
      {100, 900, 100},   // 120 short on the left, 60 to spare on the right
      {220, 1000, 220},  // exactly room on the left
      {100, 1000, 50},   // short on both: 1280 - 10 - 220 - 1000
      {0, 1100, -50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.x) + " + " + std::to_string(r.width));
    Relaunch({});
    const std::shared_ptr<NSWindow>& window = controller->MainWindow();
    window->SetFrame(NSRect{{r.x, 200}, {r.width, 500}});
    auto drawer = std::dynamic_pointer_cast<NSDrawer>(nib.objects["mAdjustDrawer"]);
    ASSERT_TRUE(drawer);
    // The rows' numbers rest on this width; if the nib's drawer changes, they have to be worked
    // out again.
    ASSERT_EQ(drawer->ContentSize().width, 220);
    Choose(kTagDrawer);
    EXPECT_EQ(drawer->State(), NSDrawerOpenState);
    EXPECT_EQ(Text(window->Frame()), Text(NSRect{{r.movedTo, 200}, {r.width, 500}}));
    EXPECT_EQ(controller->MenuItemWithTag(kTagDrawer)->Title(), "HideAdjustDrawer");
    Choose(kTagDrawer);
    EXPECT_EQ(drawer->State(), NSDrawerClosedState);
    EXPECT_EQ(controller->MenuItemWithTag(kTagDrawer)->Title(), "ShowAdjustDrawer");
    // Closing the drawer does not take the window back to where it stood.
    EXPECT_EQ(window->Frame().origin.x, r.movedTo);
  }
}

// Copy: the advice first, then the progress sheet and the selection's
// picture on the clipboard as a PNG.
TEST_F(WindowActionsTest, CopyPutsTheSelectionsPictureOnTheClipboard) {
  // The eight signature bytes of a PNG and three more make the 11 bytes in the journal below. The
  // rest is no real image, so the data must reach the clipboard without being decoded.
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
  struct Row {
    const char* name;
    double selection;
    bool picture;
    bool copied;
  } rows[] = {
      {"a picture", 1, true, true},
      {"no picture", 1, false, false},
      {"refused by the advice", 0, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Relaunch({{"NumberOfPhotos", 1},
              {"SelectionMade", r.selection},
              {"ImageSize", 1},
              {"FinalResolution", 300},
              {"defaultFinalContoneRes", 300},
              {"PercentScale", 100},
              {"SharpenLevel", 2}});
    // The clipboard holds text from before.
    ScrapRef scrap = nullptr;
    // The reference is fetched after the clearing, since clearing makes an earlier one invalid.
    // The 2 is the length of "hi" without its terminator.
    ClearCurrentScrap();
    GetCurrentScrap(&scrap);
    PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, 2, "hi");
    // Filling the clipboard is recorded too and must not count as part of the copy.
    recording->ClearJournal();
    if (r.picture) Engine()->picture = png;
    // Answers the advice panel with its cancel button whenever it comes up; a modal panel needs an
    // answer for the command to go on.
    recording->OnModal("KindloPanel", [](NSWindow& panel) {
      std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mCancelButton"))
          ->PerformClick();
    });
    Choose(kTagCopy);
    const auto clipboard = recording->ClipboardData();
    const bool asked = Engine()->Calls("get_PictHandle").size() == 1;
    // The picture is asked for exactly once, and not at all after a refusal.
    EXPECT_EQ(asked, r.selection != 0);
    if (r.copied) {
      ASSERT_EQ(clipboard.count("image/png"), 1u);
      const NSData& data = clipboard.at("image/png");
      EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), png);
      EXPECT_EQ(clipboard.count("text/plain"), 0u);
    } else {
      EXPECT_EQ(clipboard.count("image/png"), 0u);
      EXPECT_EQ(clipboard.count("text/plain"), r.selection == 0 ? 1u : 0u);
    }
    std::vector<std::string> shown;
    for (const std::string& line : recording->Journal()) {
      // Lines about the advice panel are left out, so the comparison holds whether or not it was
      // shown in a row.
      if (line.find("KindloPanel") == std::string::npos) shown.push_back(line);
    }
    // Stays empty for the refused row: no clearing and no progress sheet either.
    std::vector<std::string> expected;
    if (r.selection != 0) {
      expected = {"clipboard cleared", "show Thermometer", "sheet Thermometer on mWindow"};
      if (r.copied) expected.push_back("clipboard image/png 11 bytes");
      auto description = std::dynamic_pointer_cast<NSTextField>(
          controller->ThermometerPanel()->ContentView()->FindView("mScanDescription"));
      ASSERT_TRUE(description);
      EXPECT_EQ(description->StringValue(), "ScanningToClipboard");
    }
    EXPECT_EQ(shown, expected);
  }
}

// All advice off: no topic is raised; all on: each is again.
TEST_F(WindowActionsTest, AdviceItemsTurnEveryTopicOnOrOff) {
  Relaunch({});
  int sheets = 0;
  // Counts the panels and cancels each one, so an opened topic returns 2, while a silenced one
  // returns 0 without a panel.
  recording->OnModal("KindloPanel", [&sheets](NSWindow& panel) {
    ++sheets;
    std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mCancelButton"))
        ->PerformClick();
  });
  Choose(kTagAdviceAllOff);
  for (std::int32_t topic : {1, 7, 16}) EXPECT_EQ(controller->OpenTopic(topic), 0) << topic;
  EXPECT_EQ(sheets, 0);
  Choose(kTagAdviceAllOn);
  for (std::int32_t topic : {1, 7, 16}) EXPECT_EQ(controller->OpenTopic(topic), 2) << topic;
  // One panel for each of the three topics, none of them from the silent round before.
  EXPECT_EQ(sheets, 3);
}

TEST_F(WindowActionsTest, TheWebsiteItemOpensTheBundlesAddress) {
  Relaunch({});
  // The action is sent by name with no sender, so it must not rely on one, and the address has to
  // be opened exactly once.
  ASSERT_TRUE(controller->Perform("LaunchWebsite:", nullptr));
  EXPECT_EQ(Count("open https://www.orv.example/scanwise/"), 1u);
}

// A source chosen from the menu configures the engine, then previews;
// a front-panel scan previews only when its valid request asks for one.
TEST_F(WindowActionsTest, ChangingTheSourcePreviewsUnlessAFrontPanelScanRuns) {
  // An ordinary choice always previews. With the button pushed, both the valid and the preview
  // flag are needed; either alone gives none. The source changes in every row, preview or not.
  const struct Row {
    std::int32_t tag;
    bool pushed, valid, preview;
    bool previews;
    std::int32_t source;
  } rows[] = {
      {kTagScanDocuments, false, false, false, true, 1},
      {kTagScanSlides, false, false, false, true, 2},
      {kTagScanNegatives, false, false, false, true, 3},
      {kTagScanPhotos, false, false, false, true, 0},
      {kTagScanDocuments, true, false, false, false, 1},
      {kTagScanDocuments, true, true, false, false, 1},
      {kTagScanDocuments, true, false, true, false, 1},
      {kTagScanDocuments, true, true, true, true, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.tag) + (r.pushed ? " pushed" : "") + (r.valid ? " valid" : "") +
                 (r.preview ? " preview" : ""));
    // Both capabilities are on, because slides and negatives are offered only to a device that has
    // them.
    Relaunch({{"XPAReady", 1}, {"PhotoNegativeCapable", 1}});
    // Set after the launch and before the choice, since the command reads these flags from the
    // controller that is now in use.
    controller->m_bButtonPushed = r.pushed;
    controller->m_bDocInfoValid = r.valid;
    controller->m_bDocInfoPreview = r.preview;
    Choose(r.tag);
    EXPECT_EQ(controller->m_currentSource, r.source);
    EXPECT_EQ(Engine()->Calls("Preview").size(), r.previews ? 1u : 0u);
  }
}

}  // namespace
