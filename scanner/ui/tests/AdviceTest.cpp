// The advice checks before a final on the recording backend with the
// recording engine (its puts kept for its getters): each topic raised and
// not raised at its condition's boundary, its fix and its cancel; a topic
// switched off by the sheet's box shows nothing again; the image size of
// each photo and the resolution warning; the override skipping the topics
// once, not the size check; the sheet's texts and wrapped buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/KindloPanel.h"
#include "scanner/ui/TextWrapping.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

// The values name what the test clicks in an advice sheet before OK: kFix clicks nothing more,
// because the sheet opens with fix chosen, kFixNoMore also ticks the reminder box, and kCancel
// leaves through the cancel button without reaching OK.
enum class Answer { kFix, kContinue, kCancel, kFixNoMore };

// What the engine answers unless a row says otherwise: one colour photo
// selected at the contone default, 100 %, fully sharpened, a small image.
const std::map<std::string, double> kBase = {
    {"NumberOfPhotos", 1},
    {"CurrentPhoto", 0},
    {"SelectionMade", 1},
    {"ImageSize", 10},
    {"ImageType", 0},
    {"FinalResolution", 300},
    {"PercentScale", 100},
    {"SharpenLevel", 2},
    {"defaultFinalContoneRes", 300},
    {"defaultFinalBinaryRes", 600},
    {"defaultFinalXPAResolution", 1200},
    {"SpfTmaScale", 4},  // the facade's 400 %
};

// Each test calls Launch first, then Set for the engine's values, then AnswerAdvice, and only then
// the controller. Set and AnswerAdvice both clear what the previous row left, so a loop over rows
// must call both before every check.
class AdviceTest : public orv_test::ControllerFixture {
 protected:
  AdviceTest() : ControllerFixture("orv-advice") {}
  void Launch() {
    ControllerFixture::Launch();
    // The rows about a selection on the glass need a flatbed that is present, so its state is set
    // here and not left to what the launch finds.
    StateValues::Instance().SetFlatbedState(true);
  }
  // The engine's values: the base with `changes`; puts kept; journal empty.
  void Set(const std::map<std::string, double>& changes) {
    // The whole map is replaced, not merged, so neither a former row's changes nor the puts the
    // engine stored for it reach the next row.
    Engine()->values = kBase;
    for (const auto& [name, value] : changes) Engine()->values[name] = value;
    // With puts stored, a getter called after a fix sees the fixed value. The tests also read
    // CurrentPhoto back from the values, which needs the selections to be stored.
    Engine()->storePuts = true;
    Engine()->journal.clear();
    // The sheet and modal counts are taken from this journal, so they start from zero with each
    // Set and run on until the next one.
    recording->ClearJournal();
  }
  // Each advice sheet answers `answer`; the warnings shown are kept.
  void AnswerAdvice(Answer answer) {
    warnings.clear();
    // The answer is captured by value because the handler runs later, inside the controller's
    // check, when this method has long returned. The object itself is captured for its warnings,
    // which fill up in the order the sheets appear.
    recording->OnModal("KindloPanel", [this, answer](NSWindow& panel) {
      auto button = [&](const char* name) {
        return std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView(name));
      };
      warnings.push_back(
          std::dynamic_pointer_cast<NSTextField>(panel.ContentView()->FindView("mWarningText"))
              ->StringValue());
      // Each sheet opens with fix chosen and the box clear.
      EXPECT_EQ(button("mFixItButton")->State(), NSOnState);
      EXPECT_EQ(button("mContinueButton")->State(), NSOffState);
      EXPECT_EQ(button("mDontRemindMeButton")->State(), NSOffState);
      switch (answer) {
        case Answer::kFix:
          break;
        case Answer::kFixNoMore:
          button("mDontRemindMeButton")->PerformClick();
          break;
        case Answer::kContinue:
          button("mContinueButton")->PerformClick();
          // Fix and continue act as one choice of two: a click on continue must also clear fix, or
          // the sheet would hold both answers.
          EXPECT_EQ(button("mFixItButton")->State(), NSOffState);
          break;
        case Answer::kCancel:
          button("mCancelButton")->PerformClick();
          // Cancel ends the sheet by itself. Falling through to the OK click below would answer
          // the same sheet a second time.
          return;
      }
      button("mOKButton")->PerformClick();
    });
  }
  // The engine's puts, but the photo selections.
  std::vector<std::string> Puts() const {
    std::vector<std::string> puts;
    for (const std::string& call : Engine()->journal) {
      // A search backwards from position 0 can only match at the start, so this is a prefix test.
      // The selections are left out because the check steps through the photos and then puts the
      // first one back, which would add the same noise to every row.
      if (call.rfind("put_", 0) == 0 && call.rfind("put_CurrentPhoto", 0) != 0) {
        puts.push_back(call);
      }
    }
    return puts;
  }
  // A failed comparison prints the texts themselves. In these tests they are keys such as warn01,
  // so the expectations do not depend on the wording in a language's resources.
  std::vector<std::string> warnings;
};

// One run of the check: the engine's changes are laid over kBase, printing goes in as the first
// argument, and approved is the expected return value. An empty shown list means that no sheet may
// appear at all, in which case the answer has no effect.
struct Row {
  const char* name;
  std::map<std::string, double> engine;
  bool printing;
  Answer answer;
  std::vector<std::string> shown;  // the warnings, in order
  std::vector<std::string> puts;
  bool approved;
};

// Most topics have a row that raises them and a near neighbour that does not, such as colour at
// 301 and at 300 dpi. Fix does not always mean approval: for the missing selection (warn07) and
// the wide negative (warn13) it puts nothing and returns false, so the user can change the
// selection, while continue goes on.
TEST_F(AdviceTest, EachTopicAtItsBoundaryWithItsFixAndCancel) {
  Launch();
  // A row must keep clear of the other topics' conditions, since shown is compared whole. The
  // black-and-white sharpening row sets 600 dpi, just at the binary default, and the six-colour
  // slides stay at 300 dpi, below the adapter's 1200. For the slides at 400 %, being above the
  // default is not enough: with a default of 100, 151 dpi warns and 150 does not.
  const Row rows[] = {
      {"colour at the contone default", {}, false, Answer::kFix, {}, {}, true},
      {"colour above it, fix",
       {{"FinalResolution", 301}},
       false,
       Answer::kFix,
       {"warn01"},
       {"put_FinalResolution 300"},
       true},
      {"colour above it, continue",
       {{"FinalResolution", 301}},
       false,
       Answer::kContinue,
       {"warn01"},
       {},
       true},
      {"grey above it, cancel",
       {{"FinalResolution", 301}, {"ImageType", 5}},
       false,
       Answer::kCancel,
       {"warn01"},
       {},
       false},
      {"black and white at the binary default",
       {{"FinalResolution", 600}, {"ImageType", 6}},
       false,
       Answer::kFix,
       {},
       {},
       true},
      {"black and white above it, fix",
       {{"FinalResolution", 601}, {"ImageType", 6}},
       false,
       Answer::kFix,
       {"warn01"},
       {"put_FinalResolution 600"},
       true},
      {"a black-and-white print at 299 dpi, fix",
       {{"FinalResolution", 299}, {"ImageType", 6}},
       true,
       Answer::kFix,
       {"warn02"},
       {"put_FinalResolution 300"},
       true},
      {"a black-and-white print at 300 dpi",
       {{"FinalResolution", 300}, {"ImageType", 6}},
       true,
       Answer::kFix,
       {},
       {},
       true},
      {"black and white at 299 dpi, not printed",
       {{"FinalResolution", 299}, {"ImageType", 6}},
       false,
       Answer::kFix,
       {},
       {},
       true},
      {"colour not fully sharpened, fix",
       {{"SharpenLevel", 1}},
       false,
       Answer::kFix,
       {"warn04"},
       {"put_AutoSharpenEnabled 1"},
       true},
      {"black and white not fully sharpened, cancel",
       {{"SharpenLevel", 1}, {"ImageType", 6}, {"FinalResolution", 600}},
       false,
       Answer::kCancel,
       {"warn05"},
       {},
       false},
      {"not fully sharpened at 150 %",
       {{"SharpenLevel", 0}, {"PercentScale", 150}},
       false,
       Answer::kFix,
       {},
       {},
       true},
      {"no selection on the glass, fix cancels",
       {{"SelectionMade", 0}},
       false,
       Answer::kFix,
       {"warn07"},
       {},
       false},
      {"no selection on the glass, continue",
       {{"SelectionMade", 0}},
       false,
       Answer::kContinue,
       {"warn07"},
       {},
       true},
      {"a slide at the adapter's default and 100 %, fix",
       {{"XPAScanEnabled", 1}, {"FinalResolution", 1200}},
       false,
       Answer::kFix,
       {"warn12"},
       {"put_PercentScale 400"},
       true},
      {"a slide at the adapter's default and 99.5 %",
       {{"XPAScanEnabled", 1}, {"FinalResolution", 1200}, {"PercentScale", 99.5}},
       false,
       Answer::kFix,
       {},
       {},
       true},
      {"a slide above the default off the adapter's scale, fix",
       {{"XPAScanEnabled", 1}, {"FinalResolution", 1201}},
       false,
       Answer::kFix,
       {"warn14"},
       {"put_PercentScale 400", "put_FinalResolution 1200"},
       true},
      {"a slide above the default at the scale, 151 x 400, fix",
       {{"XPAScanEnabled", 1},
        {"defaultFinalXPAResolution", 100},
        {"FinalResolution", 151},
        {"PercentScale", 400}},
       false,
       Answer::kFix,
       {"warn01"},
       {"put_FinalResolution 100"},
       true},
      {"a slide above the default at the scale, 150 x 400",
       {{"XPAScanEnabled", 1},
        {"defaultFinalXPAResolution", 100},
        {"FinalResolution", 150},
        {"PercentScale", 400}},
       false,
       Answer::kFix,
       {},
       {},
       true},
      {"a slide, cancel",
       {{"XPAScanEnabled", 1}, {"FinalResolution", 1201}},
       false,
       Answer::kCancel,
       {"warn14"},
       {},
       false},
      {"six colours, two slides, fix",
       {{"XPAScanEnabled", 1}, {"T5RTMAEnabled", 1}, {"NumberOfPhotos", 2}},
       false,
       Answer::kFix,
       {"warn15"},
       {"put_T5RTMAEnabled 0"},
       true},
      {"six colours, one slide",
       {{"XPAScanEnabled", 1}, {"T5RTMAEnabled", 1}},
       false,
       Answer::kFix,
       {},
       {},
       true},
      {"six colours, two negatives with dust removal, cancel",
       {{"XPAScanEnabled", 1},
        {"T5RTMAEnabled", 1},
        {"NumberOfPhotos", 2},
        {"PhotoNegativeEnabled", 1},
        {"HWDustAndScratchEnabled", 1}},
       false,
       Answer::kCancel,
       {"warn16"},
       {},
       false},
      {"six colours, two negatives without dust removal",
       {{"XPAScanEnabled", 1},
        {"T5RTMAEnabled", 1},
        {"NumberOfPhotos", 2},
        {"PhotoNegativeEnabled", 1}},
       false,
       Answer::kFix,
       {},
       {},
       true},
      {"a negative 1.6 wide, fix cancels",
       {{"XPAScanEnabled", 1}, {"PhotoNegativeEnabled", 1}, {"SelectionWidth", 1.6}},
       false,
       Answer::kFix,
       {"warn13"},
       {},
       false},
      {"a negative 1.5 by 1.5",
       {{"XPAScanEnabled", 1},
        {"PhotoNegativeEnabled", 1},
        {"SelectionWidth", 1.5},
        {"SelectionHeight", 1.5}},
       false,
       Answer::kFix,
       {},
       {},
       true},
  };
  // The rows share one launched controller, so a failing row can only be told from the others by
  // the trace with its name.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Set(r.engine);
    AnswerAdvice(r.answer);
    // The second argument stays false in this table, so all topics are open. The warnings and puts
    // compared below are filled while this call runs.
    EXPECT_EQ(controller->KindloApprovesIsPrintingSelectionAreaOnly(r.printing, false), r.approved);
    EXPECT_EQ(warnings, r.shown);
    // The vectors are compared in order. For the slide at 1201 dpi the scale of 400 must be put
    // before the resolution of 1200, and the reverse order fails.
    EXPECT_EQ(Puts(), r.puts);
    // This counts the sheets attached to the main window, so a panel that was run without being
    // attached to it would fill the warnings but fail here.
    EXPECT_EQ(Count("sheet KindloPanel on " + controller->MainWindow()->Name()), r.shown.size());
    // The current photo is put back.
    EXPECT_EQ(Engine()->values["CurrentPhoto"], 0);
  }
}

// The two calls must stand side by side in the journal: the second photo is selected, and the very
// next put is its fix.
const std::string kSecond[] = {"put_CurrentPhoto 1", "put_FinalResolution 300"};

TEST_F(AdviceTest, AnswersAreKeptForTheFollowingPhotos) {
  Launch();
  // A black-and-white print at 200 dpi of two photos: fixed once for the
  // first, the second follows.
  Set({{"ImageType", 6}, {"FinalResolution", 200}, {"NumberOfPhotos", 2}});
  // One sheet is expected but two puts: the answer given for photo 0 is applied to photo 1 as
  // well, without asking again.
  AnswerAdvice(Answer::kFix);
  EXPECT_TRUE(controller->KindloApprovesIsPrintingSelectionAreaOnly(true, false));
  EXPECT_EQ(warnings, (std::vector<std::string>{"warn02"}));
  EXPECT_EQ(Puts(),
            (std::vector<std::string>{"put_FinalResolution 300", "put_FinalResolution 300"}));
  // The second photo's, after it was selected.
  const std::vector<std::string> calls = Engine()->Calls("put_");
  EXPECT_NE(std::search(calls.begin(), calls.end(), std::begin(kSecond), std::end(kSecond)),
            calls.end());
}

TEST_F(AdviceTest, ATopicSwitchedOffShowsNothing) {
  Launch();
  Set({{"SelectionMade", 0}});
  AnswerAdvice(Answer::kFixNoMore);
  // The sheet with the ticked box still returns its own answer; the box only takes effect from the
  // next call on.
  EXPECT_EQ(controller->OpenTopic(7), kKindloFix);
  AnswerAdvice(Answer::kFix);
  // A topic that is off answers continue, not the fix given last. For this topic the difference
  // matters, because fix would make the check below return false.
  EXPECT_EQ(controller->OpenTopic(7), kKindloContinue);
  EXPECT_TRUE(controller->KindloApprovesIsPrintingSelectionAreaOnly(false, false));
  EXPECT_TRUE(warnings.empty());
  // Set is not called again in this test, so the one modal counted is the first sheet, and neither
  // the second OpenTopic nor the check has added another.
  EXPECT_EQ(Count("modal KindloPanel"), 1u);
  // The others stay on.
  EXPECT_EQ(controller->OpenTopic(1), kKindloFix);
}

// The second argument is true here. A resolution of 301 and a sharpening level of 0 would each
// raise a topic in a normal check, yet nothing is shown, while the missing selection still stops
// the final.
TEST_F(AdviceTest, TheSelectionAreaAloneSkipsAllButTheGlassTopic) {
  Launch();
  Set({{"FinalResolution", 301}, {"SharpenLevel", 0}});
  AnswerAdvice(Answer::kFix);
  EXPECT_TRUE(controller->KindloApprovesIsPrintingSelectionAreaOnly(false, true));
  EXPECT_TRUE(warnings.empty());
  Set({{"SelectionMade", 0}});
  EXPECT_FALSE(controller->KindloApprovesIsPrintingSelectionAreaOnly(false, true));
  EXPECT_EQ(warnings, (std::vector<std::string>{"warn07"}));
}

// Three photos, the second too large: the warning once, for it; its fix
// turns automatic resolution on, then the transparency scale or 100 %,
// then 200 dpi at 100 % while the size stays too large; no fix stops.
TEST_F(AdviceTest, TheResolutionWarningComesForEachPhotoTooLarge) {
  Launch();
  // One run with three photos: secondSize is the ImageSize of photo 1 alone, and fix tells whether
  // the box that allows the repair stays ticked.
  struct SizeRow {
    const char* name;
    std::map<std::string, double> engine;
    double secondSize;
    bool fix;
    std::vector<std::string> puts;
    bool approved;
  };
  // The limit is reached at 2000 itself: 1999.9 passes and 2000 warns. With deep pixels the size
  // counts double, so 1000 gives 2000 and warns too.
  const SizeRow rows[] = {
      {"just below", {}, 1999.9, true, {}, true},
      {"too large, no fix", {}, 2000, false, {}, false},
      {"too large, fixed",
       {},
       2000,
       true,
       {"put_AutoResolutionEnabled 1", "put_PercentScale 100", "put_FinalResolution 200",
        "put_PercentScale 100"},
       true},
      {"deep pixels double it", {{"DeepPixelEnabled", 1}}, 1000, false, {}, false},
      {"a slide: the transparency scale",
       {{"XPAScanEnabled", 1}, {"FinalResolution", 1000}},
       2000,
       true,
       {"put_AutoResolutionEnabled 1", "put_PercentScale 400", "put_FinalResolution 200",
        "put_PercentScale 100"},
       true},
  };
  for (const SizeRow& r : rows) {
    SCOPED_TRACE(r.name);
    Set(r.engine);
    Engine()->values["NumberOfPhotos"] = 3;
    // These sizes are fixed per photo and no put lowers them. The size therefore stays too large
    // after the first repair steps, which is why the rows with a fix expect the whole sequence
    // down to 200 dpi at 100 %, and approval after it.
    Engine()->photoValues = {
        {0, {{"ImageSize", 10}}}, {1, {{"ImageSize", r.secondSize}}}, {2, {{"ImageSize", 10}}}};
    std::vector<double> warnedFor;
    // The handler refers to this row's r and warnedFor, so it has to be registered anew in every
    // pass. One left from an earlier row would write to a vector that no longer exists.
    recording->OnModal("ResolutionTooHigh", [&](NSWindow& panel) {
      warnedFor.push_back(Engine()->values["CurrentPhoto"]);
      if (!r.fix) {
        // The box is ticked when the sheet opens, so one click clears it and OK then means no
        // repair.
        std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mAllowMeToFixButton"))
            ->PerformClick();
      }
      std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mOKButton"))
          ->PerformClick();
    });
    AnswerAdvice(Answer::kFix);
    EXPECT_EQ(controller->KindloApprovesIsPrintingSelectionAreaOnly(false, false), r.approved);
    // The expectation is worked out from the row: 1000 with deep pixels gives 1000 * 2 = 2000, so
    // a warning is due, while 1999.9 * 1 gives none. It must come exactly once and for photo 1.
    const bool tooLarge = r.secondSize * (r.engine.count("DeepPixelEnabled") ? 2 : 1) >= 2000;
    EXPECT_EQ(warnedFor, tooLarge ? std::vector<double>{1} : std::vector<double>{});
    EXPECT_EQ(Puts(), r.puts);
    // The selection returns to the first photo on the refused rows too, where the check stops
    // while photo 1 is current.
    EXPECT_EQ(Engine()->values["CurrentPhoto"], 0);
  }
}

TEST_F(AdviceTest, TheOverrideSkipsTheTopicsOnceButNotTheSizeCheck) {
  Launch();
  // Both checks have a reason to speak: 301 dpi is above the contone default of 300, and an image
  // size of 2500 is above the limit of 2000.
  Set({{"FinalResolution", 301}, {"ImageSize", 2500}});
  // This counts the size sheets, while the fixture's warnings hold the advice texts; the test
  // needs the two apart.
  int warnings_ = 0;
  recording->OnModal("ResolutionTooHigh", [&](NSWindow& panel) {
    ++warnings_;
    std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mOKButton"))->PerformClick();
  });
  AnswerAdvice(Answer::kContinue);
  controller->m_bKindlosOverride = true;
  EXPECT_TRUE(controller->KindloApprovesIsPrintingSelectionAreaOnly(false, false));
  EXPECT_EQ(warnings_, 1);
  EXPECT_TRUE(warnings.empty());
  // The check itself clears the flag, so whoever sets it must do so again for each final that is
  // to skip the topics.
  EXPECT_FALSE(controller->m_bKindlosOverride);
  // The next final hears the topics again.
  Engine()->values["FinalResolution"] = 301;
  // The size sheet's repair has lowered the stored resolution, so 301 is set again to raise the
  // topic, and a size of 10 keeps the size sheet away.
  Engine()->values["ImageSize"] = 10;
  EXPECT_TRUE(controller->KindloApprovesIsPrintingSelectionAreaOnly(false, false));
  EXPECT_EQ(warnings, (std::vector<std::string>{"warn01"}));
}

// The sheet's texts: its topic's keys formatted with the topic, or the
// texts given; the choices' titles wrapped to their buttons.
TEST_F(AdviceTest, TheSheetShowsItsTextsWithTheChoicesWrapped) {
  // The panel is built without a controller. Its text source returns the key with a placeholder,
  // so a shown text tells both which key was asked for and which number was filled in.
  auto panel = std::make_shared<KindloPanel>(
      std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/KindloPanel.nib.plist",
      [](const char* key) { return std::string(key) + " of %d"; }, nullptr);
  ASSERT_TRUE(panel->Loaded());
  auto view = [&](const char* name) {
    return std::dynamic_pointer_cast<NSControl>(panel->ContentView()->FindView(name));
  };
  panel->setTopic(4);
  EXPECT_EQ(std::dynamic_pointer_cast<NSTextField>(view("mWarningText"))->StringValue(),
            "warn04 of 4");
  EXPECT_EQ(view("mFixItButton")->Title(), "alt04 of 4");
  const std::string longer =
      "Change the scale to the adapter's own scale of 400 percent and scan the slide at it";
  // Texts passed in this way bypass the text source, and the topic number is only stored.
  panel->setTopicWithWarnAltCont(12, "w", longer, "Continue");
  auto fix = std::dynamic_pointer_cast<NSButton>(view("mFixItButton"));
  EXPECT_EQ(fix->Title(), StringWrappedForCell(longer, fix));
  // Without this check the comparison above would also pass if wrapping returned the text
  // unchanged.
  EXPECT_NE(fix->Title().find('\n'), std::string::npos);
  EXPECT_EQ(view("mContinueButton")->Title(), "Continue");
  EXPECT_EQ(panel->topic(), 12);
}

// Only the first placeholder takes the number, so "%i and %d" with 7 keeps its %d. A text with
// none comes back as it is. The last row matters because printf would read "% s" as a conversion
// and fetch an argument that was not passed.
TEST(AdviceTextTest, TextsTakeTheirNumberOnce) {
  const struct {
    const char* text;
    long value;
    const char* formatted;
  } rows[] = {
      {"Use %d percent", 400, "Use 400 percent"},
      {"Use %ld percent", 400, "Use 400 percent"},
      {"%i and %d", 7, "7 and %d"},
      {"No number", 3, "No number"},
      {"100% sure %s", 3, "100% sure %s"},
  };
  for (const auto& r : rows) EXPECT_EQ(FormatWithNumber(r.text, r.value), r.formatted) << r.text;
}

}  // namespace
