// The application delegate's life: start-up, the status tick, the main
// window, the scanner lock and the end.
#include <cstring>

#include "platform/appleevents/AppleEvents.h"
#include "platform/appleevents/EventServer.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNotificationCenter.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/CSettings.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/engine/twain/KivraTwainEngine.h"
#include "scanner/engine/twain/TwainHandler.h"
#include "scanner/services/Destinations.h"
#include "scanner/services/PlugInLoaders.h"
#include "scanner/services/ScannerAccess.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ScanPreview.h"
#include "scanner/ui/ToolPanel.h"

namespace {

// Runs the application delegate from nib loading to quitting. AwakeFromNib resets the state, sends
// the scanner lock request and registers the observers; ApplicationDidFinishLaunching then calls
// InitalizeScanwise, which starts m_pScanControl, sets the controls from what the device reports
// and starts a quarter-second timer. CheckStatus, run by that timer, acts on flags that other
// methods leave behind, such as m_bTwainQuit and m_bWindowZoomed. Quit requests pass through
// myTerminate, which can hold them back for a TWAIN session. ApplicationWillTerminate saves the
// preferences, stops the timer, shuts the engine down and sends the unlock request last.
void Log(const char* text) { IntentDebug::GetMethod().DebugWrite(text, false); }

// Whether the progress indicator runs: one flag for the process.
bool gProgressRunning = false;

}  // namespace

// Binds nib names to members and action names to methods. The strings are matched at run time, so
// the compiler does not notice a misspelt one. Observers are registered later, in AwakeFromNib,
// because shared_from_this does not work inside a constructor.
Controller::Controller() {
  Outlet_("mNumSelectionsText", &Controller::mNumSelectionsText);
  Outlet_("mAcceptButton", &Controller::mAcceptButton);
  Outlet_("mProgress", &Controller::mProgress);
  Outlet_("mScanView", &Controller::mScanView);
  Outlet_("mWindow", &Controller::mWindow);
  Outlet_("mAdjustDrawer", &Controller::mAdjustDrawer);
  Outlet_("mDimensionText", &Controller::mDimensionText);
  Outlet_("mScaleText", &Controller::mScaleText);
  Outlet_("mSizeText", &Controller::mSizeText);
  Outlet_("mResolutionMenu", &Controller::mResolutionMenu);
  Outlet_("mDestinationButton", &Controller::mDestinationButton);
  Outlet_("mDustScratchButton", &Controller::mDustScratchButton);
  Outlet_("mDustScratchCheckBox", &Controller::mDustScratchCheckBox);
  Outlet_("mRestoreFadedButton", &Controller::mRestoreFadedButton);
  Outlet_("mRotateRightButton", &Controller::mRotateRightButton);
  Outlet_("mRotateLeftButton", &Controller::mRotateLeftButton);
  Outlet_("mOutputTypeMenu", &Controller::mOutputTypeMenu);
  Outlet_("mSharpenButton", &Controller::mSharpenButton);
  Outlet_("mAutoResolutionButton", &Controller::mAutoResolutionButton);
  Outlet_("mAdaptiveLightingButton", &Controller::mAdaptiveLightingButton);
  Outlet_("mAdaptiveLightingSlider", &Controller::mAdaptiveLightingSlider);
  Outlet_("mAdaptiveLightingEdit", &Controller::mAdaptiveLightingEdit);
  Outlet_("mAdaptiveLightingArrow", &Controller::mAdaptiveLightingArrow);
  Outlet_("mAdjustColorBWButton", &Controller::mAdjustColorBWButton);
  Outlet_("mAdjustExposureButton", &Controller::mAdjustExposureButton);
  Outlet_("mResizeButton", &Controller::mResizeButton);
  Outlet_("mOptimizeForKodachrome", &Controller::mOptimizeForKodachrome);
  Outlet_("mSaveAsView", &Controller::mSaveAsView);
  Outlet_("mSaveTextAsView", &Controller::mSaveTextAsView);
  Outlet_("mSavePDFAsView", &Controller::mSavePDFAsView);
  Outlet_("mScanAnotherSheet", &Controller::mScanAnotherSheet);
  Outlet_("mScaleToFitSheet", &Controller::mScaleToFitSheet);
  Outlet_("mPreferencesMenuItem", &Controller::mPreferencesMenuItem);
  Outlet_("mNewScanMenuItem", &Controller::mNewScanMenuItem);
  Outlet_("mScanPhotosFromGlassMenuItem", &Controller::mScanPhotosFromGlassMenuItem);
  Outlet_("mScanDocumentsFromGlassMenuItem", &Controller::mScanDocumentsFromGlassMenuItem);
  Outlet_("mScanFromSlidesMenuItem", &Controller::mScanFromSlidesMenuItem);
  Outlet_("mScanFromNegativesMenuItem", &Controller::mScanFromNegativesMenuItem);
  Outlet_("mAcceptMenuItem", &Controller::mAcceptMenuItem);
  Outlet_("mInvertColorMenuItem", &Controller::mInvertColorMenuItem);
  Outlet_("mMirrorMenuItem", &Controller::mMirrorMenuItem);
  Outlet_("mDescreenMenuItem", &Controller::mDescreenMenuItem);
  Outlet_("mZoomInMenuItem", &Controller::mZoomInMenuItem);
  Outlet_("mZoomOutMenuItem", &Controller::mZoomOutMenuItem);
  Outlet_("mAdjustDrawerMenuItem", &Controller::mAdjustDrawerMenuItem);
  // The action lambdas capture the bare this pointer, so they are valid only while the controller
  // lives.
  DeclareAction("myTerminate:", [this](NSObject* sender) { myTerminate(sender); });
  DeclareAction("Scan:", [this](NSObject* sender) { Scan(sender); });
  // NewScan: shares Scan with the Scan: action but passes a null sender, so Scan cannot tell which
  // item was chosen and has to accept null.
  DeclareAction("NewScan:", [this](NSObject*) { Scan(nullptr); });
  DeclareAction("Accept:", [this](NSObject* sender) { Accept(sender); });
  DeclareAction("Print:", [this](NSObject* sender) { Print(sender); });
  DeclareAction("PageSetupMenuItem:", [this](NSObject* sender) { PageSetupMenuItem(sender); });
  DeclareAction("LoadProfile:", [this](NSObject* sender) { ProfileLoadMenuItem(sender); });
  DeclareAction("SaveProfile:", [this](NSObject* sender) { ProfileSaveMenuItem(sender); });
  DeclareAction("Preferences:", [this](NSObject* sender) { PreferencesMenuItem(sender); });
  DeclareAction("SheetAnswer:", [this](NSObject* sender) { stopModalSheet(sender); });
  DeclareAction("Resolution:", [this](NSObject* sender) { ResolutionMenu(sender); });
  DeclareControlActions();
}

Controller::~Controller() {
  // The distributed centre was given the raw this pointer in AwakeFromNib, so the entry has to go
  // before the object does, or a later kThermometer post would call into freed memory.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetDistributedCenter(), this);
  // The print session and its settings and format live as long as the window.
  if (m_printSettings != nullptr) PMRelease(m_printSettings);
  // Each print handle is made on first use and stays null if nothing was printed or set up, hence
  // the null tests.
  if (m_pageFormat != nullptr) PMRelease(m_pageFormat);
  if (m_printSession != nullptr) PMRelease(m_printSession);
  StopAppleEvents();
  m_pTwainHandler.reset();
  m_pTwainEngine.reset();
  // The timer's callback captures this. ApplicationWillTerminate also invalidates it; this call
  // covers a controller destroyed without that step.
  if (m_pTimer) m_pTimer->Invalidate();
  NSNotificationCenter::DefaultCenter().RemoveObserver(this);
}

// Registers one of this class's methods for a named notification. The controller must already be
// owned by a shared_ptr, since shared_from_this throws std::bad_weak_ptr otherwise.
void Controller::Observe(const char* name, void (Controller::*method)(const NSNotification&)) {
  auto self = std::static_pointer_cast<Controller>(shared_from_this());
  NSNotificationCenter::DefaultCenter().AddObserver(self, method, std::string(name));
}

std::string Controller::Localized(const char* key, const char* table) const {
  return ScanwiseLocalized(key, table);
}

bool Controller::HaveICAYield() { return true; }

// Asks the running 'OVGS' process to lock or unlock and returns a status. With no such process the
// result is 1005 if 'OVcc' runs and 1004 if not; a failed send also gives 1004. A send that
// succeeds gives 0, unless the reply list holds a readable 'long', which is then returned as it
// stands. The callers in this file ignore the result.
std::int32_t Controller::SetScannerLock(bool lock) {
  if (UtilsQRN::FindRunningApp(FourCC("OVGS")) != noErr) {
    return UtilsQRN::FindRunningApp(FourCC("OVcc")) == noErr ? 1005 : 1004;
  }
  // Class 'OVGS', id 'Lock', to the lock server by signature; its 'data'
  // travels as the direct object's one 'long' item (all the event layer
  // carries).
  const OSType server = FourCC("OVGS");
  AEAddressDesc target{};
  AppleEvent event{}, reply{};
  AEDescList data{};
  AECreateDesc(typeApplSignature, &server, sizeof server, &target);
  AECreateAppleEvent(FourCC("OVGS"), FourCC("Lock"), &target, kAutoGenerateReturnID,
                     kAnyTransactionID, &event);
  AECreateList(nullptr, 0, false, &data);
  // Locking sends the four characters 'ovic' packed into a 32-bit integer, unlocking sends the
  // plain number 1003; both travel as the same 'long' item.
  const std::int32_t value = lock ? std::int32_t(FourCC("ovic")) : 1003;
  AEPutPtr(&data, 1, FourCC("long"), &value, sizeof value);
  AEPutParamDesc(&event, keyDirectObject, &data);
  // A tick is about a sixtieth of a second, so 3600 ticks let the send block its caller for up to
  // a minute.
  constexpr long kDefaultTimeOut = 3600;  // ticks
  std::int32_t answer = 1004;
  if (AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kDefaultTimeOut, nullptr, nullptr) ==
      noErr) {
    // From here the send counts as a success; a reply without a usable list keeps this 0.
    answer = 0;
    AEDescList result{};
    if (AEGetParamDesc(&reply, keyDirectObject, typeAEList, &result) == noErr) {
      AEKeyword keyword = 0;
      DescType type = 0;
      Size size = 0;
      std::int32_t got = 0;
      // Apple event lists count from 1, so index 1 is the first item.
      if (AEGetNthPtr(&result, 1, FourCC("long"), &keyword, &type, &got, sizeof got, &size) ==
          noErr) {
        answer = got;
      }
      AEDisposeDesc(&result);
    }
    // The reply is disposed of only in this branch, after a successful send; the descriptors built
    // above are released on both paths.
    AEDisposeDesc(&reply);
  }
  AEDisposeDesc(&data);
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
  return answer;
}

// Puts state and controls into their state before the engine exists: most controls are disabled
// here and enabled by InitalizeScanwise once the device is known. The outlets are null-checked
// because a nib may lack one.
void Controller::AwakeFromNib() {
  if (!HaveICAYield()) {
    myTerminate(nullptr);
    return;
  }
  IntentDebug& debug = IntentDebug::GetMethod();
  debug.DebugState(false);
  debug.SetDebugToConsole(false);
  debug.SetFileName("orvScanwise.txt");
  Log("Entering awakeFromNib");
  m_bTwainQuit = false;
  m_bValidData = false;
  m_bScanvelaScanner = true;
  // Slides and negatives are assumed available until InitalizeScanwise asks the engine and
  // overwrites both flags.
  m_bXPAAvailable = 1;
  m_bNegativesAvailable = 1;
  m_bXPAInUse = 0;
  m_bNegativesInUse = 0;
  m_error = 0;
  m_bDocInfoValid = false;
  m_bLaunchingFinished = false;
  m_bWindowZoomed = false;
  m_bErrorMessageDisplayed = false;
  m_totalSettings = 0;
  SetScannerLock(true);
  for (NSControl* c : std::initializer_list<NSControl*>{
           mAdaptiveLightingSlider.get(), mAdaptiveLightingEdit.get(), mAdaptiveLightingArrow.get(),
           mAdaptiveLightingButton.get()}) {
    if (c) c->SetEnabled(false);
  }
  // Slider and edit field get the same starting value, so the two agree before the user touches
  // either.
  if (mAdaptiveLightingSlider) mAdaptiveLightingSlider->SetIntValue(25);
  if (mAdaptiveLightingEdit) mAdaptiveLightingEdit->SetIntValue(25);
  if (mOptimizeForKodachrome) {
    mOptimizeForKodachrome->SetState(NSOffState);
    mOptimizeForKodachrome->SetEnabled(false);
  }
  for (NSControl* c : std::initializer_list<NSControl*>{
           mDustScratchButton.get(), mRestoreFadedButton.get(), mRotateLeftButton.get(),
           mRotateRightButton.get(), mResolutionMenu.get(), mOutputTypeMenu.get(),
           mSharpenButton.get(), mDustScratchCheckBox.get()}) {
    if (c) c->SetEnabled(false);
  }
  // These strings are the keys that posters must use exactly. They need not describe the handler:
  // LeftRightNotification leads to NextPhoto.
  Observe("LeftArrowNotification", &Controller::PreviousPhoto);
  Observe("LeftRightNotification", &Controller::NextPhoto);
  Observe("ScanEndedNotification", &Controller::StopPreviewProgress);
  Observe("ErrorMessageNotification", &Controller::ErrorHandler);
  Observe("GetDeviceNotification", &Controller::GetDevice);
  Observe("SelectionRectChangedNotification", &Controller::UpdateAcceptButton);
  Observe("DimensionsChangedNotification", &Controller::DimensionsChanged);
  Observe("UpdateUIControlsNotification", &Controller::UpdateUIControls);
  Observe("CreateThermometerNotification", &Controller::CreateThermometerDialog);
  Observe("DisposeThermometerNotification", &Controller::DisposeThermometerDialog);
  Observe("UpdateThermometerNotification", &Controller::UpdateThermometerDialog);
  Observe("ProgressBarClosedNotification", &Controller::ThermometerPaneClosed);
  Observe("ErrorMessageClosedNotification", &Controller::ErrorDialogPaneClosed);
  // The null object accepts kThermometer from any sender, in other processes too. Immediate
  // delivery means the posts still arrive while the application is in the background, instead of
  // being held until it comes forward.
  CFNotificationCenterAddObserver(CFNotificationCenterGetDistributedCenter(), this,
                                  ThermometerCallback, CFSTR("kThermometer"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  LoadResolutionList();
  if (mPreferencesMenuItem) mPreferencesMenuItem->SetEnabled(true);
  // SetFrameUsingName returns false when no frame is stored under the name, as on a first run, and
  // the window is centred instead. The name must stay the same as the one ApplicationWillTerminate
  // saves under.
  if (mWindow && !mWindow->SetFrameUsingName("ScanwiseFrame")) mWindow->Center();
  addToolbar(mWindow);
  if (UtilsQRN::TigerOrGreater() && mAcceptButton) {
    mAcceptButton->SetBezelStyle(11);
    NSRect f = mAcceptButton->Frame();
    f.origin.y += 1;
    mAcceptButton->SetFrame(f);
  }
  if (mWindow) mWindow->SetBackgroundColor(NSColor{0.9, 0.9, 0.9, 1.0});
  // Stays disabled until InitalizeScanwise finds m_error at 0.
  if (mAcceptButton) mAcceptButton->SetEnabled(false);
  for (const auto& item : {m_NavigateItem, m_ViewItem, m_TBMenuButtonItem}) {
    if (item) item->SetEnabled(false);
  }
  for (NSMenuItem* item :
       {mScanPhotosFromGlassMenuItem.get(), mScanDocumentsFromGlassMenuItem.get(),
        mScanFromSlidesMenuItem.get(), mScanFromNegativesMenuItem.get()}) {
    // The indent is added to whatever title the item has now, so running this twice would indent
    // by six spaces instead of three.
    if (item) item->SetTitle("   " + item->Title());
  }
  Log("Exiting awakeFromNib");
}

// Continues the launch after the nib is awake. With a missing scanner it shows the error and
// returns: no engine, no timer, and m_bLaunchingFinished stays false.
void Controller::ApplicationDidFinishLaunching() {
  Log("Entering applicationDidFinishLaunching");
  if (m_error == kMissingScannerError) {
    DisplayErrorWithNumber(kMissingScannerError);
    Log("Exiting applicationDidFinishLaunching");
    return;
  }
  InitalizeScanwise();
  SetSource(0);
  m_bLaunchingFinished = true;
  // A launch that already carries document information goes straight to the scan; a plain launch
  // shows the window.
  if (m_bDocInfoValid) {
    ScanFromButtonWithInfo();
  } else {
    ShowWindow();
  }
  // Runs last, when the engine, the settings and the source have been set up.
  OpenLaunchDocuments();
  Log("Exiting applicationDidFinishLaunching");
}

// Builds the engine side and fits the interface to the device. The order matters: m_pScanControl
// must be started before the capability queries, the destination menu and the preview, all of
// which use it.
void Controller::InitalizeScanwise() {
  Log("Entering InitalizeScanwise");
  {
    // The holder owns the created string and releases it at the closing brace.
    orv::cf::CFHolder<CFStringRef> name(CFStringCreateWithCString(
        nullptr, Localized("ScannerOutput", "Display").c_str(), kCFStringEncodingUTF8));
    StateValues::Instance().InitializeScannerOutput(name.get());
  }
  m_pScanControl = std::make_shared<ScanControl>();
  m_pScanControl->Startup();
  MakeToolPanels();
  if (mScanView) m_pScanControl->put_AllowedRect(mScanView->Bounds());
  // The global engine pointer is read after Startup and may still be null. The two setters below
  // are then left empty, while the preferences and settings objects are built all the same.
  CKivra* engine = gsKivraPtr;
  CChassisPrefs::EngineMembers members;
  if (engine) {
    // These setters keep a bare engine pointer, so they must not be called once the engine is
    // gone.
    members.qualitySharpening = [engine](std::int8_t v) { engine->put_qualitySharpening(v); };
    members.defaultGamma = [engine](std::int8_t v) { engine->put_defaultGammaMac(v); };
  }
  m_prefs = std::make_unique<CChassisPrefs>(engine, std::move(members), OCRSupport::Instance());
  m_settings = std::make_unique<CSettings>(engine, engine);
  // The count decides whether menu tag 106 can be enabled in ValidateMenuItem.
  m_totalSettings = m_settings->Count();
  // The tool windows left open at the last quit open again.
  const struct {
    const char* key;
    void (Controller::*open)(NSObject*);
  } reopened[] = {{"BWDialogVisible", &Controller::ThresholdToolMenuItem},
                  {"ColorDialogVisible", &Controller::ColorToolMenuItem},
                  {"XPADialogVisible", &Controller::ExposureToolMenuItem},
                  {"ResizeDialogVisible", &Controller::ResizeToolMenuItem}};
  for (const auto& r : reopened) {
    // Reset on every round, so a missing key counts as closed and cannot inherit the previous
    // window's value.
    std::int32_t visible = 0;
    if (CChassisPrefs::GetIntValue(r.key, &visible) && visible) (this->*r.open)(nullptr);
  }
  if (m_error == 0) {
    if (m_TBMenuButtonItem) m_TBMenuButtonItem->SetEnabled(true);
    if (mAcceptButton) mAcceptButton->SetEnabled(true);
  }
  if (mWindow) mWindow->MakeKeyAndOrderFront();
  // The flag goes back to 0 before each query, so a getter that writes nothing reads as "not
  // available" rather than repeating the last answer.
  std::int8_t flag = 0;
  m_pScanControl->get_KodachromeAvail(&flag);
  if (!flag && mOptimizeForKodachrome) mOptimizeForKodachrome->SetHidden(true);
  flag = 0;
  m_pScanControl->get_XPAReady(&flag);
  m_bXPAAvailable = flag;
  flag = 0;
  m_pScanControl->get_XPAScanEnabled(&flag);
  m_bXPAInUse = flag;
  flag = 0;
  m_pScanControl->get_PhotoNegativeCapable(&flag);
  // Negatives need both the capability and XPA: a device that reports negatives but no XPA ends up
  // with this flag at 0, and its menu items are dropped below.
  m_bNegativesAvailable = flag && m_bXPAAvailable;
  if (m_bNegativesAvailable) {
    flag = 0;
    m_pScanControl->get_PhotoNegativeEnabled(&flag);
    m_bNegativesInUse = flag;
  }
  // Takes an item out of its menu and clears the member too, so later code must test these outlets
  // for null before using them.
  auto drop = [](std::shared_ptr<NSMenuItem>& item) {
    if (item && item->Menu()) item->Menu()->RemoveItem(item);
    item.reset();
  };
  if (!m_bXPAAvailable) {
    drop(mScanFromSlidesMenuItem);
    drop(m_SlidesMenuItem);
  }
  if (!m_bNegativesAvailable) {
    drop(mScanFromNegativesMenuItem);
    drop(m_NegativesMenuItem);
  }
  flag = 0;
  m_pScanControl->get_ADFReady(&flag);
  // A ready document feeder means the scan is not from the glass. With the feeder flag at 1,
  // m_bFlatbedScan is false and the seven adjustment controls further down are disabled.
  m_bFlatbedScan = !flag;
  StateValues::Instance().SetFlatbedState(m_bFlatbedScan);
  // Needs m_pScanControl, which it asks for the device in use to choose between the two kinds of
  // menu.
  BuildDestinationsMenu();
  m_prefs->SetPreferences();
  std::int32_t enhanced = 0;
  // With the key absent the value stays 0 and enhanced colour is turned off.
  CChassisPrefs::GetIntValue("EnhancedColor", &enhanced);
  m_pScanControl->put_EnhancedColorEnabled(std::int8_t(enhanced != 0));
  m_pScanControl->put_MultiPhotoEnabled(1);
  UpdateForMaxPixel();
  // Repeats four times a second. The callback captures this, so the timer has to be invalidated
  // before the controller or its engine goes away.
  m_pTimer = NSTimer::ScheduledTimerWithTimeInterval(
      0.25, [this](NSTimer& t) { CheckStatus(t); }, PlistValue(), true);
  // The outlet is a general view; if it is not a ScanPreview the cast gives null and the preview
  // set-up is skipped.
  if (auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView)) {
    preview->InitView(m_pScanControl);
  }
  std::int32_t device = 0;
  m_pScanControl->get_DeviceUsed(&device);
  std::string name;
  // Device kind 2 is looked up through the AiO finder, every other kind on the scanner bus. If
  // nothing is found, or the name is empty, the window keeps its title.
  if (device == 2 ? FindFirstAiODevice(&name) : FindFirstScanner(&name)) {
    if (mWindow && !name.empty()) mWindow->SetTitle(name);
  }
  if (mWindow) mWindow->MakeFirstResponder(mScanView);
  for (NSControl* c : std::initializer_list<NSControl*>{
           mAdaptiveLightingButton.get(), mSharpenButton.get(), mDustScratchButton.get(),
           mDustScratchCheckBox.get(), mAdjustColorBWButton.get(), mAdjustExposureButton.get(),
           mResizeButton.get()}) {
    if (c) c->SetEnabled(m_bFlatbedScan);
  }
  if (mResolutionMenu) mResolutionMenu->SetEnabled(true);
  if (mOutputTypeMenu) mOutputTypeMenu->SetEnabled(true);
  // With no error and T5R mode 0, both T5R switches are turned off so that neither stays on from
  // earlier.
  if (m_error == 0 && m_pScanControl->get_T5RMode() == 0) {
    m_pScanControl->put_T5RReflectiveEnabled(0);
    m_pScanControl->put_T5RTMAEnabled(0);
  }
  Log("Exiting InitalizeScanwise");
}

// Brings the main window to the front. A hidden window is first given its own frame again with the
// display flag set, which redraws it without moving it.
void Controller::ShowWindow() {
  if (!mWindow) return;
  if (!mWindow->IsVisible()) mWindow->SetFrame(mWindow->Frame(), true);
  mWindow->MakeKeyAndOrderFront();
}

// The periodic poll. Other methods set flags and return at once; the work that follows is done
// here, outside their callbacks.
void Controller::CheckStatus(NSTimer&) {
  std::int8_t busy = 0;
  if (m_pScanControl) m_pScanControl->get_IsBusy(&busy);
  // Acts only when the busy state changes, so the animation is not restarted on every tick. The
  // process-wide flag changes even without an indicator outlet, which keeps the two in step.
  if (busy && !gProgressRunning) {
    gProgressRunning = true;
    if (mProgress) {
      mProgress->SetHidden(false);
      mProgress->StartAnimation();
    }
  } else if (!busy && gProgressRunning) {
    gProgressRunning = false;
    if (mProgress) {
      mProgress->StopAnimation();
      mProgress->SetHidden(true);
    }
  }
  CheckTwainClient();
  // m_bTwainQuit is not cleared here, so if myTerminate declines because an error is showing, the
  // next tick asks again.
  if (m_bTwainQuit) myTerminate(nullptr);
  if (m_bWindowZoomed) {
    // Cleared before the call, so one zoom gives one Zoomed call.
    m_bWindowZoomed = false;
    if (auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView)) preview->Zoomed();
  }
  // Slides and negatives are accepted only from a preview.
  if ((m_bXPAInUse || m_bNegativesInUse) && !m_bValidData && mAcceptButton) {
    // Repeated on every tick, so a button enabled elsewhere is disabled again within about a
    // quarter of a second until m_bValidData is set. Removing the key equivalent takes away the
    // keyboard route as well.
    mAcceptButton->SetKeyEquivalent("");
    mAcceptButton->SetEnabled(false);
  }
}

// AppKit asks this before the frame changes, so the preview cannot adjust yet; the flag leaves
// that to the next CheckStatus tick.
bool Controller::WindowShouldZoomToFrame(NSWindow&, const NSRect&) {
  m_bWindowZoomed = true;
  return true;
}

// Closing the main window means quitting, while other windows simply close.
bool Controller::WindowShouldClose(NSWindow& window) {
  if (&window != mWindow.get()) return true;
  // Read before myTerminate, which may end the session and change the pointer. If a TWAIN client
  // was attached the close is refused, and the window stays until the session has ended.
  const bool twain = m_pTwain != nullptr;
  myTerminate(nullptr);
  return !twain;
}

// The common way out for the menu, the close box and the TWAIN quit flag. It can return with the
// application still running, so callers must not assume that it quits.
void Controller::myTerminate(NSObject*) {
  Log("Entering myTerminate");
  // An error message on screen blocks quitting; the request is dropped, not queued.
  if (m_bErrorMessageDisplayed) return;
  // The session's close request goes to the client first; its end quits.
  if (!ShutDownTwainSession()) return;
  NSApp.Terminate();
}

// Tears down in dependency order. The preferences are saved while the engine still exists, and the
// unlock request goes out after the engine has shut down, so the scanner is not offered to others
// while still in use here.
void Controller::ApplicationWillTerminate() {
  for (const std::shared_ptr<ToolPanel>& tool :
       {mResizeToolWindow, mThresholdToolWindow, mExposureToolWindow, mColorToolWindow}) {
    if (tool) tool->Shutdown();
  }
  if (mWindow) mWindow->SaveFrameUsingName("ScanwiseFrame");
  if (m_prefs) {
    m_prefs->SetBWVisible(0);
    m_prefs->SetDimensionsVisible(0);
    m_prefs->SetColorVisible(0);
    m_prefs->SetXPAExposureVisible(0);
    m_prefs->SavePrefs();
  }
  // Stopped before the objects that CheckStatus polls are released below.
  if (m_pTimer) m_pTimer->Invalidate();
  // The session goes before the engine it drives.
  m_pTwainHandler.reset();
  m_pTwainEngine.reset();
  if (m_pScanControl) {
    // Shutdown is called explicitly because reset only drops this reference; another holder could
    // keep the object alive.
    m_pScanControl->Shutdown();
    m_pScanControl.reset();
  }
  m_pTwain.reset();
  StopAppleEvents();
  SetScannerLock(false);
}

// The notification handlers reuse the button methods with a null sender, so both routes behave
// alike.
void Controller::PreviousPhoto(const NSNotification&) { SelectionPreviousButton(nullptr); }
void Controller::NextPhoto(const NSNotification&) { SelectionNextButton(nullptr); }

// Finds a control by its nib name in the window, then the drawer, then the save accessories. The
// first match wins, so a name used in both window and drawer gives the window's control. Returns
// null when nothing matches.
std::shared_ptr<NSObject> Controller::OutletNamed(const std::string& name) const {
  if (mWindow) {
    if (auto v = mWindow->FindView(name)) return v;
  }
  if (mAdjustDrawer) {
    // The drawer is not a view inside its own content, so its name is compared directly.
    if (name == "mAdjustDrawer") return mAdjustDrawer;
    if (auto v = mAdjustDrawer->ContentView()->FindView(name)) return v;
  }
  // The save panels' accessories and their controls.
  for (const std::shared_ptr<NSView>* accessory :
       {&mSaveAsView, &mSaveTextAsView, &mSavePDFAsView}) {
    if (!*accessory) continue;
    if (auto v = (*accessory)->FindView(name)) return v;
  }
  return nullptr;
}

// Gives the model name of the first scanner on the bus. On failure it empties the caller's string
// and returns false; name must not be null. The name's length is bounded by the size of its field,
// so a name that fills the field without a terminating zero is still read correctly.
bool FindFirstScanner(std::string* name) {
  PrefRec rec{};
  bool found = false;
  ScannerUtils::FindFirstScannerOnBus(&rec, &found);
  if (!found) {
    name->clear();
    return false;
  }
  *name = std::string(rec.modelName, strnlen(rec.modelName, sizeof rec.modelName));
  return true;
}

// The AiO counterpart of FindFirstScanner, with the same contract for the result and the name.
bool FindFirstAiODevice(std::string* name) {
  DeviceID device{};
  CAiOZorlaDevice finder;
  if (!finder.GetAiOZorlaDevice(&device)) {
    name->clear();
    return false;
  }
  *name = std::string(device.modelName, strnlen(device.modelName, sizeof device.modelName));
  return true;
}
