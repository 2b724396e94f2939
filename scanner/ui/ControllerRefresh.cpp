// The window's refreshes: the end of a preview, the accept button, the
// scan controls and the dimension line; the resolution combo box's list.
#include <cstdlib>
#include <string>

#include "scanner/engine/CChassisPrefs.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/ScanPreview.h"

// Copies the scan engine's state, read through its getters, into the window's controls, testing
// each control for null before use. The end of a preview stops the progress display, runs
// UpdateAcceptButton and then marks the data valid; UpdateUIControls refreshes the settings,
// rebuilds the resolution list and finishes with the dimension line. m_bValidData links the two
// paths, because the faded colour button is enabled by a settings refresh only once a preview has
// set it. A non-zero m_error keeps the accept button as it was. The combo box methods answer from
// m_resolutionComboValues, which LoadResolutionList must fill first.
void Controller::StopPreviewProgress(const NSNotification& n) {
  if (mProgress) {
    mProgress->StopAnimation();
    mProgress->SetHidden(true);
  }
  if (!m_pScanControl) return;
  ScanControl& c = *m_pScanControl;
  c.put_CancellationMode(1);
  // After an error the progress display is already gone, but the buttons keep their state and
  // m_bValidData is not set.
  if (m_error != 0) return;
  UpdateAcceptButton(n);
  auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView);
  if (preview) preview->SetPreviewing(false);
  std::int32_t type = 0;
  c.get_ImageType(&type);
  if (mRestoreFadedButton)
    mRestoreFadedButton->SetEnabled(!(m_bNegativesInUse || type == 5 || type == 6));
  for (const auto& control : std::initializer_list<std::shared_ptr<NSControl>>{
           mRotateRightButton, mRotateLeftButton, mResolutionMenu, mOutputTypeMenu, mSharpenButton,
           mDustScratchCheckBox}) {
    if (control) control->SetEnabled(true);
  }
  // Other types leave the button as it is; nothing is disabled here.
  if (mAdaptiveLightingButton && (type == 0 || type == 5))
    mAdaptiveLightingButton->SetEnabled(true);
  m_bValidData = true;
}

void Controller::UpdateAcceptButton(const NSNotification&) {
  if (m_error != 0) return;
  std::int32_t n = 0;
  if (m_pScanControl && gsKivraPtr) {
    ScanControl& c = *m_pScanControl;
    c.get_NumberOfPhotos(&n);
    std::int8_t multi = 0;
    c.get_MultiPhotoEnabled(&multi);
    NSRect selection{};
    c.get_SelectionRect(&selection);
    // Outside multi-photo mode an empty selection counts as no photo, whatever number the engine
    // gave.
    if (!multi && NSIsEmptyRect(selection)) n = 0;
  }
  auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView);
  const bool image = preview && preview->HasImage();
  const auto count = [this](const char* key, std::int32_t number) {
    if (!mNumSelectionsText) return;
    // The table's text, its "%d" the number (no other directive is read).
    std::string text = Localized(key, "Display");
    // Only the first "%d" is replaced: "%d images" with 3 gives "3 images". A text without one is
    // shown unchanged.
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    mNumSelectionsText->SetStringValue(text);
  };
  if (n == 0) {
    if (mAcceptButton) mAcceptButton->SetEnabled(true);
    EnableViewItem(false);
    EnableNavigateItem(false);
    if (mNumSelectionsText) mNumSelectionsText->SetStringValue("");
  } else if (n == 1) {
    if (m_currentSource == 1) {
      // With more pages the text is left alone, so the page count that the save loop writes there
      // is not overwritten by "one page".
      if (m_nPages == 1) count("OnePageFormat", 1);
    } else {
      count("OneImageFormat", 1);
    }
    EnableNavigateItem(false);
  }
  // Photos without a preview image leave the accept button and the view item as they were.
  if (n >= 1 && image) {
    if (mAcceptButton) {
      mAcceptButton->SetEnabled(true);
      mAcceptButton->SetKeyEquivalent("\r");
    }
    EnableViewItem(true);
  }
  if (n >= 2 && image) {
    EnableNavigateItem(true);
    count("MultiImagesFormat", n);
  }
  // A loaded profile makes the scan acceptable whatever the count above came to, so this test has
  // to come last.
  if (m_bProfileLoaded && mAcceptButton) {
    mAcceptButton->SetEnabled(true);
    mAcceptButton->SetKeyEquivalent("\r");
  }
}

namespace {

// "LABEL NUMBER UNIT": the label's and the unit's texts around the number.
std::string Line(const std::string& label, const std::string& number, const std::string& unit) {
  std::string text(label);
  text.append(" ").append(number);
  // An empty unit adds no trailing space: "Scale", "50%" and "" give "Scale 50%".
  if (!unit.empty()) text.append(" ").append(unit);
  return text;
}

}  // namespace

void Controller::UpdateUIControls(const NSNotification& n) {
  if (m_bDontUpdateUI || !m_pScanControl) return;
  ScanControl& c = *m_pScanControl;
  if (mSizeText) {
    double size = 0;
    c.get_ImageSize(&size);
    // The engine's size is in megabytes and the steps are of 1000: 0.5 is shown as 500 kilobytes,
    // 2500 as 2.5 gigabytes. The values set here stand for sizes from 1000000 up.
    const char* unit = "Terabytes";
    double shown = size / 1000000;
    if (size < 1) {
      unit = "Kilobytes";
      shown = size * 1000;
    } else if (size < 1000) {
      unit = "Megabytes";
      shown = size;
    } else if (size < 1000000) {
      unit = "Gigabytes";
      shown = size / 1000;
    }
    mSizeText->SetStringValue(Line(Localized("Image Size", "Display"),
                                   UtilsQRN::FixDecimalToCString(shown, 2),
                                   Localized(unit, "Display")));
  }
  if (mScaleText) {
    double scale = 0;
    c.get_PercentScale(&scale);
    mScaleText->SetStringValue(Line(Localized("Scale", "Display"),
                                    UtilsQRN::FixDecimalToCString(scale, 0).append("%"), ""));
  }
  if (mResolutionMenu) {
    std::int32_t resolution = 0;
    c.get_FinalResolution(&resolution);
    mResolutionMenu->SetStringValue(std::to_string(resolution));
    LoadResolutionList();
  }
  std::int32_t sharpen = 0;
  c.get_SharpenLevel(&sharpen);
  if (mSharpenButton) mSharpenButton->SetState(sharpen);
  std::int32_t type = 0;
  c.get_ImageType(&type);
  // Types 0, 5 and 6 select items 0, 1 and 2; another type keeps the present selection.
  if (mOutputTypeMenu && (type == 0 || type == 5 || type == 6))
    mOutputTypeMenu->SelectItemAtIndex(type == 0 ? 0 : type == 5 ? 1 : 2);
  if (mRestoreFadedButton) {
    std::int8_t faded = 0;
    c.get_AutoFadedColorEnabled(&faded);
    const std::int32_t state = faded ? NSOnState : NSOffState;
    if (mRestoreFadedButton->State() != state) mRestoreFadedButton->SetState(state);
    // These cases override the engine's flag: the button goes off and is disabled even when the
    // engine reports the correction as on.
    if (m_bNegativesInUse || type == 5 || type == 6) {
      mRestoreFadedButton->SetState(NSOffState);
      mRestoreFadedButton->SetEnabled(false);
    } else if (m_bValidData) {
      mRestoreFadedButton->SetEnabled(true);
    }
  }
  if (mDustScratchCheckBox) {
    std::int8_t dust = 0;
    c.get_DustAndScratchEnabled(&dust);
    const std::int32_t state = dust ? NSOnState : NSOffState;
    if (mDustScratchCheckBox->State() != state) {
      mDustScratchCheckBox->SetState(state);
      if (mDustScratchButton) mDustScratchButton->SetEnabled(state == NSOnState);
    }
  }
  if (mDustScratchButton) {
    std::int32_t level = 0;
    c.get_DustAndScratchLevel(&level);
    // The menu's first item is level 2, so level 3 selects index 1.
    mDustScratchButton->SelectItemAtIndex(level - 2);
  }
  std::int8_t retinex = 0;
  c.get_RetinexEnabled(&retinex);
  // 25 is the mask shown while the lighting correction is off; the engine's own value is brought
  // back to it below.
  std::int32_t mask = 25;
  if (retinex) {
    c.get_RetinexMask(&mask);
  } else {
    // The engine answers a put with another refresh: put only what changes.
    std::int32_t now = 25;
    c.get_RetinexMask(&now);
    if (now != 25) c.put_RetinexMask(25);
  }
  if (mAdaptiveLightingButton) mAdaptiveLightingButton->SetState(retinex ? NSOnState : NSOffState);
  if (retinex && type != 6 && mAdaptiveLightingButton) mAdaptiveLightingButton->SetEnabled(true);
  for (NSControl* control :
       std::initializer_list<NSControl*>{mAdaptiveLightingSlider.get(), mAdaptiveLightingEdit.get(),
                                         mAdaptiveLightingArrow.get()}) {
    if (!control) continue;
    // Off disables the slider, field and arrow for every type. On enables them except for type 6,
    // where they keep the state they had.
    if (!retinex)
      control->SetEnabled(false);
    else if (type != 6)
      control->SetEnabled(true);
  }
  if (mAdaptiveLightingSlider) mAdaptiveLightingSlider->SetIntValue(mask);
  if (mAdaptiveLightingEdit) mAdaptiveLightingEdit->SetIntValue(mask);
  if (mOptimizeForKodachrome) {
    std::int8_t kodachrome = 0;
    c.get_KodachromeEnabled(&kodachrome);
    const std::int32_t state = kodachrome ? NSOnState : NSOffState;
    if (mOptimizeForKodachrome->State() != state) mOptimizeForKodachrome->SetState(state);
  }
  DimensionsChanged(n);
}

void Controller::DimensionsChanged(const NSNotification&) {
  if (!mDimensionText || !m_pScanControl) return;
  ScanControl& c = *m_pScanControl;
  double width = 0, height = 0;
  c.get_SelectionWidth(&width);
  c.get_SelectionHeight(&height);
  UNITS units{};
  c.get_OutputUnits(&units);
  // Units without a word of their own show two decimals and no word.
  int decimals = 2;
  const char* word = nullptr;
  switch (static_cast<std::int32_t>(units)) {
    case 1:
      word = "Inches";
      break;
    case 2:
      word = "Centimeters";
      break;
    case 3:
      decimals = 1, word = "Points";
      break;
    case 4:
      decimals = 0, word = "Pixels";
      break;
    default:
      break;
  }
  // Both measures go in as one number text, so the unit appears once: 2550 by 3300 in units 4
  // gives "2550 x 3300" before the word.
  std::string size = UtilsQRN::FixDecimalToCString(width, decimals);
  size.append(" x ").append(UtilsQRN::FixDecimalToCString(height, decimals));
  mDimensionText->SetStringValue(
      Line(Localized("Dimension", "Display"), size, word ? Localized(word, "Display") : ""));
}

void Controller::LoadResolutionList() {
  // The values are filled before the menu is tested, since the loop below and the combo box
  // methods read them. Without preferences the list is empty.
  m_resolutionComboValues.clear();
  if (m_prefs) m_resolutionComboValues = m_prefs->fResolutions;
  if (!mResolutionMenu) return;
  // Every settings refresh comes through here, so without this the items would pile up.
  mResolutionMenu->RemoveAllItems();
  for (std::int32_t i = 0; i < NumberOfItemsInComboBox(); ++i)
    mResolutionMenu->AddItemWithObjectValue(std::to_string(ComboBoxObjectValueForItemAtIndex(i)));
}

std::int32_t Controller::NumberOfItemsInComboBox() const {
  return std::int32_t(m_resolutionComboValues.size());
}

std::int32_t Controller::ComboBoxObjectValueForItemAtIndex(std::int32_t index) const {
  // at() throws std::out_of_range for a bad index; a negative one turns into a huge unsigned value
  // and throws too.
  return m_resolutionComboValues.at(std::size_t(index));
}

std::int32_t Controller::ComboBoxIndexOfItemWithStringValue(const std::string& text) const {
  // atoi stops at the first character that is no digit, so "300 dpi" looks for 300, and a text
  // without a number looks for 0.
  const std::int32_t wanted = std::atoi(text.c_str());
  // The search runs from the end, so of two equal resolutions the later index is returned. The
  // test comes before the decrement takes effect, which lets an unsigned index stop after 0.
  for (std::size_t i = m_resolutionComboValues.size(); i-- > 0;)
    if (m_resolutionComboValues[i] == wanted) return std::int32_t(i);
  // The largest 32-bit integer means not found; it must be tested for before the result is used as
  // an index.
  return 0x7FFFFFFF;
}
