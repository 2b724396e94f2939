// The main window's controls and the menu commands: each puts its engine
// property through the facade (a typed resolution first), enables and
// titles the controls that follow it, and opens the tool windows, the
// adjustments drawer, the clipboard copy and the web site.
#include <algorithm>
#include <filesystem>

#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSSegmentedControl.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/Scrap.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ScanPreview.h"
#include "scanner/ui/ToolPanel.h"

namespace {

// The adaptive-lighting mask: its bounds and the value it goes back to.
constexpr std::int32_t kMaskMin = 1, kMaskMax = 100, kMaskOff = 25;

// Controls may be absent, so a null one is skipped.
void Enable(const std::shared_ptr<NSControl>& control, bool on) {
  if (control) control->SetEnabled(on);
}

// A missing button reads as 0, the same as an unchecked one.
std::int32_t StateOf(const std::shared_ptr<NSButton>& button) {
  return button ? button->State() : 0;
}

std::string StringOf(CFTypeRef value) {
  // Values of another type, such as numbers, count as absent. The value is not released here
  // because the caller only borrowed it from the bundle.
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return {};
  char text[1024];
  // Text that does not fit the 1024 bytes also gives an empty string rather than a cut one.
  if (!CFStringGetCString(CFStringRef(value), text, sizeof text, kCFStringEncodingUTF8)) return {};
  return text;
}

// The Info.plist value of `key` in the application's bundle: the main
// bundle's, else that of the bundle holding the resources folder (a test's).
std::string InfoValue(const char* key) {
  orv::cf::CFHolder<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  if (CFBundleRef main = CFBundleGetMainBundle()) {
    std::string value = StringOf(CFBundleGetValueForInfoDictionaryKey(main, k.get()));
    // An empty value counts as missing and leads on to the second bundle.
    if (!value.empty()) return value;
  }
  // Two levels up from the resources folder is the bundle: "/X/Sample.app/Contents/Resources"
  // gives "/X/Sample.app".
  const std::string path =
      std::filesystem::path(ScanwiseResourcesFolder()).parent_path().parent_path().string();
  orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), true));
  orv::cf::CFHolder<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  return bundle ? StringOf(CFBundleGetValueForInfoDictionaryKey(bundle.get(), k.get())) : "";
}

}  // namespace

// Binds the action names to methods. Some methods have several names, as ZoomInButton does with
// "ViewCurrent:" and "ZoomInButton:", so that a toolbar item and a menu item share one path. The
// handlers capture this and must not run after the controller is gone.
void Controller::DeclareControlActions() {
  auto act = [this](const char* name, void (Controller::*method)(NSObject*)) {
    DeclareAction(name, [this, method](NSObject* sender) { (this->*method)(sender); });
  };
  act("OutputType:", &Controller::OutputType);
  act("AutoResolution:", &Controller::AutoResolutionButton);
  act("Sharpen:", &Controller::SharpenButton);
  act("DustScratchButton:", &Controller::DustScratchButton);
  act("DustScratchMenu:", &Controller::DustScratchMenu);
  act("Kodachrome:", &Controller::OptimizeForKodachrome);
  act("RestoreFaded:", &Controller::RestoreFadedButton);
  act("RotateLeft:", &Controller::RotateLeftButton);
  act("RotateRight:", &Controller::RotateRightButton);
  act("ViewCurrent:", &Controller::ZoomInButton);
  act("ViewFull:", &Controller::ZoomOutButton);
  act("Destination:", &Controller::DestinationButton);
  act("ResetTools:", &Controller::ResetToolsMenuItem);
  act("Descreen:", &Controller::DescreenMenuItem);
  act("InvertColors:", &Controller::InvertColorMenuItem);
  act("Mirror:", &Controller::MirrorMenuItem);
  act("Copy:", &Controller::CopyMenuItem);
  act("DeleteSelection:", &Controller::DeleteCurrentSelectionMenuItem);
  act("ClearAll:", &Controller::ClearAllMenuItem);
  act("SelectAll:", &Controller::SelectAllMenuItem);
  act("Resize:", &Controller::ResizeToolMenuItem);
  act("AdjustExposure:", &Controller::ExposureToolMenuItem);
  act("AdjustColor:", &Controller::ColorToolMenuItem);
  act("AdjustBlackWhite:", &Controller::ThresholdToolMenuItem);
  act("AdjustColorBW:", &Controller::AdjustColorBWButton);
  act("ToggleDrawer:", &Controller::AdjustButton);
  act("AdviceAllOn:", &Controller::EnableKindlosMenuItem);
  act("AdviceAllOff:", &Controller::DisableKindlosMenuItem);
  act("AdaptiveLightingButton:", &Controller::AdaptiveLightingButton);
  act("AdaptiveLightingEdit:", &Controller::AdaptiveLightingEdit);
  act("AdaptiveLightingSlider:", &Controller::AdaptiveLightingSlider);
  act("AdaptiveLightingArrow:", &Controller::AdaptiveLightingArrow);
  act("Help:", &Controller::HelpButton);
  act("LaunchWebsite:", &Controller::LaunchWebsite);
  act("ImageFileTypeMenu:", &Controller::ImageFileTypeMenu);
  act("TextFileTypeMenu:", &Controller::TextFileTypeMenu);
  act("PDFFileTypeMenu:", &Controller::PDFFileTypeMenu);
  // The toolbar's controls, its menu forms and its New Scan menu.
  act("onTBView:", &Controller::onTBView);
  act("onTBNavigate:", &Controller::onTBNavigate);
  act("onTBRotate:", &Controller::onTBRotate);
  act("ZoomInButton:", &Controller::ZoomInButton);
  act("ZoomOutButton:", &Controller::ZoomOutButton);
  act("AdjustButton:", &Controller::AdjustButton);
  act("PreviousSelection:", &Controller::SelectionPreviousButton);
  act("NextSelection:", &Controller::SelectionNextButton);
  act("SelectionPreviousButton:", &Controller::SelectionPreviousButton);
  act("SelectionNextButton:", &Controller::SelectionNextButton);
  const char* sources[][2] = {{"ScanPhotos:", "PhotosFromGlassMenuItem:"},
                              {"ScanDocuments:", "DocumentsFromGlassMenuItem:"},
                              {"ScanSlides:", "SlidesFromTMAMenuItem:"},
                              {"ScanNegatives:", "NegativesFromTMAMenuItem:"}};
  // The row number is the source number, so the row order matters. "ScanSlides:" and
  // "SlidesFromTMAMenuItem:" both call ChangeSource(2). The number is captured by value, so each
  // handler keeps its own.
  for (std::int32_t source = 0; source < 4; ++source) {
    for (const char* name : sources[source]) {
      DeclareAction(name, [this, source](NSObject*) { ChangeSource(source); });
    }
  }
}

// Turns the menu choice into the engine's image type and then retitles the adjustment button to
// match.
void Controller::OutputType(NSObject*) {
  if (!m_pScanControl || !mOutputTypeMenu) return;
  validateResolution();
  const int index = mOutputTypeMenu->IndexOfSelectedItem();
  static constexpr std::int32_t kTypes[] = {0, 5, 6};
  // Items 0, 1 and 2 become types 0, 5 and 6. An index outside them leaves the type alone.
  if (index >= 0 && index < int(std::size(kTypes))) m_pScanControl->put_ImageType(kTypes[index]);
  // A type chosen by hand ends automatic typing, which might otherwise replace it.
  m_pScanControl->put_AutoTypeEnabled(0);
  SetAdjustColorButtonTitle(index);
}

// This only switches the automatic on; there is no off state to read from the sender.
void Controller::AutoResolutionButton(NSObject*) {
  if (m_pScanControl) m_pScanControl->put_AutoResolutionEnabled(1);
}

void Controller::AutoSharpenButton(NSObject*) {
  if (!m_pScanControl) return;
  validateResolution();
  m_pScanControl->put_AutoSharpenEnabled(1);
}

// The window's sharpening control is a check box: its state is the level
// (0 none, 1 sharpened), as the refresh shows it.
void Controller::SharpenButton(NSObject*) {
  if (!m_pScanControl) return;
  validateResolution();
  m_pScanControl->put_SharpenLevel(StateOf(mSharpenButton));
}

void Controller::DustScratchButton(NSObject*) {
  if (!m_pScanControl) return;
  // The box is read before validateResolution, so nothing that call does can change the value used
  // below.
  const std::int32_t state = StateOf(mDustScratchCheckBox);
  validateResolution();
  m_pScanControl->put_DustAndScratchEnabled(std::int8_t(state));
  // The level menu has a meaning only while the correction is on.
  Enable(mDustScratchButton, state == NSOnState);
}

void Controller::DustScratchMenu(NSObject*) {
  if (!m_pScanControl || !mDustScratchButton) return;
  validateResolution();
  // The menu starts at level 2: item 0 gives 2 and item 1 gives 3.
  m_pScanControl->put_DustAndScratchLevel(
      std::int8_t(mDustScratchButton->IndexOfSelectedItem() + 2));
}

void Controller::OptimizeForKodachrome(NSObject*) {
  if (!m_pScanControl) return;
  validateResolution();
  std::int8_t busy = 0;
  m_pScanControl->get_IsBusy(&busy);
  // A click that comes while the engine is busy is not passed on.
  if (busy) return;
  m_pScanControl->put_KodachromeEnabled(std::int8_t(StateOf(mOptimizeForKodachrome)));
}

void Controller::RestoreFadedButton(NSObject*) {
  if (!m_pScanControl) return;
  validateResolution();
  m_pScanControl->put_AutoFadedColorEnabled(std::int8_t(StateOf(mRestoreFadedButton)));
}

void Controller::RotateLeftButton(NSObject*) {
  if (m_pScanControl) m_pScanControl->RotateCounterClockwise();
}

void Controller::RotateRightButton(NSObject*) {
  if (m_pScanControl) m_pScanControl->RotateClockwise();
}

void Controller::SelectViewSegment(int segment) {
  if (m_ViewControl) m_ViewControl->SetSelectedSegment(segment);
}

// Zooms to the current selection's view. The view's present bounds are given to the engine before
// Zoom, so that it works with the window's size at this moment.
void Controller::ZoomInButton(NSObject*) {
  if (!m_pScanControl) return;
  std::int8_t busy = 0;
  m_pScanControl->get_IsBusy(&busy);
  if (busy) return;
  SelectViewSegment(1);
  if (mScanView) m_pScanControl->put_AllowedRect(mScanView->Bounds());
  // The scan view may be of another class; the cast then gives null and only this step is skipped.
  if (auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView)) {
    preview->SetPreviewing(true);
  }
  m_pScanControl->Zoom();
}

void Controller::ZoomOutButton(NSObject*) {
  // Nothing happens when the view is not zoomed, so Accept can call this without checking.
  if (!m_pScanControl || !m_pScanControl->IsZoomed()) return;
  SelectViewSegment(0);
  m_pScanControl->UnZoom();
}

// Choosing an item needs no work: HandleAccept reads the pop-up when the scan is accepted.
void Controller::DestinationButton(NSObject*) {}

void Controller::ChangeSource(std::int32_t source) {
  SetSource(source);
  // Outside a button-pushed run, a new source is scanned at once. In such a run that happens only
  // if a valid request asks for a preview.
  if (!m_bButtonPushed || (m_bDocInfoValid && m_bDocInfoPreview)) Scan(nullptr);
}

void Controller::ResetToolsMenuItem(NSObject*) {
  if (m_pScanControl) m_pScanControl->ResetControls();
}

void Controller::DescreenMenuItem(NSObject*) {
  if (!m_pScanControl) return;
  if (m_pScanControl->IsZoomed()) SelectViewSegment(0);
  std::int8_t on = 0;
  // The menu commands for descreening, inverting and mirroring read the present state from the
  // engine and put its opposite, so no second copy can drift from it.
  m_pScanControl->get_DemoireEnabled(&on);
  m_pScanControl->put_DemoireEnabled(std::int8_t(!on));
}

void Controller::InvertColorMenuItem(NSObject*) {
  if (!m_pScanControl) return;
  std::int8_t on = 0;
  m_pScanControl->get_InvertColors(&on);
  m_pScanControl->put_InvertColors(std::int8_t(!on));
}

void Controller::MirrorMenuItem(NSObject*) {
  if (!m_pScanControl) return;
  std::int8_t on = 0;
  m_pScanControl->get_Mirror(&on);
  m_pScanControl->put_Mirror(std::int8_t(!on));
  // The controls are refreshed explicitly after mirroring.
  UpdateUIControls(NSNotification{});
}

void Controller::CopyMenuItem(NSObject*) {
  if (!m_pScanControl) return;
  // The question comes before the clipboard is cleared, so a refusal leaves its contents alone.
  if (!KindloApprovesIsPrintingSelectionAreaOnly(false, false)) return;
  ClearCurrentScrap();
  DisplayThermometerIgnoreDispose(
      Localized("ScanningTo", "Display").append(Localized("Clipboard", "Display")), false);
  // The engine's picture, a PNG in a CFData, is the caller's to release.
  orv::cf::CFHolder<CFDataRef> picture(CFDataRef(m_pScanControl->get_PictHandle()));
  // Without a picture nothing is put, and the clipboard stays cleared.
  if (!picture) return;
  ScrapRef scrap = nullptr;
  // The scrap is fetched after the clearing, since a reference taken earlier would no longer be
  // the current one.
  GetCurrentScrap(&scrap);
  PutScrapFlavor(scrap, kScrapFlavorTypePicture, kScrapFlavorMaskNone,
                 Size(CFDataGetLength(picture.get())), CFDataGetBytePtr(picture.get()));
}

void Controller::DeleteCurrentSelectionMenuItem(NSObject*) {
  // Deleting is ignored while zoomed, here and in ClearAllMenuItem; the user has to return to the
  // full view first.
  if (m_pScanControl && !m_pScanControl->IsZoomed()) m_pScanControl->ClearSelection();
}

void Controller::ClearAllMenuItem(NSObject*) {
  if (m_pScanControl && !m_pScanControl->IsZoomed()) m_pScanControl->DeleteAllPhotos();
}

void Controller::SelectAllMenuItem(NSObject*) {
  if (m_pScanControl) m_pScanControl->SelectAll();
}

void Controller::MakeToolPanels() {
  struct Tool {
    std::shared_ptr<ToolPanel> Controller::*slot;
    const char* className;
  };
  // Each entry pairs a member pointer with the class to make, so a new tool window needs one more
  // row here as well as its member.
  for (const Tool& t : {Tool{&Controller::mResizeToolWindow, "ResizeTool"},
                        Tool{&Controller::mThresholdToolWindow, "ThresholdTool"},
                        Tool{&Controller::mExposureToolWindow, "ExposureTool"},
                        Tool{&Controller::mColorToolWindow, "ColorTool"}}) {
    // This is a reference to the controller's own member, so the assignment below fills the slot
    // that the menu commands open.
    std::shared_ptr<ToolPanel>& panel = this->*t.slot;
    panel = MakeToolPanel(t.className);
    // A panel that cannot be made leaves its slot null, and OpenToolPanel then ignores the
    // command.
    if (!panel) continue;
    // The panel gets a raw pointer, which does not keep the scan control alive. If the control is
    // ever replaced, the panels must be given the new one.
    panel->SetScanControl(m_pScanControl.get());
    RegisterPanel(panel);
  }
}

// Opens a tool window at its saved place. A window that is already visible is left alone, so its
// values are not reset under the user.
void Controller::OpenToolPanel(const std::shared_ptr<ToolPanel>& panel, const char* rectKey) {
  if (!panel || panel->IsVisible()) return;
  // The rectangle starts at zero, so if no saved value is filled in, its size is 0 and the panel
  // is centred.
  Rect saved{};
  CChassisPrefs::GetRectValue(rectKey, &saved);
  const int width = saved.right - saved.left, height = saved.bottom - saved.top;
  if (width > 0 && height > 0) {
    // Edges become origin and size: left 100, top 50, right 400, bottom 250 give origin (100, 50)
    // and size 300 by 200.
    panel->SetFrame(
        NSRect{{double(saved.left), double(saved.top)}, {double(width), double(height)}}, false);
  } else {
    panel->Center();
  }
  // The values are set before the window is ordered to the front, so it does not appear with old
  // ones.
  panel->InitValues();
  panel->MakeKeyAndOrderFront();
}

void Controller::ResizeToolMenuItem(NSObject*) {
  OpenToolPanel(mResizeToolWindow, "ResizeDialogRect");
}
void Controller::ExposureToolMenuItem(NSObject*) {
  OpenToolPanel(mExposureToolWindow, "XPADialogRect");
}
void Controller::ColorToolMenuItem(NSObject*) {
  OpenToolPanel(mColorToolWindow, "ColorDialogRect");
}
void Controller::ThresholdToolMenuItem(NSObject*) {
  OpenToolPanel(mThresholdToolWindow, "BWDialogRect");
}

void Controller::AdjustColorBWButton(NSObject* sender) {
  // Item 2 is black and white, which is adjusted by a threshold; the others, and a missing menu,
  // lead to the colour tool.
  if (mOutputTypeMenu && mOutputTypeMenu->IndexOfSelectedItem() == 2) {
    ThresholdToolMenuItem(sender);
  } else {
    ColorToolMenuItem(sender);
  }
}

// Toggles the drawer and retitles its menu item to name the next action.
void Controller::AdjustButton(NSObject*) {
  if (!mAdjustDrawer) return;
  auto title = [this](const char* key) {
    if (mAdjustDrawerMenuItem) mAdjustDrawerMenuItem->SetTitle(Localized(key, "Display"));
  };
  // A drawer that is still opening or closing is not in the closed state either, so it is closed
  // here too.
  if (mAdjustDrawer->State() != NSDrawerClosedState) {
    mAdjustDrawer->Close();
    title("ShowAdjustDrawer");
    return;
  }
  if (mWindow) {
    NSRect frame = mWindow->Frame();
    const double d = mAdjustDrawer->ContentSize().width;
    const NSRect screen = NSScreen::MainScreen()->VisibleFrame();
    // left and right are the room that remains on each side of the window once the drawer is out;
    // a negative value means the drawer would leave the screen.
    const double left = frame.origin.x - d - screen.origin.x;
    const double right =
        (screen.origin.x + screen.size.width) - (frame.origin.x + frame.size.width + d);
    // The window moves only when neither side has room. On a screen from 0 to 1280, a window at
    // 100 that is 900 wide with a 300 wide drawer gives left -200 and right -20. The new origin is
    // 1280 - 10 - 300 - 900 = 70, so the drawer ends at 1270, 10 points before the edge.
    if (left < 0 && right < 0) {
      frame.origin.x = screen.origin.x + screen.size.width - 10 - d - frame.size.width;
      mWindow->SetFrame(frame, true);
    }
  }
  mAdjustDrawer->Open();
  title("HideAdjustDrawer");
}

void Controller::EnableKindlosMenuItem(NSObject*) {
  if (m_prefs) m_prefs->EnableAllKindlos();
}

void Controller::DisableKindlosMenuItem(NSObject*) {
  if (m_prefs) m_prefs->DisableAllKindlos();
}

// The check box governs the slider, the field and the arrow, which are usable only while the
// correction is on.
void Controller::AdaptiveLightingButton(NSObject*) {
  if (!m_pScanControl) return;
  validateResolution();
  const bool on = StateOf(mAdaptiveLightingButton) == NSOnState;
  for (NSControl* c :
       std::initializer_list<NSControl*>{mAdaptiveLightingSlider.get(), mAdaptiveLightingEdit.get(),
                                         mAdaptiveLightingArrow.get()}) {
    if (c) c->SetEnabled(on);
  }
  m_pScanControl->put_RetinexEnabled(std::int8_t(on));
  // Switching off returns the field, the slider and the engine to 25 together. Switching on leaves
  // the engine's mask as it is.
  if (!on) {
    if (mAdaptiveLightingEdit) mAdaptiveLightingEdit->SetIntValue(kMaskOff);
    if (mAdaptiveLightingSlider) mAdaptiveLightingSlider->SetIntValue(kMaskOff);
    m_pScanControl->put_RetinexMask(kMaskOff);
  }
  UpdateUIControls(NSNotification{});
}

void Controller::AdaptiveLightingEdit(NSObject*) {
  if (!m_pScanControl || !mAdaptiveLightingEdit) return;
  // Typed values are brought into range, so 0 becomes 1 and 250 becomes 100. The result is written
  // back, so the field shows what the engine gets.
  const std::int32_t v = std::clamp(mAdaptiveLightingEdit->IntValue(), kMaskMin, kMaskMax);
  mAdaptiveLightingEdit->SetIntValue(v);
  if (mAdaptiveLightingSlider) mAdaptiveLightingSlider->SetIntValue(v);
  m_pScanControl->put_RetinexMask(v);
}

void Controller::AdaptiveLightingSlider(NSObject*) {
  if (!m_pScanControl || !mAdaptiveLightingSlider) return;
  // The value goes on unclamped, so the control's own range has to stay within kMaskMin and
  // kMaskMax.
  const std::int32_t v = mAdaptiveLightingSlider->IntValue();
  if (mAdaptiveLightingEdit) mAdaptiveLightingEdit->SetIntValue(v);
  m_pScanControl->put_RetinexMask(v);
}

void Controller::AdaptiveLightingArrow(NSObject*) {
  if (!m_pScanControl || !mAdaptiveLightingArrow) return;
  const std::int32_t d = mAdaptiveLightingArrow->IntValue();
  // The arrow carries a step, not a value. Setting it back to 0 makes the next click report its
  // own step alone, even if this one is refused below.
  mAdaptiveLightingArrow->SetIntValue(0);
  std::int32_t m = 0;
  // The step is added to the engine's mask rather than to the field, whose text may not have been
  // applied yet.
  m_pScanControl->get_RetinexMask(&m);
  const std::int32_t v = m + d;
  // A step that leaves the range is dropped, not cut to the limit: 98 with a step of 5 gives 103,
  // and the mask stays at 98.
  if (v < kMaskMin || v > kMaskMax) return;
  m_pScanControl->put_RetinexMask(v);
  if (mAdaptiveLightingSlider) mAdaptiveLightingSlider->SetIntValue(v);
  if (mAdaptiveLightingEdit) mAdaptiveLightingEdit->SetIntValue(v);
}

void Controller::HelpButton(NSObject*) { AppleHelpUtil::LaunchHelp("c_scan_help_intro.html"); }

void Controller::LaunchWebsite(NSObject*) {
  const std::string url = InfoValue("OrvWebsiteURL");
  // An application without this key in its Info.plist opens nothing.
  if (!url.empty()) NSWorkspace::SharedWorkspace().OpenURL(url);
}

void Controller::UpdateForMaxPixel() {
  if (!mOutputTypeMenu) return;
  // Zero is the start value, so the ordinary depth titles are used when the preference supplies
  // nothing.
  std::int32_t deep = 0;
  CChassisPrefs::GetIntValue("DeepPixel", &deep);
  // The order is that of the menu and must match kTypes in OutputType. Black and white has one
  // title because it does not depend on the depth.
  const char* titles[] = {deep ? "Color48" : "Color24", deep ? "Gray16" : "Gray8", "BlackAndWhite"};
  for (int i = 0; i < 3; ++i) {
    if (auto item = mOutputTypeMenu->ItemAtIndex(i))
      item->SetTitle(Localized(titles[i], "Display"));
  }
}

// Fits the adjustment controls to the output type, where the index is the menu item. Some controls
// are enabled only for a flatbed scan; for a feeder scan they keep the state they had.
void Controller::SetAdjustColorButtonTitle(int index) {
  const bool bw = index == 2;
  if (mAdjustColorBWButton) {
    mAdjustColorBWButton->SetTitle(Localized(bw ? "AdjustBW" : "AdjustColor", "Display"));
    mAdjustColorBWButton->SetToolTip(
        Localized(bw ? "BW Threshold Tooltip" : "Color Adjust Tooltip", "Display"));
  }
  if (index == 0) {
    if (m_bFlatbedScan) {
      Enable(mAdjustColorBWButton, true);
      Enable(mAdjustExposureButton, true);
      Enable(mAdaptiveLightingButton, true);
    }
  } else if (index == 1) {
    // Grey has no colour to adjust, so this button goes off for either source.
    Enable(mAdjustColorBWButton, false);
    if (m_bFlatbedScan) {
      Enable(mAdjustExposureButton, true);
      Enable(mAdaptiveLightingButton, true);
    }
  } else if (bw) {
    if (m_bFlatbedScan) Enable(mAdjustColorBWButton, true);
    // Exposure and adaptive lighting do not apply to black and white, so they go off for either
    // source.
    for (NSControl* c : std::initializer_list<NSControl*>{
             mAdjustExposureButton.get(), mAdaptiveLightingButton.get(),
             mAdaptiveLightingSlider.get(), mAdaptiveLightingEdit.get(),
             mAdaptiveLightingArrow.get()}) {
      if (c) c->SetEnabled(false);
    }
    // Returning here skips the block at the end, which would turn the three lighting controls on
    // again if their check box is still ticked.
    return;
  } else {
    // Other image types have no menu item: the title stays as it was set.
    return;
  }
  // For colour and grey the three controls follow the check box. This brings them back after black
  // and white had disabled them; with the box unticked nothing is changed.
  if (StateOf(mAdaptiveLightingButton) == NSOnState) {
    Enable(mAdaptiveLightingSlider, true);
    Enable(mAdaptiveLightingEdit, true);
    Enable(mAdaptiveLightingArrow, true);
  }
}
