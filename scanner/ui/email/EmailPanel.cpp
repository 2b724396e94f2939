// The e-mail sheet.
#include "scanner/ui/email/EmailPanel.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/Nib.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/NibPanel.h"

namespace {

// The formats of each kind's menu items, in order.
constexpr std::int32_t kImageFormats[] = {4, 9};
// GetAttachmentInfo uses the chosen item's index in these arrays, so their order must match the
// nib's menus. The third text item, index 2, gives format 16.
constexpr std::int32_t kTextFormats[] = {17, 18, 16, 19};

// A missing object, or one that is not a menu, gives an empty list, and that alone makes Loaded()
// false.
std::vector<std::string> MenuTitles(const orv::appkit::NibResult& nib, const char* name) {
  std::vector<std::string> titles;
  auto found = nib.objects.find(name);
  if (found == nib.objects.end()) return titles;
  if (auto menu = std::dynamic_pointer_cast<NSMenu>(found->second))
    for (const auto& item : menu->Items()) titles.push_back(item->Title());
  return titles;
}

}  // namespace

std::string EmailApplicationName(OSType creator) {
  FSSpec spec{};
  if (!CAccessPrefs::GetPrefs().GetFSSpecFromCreator(creator, &spec, false)) return {};
  Str255 name = {};
  UtilsQRN::GetDisplayName(spec, name);
  // The name is a Pascal string: its first byte is the length and the characters follow, so the
  // length is passed instead of relying on a terminator.
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

std::string EmailLocalized(const char* key, const char* table) {
  return ScanwiseLocalized(key, table);
}

EmailPanel::EmailPanel()
    : EmailPanel(
          ScanwiseNibPath("EmailPanel"),
          [](const char* key) { return EmailLocalized(key, "Display"); }, EmailApplicationName) {}

// Reads the nib for its menus first, then has TakePanelFromNib fill this panel from the same path.
// If that fails, the view pointers stay null and Loaded() tells the other methods to do nothing
// with them.
EmailPanel::EmailPanel(const std::string& nib, std::function<std::string(const char*)> localized,
                       std::function<std::string(OSType)> applicationName)
    : NSPanel(NSMakeRect(0, 0, 420, 190)),
      fLocalized(std::move(localized)),
      fApplicationName(std::move(applicationName)) {
  SetName("EmailPanel");
  {
    // The format menus are objects of the nib beside its panel.
    const orv::appkit::NibResult menus = orv::appkit::LoadNib(nib);
    mImageFileMenu = MenuTitles(menus, "mImageFileMenu");
    mTextFileMenu = MenuTitles(menus, "mTextFileMenu");
  }
  if (!TakePanelFromNib(*this, nib, "EmailPanel")) return;
  // Views are found by name. One that is missing or of another class leaves a null pointer, which
  // Loaded() reports for the four members kept here.
  auto find = [this](const char* name) { return ContentView()->FindView(name); };
  mAttachmentName = std::dynamic_pointer_cast<NSTextField>(find("mAttachmentName"));
  mDestinationName = std::dynamic_pointer_cast<NSTextField>(find("mDestinationName"));
  mFileFormatMenu = std::dynamic_pointer_cast<NSPopUpButton>(find("mFileFormatMenu"));
  mResizeForViewingCheck = std::dynamic_pointer_cast<NSButton>(find("mResizeForViewingCheck"));
  // The handlers capture `this` and so are valid only while the panel lives.
  fActions->On("FileFormatMenu:", [this] { FileFormatMenu(); });
  fActions->On("OKButton:", [this] { OKButton(); });
  fActions->On("CancelButton:", [this] { CancelButton(); });
  fActions->Connect(mFileFormatMenu, "FileFormatMenu:");
  fActions->Connect(std::dynamic_pointer_cast<NSButton>(find("mOKButton")), "OKButton:");
  fActions->Connect(std::dynamic_pointer_cast<NSButton>(find("mCancelButton")), "CancelButton:");
}

// The kind and the cancelled answer are set before the Loaded() check, so a panel without views
// still answers cancelled and a reused panel does not keep its last OK. Any kind other than the
// image one is treated as text.
void EmailPanel::SetAttachmentType(std::uint32_t kind) {
  m_formatType = kind;
  m_Result = kEmailPanelCancelled;
  if (!Loaded()) return;
  const bool image = kind == kEmailImageAttachment;
  mFileFormatMenu->RemoveAllItems();
  for (const std::string& title : image ? mImageFileMenu : mTextFileMenu)
    mFileFormatMenu->AddItemWithTitle(title);
  mFileFormatMenu->SelectItemAtIndex(0);
  // For an image the tick is left as it was; only its enabling changes. The first image format is
  // JPEG, so the enabled box agrees with what FileFormatMenu would set.
  if (!image) mResizeForViewingCheck->SetState(NSOffState);
  mResizeForViewingCheck->SetEnabled(image);
}

void EmailPanel::SetDestinationInfo(OSType creator) {
  if (!Loaded()) return;
  mDestinationName->SetStringValue(fApplicationName(creator));
  mAttachmentName->SetStringValue(fLocalized("Untitled"));
}

void EmailPanel::FileFormatMenu() {
  if (!Loaded() || m_formatType != kEmailImageAttachment) return;
  // Index 0 is JPEG in kImageFormats. Going to PDF and back to JPEG enables the box again but does
  // not restore its tick.
  const bool jpeg = mFileFormatMenu->IndexOfSelectedItem() == 0;
  if (!jpeg) mResizeForViewingCheck->SetState(NSOffState);
  mResizeForViewingCheck->SetEnabled(jpeg);
}

void EmailPanel::OKButton() {
  // The answer is stored before the modal run is stopped, because RunEmailDestination reads
  // result() once the sheet has returned.
  m_Result = kEmailPanelOK;
  NSApp.StopModal();
}

void EmailPanel::CancelButton() {
  m_Result = kEmailPanelCancelled;
  NSApp.StopModal();
}

// Works without views too: a missing pop-up counts as item 0, a missing box as off and a missing
// field as an empty name. Either output pointer may be null.
std::string EmailPanel::GetAttachmentInfo(bool* resize, std::int32_t* format) const {
  const int item = mFileFormatMenu ? mFileFormatMenu->IndexOfSelectedItem() : 0;
  const bool image = m_formatType == kEmailImageAttachment;
  const std::int32_t* formats = image ? kImageFormats : kTextFormats;
  const int count = image ? int(std::size(kImageFormats)) : int(std::size(kTextFormats));
  // An index outside the kind's list, such as -1 for no selection, falls back to the first format:
  // 4 for an image, 17 for text.
  if (format) *format = formats[item >= 0 && item < count ? item : 0];
  if (resize) *resize = mResizeForViewingCheck && mResizeForViewingCheck->State() == NSOnState;
  const std::string name = mAttachmentName ? mAttachmentName->StringValue() : std::string();
  return name.empty() ? fLocalized("Untitled") : name;
}

void RegisterEmailPanelClass() {
  NSRegisterClass("EmailPanel", [] { return std::make_shared<EmailPanel>(); });
}

namespace {
// The comma expression runs the registration for its side effect while the program's statics are
// initialised; the value itself is not used.
const bool kRegistered = (RegisterEmailPanelClass(), true);
}  // namespace
