// The profile and resolution panels.
#include "scanner/ui/ProfilePanels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/RegionUtils.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/TextWrapping.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

// The least resolution the list takes.
constexpr std::int32_t kLeastResolution = 12;

// Chooses the encoding of stored profile names from the current language: four codes use UTF-8,
// the rest Mac Roman. ProfileNameBytes and ProfileNameText both ask here, so a name reads back as
// typed only while the same encoding applies.
CFStringEncoding NameEncoding() {
  // Stays 0, and so leads to Mac Roman, if the call does not set it.
  short language = 0;
  util::RegionUtils::GetCurrentLangAndRegionCodes(&language, nullptr);
  switch (language) {
    case 11:
    case 23:
    case 32:
    case 33:
      return kCFStringEncodingUTF8;
    default:
      return kCFStringEncodingMacRoman;
  }
}

// Converts by way of a CFString. The result is empty when the bytes are not valid in the first
// encoding, when a character has no form in the second, or when the text with its terminator does
// not fit the buffer. Callers therefore treat an empty result as a name that cannot be used.
std::string Convert(const std::string& text, CFStringEncoding from, CFStringEncoding to) {
  if (text.empty()) return "";
  orv::cf::CFHolder<CFStringRef> s(CFStringCreateWithCString(nullptr, text.c_str(), from));
  if (!s) return "";
  char bytes[CSettings::kNameSize * 4];
  if (!CFStringGetCString(s.get(), bytes, sizeof bytes, to)) return "";
  return bytes;
}

// One of a list by the value, "" outside it.
std::string Pick(std::int64_t value, std::initializer_list<const char*> keys,
                 const LocalizedText& display, std::int64_t first = 0) {
  // `first` is the value that stands for the first key. The scan channel counts from 1, so a value
  // of 2 gives position 1, "Red"; 0 or 5 gives an empty text.
  const std::int64_t at = value - first;
  if (at < 0 || at >= std::int64_t(keys.size())) return "";
  return display(*(keys.begin() + at));
}

std::string OnOff(bool on, const LocalizedText& display) { return display(on ? "On" : "Off"); }
std::string YesNo(bool yes, const LocalizedText& display) { return display(yes ? "Yes" : "No"); }

}  // namespace

// Turns a typed name into the bytes that are stored, at most kNameSize - 1 of them so that the
// terminator fits. UTF-8 goes through Utf8Prefix because a plain cut could split a character; Mac
// Roman has one byte per character and can be cut anywhere.
std::string ProfileNameBytes(const std::string& name) {
  std::string bytes = Convert(name, kCFStringEncodingUTF8, NameEncoding());
  if (NameEncoding() == kCFStringEncodingUTF8) return Utf8Prefix(bytes, CSettings::kNameSize - 1);
  bytes.resize(std::min(bytes.size(), CSettings::kNameSize - 1));
  return bytes;
}

// The way back, from stored bytes to text for the menu.
std::string ProfileNameText(const std::string& bytes) {
  return Convert(bytes, NameEncoding(), kCFStringEncodingUTF8);
}

// Builds the texts keyed by the name of the field that shows each one. ShowSettings looks the
// fields up by these keys, so they have to match the nib's outlet names.
std::map<std::string, std::string> ProfileTexts(const CSettings::Record& r, bool deepPixel,
                                                bool kodachromeSupport,
                                                const LocalizedText& display) {
  std::map<std::string, std::string> t;
  // A type not listed adds no entry, so the field keeps the text it had.
  switch (r.imageType) {
    case 0:
      t["mO_OutputType"] = display(deepPixel ? "Color48" : "Color24");
      break;
    case 5:
      t["mO_OutputType"] = display(deepPixel ? "Gray16" : "Gray8");
      break;
    case 6:
      t["mO_OutputType"] = display("BlackAndWhite");
      break;
    default:
      break;
  }
  // Inches, centimetres and unlisted units keep two decimals. An unlisted unit also leaves the
  // unit's name off the dimensions.
  int decimals = 2;
  std::string units;
  switch (r.outputUnits) {
    case 1:
      units = display("Inches");
      break;
    case 2:
      units = display("Centimeters");
      break;
    case 3:
      decimals = 1;
      units = display("Points");
      break;
    case 4:
      decimals = 0;
      units = display("Pixels");
      break;
    default:
      break;
  }
  std::string dimensions = UtilsQRN::FixDecimalToCString(r.selectionWidth, decimals);
  dimensions.append(" x ").append(UtilsQRN::FixDecimalToCString(r.selectionHeight, decimals));
  if (!units.empty()) dimensions.append(" ").append(units);
  t["mO_Dimensions"] = dimensions;
  t["mO_Scale"] = UtilsQRN::FixDecimalToCString(r.percentScale, 0).append("%");
  t["mO_Resolution"] = std::to_string(r.finalResolution).append(" ").append(display("DPI"));
  t["mO_SharpenLevel"] =
      Pick(r.sharpenLevel, {"None", "Low", "Medium", "High", "Extreme"}, display);
  t["mO_Transparency"] = YesNo(r.xpaScan != 0, display);
  t["mO_RestoreFadedColor"] = OnOff(r.autoFadedColor != 0, display);
  // Without Kodachrome support the record's own value is not looked at.
  t["mO_Kodachrome"] = kodachromeSupport ? OnOff(r.kodachrome != 0, display) : display("NA");
  t["mO_DustAndScratch"] = Pick(r.dustLevel, {"Off", "Normal", "High"}, display);
  // Shows the mask's number while the adjustment is on, not the word "On".
  t["mO_AdaptiveLighting"] = r.retinex ? std::to_string(r.retinexMask) : display("Off");
  t["mT_Highlight"] = std::to_string(r.highlight);
  t["mT_Shadow"] = std::to_string(r.shadow);
  t["mT_Midtone"] = std::to_string(std::int64_t(r.midtoneGamma));
  t["mT_Gamma"] = UtilsQRN::FixDecimalToCString(r.gamma, 1);
  // Shown as a whole percentage with the fraction cut off, not rounded: 1.257 shows as 125. The
  // two colour wheel values below work the same way.
  t["mT_Saturation"] = std::to_string(std::int64_t(100 * r.saturation));
  t["mT_ColorWheelX"] = std::to_string(std::int64_t(100 * r.midtoneHueX));
  t["mT_ColorWheelY"] = std::to_string(std::int64_t(100 * r.midtoneHueY));
  // Drops the low eight bits: 32768 shows as 128.
  t["mT_Threshold"] = std::to_string(r.threshold >> 8);
  t["mT_ScanChannel"] = Pick(r.scanChannel, {"NTSC Gray", "Red", "Green", "Blue"}, display, 1);
  t["mT_EnhancedColor"] = OnOff(r.enhancedColor != 0, display);
  t["mT_InvertColor"] = YesNo(r.invertColors != 0, display);
  return t;
}

// Common set-up of the save and load panels. If the nib's panel cannot be taken, fTabs stays unset
// and the derived constructors stop early too.
ProfilePanel::ProfilePanel(const std::string& nib, const char* name, CSettings* settings,
                           LocalizedText display, bool deepPixel)
    : NSPanel(NSMakeRect(0, 0, 400, 400)),
      fSettings(settings),
      fDisplay(std::move(display)),
      fDeepPixel(deepPixel) {
  SetName(name);
  if (!TakePanelFromNib(*this, nib, name)) return;
  fTabs = std::dynamic_pointer_cast<NSTabView>(ContentView()->FindView("mTabView"));
}

std::shared_ptr<NSButton> ProfilePanel::Button(const char* name) const {
  return std::dynamic_pointer_cast<NSButton>(ContentView()->FindView(name));
}

std::string ProfilePanel::FieldText(const std::string& field) const {
  auto f = std::dynamic_pointer_cast<NSTextField>(ContentView()->FindView(field));
  return f ? f->StringValue() : "";
}

// Shows the working record, so callers must bring that up to date first. A key without a text
// field in this panel is skipped.
void ProfilePanel::ShowSettings() {
  if (!fSettings || !Loaded()) return;
  for (const auto& [field, text] :
       ProfileTexts(fSettings->Working(), fDeepPixel, m_bKodachromeSupport, fDisplay)) {
    if (auto f = std::dynamic_pointer_cast<NSTextField>(ContentView()->FindView(field))) {
      f->SetStringValue(text);
    }
  }
}

SaveProfile::SaveProfile(const std::string& nib, CSettings* settings, LocalizedText display,
                         LocalizedText error, bool deepPixel)
    : ProfilePanel(nib, "SaveProfile", settings, std::move(display), deepPixel),
      fError(std::move(error)) {
  // Without the base panel there are no outlets to look up or connect.
  if (!Loaded()) return;
  mProfileEditText =
      std::dynamic_pointer_cast<NSTextField>(ContentView()->FindView("mProfileEditText"));
  mSaveButton = Button("mSaveButton");
  fActions->On("SaveButton:", [this] { SaveButton(); });
  fActions->On("CancelButton:", [this] { CancelButton(); });
  fActions->Connect(mSaveButton, "SaveButton:");
  fActions->Connect(Button("mCancelButton"), "CancelButton:");
}

// Takes the panel out of the notification centre before its members go.
SaveProfile::~SaveProfile() { NSNotificationCenter::DefaultCenter().RemoveObserver(this); }

void SaveProfile::initValues(bool kodachromeSupport) {
  if (!Loaded() || !mProfileEditText || !mSaveButton) return;
  // Heard from the first time the panel is set up (it is a shared object
  // only then).
  NSNotificationCenter& centre = NSNotificationCenter::DefaultCenter();
  // The panel is set up anew at each showing. Removing the earlier registration first keeps one
  // change of the text from being heard twice.
  centre.RemoveObserver(this);
  centre.AddObserver(std::static_pointer_cast<SaveProfile>(shared_from_this()),
                     &SaveProfile::textDidChange, std::string(NSTextDidChangeNotification),
                     mProfileEditText);
  m_bKodachromeSupport = kodachromeSupport;
  // Disabled until textDidChange finds a name that can be stored.
  mSaveButton->SetEnabled(false);
  fTabs->SelectFirstTabViewItem();
  // Has to come before ShowSettings, which reads the working record.
  if (fSettings) fSettings->LoadIHSettings();
  ShowSettings();
  mProfileEditText->SetStringValue("");
}

// Judges the name by its stored bytes, not by the typed text. A name that converts to nothing is
// wiped from the field, and Save stays disabled.
void SaveProfile::textDidChange(const NSNotification&) {
  const std::string name = mProfileEditText->StringValue();
  const bool some = !ProfileNameBytes(name).empty();
  if (!name.empty() && !some) mProfileEditText->SetStringValue("");
  mSaveButton->SetEnabled(some);
  // Return presses Save only while there is a name to save.
  mSaveButton->SetKeyEquivalent(some ? "\r" : "");
}

// Saves under the converted name unless it is taken. An empty name saves nothing but still closes
// the panel.
void SaveProfile::SaveButton() {
  const std::string name = ProfileNameBytes(mProfileEditText->StringValue());
  if (!name.empty() && fSettings) {
    for (std::int32_t i = 0; i < fSettings->Count(); ++i) {
      char stored[CSettings::kNameSize];
      fSettings->GetSettingsName(i, stored, sizeof stored);
      // Both sides are stored bytes, already cut to length, so two long names that differ only
      // after the cut count as the same. Upper and lower case count as different.
      if (name == stored) {
        NSBeginAlertSheet(fError("Error"), fDisplay("OK"), "", "",
                          std::static_pointer_cast<NSWindow>(shared_from_this()), nullptr,
                          fError("DuplicateName"));
        // The modal loop is left running, so the user can change the name and try again.
        return;
      }
    }
    fSettings->SaveSettings(name);
  }
  NSApp.StopModal();
}

void SaveProfile::CancelButton() { NSApp.StopModal(); }

LoadProfile::LoadProfile(const std::string& nib, CSettings* settings, LocalizedText display,
                         bool deepPixel)
    : ProfilePanel(nib, "LoadProfile", settings, std::move(display), deepPixel) {
  // Asks the base class by name whether the nib was loaded. This is separate from m_bLoaded, which
  // records that the user pressed Load.
  if (!ProfilePanel::Loaded()) return;
  mProfileMenu = std::dynamic_pointer_cast<NSPopUpButton>(ContentView()->FindView("mProfileMenu"));
  mLoadButton = Button("mLoadButton");
  mDeleteButton = Button("mDeleteButton");
  fActions->On("ProfileMenu:", [this] { ProfileMenu(); });
  fActions->On("DeleteButton:", [this] { DeleteButton(); });
  fActions->On("LoadButton:", [this] { LoadButton(); });
  fActions->On("CancelButton:", [this] { CancelButton(); });
  fActions->Connect(mProfileMenu, "ProfileMenu:");
  fActions->Connect(mDeleteButton, "DeleteButton:");
  fActions->Connect(mLoadButton, "LoadButton:");
  fActions->Connect(Button("mCancelButton"), "CancelButton:");
}

// Switches the three controls that need a stored profile. Cancel is left out, so the panel can
// still be closed when there is none.
void LoadProfile::EnableChoice(bool on) {
  for (NSControl* c :
       {static_cast<NSControl*>(mLoadButton.get()), static_cast<NSControl*>(mProfileMenu.get()),
        static_cast<NSControl*>(mDeleteButton.get())}) {
    if (c) c->SetEnabled(on);
  }
}

void LoadProfile::initValues(bool kodachromeSupport) {
  m_bKodachromeSupport = kodachromeSupport;
  // Cleared before the early return, so that a panel that could not be set up never reports an
  // earlier Load.
  m_bLoaded = false;
  if (!ProfilePanel::Loaded() || !mProfileMenu || !fSettings) return;
  fTabs->SelectFirstTabViewItem();
  mProfileMenu->RemoveAllItems();
  // The entries follow the stored order, because ProfileMenu and DeleteButton use the menu
  // position directly as the settings index.
  for (std::int32_t i = 0; i < fSettings->Count(); ++i) {
    char stored[CSettings::kNameSize];
    fSettings->GetSettingsName(i, stored, sizeof stored);
    mProfileMenu->AddItemWithTitle(ProfileNameText(stored));
  }
  const bool any = fSettings->Count() > 0;
  if (any) {
    mProfileMenu->SelectItemAtIndex(0);
    // The first profile is loaded here as well as selected, so that the fields match the menu from
    // the start.
    LoadSettings(0);
  }
  EnableChoice(any);
}

// Copies a stored profile over the working record, adjusts that, and shows the result. The working
// record thus changes as soon as a profile is picked, before Load is pressed.
void LoadProfile::LoadSettings(std::int32_t index) {
  // Also turns away a negative index, as from a menu without a selection.
  if (!fSettings || index < 0 || index >= fSettings->Count()) return;
  fSettings->Working() = fSettings->Stored(index);
  fSettings->AdjustValuesDown();
  ShowSettings();
}

void LoadProfile::ProfileMenu() {
  if (mProfileMenu) LoadSettings(mProfileMenu->IndexOfSelectedItem());
}

// Deletes at once, without waiting for Load. The profile and its menu entry go together so that
// positions and indexes stay in step; then the first remaining profile is loaded, or the controls
// are disabled if none is left.
void LoadProfile::DeleteButton() {
  if (!mProfileMenu || !fSettings) return;
  const int chosen = mProfileMenu->IndexOfSelectedItem();
  if (chosen < 0) return;
  fSettings->DeleteSettings(chosen);
  mProfileMenu->RemoveItemAtIndex(chosen);
  if (fSettings->Count() > 0) {
    mProfileMenu->SelectItemAtIndex(0);
    LoadSettings(0);
  } else {
    EnableChoice(false);
  }
}

// The chosen profile is already in the working record, so only the answer has to be noted before
// the loop ends.
void LoadProfile::LoadButton() {
  m_bLoaded = true;
  NSApp.StopModal();
}

// Only the answer changes; the working record keeps the profile last shown.
void LoadProfile::CancelButton() {
  m_bLoaded = false;
  NSApp.StopModal();
}

// A small modal panel for one number. Its result is m_Res, where 0 stands for no value.
AddResolution::AddResolution(const std::string& nib) : NSPanel(NSMakeRect(0, 0, 300, 120)) {
  SetName("AddResolution");
  if (!TakePanelFromNib(*this, nib, "AddResolution")) return;
  mResolutionEdit =
      std::dynamic_pointer_cast<NSTextField>(ContentView()->FindView("mResolutionEdit"));
  mOKButton = std::dynamic_pointer_cast<NSButton>(ContentView()->FindView("mOKButton"));
  fActions->On("OKButton:", [this] { OKButton(); });
  fActions->On("CancelButton:", [this] { CancelButton(); });
  fActions->Connect(mOKButton, "OKButton:");
  fActions->Connect(std::dynamic_pointer_cast<NSButton>(ContentView()->FindView("mCancelButton")),
                    "CancelButton:");
}

AddResolution::~AddResolution() { NSNotificationCenter::DefaultCenter().RemoveObserver(this); }

// Needed before each run: it registers for changes of the field, once only, and clears both the
// text and the last result. The panel must already be owned by a shared_ptr.
void AddResolution::InitValues() {
  if (!Loaded()) return;
  NSNotificationCenter& centre = NSNotificationCenter::DefaultCenter();
  centre.RemoveObserver(this);
  centre.AddObserver(std::static_pointer_cast<AddResolution>(shared_from_this()),
                     &AddResolution::textDidChange, std::string(NSTextDidChangeNotification),
                     mResolutionEdit);
  mResolutionEdit->SetStringValue("");
  m_Res = 0;
}

// Any text at all enables OK; whether it is a usable number is decided in OKButton.
void AddResolution::textDidChange(const NSNotification&) {
  const bool some = !mResolutionEdit->StringValue().empty();
  mOKButton->SetEnabled(some);
  mOKButton->SetKeyEquivalent(some ? "\r" : "");
}

void AddResolution::OKButton() {
  if (!Loaded()) return;
  // Text that does not begin with a number reads as 0 and so falls under the minimum.
  const long value = std::strtol(mResolutionEdit->StringValue().c_str(), nullptr, 10);
  if (value < kLeastResolution) {
    // Too small a value is replaced in the field and the panel stays open: after 8, the field
    // shows 12 and a second OK accepts it.
    mResolutionEdit->SetStringValue(std::to_string(kLeastResolution));
    return;
  }
  m_Res = std::int32_t(value);
  NSApp.StopModal();
}

void AddResolution::CancelButton() {
  // Makes the Add button of the preferences leave its list alone.
  m_Res = 0;
  NSApp.StopModal();
}
