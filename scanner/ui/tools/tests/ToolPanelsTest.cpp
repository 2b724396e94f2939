// The tool windows on the recording backend against the facade over the
// recording engine: what each control puts into the engine, the refresh
// from the engine, the values the panels refuse or bound, what closing
// undoes and the frame each keeps in the preferences.
#include <cmath>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/ui/tools/tests/ToolFixture.h"

namespace {

using orv_test::ToolFixture;

// Each test makes a panel by its class name, works its controls and checks what reaches the
// recording engine through the facade. The two share state through engine.values: because the
// fixture sets storePuts, a put lands there, and a test also writes there directly to play the
// engine's side, then posts a notification so that the panel reads it back. engine.journal records
// the calls in order and is cleared just before a step whose calls are counted or compared. Make
// does not run InitValues, so tests that depend on the opening behaviour call it themselves.
class ToolPanelsTest : public ToolFixture {};

// The stepper and the field treat the range 1 to 4 differently: a step that would leave it is
// dropped without a put, while a typed number is pulled to the nearer end.
TEST_F(ToolPanelsTest, TheGammaStepperAndFieldKeepGammaInRange) {
  auto tool = Make<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  // The step is the single precision 0.1, about 0.1000000015, so 1.5 goes down to 1.3999999985. It
  // also explains the row at 3.9: the sum is 4.0000000015, just over 4, and nothing is put.
  const struct {
    double gamma;
    int step;
    bool put;
    double result;
  } steps[] = {
      {4.0, 1, false, 0},           {1.0, -1, false, 0}, {1.5, -1, true, 1.3999999985},
      {2.0, 1, true, 2.1000000015}, {3.9, 1, false, 0},  {1.0, 1, true, 1.1000000015},
  };
  for (const auto& row : steps) {
    SCOPED_TRACE(row.gamma);
    engine.values["Gamma"] = row.gamma;
    engine.journal.clear();
    Step(*tool, "mGammaArrow", row.step);
    ASSERT_EQ(Puts("Gamma"), row.put ? 1u : 0u);
    if (row.put) {
      // The tolerance is tighter than the 1.5e-9 between the single and the double precision 0.1,
      // so a step of exactly 0.1 would fail here.
      EXPECT_NEAR(engine.values["Gamma"], row.result, 1e-9);
    }
  }
  const struct {
    const char* typed;
    double put;
  } typed[] = {{"0.5", 1.0}, {"7", 4.0}, {"2.5", 2.5}, {"1", 1.0}, {"4", 4.0}};
  for (const auto& row : typed) {
    SCOPED_TRACE(row.typed);
    Type(*tool, "mGammaEdit", row.typed);
    EXPECT_DOUBLE_EQ(engine.values["Gamma"], row.put);
  }
  auto slider = Control<NSSlider>(*tool, "mGammaSlider");
  // The slider counts in tenths of gamma: position 25 is gamma 2.5.
  slider->SetDoubleValue(25);
  slider->SendAction();
  EXPECT_DOUBLE_EQ(engine.values["Gamma"], 2.5);
}

// Levels pass through unscaled in both directions, unlike gamma, whose slider runs at ten times
// the value.
TEST_F(ToolPanelsTest, TheExposureLevelsGoToTheEngineAndComeBack) {
  auto tool = Make<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  engine.values = {{"Highlight", 240}, {"Shadow", 12}, {"MidtoneGamma", 3}, {"Gamma", 1.8}};
  // No refresh has run since the values were set, so 241 can only come from the engine's 240 plus
  // the step, not from the text in the field.
  Step(*tool, "mHighlightsArrow", 1);
  EXPECT_EQ(engine.values["Highlight"], 241);
  Step(*tool, "mShadowsArrow", -1);
  EXPECT_EQ(engine.values["Shadow"], 11);
  Step(*tool, "mMidtonesArrow", 1);
  EXPECT_EQ(engine.values["MidtoneGamma"], 4);
  Type(*tool, "mHighlightsEdit", "200");
  Type(*tool, "mShadowsEdit", "20");
  Type(*tool, "mMidtonesEdit", "-7");
  EXPECT_EQ(engine.values["Highlight"], 200);
  EXPECT_EQ(engine.values["Shadow"], 20);
  EXPECT_EQ(engine.values["MidtoneGamma"], -7);
  // The engine bounds what it is given; the refresh shows what it kept.
  engine.values["Highlight"] = 255;
  engine.values["HighlightClipAlarm"] = 1;
  Refresh();
  EXPECT_EQ(Control<NSTextField>(*tool, "mHighlightsEdit")->IntValue(), 255);
  EXPECT_EQ(Control<NSSlider>(*tool, "mHighlightsSlider")->IntValue(), 255);
  EXPECT_EQ(Control<NSTextField>(*tool, "mShadowsEdit")->IntValue(), 20);
  // Gamma 1.8 is position 18 on the slider, while the field shows the number itself.
  EXPECT_DOUBLE_EQ(Control<NSSlider>(*tool, "mGammaSlider")->DoubleValue(), 18);
  EXPECT_DOUBLE_EQ(Control<NSTextField>(*tool, "mGammaEdit")->DoubleValue(), 1.8);
  EXPECT_EQ(Control<NSButton>(*tool, "mHighlightsAlarmButton")->State(), 1);
  EXPECT_EQ(Control<NSButton>(*tool, "mShadowsAlarmButton")->State(), 0);
  // The refresh left this button off, so one click turns it on and the new state is what is put.
  Control<NSButton>(*tool, "mShadowsAlarmButton")->PerformClick();
  EXPECT_EQ(engine.values["ShadowClipAlarm"], 1);
}

// Image type 6, line art, is the one type of those tried that switches the exposure controls off;
// grey output (1) keeps them, which differs from the colour tool.
TEST_F(ToolPanelsTest, BlackAndWhiteDisablesEveryExposureControl) {
  auto tool = Make<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  const char* const controls[] = {
      "mAutoButton",     "mHighlightsAlarmButton", "mShadowsAlarmButton",
      "mGammaEdit",      "mGammaSlider",           "mGammaArrow",
      "mHighlightsEdit", "mHighlightsSlider",      "mHighlightsArrow",
      "mMidtonesEdit",   "mMidtonesSlider",        "mMidtonesArrow",
      "mShadowsEdit",    "mShadowsSlider",         "mShadowsArrow"};
  // Type 6 comes both first and after an enabled type, so a refresh has to switch the controls off
  // as well as on again.
  for (const auto& [type, enabled] :
       std::vector<std::pair<int, bool>>{{6, false}, {0, true}, {6, false}, {1, true}, {2, true}}) {
    SCOPED_TRACE(type);
    engine.values["ImageType"] = type;
    Refresh();
    for (const char* name : controls) {
      EXPECT_EQ(Control<NSControl>(*tool, name)->IsEnabled(), enabled) << name;
    }
  }
}

// InitValues must put the automatic exposure off before any other put, and must zero the swatch
// texts whatever colour was shown last.
TEST_F(ToolPanelsTest, TheExposureToolOpensWithAutomaticsOffAndShowsTheSwatch) {
  auto tool = Make<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  // A colour is shown first so that the zeros expected after InitValues are a real change and not
  // the state the panel was made in.
  StateValues::Instance().PutColorValue(KV_COLOR_VAL{65535, 32768, 200});
  NSNotificationCenter::DefaultCenter().PostNotificationName("SwatchUpdateNotification", nullptr);
  EXPECT_EQ(Control<NSTextField>(*tool, "mRedText")->IntValue(), 255);
  engine.journal.clear();
  tool->InitValues();
  EXPECT_EQ(engine.Calls("put_").front(), "put_AutoExposureEnabled 0");
  EXPECT_EQ(engine.Calls("put_HighlightPixel"),
            std::vector<std::string>{"put_HighlightPixel -1 -1"});
  for (const char* name : {"mRedText", "mGreenText", "mBlueText"}) {
    EXPECT_EQ(Control<NSTextField>(*tool, name)->StringValue(), "0") << name;
  }
  // A component is divided by 256 and cut to a whole number: 32768 gives 128, 511 gives 1 and 255
  // gives 0. A result outside 0 to 255 shows as 0 and is neither wrapped nor held at the end:
  // 70000 / 256 is 273, whose low byte would be 17, yet the text reads 0.
  const struct {
    KV_COLOR_VAL colour;
    int red, green, blue;
  } rows[] = {{{65535, 32768, 255}, 255, 128, 0},
              {{65536, -256, 256}, 0, 0, 1},
              {{70000, 511, 65791}, 0, 1, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.colour.red);
    StateValues::Instance().PutColorValue(row.colour);
    NSNotificationCenter::DefaultCenter().PostNotificationName("SwatchUpdateNotification", nullptr);
    EXPECT_EQ(Control<NSTextField>(*tool, "mRedText")->IntValue(), row.red);
    EXPECT_EQ(Control<NSTextField>(*tool, "mGreenText")->IntValue(), row.green);
    EXPECT_EQ(Control<NSTextField>(*tool, "mBlueText")->IntValue(), row.blue);
  }
  engine.journal.clear();
  Control<NSButton>(*tool, "mAutoButton")->PerformClick();
  EXPECT_EQ(engine.Calls("AutoExpose").size(), 1u);
  EXPECT_EQ(tool->FirstResponder(), tool->HistogramView());
}

// Closing a panel by hand gives the engine its automatics back and puts the clip alarms off, in
// the order compared below. After Shutdown, Close must put nothing.
TEST_F(ToolPanelsTest, ClosingRestoresTheAutomaticsUnlessTheApplicationQuits) {
  CChassisPrefs prefs(nullptr, {}, OCRSupport::Instance());
  prefs.fAutoExpose = 1;
  prefs.fAutoColor = 1;
  // Saved before the panels are made, with both automatics on; exposure and colour then put 1 for
  // theirs on closing, though InitValues was not run on either.
  prefs.SaveToPlist();
  auto exposure = Make<ExposureTool>("ExposureTool");
  auto colour = Make<ColorTool>("ColorTool");
  auto threshold = Make<ThresholdTool>("ThresholdTool");
  ASSERT_TRUE(exposure && colour && threshold);
  // The threshold tool's automatic starts in the engine instead: InitValues finds 1 there and puts
  // 0, and closing puts the 1 back.
  engine.values["AutoThresholdEnabled"] = 1;
  threshold->InitValues();
  EXPECT_EQ(engine.values["AutoThresholdEnabled"], 0);
  // Only the button is set and no action is sent, so closing has to clear the button itself as
  // well as put the engine's alarm off.
  Control<NSButton>(*exposure, "mHighlightsAlarmButton")->SetState(1);
  engine.journal.clear();
  exposure->Close();
  colour->Close();
  threshold->Close();
  EXPECT_EQ(engine.Calls("put_"),
            (std::vector<std::string>{"put_AutoExposureEnabled 1", "put_HighlightClipAlarm 0",
                                      "put_ShadowClipAlarm 0", "put_AutoColorEnabled 1",
                                      "put_AutoThresholdEnabled 1"}));
  EXPECT_EQ(Control<NSButton>(*exposure, "mHighlightsAlarmButton")->State(), 0);
  // Quitting: the engine is left alone.
  engine.journal.clear();
  for (const std::shared_ptr<NibToolPanel>& p :
       std::vector<std::shared_ptr<NibToolPanel>>{exposure, colour, threshold}) {
    // Shutdown has to come before Close, since it is what tells the panel that the application is
    // quitting.
    p->Shutdown();
    p->Close();
  }
  EXPECT_EQ(engine.Calls("put_"), std::vector<std::string>{});
}

// Closing writes the frame and a visible flag under the panel's own keys. The frame's y is stored
// as top and y plus height as bottom.
TEST_F(ToolPanelsTest, EachPanelKeepsItsFrameAsSixteenBitRectangle) {
  const struct {
    const char* tool;
    const char* key;
    const char* visible;
  } panels[] = {{"ExposureTool", "XPADialogRect", "XPADialogVisible"},
                {"ColorTool", "ColorDialogRect", "ColorDialogVisible"},
                {"ThresholdTool", "BWDialogRect", "BWDialogVisible"},
                {"ResizeTool", "ResizeDialogRect", "ResizeDialogVisible"}};
  // The far edges are added up before the fraction is cut: 100.7 + 300.9 = 401.6 is saved as 401,
  // where cutting first would give 400. Cutting goes towards zero, so -12.5 becomes -12. Values
  // beyond 16 bits wrap: 40000 - 65536 = -25536 and 70000 - 65536 = 4464.
  const struct {
    NSRect frame;
    Rect saved;  // top, left, bottom, right
  } frames[] = {{NSMakeRect(100.7, 200.2, 300.9, 246), {200, 100, 446, 401}},
                {NSMakeRect(-12.5, 30, 300, 280), {30, -12, 310, 287}},
                {NSMakeRect(40000, 70000, 300, 200), {4464, -25536, 4664, -25236}}};
  for (const auto& p : panels) {
    SCOPED_TRACE(p.tool);
    auto tool = Make<NibToolPanel>(p.tool);
    ASSERT_TRUE(tool);
    // Nothing saved yet (or the empty rectangle another panel's save
    // wrote): the opener centres the panel.
    Rect none{1, 1, 1, 1};
    // The starting rectangle has no width or height, so the check below holds both when the key is
    // absent and the rectangle stays untouched, and when an empty one is read.
    CChassisPrefs::GetRectValue(p.key, &none);
    EXPECT_FALSE(none.right - none.left > 0 && none.bottom - none.top > 0);
    for (const auto& f : frames) {
      SCOPED_TRACE(f.frame.origin.x);
      tool->SetFrame(f.frame, false);
      tool->MakeKeyAndOrderFront();
      tool->Close();
      EXPECT_FALSE(tool->IsVisible());
      CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
      Rect saved{};
      ASSERT_TRUE(CChassisPrefs::GetRectValue(p.key, &saved));
      EXPECT_EQ(saved.top, f.saved.top);
      EXPECT_EQ(saved.left, f.saved.left);
      EXPECT_EQ(saved.bottom, f.saved.bottom);
      EXPECT_EQ(saved.right, f.saved.right);
      // Starts at a value that is never saved, so the 0 checked below must have been read from the
      // preferences.
      std::int32_t visible = -1;
      EXPECT_TRUE(CChassisPrefs::GetIntValue(p.visible, &visible));
      EXPECT_EQ(visible, 0);
    }
    // Open as the application quits: it opens again next time.
    tool->MakeKeyAndOrderFront();
    // With Shutdown before it, Close leaves the visible flag at 1; in the loop above, Close alone
    // saved 0.
    tool->Shutdown();
    tool->Close();
    std::int32_t visible = 0;
    EXPECT_TRUE(CChassisPrefs::GetIntValue(p.visible, &visible));
    EXPECT_EQ(visible, 1);
  }
  // Each panel wrote its own key and kept the others'.
  Rect saved{};
  ASSERT_TRUE(CChassisPrefs::GetRectValue("XPADialogRect", &saved));
  // This is the left edge of the last frame in the table, still there after three other panels
  // have saved theirs.
  EXPECT_EQ(saved.left, -25536);
}

// The fields hold whole percents of the hue, and the Y field has the opposite sign to the engine's
// Y.
TEST_F(ToolPanelsTest, TheHueFieldsAreBiasedAwayFromZero) {
  auto tool = Make<ColorTool>("ColorTool");
  ASSERT_TRUE(tool);
  // A typed number moves 0.05 away from zero before it is divided by 100: 25 becomes 25.05 / 100 =
  // 0.2505. Cutting 100 times that to a whole number gives 25 again. Zero has no side to move to
  // and stays 0.
  const struct {
    const char* field;
    const char* typed;
    const char* property;
    double put;
  } rows[] = {{"mXEdit", "25", "MidtoneHueX", 0.2505},
              {"mXEdit", "-25", "MidtoneHueX", -0.2505},
              {"mYEdit", "25", "MidtoneHueY", -0.2505},
              {"mYEdit", "-25", "MidtoneHueY", 0.2505},
              {"mXEdit", "0", "MidtoneHueX", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " " + row.typed);
    Type(*tool, row.field, row.typed);
    EXPECT_NEAR(engine.values[row.property], row.put, 1e-12);
  }
  // The steppers add to the field's value.
  Control<NSTextField>(*tool, "mXEdit")->SetIntValue(10);
  // The engine's X hue is 0 after the last row, so 0.1105 shows that the step starts from the
  // field: 10 + 1 = 11, then the bias. Y works alike: 10 - 1 = 9 gives -0.0905.
  Step(*tool, "mXArrow", 1);
  EXPECT_NEAR(engine.values["MidtoneHueX"], 0.1105, 1e-12);
  Control<NSTextField>(*tool, "mYEdit")->SetIntValue(10);
  Step(*tool, "mYArrow", -1);
  EXPECT_NEAR(engine.values["MidtoneHueY"], -0.0905, 1e-12);
}

// A nudge adds exactly 0.1 to the engine's own hue, without the bias that the fields add.
TEST_F(ToolPanelsTest, TheNudgesMoveTheHueAndTheFieldsShowIt) {
  auto tool = Make<ColorTool>("ColorTool");
  ASSERT_TRUE(tool);
  const struct {
    const char* button;
    double x, y;
  } rows[] = {{"mYellowArrowButton", -0.1, -0.1}, {"mRedArrowButton", -0.1, 0},
              {"mMagentaArrowButton", -0.1, 0.1}, {"mGreenArrowButton", 0.1, -0.1},
              {"mCyanArrowButton", 0.1, 0},       {"mBlueArrowButton", 0.1, 0.1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    // The start is off centre and differs between X and Y, so swapped axes or a hue set outright
    // instead of moved would show.
    engine.values["MidtoneHueX"] = 0.3;
    engine.values["MidtoneHueY"] = 0.2;
    engine.journal.clear();
    Control<NSButton>(*tool, row.button)->PerformClick();
    EXPECT_NEAR(engine.values["MidtoneHueX"], 0.3 + row.x, 1e-12);
    EXPECT_NEAR(engine.values["MidtoneHueY"], 0.2 + row.y, 1e-12);
    const auto puts = engine.Calls("put_MidtoneHue");
    ASSERT_FALSE(puts.empty());
    // Looking for the prefix at position 0 alone makes this a test of how the first call begins.
    EXPECT_EQ(puts.front().rfind("put_MidtoneHueX", 0), 0u) << "X goes first";
  }
  // The upper-left nudge from the centre: the Y field shows +10.
  engine.values["MidtoneHueX"] = 0;
  engine.values["MidtoneHueY"] = 0;
  engine.values["ImageType"] = 0;
  // The engine's Y goes to -0.1, which the field shows as 10 because its sign is turned round; X
  // keeps its sign and shows -10.
  Control<NSButton>(*tool, "mYellowArrowButton")->PerformClick();
  Refresh();
  EXPECT_EQ(Control<NSTextField>(*tool, "mXEdit")->StringValue(), "-10");
  EXPECT_EQ(Control<NSTextField>(*tool, "mYEdit")->StringValue(), "10");
}

// Of the types tried only 0, colour, enables this panel. Opening it puts the automatic colour off
// and the saved enhanced colour on.
TEST_F(ToolPanelsTest, TheColourToolIsForColourOutputOnly) {
  CChassisPrefs prefs(nullptr, {}, OCRSupport::Instance());
  prefs.fEnhancedColor = 1;
  prefs.SaveToPlist();
  auto tool = Make<ColorTool>("ColorTool");
  ASSERT_TRUE(tool);
  engine.values = {{"Saturation", 1.234}, {"ImageType", 0}};
  engine.journal.clear();
  tool->InitValues();
  // The list is complete: showing saturation 1.234 as 123 must not write the shortened value back
  // to the engine.
  EXPECT_EQ(engine.Calls("put_"),
            (std::vector<std::string>{"put_AutoColorEnabled 0", "put_EnhancedColorEnabled 1"}));
  EXPECT_EQ(Control<NSButton>(*tool, "mEnhancedButton")->State(), 1);
  EXPECT_EQ(Control<NSTextField>(*tool, "mColorEdit")->StringValue(), "123");
  Type(*tool, "mColorEdit", "150");
  EXPECT_DOUBLE_EQ(engine.values["Saturation"], 1.5);
  // One step is one percent, so 1.5 becomes 1.51.
  Step(*tool, "mColorArrow", 1);
  EXPECT_DOUBLE_EQ(engine.values["Saturation"], 1.51);
  const char* const controls[] = {"mAutoButton",
                                  "mEnhancedButton",
                                  "mColorEdit",
                                  "mColorSlider",
                                  "mColorArrow",
                                  "mXEdit",
                                  "mXArrow",
                                  "mYEdit",
                                  "mYArrow",
                                  "mRedArrowButton",
                                  "mYellowArrowButton",
                                  "mGreenArrowButton",
                                  "mCyanArrowButton",
                                  "mBlueArrowButton",
                                  "mMagentaArrowButton"};
  for (const auto& [type, enabled] :
       std::vector<std::pair<int, bool>>{{1, false}, {0, true}, {6, false}}) {
    SCOPED_TRACE(type);
    engine.values["ImageType"] = type;
    Refresh();
    for (const char* name : controls) {
      EXPECT_EQ(Control<NSControl>(*tool, name)->IsEnabled(), enabled) << name;
    }
    EXPECT_EQ(tool->WheelView()->IsEnabled(), enabled);
  }
}

// The wheel's centre is hue 0 and 50 points from it are a hue of 1. Y is turned round, so a click
// above the centre gives a negative Y hue.
TEST_F(ToolPanelsTest, TheWheelTurnsClicksIntoHuesAndHuesIntoItsMarker) {
  auto tool = Make<ColorTool>("ColorTool");
  ASSERT_TRUE(tool);
  const std::shared_ptr<ColorWheelView> wheel = tool->WheelView();
  // The positions in the table are worked out for this size, whose centre is at 55, 55.
  ASSERT_EQ(wheel->Frame().size.width, 110);
  ASSERT_EQ(wheel->Frame().size.height, 110);
  const NSPoint o = wheel->Frame().origin;
  engine.values["ImageType"] = 0;
  // For example x = 30 gives (30 - 55) / 50 = -0.5, and y = 80 gives -(80 - 55) / 50 = -0.5. A
  // click at the edge, x = 0, gives -1.1: the hue is not held to 1.
  const struct {
    double x, y;  // in the view
    double hueX, hueY;
  } clicks[] = {
      {55, 55, 0, 0}, {5, 55, -1, 0}, {105, 105, 1, -1}, {30, 80, -0.5, -0.5}, {0, 55, -1.1, 0}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.x);
    // The event's position is in the panel's coordinates, so the wheel's origin is added to the
    // point wanted in the view.
    wheel->MouseDown(NSEvent(NSLeftMouseDown, {o.x + c.x, o.y + c.y}));
    EXPECT_NEAR(engine.values["MidtoneHueX"], c.hueX, 1e-6);
    EXPECT_NEAR(engine.values["MidtoneHueY"], c.hueY, 1e-6);
    // Rounded to single precision.
    EXPECT_EQ(engine.values["MidtoneHueX"], double(float(engine.values["MidtoneHueX"])));
  }
  wheel->MouseDragged(NSEvent(NSLeftMouseDragged, {o.x + 55, o.y + 55}));
  EXPECT_EQ(engine.values["MidtoneHueX"], 0);
  EXPECT_EQ(wheel->Marker().x, 55);
  EXPECT_EQ(wheel->Marker().y, 55);
  engine.values["MidtoneHueX"] = 0.5;
  engine.values["MidtoneHueY"] = 0.5;
  Refresh();
  // The same rule backwards: 55 + 0.5 * 50 = 80 across and 55 - 0.5 * 50 = 30 up.
  EXPECT_EQ(wheel->Marker().x, 80);
  EXPECT_EQ(wheel->Marker().y, 30);
  // Grey output ignores clicks.
  engine.values["ImageType"] = 1;
  engine.journal.clear();
  // No refresh follows the change to grey, so the click has to be refused by the engine's current
  // type and not by what the panel last showed.
  wheel->MouseDown(NSEvent(NSLeftMouseDown, {o.x + 55, o.y + 55}));
  EXPECT_EQ(engine.Calls("put_"), std::vector<std::string>{});
}

// Going to the engine a level is multiplied by 257, which takes 255 to exactly 65535: 128 becomes
// 32896 and 1 becomes 257.
TEST_F(ToolPanelsTest, TheThresholdIsEightBitsInThePanelAndSixteenInTheEngine) {
  auto tool = Make<ThresholdTool>("ThresholdTool");
  ASSERT_TRUE(tool);
  engine.values["ImageType"] = 6;
  Refresh();
  Type(*tool, "mThresholdEdit", "128");
  EXPECT_EQ(engine.values["BlackWhiteThreshold"], 32896);
  auto slider = Control<NSSlider>(*tool, "mThresholdSlider");
  slider->SetIntValue(1);
  slider->SendAction();
  EXPECT_EQ(engine.values["BlackWhiteThreshold"], 257);
  // Coming back the value is divided by 256 and cut: 32896 / 256 = 128.5 shows 128, and 255 still
  // shows 0 where 256 shows 1.
  const struct {
    double engine;
    int shown;
  } shown[] = {{32896, 128}, {65535, 255}, {255, 0}, {256, 1}};
  for (const auto& row : shown) {
    SCOPED_TRACE(row.engine);
    engine.values["BlackWhiteThreshold"] = row.engine;
    Refresh();
    EXPECT_EQ(Control<NSTextField>(*tool, "mThresholdEdit")->IntValue(), row.shown);
    EXPECT_EQ(Control<NSSlider>(*tool, "mThresholdSlider")->IntValue(), row.shown);
  }
  // A step works on the level as shown and then scales it, so the engine's value lands on a
  // multiple of 257: 300 shows as 1, plus 1 is 2, and 2 * 257 = 514. From 65535 the level becomes
  // 256, and 256 * 257 = 65792 is put as it is.
  const struct {
    double engine;
    int step;
    double put;
  } steps[] = {{65535, 1, 65792}, {32896, -1, 32639}, {300, 1, 514}};
  for (const auto& row : steps) {
    SCOPED_TRACE(row.engine);
    engine.values["BlackWhiteThreshold"] = row.engine;
    Step(*tool, "mThresholdArrow", row.step);
    EXPECT_EQ(engine.values["BlackWhiteThreshold"], row.put);
  }
}

// Engine channels count from 1 and menu items from 0, so item 0 is channel 1.
TEST_F(ToolPanelsTest, TheChannelMenuMapsEngineChannels) {
  auto tool = Make<ThresholdTool>("ThresholdTool");
  ASSERT_TRUE(tool);
  auto menu = Control<NSPopUpButton>(*tool, "mChannelMenu");
  engine.values["ImageType"] = 6;
  // A channel outside 1 to 4 selects item 1. The row with 9 follows one that selected item 3, so
  // its 1 is really chosen and not left over.
  const struct {
    double channel;
    int index;
  } shown[] = {{1, 0}, {2, 1}, {0, 1}, {3, 2}, {4, 3}, {9, 1}};
  for (const auto& row : shown) {
    SCOPED_TRACE(row.channel);
    engine.values["BlackWhiteScanChannel"] = row.channel;
    Refresh();
    EXPECT_EQ(menu->IndexOfSelectedItem(), row.index);
  }
  for (int index = 0; index < 4; ++index) {
    menu->SelectItemAtIndex(index);
    menu->SendAction();
    EXPECT_EQ(engine.values["BlackWhiteScanChannel"], index + 1);
  }
  for (const auto& [type, enabled] :
       std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {6, true}}) {
    SCOPED_TRACE(type);
    engine.values["ImageType"] = type;
    Refresh();
    for (const char* name :
         {"mAutoButton", "mChannelMenu", "mThresholdSlider", "mThresholdEdit", "mThresholdArrow"}) {
      EXPECT_EQ(Control<NSControl>(*tool, name)->IsEnabled(), enabled) << name;
    }
  }
  engine.journal.clear();
  Control<NSButton>(*tool, "mAutoButton")->PerformClick();
  EXPECT_EQ(engine.Calls("AutoThreshold").size(), 1u);
}

// The size of a step follows the output units: 0.1 for units 1 and 2, a whole unit for 3 and 4.
TEST_F(ToolPanelsTest, TheResizeSteppersStepByTheUnit) {
  auto tool = Make<ResizeTool>("ResizeTool");
  ASSERT_TRUE(tool);
  engine.values["SelectionMade"] = 1;
  const struct {
    double units;
    int menuIndex;
    double step;
  } rows[] = {{1, 0, 0.1}, {2, 1, 0.1}, {3, 2, 1}, {4, 3, 1}};
  const struct {
    const char* stepper;
    const char* property;
  } steppers[] = {{"mSelArrowWidth", "SelectionWidth"},
                  {"mSelArrowHeight", "SelectionHeight"},
                  {"mOutArrowWidth", "OutputWidth"},
                  {"mOutArrowHeight", "OutputHeight"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.units);
    engine.values["OutputUnits"] = row.units;
    // Run again for each row so that the panel takes up the units just set in the engine.
    tool->InitValues();
    EXPECT_EQ(Control<NSPopUpButton>(*tool, "mUnitsMenu")->IndexOfSelectedItem(), row.menuIndex);
    for (const auto& s : steppers) {
      SCOPED_TRACE(s.stepper);
      engine.values[s.property] = 4;
      Step(*tool, s.stepper, 1);
      EXPECT_DOUBLE_EQ(engine.values[s.property], 4 + row.step);
      // The stepper's value multiplies the step: from 4.1, two steps down give 3.9. The comparison
      // allows only rounding in the last digits, so this 0.1 has to be the double precision one,
      // unlike the gamma stepper's.
      Step(*tool, s.stepper, -2);
      EXPECT_DOUBLE_EQ(engine.values[s.property], 4 - row.step);
    }
  }
  auto units = Control<NSPopUpButton>(*tool, "mUnitsMenu");
  for (int index = 0; index < 4; ++index) {
    units->SelectItemAtIndex(index);
    units->SendAction();
    // The journal is not cleared in this loop, so the last call is the one this choice made.
    EXPECT_EQ(engine.Calls("put_OutputUnits").back(),
              "put_OutputUnits " + std::to_string(index + 1));
  }
  // Typed sizes go over as they stand, with no conversion, although the units were changed just
  // before.
  Type(*tool, "mSelEditWidth", "2.5");
  Type(*tool, "mOutEditHeight", "7.25");
  EXPECT_EQ(engine.values["SelectionWidth"], 2.5);
  EXPECT_EQ(engine.values["OutputHeight"], 7.25);
}

// The box shows a whole percent and its list comes from the panel, which answers for the count,
// the items and the search for a typed text.
TEST_F(ToolPanelsTest, TheScaleBoxRoundsAndFindsTypedScales) {
  auto tool = Make<ResizeTool>("ResizeTool");
  ASSERT_TRUE(tool);
  auto box = Control<NSComboBox>(*tool, "mScaleComboBox");
  // Exactly half way, so the text shows that halves round up and are not cut to 149.
  engine.values["PercentScale"] = 149.5;
  Refresh();
  EXPECT_EQ(box->StringValue(), "150");
  EXPECT_EQ(box->Items(), (std::vector<std::string>{"50", "100", "150", "200", "300", "400"}));
  EXPECT_EQ(tool->NumberOfItemsInComboBox(), 6);
  EXPECT_EQ(tool->ComboBoxObjectValueForItemAtIndex(4), "300");
  // A text found in the list gives its place counted from 0; one that is not there, such as 301,
  // gives 0x7FFFFFFF.
  const struct {
    const char* typed;
    std::int32_t index;
  } typed[] = {{"300", 4}, {"50", 0}, {"400", 5}, {"301", 0x7FFFFFFF}, {"", 0x7FFFFFFF}};
  for (const auto& row : typed) {
    EXPECT_EQ(tool->ComboBoxIndexOfItemWithStringValue(row.typed), row.index) << row.typed;
  }
  box->SetStringValue("200");
  box->SendAction();
  EXPECT_EQ(engine.values["PercentScale"], 200);
}

// Two conditions decide what can be edited: the selection controls need a selection, and the
// output sizes and the scale also need the aspect lock to be off.
TEST_F(ToolPanelsTest, TheLockAndTheSelectionEnableTheirFields) {
  auto tool = Make<ResizeTool>("ResizeTool");
  ASSERT_TRUE(tool);
  const char* const output[] = {"mOutEditWidth", "mOutEditHeight", "mOutArrowWidth",
                                "mOutArrowHeight", "mScaleComboBox"};
  const char* const selection[] = {"mSelEditWidth", "mSelEditHeight", "mSelArrowWidth",
                                   "mSelArrowHeight"};
  // Made with every size control off.
  for (const char* name : output)
    EXPECT_FALSE(Control<NSControl>(*tool, name)->IsEnabled()) << name;
  for (const char* name : selection) {
    EXPECT_FALSE(Control<NSControl>(*tool, name)->IsEnabled()) << name;
  }
  engine.values["SelectionMade"] = 1;
  // The controls were made off and setting the engine's value alone changes nothing, so the panel
  // is asked to read it.
  tool->InitValues();
  auto lock = Control<NSButton>(*tool, "mLockButton");
  // A checked lock is put as 2 and not 1. The last row leaves it checked, which the end of the
  // test needs to see the refresh clear it.
  for (const auto& [state, put] : std::vector<std::pair<int, double>>{{1, 2}, {0, 0}, {1, 2}}) {
    SCOPED_TRACE(state);
    lock->SetState(state);
    lock->SendAction();
    EXPECT_EQ(engine.values["SelectionAspectLock"], put);
    for (const char* name : output) {
      EXPECT_EQ(Control<NSControl>(*tool, name)->IsEnabled(), state == 0) << name;
    }
    for (const char* name : selection) {
      EXPECT_TRUE(Control<NSControl>(*tool, name)->IsEnabled()) << name;
    }
  }
  // The selection goes: its fields, steppers and the lock with it.
  engine.values["SelectionMade"] = 0;
  NSNotificationCenter::DefaultCenter().PostNotificationName("SelectionRectChangedNotification",
                                                             nullptr);
  for (const char* name : selection)
    EXPECT_FALSE(Control<NSControl>(*tool, name)->IsEnabled()) << name;
  EXPECT_FALSE(lock->IsEnabled());
  engine.values["SelectionMade"] = 1;
  engine.values["SelectionWidth"] = 3.25;
  engine.values["OutputHeight"] = 12.5;
  // This notification alone, without the general refresh, has to bring back both the enabled state
  // and the sizes.
  NSNotificationCenter::DefaultCenter().PostNotificationName("SelectionRectChangedNotification",
                                                             nullptr);
  EXPECT_TRUE(lock->IsEnabled());
  EXPECT_EQ(Control<NSTextField>(*tool, "mSelEditWidth")->DoubleValue(), 3.25);
  EXPECT_EQ(Control<NSTextField>(*tool, "mOutEditHeight")->DoubleValue(), 12.5);
  // The engine's lock shows on the box.
  engine.values["SelectionAspectLock"] = 0;
  Refresh();
  EXPECT_EQ(lock->State(), 0);
}

}  // namespace
