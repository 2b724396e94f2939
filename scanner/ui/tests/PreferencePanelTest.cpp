// The preferences sheet on the recording backend with the recording
// engine, in private preferences: the resolution list kept ascending
// (inserted in order, a listed value ignored, a default one kept with a
// beep), the check boxes read and written back through the preferences
// file, the OCR controls without a language, the six-colour options by the
// scanner's mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFPreferences.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/PreferencePanel.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

// Puts the preferences file, the empty OCR folder and the engine's values in place while it is
// constructed; the tests then call Launch themselves, so the controller starts with all of it. A
// test that needs other starting values has to set them before Launch.
class PreferencePanelTest : public orv_test::ControllerFixture {
 protected:
  PreferencePanelTest() : ControllerFixture("orv-preference-panel") {
    // No OCR language installed.
    folder.MakeFolder("tessdata");
    env.Set("TESSDATA_PREFIX", folder.PathOf("tessdata"));
    // The starting point of the tests: AutoExpose is on and OCRLanguage is 3, so that the 0
    // expected of both after OK can only come from a write. AutoColor is left out, and its check
    // box is expected to start off.
    folder.Write("config/com.orv.scanwise.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>Resolutions</key><array><array><integer>75</integer></array>"
                 "<array><integer>150</integer></array><array><integer>300</integer></array>"
                 "<array><integer>600</integer></array></array>"
                 "<key>AutoExpose</key><integer>1</integer>"
                 "<key>OCRLanguage</key><integer>3</integer></dict></plist>\n");
    // Makes the process take up the file just written; values held from an earlier test's folder
    // could otherwise still be answered.
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
    // Given ahead of Launch for the engine that it creates. The 0 for black and white is
    // deliberate: the panel then has to show 300 of its own accord.
    RecordingKivra::NextValues() = {{"defaultFinalContoneRes", 150}, {"defaultFinalBinaryRes", 0}};
  }
  // This body runs before the base class is destroyed, so the synchronizing still happens with the
  // private folder and environment in place.
  ~PreferencePanelTest() override { CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise")); }
  template <class T>
  std::shared_ptr<T> View(const char* name) const {
    // Gives null when no view has the name or when the view is of another type than T; the callers
    // use the result at once, so name and type both have to match the nib.
    return std::dynamic_pointer_cast<T>(
        controller->PreferencesPanel()->ContentView()->FindView(name));
  }
  // The resolution sheet answers `value` (0: Cancel).
  void Add(std::int32_t value) {
    // Registered before the button is pressed, because the sheet is answered while
    // AddResolutionButton runs; when Add returns, the list has already changed or been left alone.
    // The value is captured by copy, so the handler does not depend on this call's frame.
    recording->OnModal("AddResolution", [value](NSWindow& panel) {
      auto field =
          std::dynamic_pointer_cast<NSTextField>(panel.ContentView()->FindView("mResolutionEdit"));
      field->TypeText(std::to_string(value));
      // A 0 is typed as well, but then Cancel is pressed, so the list has to stay as it was.
      std::dynamic_pointer_cast<NSButton>(
          panel.ContentView()->FindView(value ? "mOKButton" : "mCancelButton"))
          ->PerformClick();
    });
    controller->PreferencesPanel()->AddResolutionButton();
  }
};

TEST_F(PreferencePanelTest, TheResolutionListStaysAscending) {
  Launch();
  const std::shared_ptr<PreferencePanel>& panel = controller->PreferencesPanel();
  // The facade is handed over before initValues, which fills in the default resolutions that come
  // from the engine.
  panel->SetScanControl(controller->Facade());
  panel->initValues();
  EXPECT_EQ(View<NSTableView>("mResolutionList")->Rows(),
            (std::vector<std::string>{"75", "150", "300", "600"}));
  // The rows build on each other, so their order matters: 250 goes between 150 and 300, 50 to the
  // front and 1200 to the end. 300 is listed already and 0 cancels, so the last two leave seven
  // entries.
  const struct {
    std::int32_t added;
    std::vector<std::int32_t> list;
  } rows[] = {
      {250, {75, 150, 250, 300, 600}},
      {50, {50, 75, 150, 250, 300, 600}},
      {1200, {50, 75, 150, 250, 300, 600, 1200}},
      {300, {50, 75, 150, 250, 300, 600, 1200}},
      {0, {50, 75, 150, 250, 300, 600, 1200}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.added);
    Add(r.added);
    EXPECT_EQ(panel->ResolutionValues(), r.list);
    EXPECT_EQ(View<NSTableView>("mResolutionList")->NumberOfRows(), int(r.list.size()));
  }
  // The defaults: colour 150 from the engine, black and white 300 (the
  // engine's 0).
  EXPECT_EQ(View<NSTextField>("mColorResolution")->StringValue(), "150");
  EXPECT_EQ(View<NSTextField>("mBWResolution")->StringValue(), "300");
  // Drops what was recorded so far, so that the beeps counted below are those of the two refused
  // deletions.
  recording->ClearJournal();
  auto list = View<NSTableView>("mResolutionList");
  for (const char* value : {"150", "300"}) {
    SCOPED_TRACE(value);
    const auto& rowsNow = list->Rows();
    // The row is looked up by its text, as the additions have moved it: with 50 in front, "150" is
    // row 2 and "300", after 250, is row 4.
    list->SelectRow(int(std::find(rowsNow.begin(), rowsNow.end(), value) - rowsNow.begin()));
    panel->DeleteResolutionButton();
    EXPECT_NE(std::find(list->Rows().begin(), list->Rows().end(), value), list->Rows().end());
  }
  EXPECT_EQ(std::count(recording->Journal().begin(), recording->Journal().end(), "beep"), 2);
  // Row 0 is 50, which is neither default, so this deletion goes through and 75 becomes the first
  // entry.
  list->SelectRow(0);
  panel->DeleteResolutionButton();
  EXPECT_EQ(panel->ResolutionValues(), (std::vector<std::int32_t>{75, 150, 250, 300, 600, 1200}));
}

// OK writes the panel into the preferences file; the preferences read it
// back (the list as arrays of one integer); with no OCR language the OCR
// controls are off and the language stored is 0.
TEST_F(PreferencePanelTest, OKWritesThePreferencesFile) {
  Launch();
  // The handler plays the user while Perform runs the panel, so it is registered first; its
  // closing click on OK is what lets Perform return.
  recording->OnModal("PreferencePanel", [this](NSWindow& panel) {
    EXPECT_EQ(View<NSButton>("mSelAutoAdjustExposure")->State(), NSOnState);
    EXPECT_EQ(View<NSButton>("mSelAdjustColor")->State(), NSOffState);
    EXPECT_FALSE(View<NSView>("mOCRNotInstalledText")->IsHidden());
    EXPECT_FALSE(View<NSPopUpButton>("mOCRLangMenu")->IsEnabled());
    EXPECT_FALSE(View<NSPopUpButton>("mTextFormatMenu")->IsEnabled());
    // Each click turns a box over: colour goes from off to 1, exposure from on to 0, and scanning
    // both sides to 1, as the keys below expect.
    View<NSButton>("mSelAdjustColor")->PerformClick();
    View<NSButton>("mSelAutoAdjustExposure")->PerformClick();
    View<NSButton>("mGenScanBothSides")->PerformClick();
    // Opens the resolution sheet from within the panel's own handler, so one modal run is nested
    // in the other.
    Add(250);
    std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView("mOKButton"))->PerformClick();
  });
  controller->Perform("Preferences:", nullptr);
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  std::int32_t value = -1;
  const struct {
    const char* key;
    std::int32_t value;
  } keys[] = {{"AutoColor", 1},
              {"AutoExpose", 0},
              {"ScanDuplexADF", 1},
              {"OCRLanguage", 0},
              {"OCRFormat", 1}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    // Asserted rather than expected: for a missing key, the comparison below could otherwise be
    // made with the value left by the row before.
    ASSERT_TRUE(CChassisPrefs::GetIntValue(k.key, &value));
    EXPECT_EQ(value, k.value);
  }
  // A second preferences object, apart from the controller's, so the values compared come from
  // what was stored and not from the panel's memory.
  CChassisPrefs read(nullptr, {}, OCRSupport(folder.PathOf("tessdata")));
  EXPECT_EQ(read.fResolutions, (std::vector<std::int32_t>{75, 150, 250, 300, 600}));
  EXPECT_EQ(read.fAutoColor, 1);
}

// The model and two engine values decide what is shown. V8010 alone gives the heading and the
// glass option, T5RCapable adds the TMA option, and HWDustAndScratchCapable with it adds the dust
// and scratch pair; another model with neither value shows nothing.
TEST_F(PreferencePanelTest, TheScannersModeShowsItsOptions) {
  Launch();
  const struct {
    const char* name;
    std::wstring model;
    std::map<std::string, double> values;
    std::vector<std::string> shown;
  } rows[] = {
      {"mode 2", L"V8010", {}, {"mSixColorScanningHeading", "mScanColorAccuracyGlass"}},
      {"mode 3",
       L"Other",
       {{"T5RCapable", 1}},
       {"mSixColorScanningHeading", "mScanColorAccuracyGlass", "mScanColorAccuracyTMA"}},
      {"mode 1",
       L"Other",
       {{"T5RCapable", 1}, {"HWDustAndScratchCapable", 1}},
       {"mSixColorScanningHeading", "mScanColorAccuracyGlass", "mScanColorAccuracyTMA",
        "mHWDustAndScratchRemovalHeading", "mQualHWDustScratchRemoval"}},
      {"mode 0", L"Other", {}, {}},
  };
  // The names found visible are gathered in this order and compared as a vector, so each row's
  // list has to keep the same order.
  const char* all[] = {"mSixColorScanningHeading", "mScanColorAccuracyGlass",
                       "mScanColorAccuracyTMA", "mHWDustAndScratchRemovalHeading",
                       "mQualHWDustScratchRemoval"};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The engine is set up before the panel's initValues, which chooses the options from it.
    Engine()->modelString = r.model;
    for (const auto& [k, v] : r.values) Engine()->values[k] = v;
    CChassisPrefs prefs(nullptr, {}, OCRSupport(folder.PathOf("tessdata")));
    // Each opening of a panel loaded afresh (the options stay hidden as
    // loaded).
    auto panel = std::make_shared<PreferencePanel>(
        std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/PreferencePanel.nib.plist", &prefs,
        nullptr, [](const char* key) { return std::string(key); }, nullptr);
    panel->SetScanControl(controller->Facade());
    panel->initValues();
    std::vector<std::string> shown;
    for (const char* name : all) {
      if (!panel->ContentView()->FindView(name)->IsHidden()) shown.push_back(name);
    }
    EXPECT_EQ(shown, r.shown);
    // Takes the row's values back out, or the last row would still see both capabilities and not
    // be mode 0. Erasing a value that a row never set does nothing.
    Engine()->values.erase("T5RCapable");
    Engine()->values.erase("HWDustAndScratchCapable");
  }
}

// The help buttons give their pages, where the help launcher finds them
// below the root, to xdg-open.
TEST_F(PreferencePanelTest, TheHelpButtonsOpenTheirPages) {
  Launch();
  // The private folder comes first, so its xdg-open is found before an installed one; the system
  // folders stay for the commands a script needs.
  env.Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin");
  orv_test::InstallRecordingScript(folder, "xdg-open");
  const struct {
    const char* page;
    std::function<void()> press;
  } rows[] = {
      {"c_scanwise_prefs.html",
       [this] {
         ButtonOf(*controller->PreferencesPanel(), "mPreferencesHelpButton")->PerformClick();
       }},
      {"c_scan_help_intro.html", [this] { controller->Perform("Help:", nullptr); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.page);
    const std::string page =
        std::string("/Library/Documentation/Help/Orvane/Context_Help/Scan/") + r.page;
    // The page is put below the private root before the button is pressed, since the launcher is
    // to find it there. `page` begins with a slash, so it can follow "root" directly.
    folder.Write("root" + page, orv_test::ReadFile(std::string(ORV_SOURCE_DIR) +
                                                   "/resources/scanner/help/" + r.page));
    // A new record for each row, made before the press, so the arguments read back belong to this
    // button.
    orv_test::LaunchRecord record(folder, "help");
    r.press();
    const std::vector<std::string> args = record.Arguments();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], "file://" + folder.PathOf("root") + page);
  }
}

// The window's and the tool windows' help pages, installed below both
// roots where the help launcher looks for them.
TEST(HelpPagesTest, EveryPageIsInstalledInBothRoots) {
  for (const char* root : {ORV_BUILD_ROOT, ORV_SIM_ROOT}) {
    for (const char* page :
         {"c_scan_help_intro.html", "c_scanwise_prefs.html", "c_adjust_color.html",
          "c_adjust_bw.html", "c_adjust_exposure.html", "c_resize_scan.html"}) {
      const std::string path =
          std::string(root) + "/Library/Documentation/Help/Orvane/Context_Help/Scan/" + page;
      EXPECT_EQ(orv_test::ReadFile(path),
                orv_test::ReadFile(std::string(ORV_SOURCE_DIR) + "/resources/scanner/help/" + page))
          << path;
      // Two empty reads would also compare equal; looking for a heading makes sure that the page
      // has content.
      EXPECT_NE(orv_test::ReadFile(path).find("<h1>"), std::string::npos) << path;
    }
  }
}

}  // namespace
