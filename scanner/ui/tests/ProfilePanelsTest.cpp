// The profile and resolution panels on the recording backend with the
// recording engine, in private preferences: the texts a profile shows; the
// names' encoding by the system's language, compared byte for byte; save
// (the duplicate alert, a name differing in case stored), load (the names,
// the profile shown, deletes down to none), a loaded profile applied
// after a zoomed preview's one-second wait on the one clock with no loop
// run; the resolution panel's least value.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/carbon/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "scanner/engine/CSettings.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/ProfilePanels.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

// Stands in for the text lookup by answering the key itself, so expected texts are the keys and no
// localised strings are needed.
std::string Key(const char* key) { return key; }

TEST(ProfileTextsTest, EachFieldShowsItsValue) {
  orv_test::EnvironmentScope env;
  // LC_ALL and the category variables outrank LANG, so one inherited from the shell would override
  // en_US and could change the decimal point.
  env.Set("LANG", "en_US.UTF-8").Unset("LC_ALL").Unset("LC_NUMERIC").Unset("LC_MESSAGES");
  CSettings::Record r;
  r.imageType = 0;
  r.outputUnits = 1;
  r.selectionWidth = 4;
  // Rounded, not cut, to the decimals of the unit: 6.13 in inches, 6.1 in points, 6 in pixels. The
  // scale of 99.6 likewise rounds to 100%.
  r.selectionHeight = 6.126;
  r.percentScale = 99.6;
  r.finalResolution = 300;
  r.sharpenLevel = 4;
  r.xpaScan = 1;
  r.autoFadedColor = 0;
  r.kodachrome = 1;
  r.dustLevel = 2;
  r.retinex = 1;
  r.retinexMask = 25;
  r.highlight = 250;
  r.shadow = 5;
  // The midtone loses its fraction instead of being rounded: 1.9 is shown as "1".
  r.midtoneGamma = 1.9;
  r.gamma = 2.2;
  // Shown as hundredths with the rest dropped: 0.257 becomes 25.7 and then "25". The colour
  // wheel's -0.5 and 0.25 become "-50" and "25".
  r.saturation = 0.257;
  r.midtoneHueX = -0.5;
  r.midtoneHueY = 0.25;
  // The record holds the threshold in 16 bits and the text shows it in 8: 0x8000 is 32768, and
  // 32768 / 256 = 128.
  r.threshold = 0x8000;
  r.scanChannel = 1;
  r.enhancedColor = 1;
  r.invertColors = 0;
  const std::map<std::string, std::string> expected = {
      {"mO_OutputType", "Color24"},
      {"mO_Dimensions", "4.00 x 6.13 Inches"},
      {"mO_Scale", "100%"},
      {"mO_Resolution", "300 DPI"},
      {"mO_SharpenLevel", "Extreme"},
      {"mO_Transparency", "Yes"},
      {"mO_RestoreFadedColor", "Off"},
      {"mO_Kodachrome", "On"},
      {"mO_DustAndScratch", "High"},
      {"mO_AdaptiveLighting", "25"},
      {"mT_Highlight", "250"},
      {"mT_Shadow", "5"},
      {"mT_Midtone", "1"},
      {"mT_Gamma", "2.2"},
      {"mT_Saturation", "25"},
      {"mT_ColorWheelX", "-50"},
      {"mT_ColorWheelY", "25"},
      {"mT_Threshold", "128"},
      {"mT_ScanChannel", "NTSC Gray"},
      {"mT_EnhancedColor", "On"},
      {"mT_InvertColor", "No"},
  };
  // Comparing the whole map also catches an entry too many or missing, which the row-by-row checks
  // below would not see.
  EXPECT_EQ(ProfileTexts(r, false, true, Key), expected);
  // Changes field by field.
  struct Change {
    const char* name;
    std::function<void(CSettings::Record&)> change;
    // Handed to ProfileTexts beside the record. Deep turns Color24 into Color48 and Gray8 into
    // Gray16 but leaves black and white alone; without Kodachrome the text is "NA" even though the
    // record's own flag is 1.
    bool deep, kodachrome;
    const char* field;
    const char* text;  // nullptr: no entry
  };
  // Values out of range end in three ways. Image type 3 leaves the entry out, units 9 keep the two
  // decimals but lose the unit's name, and sharpening 5, dust 3 and channels 0 and 5 keep their
  // entry with an empty text.
  const Change changes[] = {
      {"deep colour", [](auto&) {}, true, true, "mO_OutputType", "Color48"},
      {"grey", [](auto& x) { x.imageType = 5; }, false, true, "mO_OutputType", "Gray8"},
      {"deep grey", [](auto& x) { x.imageType = 5; }, true, true, "mO_OutputType", "Gray16"},
      {"black and white", [](auto& x) { x.imageType = 6; }, true, true, "mO_OutputType",
       "BlackAndWhite"},
      {"type 3", [](auto& x) { x.imageType = 3; }, false, true, "mO_OutputType", nullptr},
      {"centimetres", [](auto& x) { x.outputUnits = 2; }, false, true, "mO_Dimensions",
       "4.00 x 6.13 Centimeters"},
      {"points", [](auto& x) { x.outputUnits = 3; }, false, true, "mO_Dimensions",
       "4.0 x 6.1 Points"},
      {"pixels", [](auto& x) { x.outputUnits = 4; }, false, true, "mO_Dimensions", "4 x 6 Pixels"},
      {"units 9", [](auto& x) { x.outputUnits = 9; }, false, true, "mO_Dimensions", "4.00 x 6.13"},
      {"sharpening 5", [](auto& x) { x.sharpenLevel = 5; }, false, true, "mO_SharpenLevel", ""},
      {"sharpening 0", [](auto& x) { x.sharpenLevel = 0; }, false, true, "mO_SharpenLevel", "None"},
      {"no Kodachrome processing", [](auto&) {}, false, false, "mO_Kodachrome", "NA"},
      {"dust 3", [](auto& x) { x.dustLevel = 3; }, false, true, "mO_DustAndScratch", ""},
      {"dust 0", [](auto& x) { x.dustLevel = 0; }, false, true, "mO_DustAndScratch", "Off"},
      {"adaptive lighting off", [](auto& x) { x.retinex = 0; }, false, true, "mO_AdaptiveLighting",
       "Off"},
      {"channel 4", [](auto& x) { x.scanChannel = 4; }, false, true, "mT_ScanChannel", "Blue"},
      {"channel 0", [](auto& x) { x.scanChannel = 0; }, false, true, "mT_ScanChannel", ""},
      {"channel 5", [](auto& x) { x.scanChannel = 5; }, false, true, "mT_ScanChannel", ""},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps one row's change from leaking into the next.
    CSettings::Record changed = r;
    c.change(changed);
    const auto texts = ProfileTexts(changed, c.deep, c.kodachrome, Key);
    if (c.text == nullptr) {
      // An absent entry has to be told from an empty text, so it is counted here; at() below would
      // throw for a missing key.
      EXPECT_EQ(texts.count(c.field), 0u);
    } else {
      EXPECT_EQ(texts.at(c.field), c.text);
    }
  }
}

// The accented letter is C3 A9 in UTF-8 and the single byte 8E in Mac Roman. English and German
// store the Mac Roman byte, while Japanese, Korean, Russian and Chinese keep the UTF-8 bytes. The
// two Japanese characters have no Mac Roman form, so under English nothing is left of them.
TEST(ProfileNameTest, NamesAreMacRomanOrUTF8ByTheLanguage) {
  const struct {
    const char* lang;
    const char* name;
    std::string bytes;
  } rows[] = {
      {"en_US.UTF-8", "Caf\xC3\xA9", "Caf\x8E"},
      {"de_DE.UTF-8", "Caf\xC3\xA9", "Caf\x8E"},
      {"ja_JP.UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"ko_KR.UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"ru_RU.UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"zh_CN.UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"en_US.UTF-8", "\xE5\x86\x99\xE7\x9C\x9F", ""},
      {"ja_JP.UTF-8", "\xE5\x86\x99\xE7\x9C\x9F", "\xE5\x86\x99\xE7\x9C\x9F"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.lang) + " " + r.name);
    orv_test::EnvironmentScope env;
    env.Set("LANG", r.lang).Unset("LC_ALL").Unset("LC_MESSAGES");
    EXPECT_EQ(ProfileNameBytes(r.name), r.bytes);
    // Empty bytes no longer hold the name, so only the other rows can be turned back into it.
    if (!r.bytes.empty()) {
      EXPECT_EQ(ProfileNameText(r.bytes), r.name);
    }
  }
  orv_test::EnvironmentScope env;
  env.Set("LANG", "ja_JP.UTF-8").Unset("LC_ALL").Unset("LC_MESSAGES");
  // 255 bytes at most, no character cut: 85 three-byte characters.
  std::string longName;
  // 90 characters of three bytes make 270 bytes, which is over the limit.
  for (int i = 0; i < 90; ++i) longName += "\xE5\x86\x99";
  EXPECT_EQ(ProfileNameBytes(longName).size(), 255u);
  // One byte and 84 characters make 1 + 252 = 253; an 85th character would need 256. With two
  // bytes in front, 254 fit and the next character would end at 257.
  EXPECT_EQ(ProfileNameBytes("a" + longName).size(), 253u);
  EXPECT_EQ(ProfileNameBytes("ab" + longName).size(), 254u);
}

class ProfilePanelsTest : public orv_test::ControllerFixture {
 protected:
  // English makes the stored names Mac Roman, which the test of a name that cannot be stored
  // relies on.
  ProfilePanelsTest() : ControllerFixture("orv-profile-panels") {
    env.Set("LANG", "en_US.UTF-8").Unset("LC_ALL").Unset("LC_MESSAGES");
  }
  // Saves the engine's settings under `name` through the menu item; the
  // body's last press is `last` (Save or Cancel); answers whether the
  // duplicate alert came.
  bool SaveAs(const std::string& name, bool* saveEnabled = nullptr,
              std::string* fieldAfter = nullptr) {
    bool alert = false;
    // The handler is registered before the menu item is performed, because it plays the user while
    // Perform is still inside the modal run. Its results go to the caller's variables by reference
    // and are read once Perform has returned.
    recording->OnModal("SaveProfile", [&](NSWindow& panel) {
      auto field =
          std::dynamic_pointer_cast<NSTextField>(panel.ContentView()->FindView("mProfileEditText"));
      EXPECT_FALSE(ButtonOf(panel, "mSaveButton")->IsEnabled());
      field->TypeText(name);
      // Read between typing and pressing, since a successful save ends the panel.
      if (saveEnabled) *saveEnabled = ButtonOf(panel, "mSaveButton")->IsEnabled();
      if (fieldAfter) *fieldAfter = field->StringValue();
      ButtonOf(panel, "mSaveButton")->PerformClick();
      // A stored name has ended the run, so there is nothing left to cancel. Still running means a
      // duplicate, or a Save button that was off and ignored the press.
      if (!NSApp.InModalRun()) return;
      auto sheet = NSApp.AttachedSheet(panel);
      if (sheet) {
        auto message = std::dynamic_pointer_cast<NSTextField>(sheet->FindView("message"));
        // Only the duplicate message counts, so a different sheet would be answered but reported
        // as no alert.
        alert = message && message->StringValue() == "DuplicateName";
        // The sheet is answered before Cancel is pressed on the panel beneath it.
        orv::appkit::AnswerSheet(panel, NSAlertDefaultReturn);
      }
      ButtonOf(panel, "mCancelButton")->PerformClick();
    });
    controller->Perform("SaveProfile:", nullptr);
    return alert;
  }
  // Reads the names through a CSettings of its own instead of the controller's, so the tests see
  // what was really stored, in stored order.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    CSettings settings(nullptr, nullptr);
    for (std::int32_t i = 0; i < settings.Count(); ++i) {
      char name[CSettings::kNameSize];
      settings.GetSettingsName(i, name, sizeof name);
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(ProfilePanelsTest, ANameIsStoredOnceLetterCaseCounting) {
  Launch();
  bool enabled = false;
  EXPECT_FALSE(SaveAs("Portraits", &enabled));
  EXPECT_TRUE(enabled);
  // The same name again raises the alert and is then cancelled, so the list below holds it once.
  EXPECT_TRUE(SaveAs("Portraits"));
  EXPECT_FALSE(SaveAs("portraits"));
  // Nothing in Mac Roman: the field is cleared, Save stays off.
  std::string left = "?";
  // `enabled` is still true from the first save and `left` starts as "?", so false and empty can
  // only come from this call.
  EXPECT_FALSE(SaveAs("\xE5\x86\x99", &enabled, &left));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(left, "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Portraits", "portraits"}));
  EXPECT_EQ(controller->m_totalSettings, 2);
}

TEST_F(ProfilePanelsTest, TheLoadPanelShowsDeletesAndLoads) {
  // Set ahead of Launch so that the engine starts with them; the first profile is saved from these
  // values.
  RecordingKivra::NextValues() = {
      {"FinalResolution", 300}, {"ImageType", 0}, {"BlackWhiteThreshold", 0x8000}};
  Launch();
  SaveAs("First");
  // Changed between the saves, so the resolution tells the profiles apart: 300 in the first, 600
  // in the second.
  Engine()->values["FinalResolution"] = 600;
  SaveAs("Second");
  // A snapshot of the panel after one step, kept because the controls have moved on by the time
  // the checks run.
  struct Seen {
    std::vector<std::string> items;
    std::string resolution, kodachrome, threshold;
    bool enabled = false;
  };
  std::vector<Seen> seen;
  auto look = [&](NSWindow& panel) {
    // The cast holds because this is called only from the LoadProfile handler.
    auto& load = static_cast<LoadProfile&>(panel);
    auto menu =
        std::dynamic_pointer_cast<NSPopUpButton>(panel.ContentView()->FindView("mProfileMenu"));
    Seen s;
    for (int i = 0; i < menu->NumberOfItems(); ++i) s.items.push_back(menu->ItemTitleAtIndex(i));
    s.resolution = load.FieldText("mO_Resolution");
    s.kodachrome = load.FieldText("mO_Kodachrome");
    s.threshold = load.FieldText("mT_Threshold");
    // True only with all three controls on.
    s.enabled = ButtonOf(panel, "mLoadButton")->IsEnabled() && menu->IsEnabled() &&
                ButtonOf(panel, "mDeleteButton")->IsEnabled();
    seen.push_back(s);
  };
  // Shown, the second chosen, then deleted down to none.
  recording->OnModal("LoadProfile", [&](NSWindow& panel) {
    look(panel);
    auto menu =
        std::dynamic_pointer_cast<NSPopUpButton>(panel.ContentView()->FindView("mProfileMenu"));
    menu->SelectItemAtIndex(1);
    // Selecting an item in code does not send the menu's action, so it is sent by hand to make the
    // panel show the second profile.
    menu->SendAction();
    look(panel);
    // Deletes the second profile, after which the panel falls back to the first and its 300 DPI.
    ButtonOf(panel, "mDeleteButton")->PerformClick();
    look(panel);
    ButtonOf(panel, "mDeleteButton")->PerformClick();
    look(panel);
    // Cancelling loads nothing, yet the deletes stay: the stored list is empty afterwards.
    ButtonOf(panel, "mCancelButton")->PerformClick();
  });
  controller->Perform("LoadProfile:", nullptr);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].items, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(seen[0].resolution, "300 DPI");
  // The engine was given no KodachromeAvail here; the next test sets it to 1 and reads "Off"
  // instead.
  EXPECT_EQ(seen[0].kodachrome, "NA");
  // The engine's threshold again (its stored form turned back).
  EXPECT_EQ(seen[0].threshold, "128");
  EXPECT_TRUE(seen[0].enabled);
  EXPECT_EQ(seen[1].resolution, "600 DPI");
  EXPECT_EQ(seen[2].items, (std::vector<std::string>{"First"}));
  EXPECT_EQ(seen[2].resolution, "300 DPI");
  EXPECT_TRUE(seen[2].enabled);
  EXPECT_TRUE(seen[3].items.empty());
  EXPECT_FALSE(seen[3].enabled);
  EXPECT_FALSE(controller->m_bProfileLoaded);
  EXPECT_EQ(controller->m_totalSettings, 0);
  EXPECT_TRUE(Names().empty());
}

// Loaded while zoomed: the one-second wait passes on the one clock with no
// loop run (a timer due meanwhile has not fired), then the settings go to
// the engine.
TEST_F(ProfilePanelsTest, ALoadedProfileIsAppliedAfterTheZoomWait) {
  // The profile is saved with 450, a value the engine no longer holds when the profile is loaded.
  RecordingKivra::NextValues() = {{"FinalResolution", 450}, {"KodachromeAvail", 1}};
  Launch();
  SaveAs("Slides");
  for (bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed);
    orv_test::FakeClock clock;
    bool fired = false;
    // Due at half a second, inside the one-second wait, so it would fire if the wait ran the loop.
    // It is scheduled after the fake clock is in place.
    auto timer = NSTimer::ScheduledTimerWithTimeInterval(0.5, [&](NSTimer&) { fired = true; });
    Engine()->values["CanUnZoom"] = zoomed;
    // Neither 300 nor 450, so neither of the puts expected below can be an echo of the engine's
    // own value.
    Engine()->values["FinalResolution"] = 100;
    std::string kodachrome;
    recording->OnModal("LoadProfile", [&](NSWindow& panel) {
      kodachrome = static_cast<LoadProfile&>(panel).FieldText("mO_Kodachrome");
      ButtonOf(panel, "mLoadButton")->PerformClick();
    });
    // Drops the calls made by the launch, the save and the earlier round, leaving those of this
    // load.
    Engine()->journal.clear();
    controller->Perform("LoadProfile:", nullptr);
    EXPECT_TRUE(controller->m_bProfileLoaded);
    EXPECT_EQ(kodachrome, "Off");
    EXPECT_FALSE(fired);
    EXPECT_EQ(orv::carbon::CurrentClock().MonotonicMicroseconds(), zoomed ? 1000000 : 0);
    // The window's field (300) is put first, the profile's 450 after.
    EXPECT_EQ(Engine()->Calls("put_FinalResolution"),
              (std::vector<std::string>{"put_FinalResolution 300", "put_FinalResolution 450"}));
    // The timer's block refers to this round's `fired`, which is gone after the round, so the
    // timer must not outlive it.
    timer->Invalidate();
  }
}

TEST_F(ProfilePanelsTest, TheResolutionPanelTakesTwelveAtLeast) {
  Launch();
  const std::shared_ptr<AddResolution>& panel = controller->AddResolutionPanel();
  ASSERT_TRUE(panel->Loaded());
  panel->InitValues();
  auto field =
      std::dynamic_pointer_cast<NSTextField>(panel->ContentView()->FindView("mResolutionEdit"));
  auto ok = ButtonOf(*panel, "mOKButton");
  std::vector<std::string> shown;
  bool enabled = false;
  recording->OnModal("AddResolution", [&](NSWindow&) {
    field->TypeText("5");
    enabled = ok->IsEnabled() && ok->KeyEquivalent() == "\r";
    // The first OK only raises 5 to 12 and leaves the panel open for the user to see; the second
    // accepts it.
    ok->PerformClick();
    shown.push_back(field->StringValue());
    EXPECT_TRUE(NSApp.InModalRun());
    ok->PerformClick();
  });
  NSApp.RunModalForWindow(panel);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(shown, std::vector<std::string>{"12"});
  EXPECT_EQ(panel->Resolution(), 12);
  // Emptied: OK off.
  panel->InitValues();
  field->TypeText("3");
  // Removes the one character typed, leaving the field empty.
  field->ReplaceCharacters(NSRange{0, 1}, "");
  EXPECT_FALSE(ok->IsEnabled());
  recording->OnModal("AddResolution", [&](NSWindow&) {
    // Above the least value a single OK is enough, and the number is taken as typed.
    field->TypeText("1200");
    ok->PerformClick();
  });
  NSApp.RunModalForWindow(panel);
  EXPECT_EQ(panel->Resolution(), 1200);
}

}  // namespace
