// The preferences sheet.
#include "scanner/ui/PreferencePanel.h"

#include <algorithm>
#include <cstdio>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/ProfilePanels.h"
#include "scanner/ui/ScanControl.h"

namespace {

// The check boxes and the preference each shows.
struct BoxKey {
  // The view's name in the nib. A name without a matching button is skipped both when showing and
  // when saving.
  const char* outlet;
  // Read straight through this pointer to fill the box, but written through the setter below.
  std::int32_t CChassisPrefs::*field;
  void (CChassisPrefs::*set)(int);
};
// One table drives both directions: initValues reads each field into its box and UpdatePreferences
// hands each box to its setter, so a row added here is both shown and saved.
const BoxKey kBoxes[] = {
    {"mGenEnableAnotherPage", &CChassisPrefs::fPromptMultiPageGlass,
     &CChassisPrefs::SetMultiPageForGlass},
    {"mPromptForFeeder", &CChassisPrefs::fPromptMultiPageADF, &CChassisPrefs::SetMultiPageForADF},
    {"mGenRotate90degrees", &CChassisPrefs::fRotate90ForAPF, &CChassisPrefs::SetRotateAPF},
    {"mGensRGB", &CChassisPrefs::fUseSRGB, &CChassisPrefs::SetSRGB},
    {"mGenUseEnhancedColor", &CChassisPrefs::fEnhancedColor, &CChassisPrefs::SetEnhancedColor},
    {"mGenScanBothSides", &CChassisPrefs::fScanDuplexADF, &CChassisPrefs::SetDuplex},
    {"mGenMaxPixelDepth", &CChassisPrefs::fDeepPixel, &CChassisPrefs::SetDeepPixels},
    {"mScanColorAccuracyGlass", &CChassisPrefs::fSixColorGlass, &CChassisPrefs::SetSixColorGlass},
    {"mScanColorAccuracyTMA", &CChassisPrefs::fSixColorTMA, &CChassisPrefs::SetSixColorTMA},
    {"mGenBestQualitySharpening", &CChassisPrefs::fOptimizeSharpen,
     &CChassisPrefs::SetQualitySharpening},
    {"mQualHWDustScratchRemoval", &CChassisPrefs::fHWDustScratch, &CChassisPrefs::SetHWDustScratch},
    {"mSelAdjustColor", &CChassisPrefs::fAutoColor, &CChassisPrefs::SetAutoColor},
    {"mSelAutoAdjustExposure", &CChassisPrefs::fAutoExpose, &CChassisPrefs::SetAutoExpose},
    {"mSelAutoSetOutputType", &CChassisPrefs::fAutoType, &CChassisPrefs::SetAutoType},
    {"mSelAutoStraighten", &CChassisPrefs::fAutoStraighten, &CChassisPrefs::SetAutoStraighten},
};

// The six-colour and hardware dust controls each scanner mode shows.
struct ModeViews {
  // Compared with the scan control's get_T5RMode.
  std::int32_t mode;
  std::vector<const char*> shown;
};
// initValues only unhides the views listed for the current mode and hides none, so they have to
// start hidden in the nib. A mode without a row, such as the 0 used when there is no scan control,
// leaves them as they are.
const ModeViews kModes[] = {
    {1,
     {"mSixColorScanningHeading", "mScanColorAccuracyGlass", "mScanColorAccuracyTMA",
      "mHWDustAndScratchRemovalHeading", "mQualHWDustScratchRemoval"}},
    {2, {"mSixColorScanningHeading", "mScanColorAccuracyGlass"}},
    {3, {"mSixColorScanningHeading", "mScanColorAccuracyGlass", "mScanColorAccuracyTMA"}},
};

// The system beep's length for a refused delete.
constexpr short kBeepLength = 10;

}  // namespace

// If the panel cannot be taken from the nib, the constructor stops before any outlet is looked up.
// Loaded() then stays false, and initValues and UpdatePreferences do nothing. Neither the
// preferences nor the languages are owned here, so both must outlive the panel.
PreferencePanel::PreferencePanel(const std::string& nib, CChassisPrefs* prefs,
                                 const OCRSupport* languages,
                                 std::function<std::string(const char*)> display,
                                 std::shared_ptr<AddResolution> addResolution)
    : NSPanel(NSMakeRect(0, 0, 460, 400)),
      fPrefs(prefs),
      fLanguages(languages),
      fDisplay(std::move(display)),
      mAddResolutionPane(std::move(addResolution)) {
  SetName("PreferencePanel");
  if (!TakePanelFromNib(*this, nib, "PreferencePanel")) return;
  NSView& content = *ContentView();
  fTabs = std::dynamic_pointer_cast<NSTabView>(content.FindView("mTabView"));
  mResolutionList = std::dynamic_pointer_cast<NSTableView>(content.FindView("mResolutionList"));
  mColorResolution = std::dynamic_pointer_cast<NSTextField>(content.FindView("mColorResolution"));
  mBWResolution = std::dynamic_pointer_cast<NSTextField>(content.FindView("mBWResolution"));
  mOCRNotInstalledText =
      std::dynamic_pointer_cast<NSTextField>(content.FindView("mOCRNotInstalledText"));
  mOCRLangMenu = std::dynamic_pointer_cast<NSPopUpButton>(content.FindView("mOCRLangMenu"));
  mTextFormatMenu = std::dynamic_pointer_cast<NSPopUpButton>(content.FindView("mTextFormatMenu"));
  // The handlers hold a bare pointer to the panel, so they must not run after it is gone.
  fActions->On("OKButton:", [this] { OKButton(); });
  fActions->On("ApplyButton:", [this] { ApplyButton(); });
  fActions->On("CancelButton:", [this] { CancelButton(); });
  fActions->On("AddResolutionButton:", [this] { AddResolutionButton(); });
  fActions->On("DeleteResolutionButton:", [this] { DeleteResolutionButton(); });
  fActions->On("PreferencesHelpButton:", [this] { PreferencesHelpButton(); });
  // Each button's outlet name with its selector. The selector has to be spelled exactly as in the
  // On calls above for the click to find its handler.
  for (const auto& [button, selector] : {std::pair{"mOKButton", "OKButton:"},
                                         {"mApplyButton", "ApplyButton:"},
                                         {"mCancelButton", "CancelButton:"},
                                         {"mAddResolutionButton", "AddResolutionButton:"},
                                         {"mDeleteResolutionButton", "DeleteResolutionButton:"},
                                         {"mPreferencesHelpButton", "PreferencesHelpButton:"}}) {
    fActions->Connect(Box(button), selector);
  }
}

// Gives null when no view has the name or when the view is not an NSButton, so callers that use
// the result directly test it first.
std::shared_ptr<NSButton> PreferencePanel::Box(const char* name) const {
  return std::dynamic_pointer_cast<NSButton>(ContentView()->FindView(name));
}

// Call this before each showing, after SetScanControl: it discards whatever an earlier showing
// left in the panel and reads the preferences and the engine's default resolutions again.
void PreferencePanel::initValues() {
  if (!Loaded() || !fPrefs) return;
  fTabs->SelectFirstTabViewItem();
  const std::int32_t mode = m_pScanControl ? m_pScanControl->get_T5RMode() : 0;
  for (const ModeViews& m : kModes) {
    if (m.mode != mode) continue;
    for (const char* name : m.shown) {
      if (auto view = ContentView()->FindView(name)) view->SetHidden(false);
    }
  }
  for (const BoxKey& b : kBoxes) {
    if (auto box = Box(b.outlet)) box->SetState(fPrefs->*b.field != 0 ? NSOnState : NSOffState);
  }
  // The panel edits its own copy of the list. Added and deleted rows reach the preferences only
  // through UpdatePreferences, which is why Cancel has nothing to undo.
  m_resolutionValues = fPrefs->fResolutions;
  // shared_from_this needs a panel already owned by a shared_ptr, so this cannot move into the
  // constructor.
  mResolutionList->SetDataSource(std::static_pointer_cast<PreferencePanel>(shared_from_this()));
  mResolutionList->ReloadData();
  mResolutionList->SelectRow(0);
  // Cleared first, so that with no scan control, or an engine that leaves a value at 0, the
  // fallbacks of 200 and 300 below apply. DeleteResolutionButton later protects these two values.
  m_trueColorRes = m_blackWhiteRes = 0;
  if (m_pScanControl) {
    m_pScanControl->get_defaultFinalContoneRes(&m_trueColorRes);
    m_pScanControl->get_defaultFinalBinaryRes(&m_blackWhiteRes);
  }
  if (m_trueColorRes == 0) m_trueColorRes = 200;
  if (m_blackWhiteRes == 0) m_blackWhiteRes = 300;
  if (mColorResolution) mColorResolution->SetStringValue(std::to_string(m_trueColorRes));
  if (mBWResolution) mBWResolution->SetStringValue(std::to_string(m_blackWhiteRes));
  // Everything but the text recognition part is filled by now, so a panel without these menus is
  // still usable.
  if (!mOCRLangMenu || !mTextFormatMenu) return;
  mOCRLangMenu->RemoveAllItems();
  for (int i = 0; fLanguages && i < OCRSupport::TableSize(); ++i) {
    // An index of 0 gives no menu entry. Otherwise the number is padded to two digits to form the
    // key: 7 becomes "Lang07".
    const int index = fLanguages->GetResStringIndexFromIndex(i);
    if (index == 0) continue;
    char key[16];
    std::snprintf(key, sizeof key, "Lang%02d", index);
    mOCRLangMenu->AddItemWithTitle(fDisplay(key));
  }
  // With no language listed, the note is shown and both menus are disabled.
  const bool none = mOCRLangMenu->NumberOfItems() == 0;
  if (mOCRNotInstalledText) mOCRNotInstalledText->SetHidden(!none);
  mOCRLangMenu->SetEnabled(!none);
  mTextFormatMenu->SetEnabled(!none);
  // The preferences count menu entries from 1 and the menu from 0. Stored values of 0 and 1 both
  // select the first entry, and 3 selects index 2. UpdatePreferences adds the 1 back, so the two
  // must change together.
  if (!none) mOCRLangMenu->SelectItemAtIndex(std::max(fPrefs->fOCRLanguage, 1) - 1);
  mTextFormatMenu->SelectItemAtIndex(std::max(fPrefs->fOCRFormat, 1) - 1);
}

// Shared by OK and Apply. The setters run first and SaveToPlist last, so that the file receives
// all the values from the panel.
void PreferencePanel::UpdatePreferences() {
  if (!Loaded() || !fPrefs) return;
  for (const BoxKey& b : kBoxes) {
    // Anything but the off state counts as 1, a mixed state included.
    if (auto box = Box(b.outlet)) ((*fPrefs).*b.set)(box->State() != NSOffState ? 1 : 0);
  }
  fPrefs->SetResolutionList(m_resolutionValues);
  if (mOCRLangMenu) fPrefs->SetTextLanguage(mOCRLangMenu->IndexOfSelectedItem() + 1);
  if (mTextFormatMenu) fPrefs->SetTextFormat(mTextFormatMenu->IndexOfSelectedItem() + 1);
  fPrefs->SaveToPlist();
}

// The values are stored before the modal loop is stopped.
void PreferencePanel::OKButton() {
  UpdatePreferences();
  NSApp.StopModal();
}

// The modal loop goes on, and a later Cancel does not take back what was applied here.
void PreferencePanel::ApplyButton() { UpdatePreferences(); }

// Ends the modal loop without writing. The edits stay in the panel's members until the next
// initValues replaces them.
void PreferencePanel::CancelButton() { NSApp.StopModal(); }

// Runs the sheet in a modal loop of its own: RunModalForWindow returns once the sheet's OK or
// Cancel stops it, and only then is the result read. The preferences panel's own loop continues
// afterwards.
void PreferencePanel::AddResolutionButton() {
  if (!mAddResolutionPane || !mAddResolutionPane->Loaded()) return;
  // Clears the value of an earlier run before the sheet is shown.
  mAddResolutionPane->InitValues();
  const auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSApp.BeginSheet(mAddResolutionPane, self);
  NSApp.RunModalForWindow(mAddResolutionPane);
  NSApp.EndSheet(mAddResolutionPane);
  mAddResolutionPane->OrderOut();
  const std::int32_t value = mAddResolutionPane->Resolution();
  // Cancel leaves 0, which adds nothing.
  if (value == 0) return;
  if (std::find(m_resolutionValues.begin(), m_resolutionValues.end(), value) !=
      m_resolutionValues.end()) {
    return;
  }
  // After the last value below it: the list stays ascending.
  std::size_t at = 0;
  // With 75, 150, 300 and a new 200, the position ends at 2, giving 75, 150, 200, 300. An empty
  // list, or a value below all others, gives position 0. This relies on the list being ascending
  // already.
  for (std::size_t i = 0; i < m_resolutionValues.size(); ++i) {
    if (m_resolutionValues[i] < value) at = i + 1;
  }
  m_resolutionValues.insert(m_resolutionValues.begin() + std::ptrdiff_t(at), value);
  // The table asks this panel for its rows, so it must be told after each change to the list.
  mResolutionList->ReloadData();
}

void PreferencePanel::DeleteResolutionButton() {
  // A missing table counts as no selection, and the range check then turns it away.
  const int row = mResolutionList ? mResolutionList->SelectedRow() : -1;
  if (row < 0 || row >= int(m_resolutionValues.size())) return;
  const std::int32_t value = m_resolutionValues[std::size_t(row)];
  // Compared by value with the defaults read in initValues, so the row's position does not matter.
  if (value == m_trueColorRes || value == m_blackWhiteRes) {
    SysBeep(kBeepLength);
    return;
  }
  m_resolutionValues.erase(m_resolutionValues.begin() + row);
  mResolutionList->ReloadData();
}

void PreferencePanel::PreferencesHelpButton() {
  AppleHelpUtil::LaunchHelp("c_scanwise_prefs.html");
}

int PreferencePanel::NumberOfRowsInTableView(NSTableView&) {
  return int(m_resolutionValues.size());
}

std::string PreferencePanel::ObjectValueForRow(NSTableView&, int row) {
  // A row outside the list gives an empty cell instead of reading past the vector.
  if (row < 0 || row >= int(m_resolutionValues.size())) return "";
  return std::to_string(m_resolutionValues[std::size_t(row)]);
}
