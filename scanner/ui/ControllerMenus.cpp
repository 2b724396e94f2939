// Menu validation by tag, and the destination pop-up.
#include <cstring>

#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/CFileTools.h"
#include "scanner/services/Destinations.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"

namespace {

// Decides which menu items are enabled and fills the destination pop-up. ValidateMenuItem reads
// the engine's current state on every call and answers by the item's tag, updating check marks and
// titles on the way. BuildDestinationsMenu chooses one of two builders by the device in use, and
// TwainSession replaces the first entry with the client's name and locks the pop-up. The flag
// m_bTwainSession ties these together: once set, the menu is no longer built.
constexpr std::int32_t kColour = 0, kGrey = 5, kBlackWhite = 6;

}  // namespace

// Returns null when there is no main menu, just as for an unknown tag.
std::shared_ptr<NSMenuItem> Controller::MenuItemWithTag(std::int32_t tag) const {
  std::shared_ptr<NSMenu> menu = NSApp.MainMenu();
  return menu ? menu->ItemWithTag(tag) : nullptr;
}

bool Controller::ValidateMenuItem(NSMenuItem& item) {
  // These zeros are the answers without an engine: colour, no photos, idle, no deep pixels.
  std::int32_t imageType = 0, photos = 0;
  std::int8_t busy = 0, deep = 0;
  ScanControl* c = m_pScanControl.get();
  if (c) {
    c->get_ImageType(&imageType);
    c->get_NumberOfPhotos(&photos);
    c->get_IsBusy(&busy);
    c->get_DeepPixelEnabled(&deep);
  }
  // Comes before the switch, so every item is disabled while an error message is showing,
  // including tags the switch does not list.
  if (m_bErrorMessageDisplayed) return false;
  // Without an engine the view counts as zoomed, which keeps tags 306 and 307 off.
  const bool zoomed = c ? c->IsZoomed() : true;
  std::int8_t on = 0;
  switch (item.Tag()) {
    case 100:
    case 101:
    case 102:
    case 410:
      return m_error == 0;
    case 103:
      return m_bXPAAvailable;
    case 104:
      return m_bXPAAvailable && m_bNegativesAvailable;
    case 105:
      // Follows the Accept button, so when CheckStatus disables the button this item goes with it.
      return mAcceptButton && mAcceptButton->IsEnabled();
    case 106:
      return m_totalSettings > 0 && m_bFlatbedScan;
    case 406:
      return m_bFlatbedScan;
    case 178:
    case 181:
      return !deep;
    case 180:
    case 182:
      // These two also need an image that is not black and white: a grey image without deep pixels
      // enables them, a black and white one does not.
      return !deep && imageType != kBlackWhite;
    case 300:
    case 301:
      return m_bValidData;
    case 302:
      // Validation also refreshes the check mark. The mark goes on the outlet's item, and without
      // an engine it is cleared.
      if (c) c->get_InvertColors(&on);
      if (mInvertColorMenuItem) mInvertColorMenuItem->SetState(on ? NSOnState : NSOffState);
      return !busy && m_bValidData;
    case 303:
      if (c) c->get_Mirror(&on);
      if (mMirrorMenuItem) mMirrorMenuItem->SetState(on ? NSOnState : NSOffState);
      return !busy && m_bValidData;
    case 304:
      if (c) c->get_DemoireEnabled(&on);
      if (mDescreenMenuItem) mDescreenMenuItem->SetState(on ? NSOnState : NSOffState);
      return !busy && m_bValidData;
    case 305:
      return m_bValidData && photos > 0;
    case 306:
    case 307:
      return m_bValidData && photos > 0 && !zoomed;
    case 308:
      return m_bValidData && photos == 0;
    case 401:
    case 402: {
      const bool enabled = m_bValidData && photos > 0;
      // The two tags form a pair of which at most one is checked. With two photos and a zoomed
      // view, 401 clears the mark on mZoomOutMenuItem and 402 sets it on mZoomInMenuItem; with no
      // photos both are cleared and disabled.
      const bool checked = enabled && (item.Tag() == 401 ? !zoomed : zoomed);
      NSMenuItem* target = item.Tag() == 401 ? mZoomOutMenuItem.get() : mZoomInMenuItem.get();
      if (target) target->SetState(checked ? NSOnState : NSOffState);
      return enabled;
    }
    case 403:
    case 404:
      // Stepping between photos needs at least two.
      return m_bValidData && photos > 1;
    case 405:
      if (mAdjustDrawerMenuItem) {
        // A missing drawer counts as closed, so the title offers to show it.
        const bool open = mAdjustDrawer && mAdjustDrawer->State() == NSDrawerOpenState;
        mAdjustDrawerMenuItem->SetTitle(
            Localized(open ? "HideAdjustDrawer" : "ShowAdjustDrawer", "Display"));
      }
      return true;
    case 407:
      return m_bFlatbedScan && imageType == kColour;
    case 408:
      return m_bFlatbedScan && imageType == kBlackWhite;
    case 409:
      return m_bFlatbedScan && (imageType == kColour || imageType == kGrey);
    case 502:
      // Tags 502 and 503 each turn off when their state already holds for all. Without preferences
      // both stay enabled.
      return !(m_prefs && m_prefs->AllKindlosEnabled());
    case 503:
      return !(m_prefs && m_prefs->AllKindlosDisabled());
    case 504:
    case 600:
      return CFileTools::ReadIrisAvail();
    default:
      return true;
  }
}

void Controller::BuildDestinationsMenu() {
  IntentDebug::GetMethod().DebugWrite("Entering BuildDestinationsMenu", false);
  std::int32_t device = 0;
  if (m_pScanControl) m_pScanControl->get_DeviceUsed(&device);
  // Updated even during a TWAIN session; only the building of the menu is skipped then, which
  // keeps the client's name in the pop-up.
  m_bScanvelaScanner = device != 2;
  if (m_bTwainSession) return;
  if (device == 2) {
    BuildAiOMenu();
  } else {
    BuildScanvelaMenu();
  }
}

void Controller::BuildScanvelaMenu() {
  if (!mDestinationButton) return;
  mDestinationButton->AddItemWithTitle(Localized("PDFFile", "Display"));
  mDestinationButton->AddItemWithTitle(Localized("Printer", "Display"));
  const OSType excluded[] = {FourCC("ovSc"), FourCC("OVcc")};
  const std::int32_t anyTransport[] = {0, 0};
  m_pDests = std::make_unique<Destinations>(2, excluded, anyTransport);
  for (int i = 0; i < m_pDests->GetAppCount(); ++i) {
    // A Pascal string: the first byte is the length and the text follows without a terminating
    // zero. The bytes 3, 'A', 'B', 'C' give "ABC". Null or empty names get no row.
    const unsigned char* name = m_pDests->GetAppDisplayName(i);
    if (name && name[0] > 0) {
      mDestinationButton->AddItemWithTitle(
          std::string(reinterpret_cast<const char*>(name) + 1, name[0]));
    }
  }
  mDestinationButton->SelectItemAtIndex(0);
}

void Controller::BuildAiOMenu() {
  if (!mDestinationButton) return;
  mDestinationButton->AddItemWithTitle(Localized("PDFFile", "Display"));
  mDestinationButton->AddItemWithTitle(Localized("Printer", "Display"));
  CAiOScandestinations plugIn;
  std::int32_t count = 0;
  plugIn.GetDestinationCount(&count);
  // The plug-in's destinations count from 1, unlike the application list above, which counts from
  // 0.
  for (std::int32_t i = 1; i <= count; ++i) {
    // Cleared on each round, so a lookup that writes nothing gives the placeholder. 256 bytes hold
    // the length byte and the longest possible text of 255.
    unsigned char name[256] = {0};
    plugIn.GetDestinationDisplayName(i, name);
    mDestinationButton->AddItemWithTitle(
        name[0] == 0 ? std::string("**NO NAME**")
                     : std::string(reinterpret_cast<const char*>(name) + 1, name[0]));
  }
  mDestinationButton->SelectItemAtIndex(0);
}

// Turns the pop-up into a fixed display of the TWAIN client. It does nothing on a second call, or
// while the client's name is still empty, so it can be called again later.
void Controller::TwainSession() {
  if (m_bTwainSession || !mDestinationButton) return;
  char name[256] = {0};
  StateValues::Instance().GetTwainAppName(name, sizeof name);
  if (name[0] == 0) return;
  m_bTwainSession = 1;
  if (auto item = mDestinationButton->ItemAtIndex(0)) item->SetTitle(name);
  // The title was changed on the item itself, so the button is told to take up the change before
  // the selection is made.
  mDestinationButton->ItemsChanged();
  mDestinationButton->SelectItemAtIndex(0);
  mDestinationButton->SetEnabled(false);
}
