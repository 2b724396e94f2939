#pragma once
// The application delegate and the controller of the main scan window:
// made by the main nib with the panels it owns. It starts the engine
// (through its facade), keeps itself informed (the status timer, the
// facade's notifications), validates the menus by tag and fills the
// destination pop-up, and ends the application. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/appleevents/AppleEvents.h"
#include "platform/cf/CFNotificationCenter.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/printmgr/PrintManager.h"
#include "scanner/services/OrvAiODestinations.h"
#include "scanner/ui/DocInfo.h"
#include "scanner/ui/ScanControl.h"

class CChassisPrefs;
class AddResolution;
class DeviceSelection;
class LoadProfile;
class PreferencePanel;
class SaveProfile;
class KindloPanel;
class ResolutionTooHigh;
class Thermometer;
class CSettings;
class Destinations;
class NSSegmentedControl;
class TBMenuButtonView;
class ToolPanel;
namespace orv::ae {
class EventServer;
}
class KivraTwainEngine;
namespace orv::twain {
struct TwainEventRec;
}
class TwainEventHandler;

// Menu item tags (scanner/ui/README.md has the table).
enum : std::int32_t {
  kTagNewScan = 100,
  kTagScanPhotos = 101,
  kTagScanDocuments = 102,
  kTagScanSlides = 103,
  kTagScanNegatives = 104,
  kTagAccept = 105,
  kTagLoadProfile = 106,
  kTagRotateLeft = 300,
  kTagRotateRight = 301,
  kTagInvert = 302,
  kTagMirror = 303,
  kTagDescreen = 304,
  kTagCopy = 305,
  kTagDeleteSelection = 306,
  kTagClearAll = 307,
  kTagSelectAll = 308,
  kTagViewFull = 401,
  kTagViewCurrent = 402,
  kTagPrevious = 403,
  kTagNext = 404,
  kTagDrawer = 405,
  kTagResize = 406,
  kTagColour = 407,
  kTagBlackWhite = 408,
  kTagExposure = 409,
  kTagResetTools = 410,
  kTagAdviceAllOn = 502,
  kTagAdviceAllOff = 503,
};

// A four-character code.
constexpr std::uint32_t FourCC(const char (&c)[5]) {
  return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
         std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}

// This application's signature, as its Info.plist gives it.
inline constexpr std::uint32_t kScanwiseSignature = FourCC("ovSc");

// Whether nothing can be written into the folder of `path`: one the user
// may not write, one on a read-only file system, or no folder at all (a
// file of that name, which even the superuser cannot write into).
bool FolderReadOnly(const std::string& path);

// Start-up error of an empty scanner-button request.
inline constexpr std::int32_t kMissingScannerError = 3;

class NSPageLayout;
class NSSavePanel;
class NSPrintInfo;

class Controller : public orv::appkit::Responder,
                   public NSApplicationDelegate,
                   public NSWindowDelegate,
                   public NSToolbarDelegate {
 public:
  Controller();
  ~Controller() override;
  std::string ClassName() const override { return "Controller"; }
  // -init's registration: the Apple-event handlers are installed when the
  // first event is about to be processed (registerEvents:).
  void Init();

  // Apple events to this application ('ovSc'), served from the main loop
  // in its default mode. The socket is held by one process of the user
  // (platform/appleevents/README.md): when another holds it, this one
  // goes on without outside requests.
  void registerEvents(const NSNotification& n);
  // The scanner button's request ('OVSC'/'BPSH'): the direct object's
  // first item, exactly 48 bytes (errAEWrongDataType else, nothing done),
  // ignored during a TWAIN session or another outside request; 48 zero
  // bytes (no scanner sent it) set m_error 3; otherwise the request, valid,
  // is run once start-up has finished.
  OSErr handleSVButtonAppleEventWithReplyEvent(const AppleEvent& event, AppleEvent& reply);
  // The request a scanner button's text scan would make (a developer's
  // aid; nothing in the application calls it), valid and running.
  void InitFakeButton();
  // The request an all-in-one's scan button would make for its PDF
  // destination (106), valid and running; nothing in the application
  // calls it.
  void InitFakeButtonAiO();
  // The all-in-one's requests: 'Scan'/'Pict', 'Docu', 'Nega', 'Slid',
  // 'Prev', 'Spdf' (destinations 101 to 106 of the plug-in) and 'bAiO'
  // (the record the event carries: above 384 bytes errAEWrongDataType,
  // nothing done; shorter read as if zeros filled it).
  OSErr handleAiOAppleEvent(AEEventID id, const AppleEvent& event);
  // The TWAIN data source's launch ('OVTE'/'OVTO') and its triplets
  // ('OVTE'/'OVTI', docs/twain-bridge.md): the session made at the first,
  // reused after; its end quits at the next status tick.
  OSErr handleTwainLaunchAppleEventWithReplyEvent(const AppleEvent& event, AppleEvent& reply);
  OSErr handleTwainCommandAppleEventWithReplyEvent(const AppleEvent& event, AppleEvent& reply);
  // A session without the client's user interface: ready once enabled,
  // closing once its last image has gone.
  void ActWithoutUserInterface(const orv::twain::TwainEventRec& triplet);
  // At the status tick: a session whose data source has no connection left
  // (its application went away) ends, and with it the application.
  void CheckTwainClient();
  // The session's close request to the client: true once there is none.
  bool ShutDownTwainSession();
  // 'aevt'/'odoc': each document as -application:openFile:.
  OSErr handleOpenDocumentsAppleEvent(const AppleEvent& event, AppleEvent& reply);
  // The photo software's request: a folder the "jpg" save panel opens in
  // (a sheet on the main window); then a 200 dpi colour scan for 'OVSd'.
  // Ignored (YES) during a TWAIN session, another outside request or an
  // earlier call's panel; NO for a path that is no folder.
  bool ApplicationOpenFile(const std::string& path);
  // Brings the application to the front and takes an outside request from
  // `device` (m_Device): false, nothing taken, during a TWAIN session or
  // another outside request.
  bool TakeOutsideRequest(std::int32_t device);
  // Runs the outside request.
  bool ScanFromButtonWithInfo();
  bool ServesAppleEvents() const;
  // The documents the launch gave (the command line's), opened once the
  // window is up.
  static void SetLaunchDocuments(std::vector<std::string> paths);
  void OpenLaunchDocuments();
  // The name of the all-in-one's first destination whose application is
  // the photo studio ('OVSd'), else the localised default.
  std::string StudioDestinationName() const;

  // Start-up, status, windows, ending.
  void AwakeFromNib() override;
  void ApplicationDidFinishLaunching() override;
  void InitalizeScanwise();
  void ShowWindow();
  void CheckStatus(NSTimer& timer);
  bool WindowShouldZoomToFrame(NSWindow& window, const NSRect& frame) override;
  bool WindowShouldClose(NSWindow& window) override;
  bool ApplicationShouldTerminateAfterLastWindowClosed() override { return true; }
  void myTerminate(NSObject* sender);
  void ApplicationWillTerminate() override;
  std::int32_t SetScannerLock(bool lock);
  bool HaveICAYield();

  // Menus and the destination pop-up.
  bool ValidatesMenuItems() const override { return true; }
  bool ValidateMenuItem(NSMenuItem& item) override;
  void BuildDestinationsMenu();
  void BuildScanvelaMenu();
  void BuildAiOMenu();
  void TwainSession();

  // Observers of the facade's notifications. -GetDevice: answers the
  // engine's question which device to open: the one the launch gave
  // (m_Device), else the user's choice in the device sheet; a cancelled
  // choice answers 0, then the application quits once the engine's call
  // has returned.
  void GetDevice(const NSNotification& n);
  // The panels, made at first use from their nibs.
  const std::shared_ptr<DeviceSelection>& DeviceSelectionPanel();
  const std::shared_ptr<ResolutionTooHigh>& ResolutionTooHighPanel();
  // The resolution warning as a modal sheet on the main window: the fix
  // chosen.
  bool RunResolutionTooHigh();
  void StopPreviewProgress(const NSNotification& n);
  void UpdateAcceptButton(const NSNotification& n);
  // The scan controls mirror the engine: size, scale, resolution,
  // sharpening, output type, restore faded, dust and scratch, adaptive
  // lighting, Kodachrome, then the dimension line.
  void UpdateUIControls(const NSNotification& n);
  void DimensionsChanged(const NSNotification& n);
  // The resolution combo box's list, from the preferences, and its data.
  void LoadResolutionList();
  // The scan source (0 photos, 1 documents on the glass, 2 slides,
  // 3 negatives) and the engine's configuration for it, without a preview.
  void SetSource(std::int32_t source);
  void UseScannerGlass();
  void UseScannerGlassForDocuments();
  void UseXPA();
  void UseNegatives();
  void SwitchSourceTMA(bool transparency, bool negatives);
  std::int32_t NumberOfItemsInComboBox() const;
  std::int32_t ComboBoxObjectValueForItemAtIndex(std::int32_t index) const;
  // The last item whose integer value is the text's, else the not-found index.
  std::int32_t ComboBoxIndexOfItemWithStringValue(const std::string& text) const;

  // Errors as sheets.
  void DisplayErrorWithNumber(std::int32_t code);
  void DisplayErrorWithIdentifier(const char* identifier);
  void DisplayErrorWithString(const std::string& text);
  void ErrorHandler(const NSNotification& n);
  void ErrorDialogPaneClosed(const NSNotification& n);

  // The progress sheet.
  void DisplayThermometerIgnoreDispose(const std::string& description, bool ignoreDispose);
  void CreateThermometerDialog(const NSNotification& n);
  void DisposeThermometerDialog(const NSNotification& n);
  void UpdateThermometerDialog(const NSNotification& n);
  void ThermometerPaneClosed(const NSNotification& n);
  // Made at first use from the nib Thermometer.nib.plist of the
  // resources folder: the main bundle's, or the one a test sets.
  const std::shared_ptr<Thermometer>& ThermometerPanel();
  static void SetResourcesFolder(const std::string& folder);

  // The profile menu items (ControllerProfiles.cpp): the panels as modal
  // sheets; a loaded profile is applied to the engine (a zoomed preview
  // first waits one second of the one clock, no loop run).
  void ProfileSaveMenuItem(NSObject* sender);
  void ProfileLoadMenuItem(NSObject* sender);
  const std::shared_ptr<SaveProfile>& ProfileSavePanel();
  const std::shared_ptr<LoadProfile>& ProfileLoadPanel();
  const std::shared_ptr<AddResolution>& AddResolutionPanel();
  // The preferences sheet ("Preferences:"), filled on each opening.
  void PreferencesMenuItem(NSObject* sender);
  const std::shared_ptr<PreferencePanel>& PreferencesPanel();

  // The resolution field ("Resolution:"): its integer value put as the
  // final resolution, then the preview view made first responder.
  void ResolutionMenu(NSObject* sender);
  void setResolution();
  // A typed resolution the engine does not hold yet is put, with the
  // window's refresh off meanwhile (the typed value is not overwritten
  // before the calling action goes on).
  void validateResolution();

  // Preview (the window's and the menu's New Scan).
  void Scan(NSObject* sender);
  // The source switched, then a new preview (a front-panel scan previews
  // only when its valid request asks for one).
  void ChangeSource(std::int32_t source);

  // The window's controls and the menu commands (ControllerActions.cpp):
  // each commits a typed resolution first where it puts a setting.
  void OutputType(NSObject* sender);
  void AutoResolutionButton(NSObject* sender);
  void AutoSharpenButton(NSObject* sender);
  void SharpenButton(NSObject* sender);
  void DustScratchButton(NSObject* sender);
  void DustScratchMenu(NSObject* sender);
  void OptimizeForKodachrome(NSObject* sender);
  void RestoreFadedButton(NSObject* sender);
  void RotateLeftButton(NSObject* sender);
  void RotateRightButton(NSObject* sender);
  void ZoomInButton(NSObject* sender);
  void ZoomOutButton(NSObject* sender);
  void DestinationButton(NSObject* sender);
  void ResetToolsMenuItem(NSObject* sender);
  void DescreenMenuItem(NSObject* sender);
  void InvertColorMenuItem(NSObject* sender);
  void MirrorMenuItem(NSObject* sender);
  // The selection's picture on the clipboard (a PNG), after the advice.
  void CopyMenuItem(NSObject* sender);
  void DeleteCurrentSelectionMenuItem(NSObject* sender);
  void ClearAllMenuItem(NSObject* sender);
  void SelectAllMenuItem(NSObject* sender);
  // The tool windows: at their saved rectangle, else centred; filled, key
  // and in front (nothing when already visible or not made).
  void ResizeToolMenuItem(NSObject* sender);
  void ExposureToolMenuItem(NSObject* sender);
  void ColorToolMenuItem(NSObject* sender);
  void ThresholdToolMenuItem(NSObject* sender);
  // The threshold tool for black and white, else the colour tool.
  void AdjustColorBWButton(NSObject* sender);
  // The adjustments drawer opened (the window moved left when neither side
  // of the screen has room for it) or closed.
  void AdjustButton(NSObject* sender);
  void EnableKindlosMenuItem(NSObject* sender);
  void DisableKindlosMenuItem(NSObject* sender);
  // Adaptive lighting: its mask 1 to 100, 25 while off.
  void AdaptiveLightingButton(NSObject* sender);
  void AdaptiveLightingEdit(NSObject* sender);
  void AdaptiveLightingSlider(NSObject* sender);
  void AdaptiveLightingArrow(NSObject* sender);
  void HelpButton(NSObject* sender);
  // The URL of the Info.plist key "OrvWebsiteURL" in the desktop's browser.
  void LaunchWebsite(NSObject* sender);
  // The save panels' accessories, live while their panel is up: the image
  // type picks the image panel's required type (the JPEG quality only for
  // JPEG), the text type the text panel's; the PDF type sets the four
  // switches and enables those its type offers.
  void ImageFileTypeMenu(NSObject* sender);
  void TextFileTypeMenu(NSObject* sender);
  void PDFFileTypeMenu(NSObject* sender);
  void setPDFFileStates(int type, bool createBookmarks, bool retainColors, bool embedFonts,
                        bool includeGraphics);
  // The output types titled by the deep-pixel preference.
  void UpdateForMaxPixel();
  // The adjust buttons titled and enabled for an output-type index.
  void SetAdjustColorButtonTitle(int index);
  // The toolbar (ControllerToolbar.cpp): identified by the window's title,
  // customisable, its configuration kept in the preferences; four items
  // made once and kept ("NewScan", "View", "Navigate", "Adjust").
  void addToolbar(const std::shared_ptr<NSWindow>& window);
  std::vector<std::string> DefaultItemIdentifiers(NSToolbar& toolbar) override;
  std::vector<std::string> AllowedItemIdentifiers(NSToolbar& toolbar) override;
  std::shared_ptr<NSToolbarItem> ItemForItemIdentifier(NSToolbar& toolbar,
                                                       const std::string& identifier,
                                                       bool willBeInserted) override;
  // View with a photo, Navigate with two; the others always.
  bool ValidateToolbarItem(NSToolbarItem& item) override;
  // The New Scan menu of the sources (slides and negatives only where the
  // device has them).
  const std::shared_ptr<NSMenu>& scanProfilesMenu();
  void onTBView(NSObject* sender);
  void onTBNavigate(NSObject* sender);
  void onTBRotate(NSObject* sender);
  // The previous or next photo, round the ends (none with fewer than two);
  // a zoomed preview zooms onto it.
  void SelectionPreviousButton(NSObject* sender);
  void SelectionNextButton(NSObject* sender);
  double ToolbarHeightForWindow(const NSWindow& window) const;
  const std::shared_ptr<NSToolbarItem>& NewScanItem() const { return m_TBMenuButtonItem; }
  // The tool windows made at start-up (null until their library registers them).
  const std::shared_ptr<ToolPanel>& ResizeTool() const { return mResizeToolWindow; }
  const std::shared_ptr<ToolPanel>& ThresholdTool() const { return mThresholdToolWindow; }
  const std::shared_ptr<ToolPanel>& ExposureTool() const { return mExposureToolWindow; }
  const std::shared_ptr<ToolPanel>& ColorTool() const { return mColorToolWindow; }

  // Accept and the destination dispatch (ControllerAccept.cpp).
  void Accept(NSObject* sender);
  void HandleAccept();
  bool HandleScanTo();
  void ConvertAiODestination2DocInfo(const DestinationInfo& record, DocInfo* info);
  bool HandleSaveImageFile();
  // The advice checks before a final: the image size of each photo (the
  // resolution warning from 2000 on), then, unless m_bKindlosOverride
  // (cleared), the topics that apply and are on. False stops the final.
  bool KindloApprovesIsPrintingSelectionAreaOnly(bool printing, bool selectionOnly);
  // A topic's sheet on the main window (its own texts, or the given ones):
  // 0 when the topic is off (nothing shown) or the user continued, −2 fix,
  // 2 cancel.
  std::int32_t OpenTopic(std::int32_t topic);
  std::int32_t OpenTopicWithWarnAltCont(std::int32_t topic, const std::string& warn,
                                        const std::string& alt, const std::string& cont);
  const std::shared_ptr<KindloPanel>& AdvicePanel();

  // Printing (ControllerPrint.cpp): the menu's Print and Page Setup, the
  // printer destination, the print dialog with the scale-to-fit sheet and
  // the width the printing path takes (0 confirmed, 128 cancelled or too
  // wide, else the printing system's error), the engine's prints.
  void Print(NSObject* sender);
  void ScanToPrinter();
  std::int32_t DoPrintDialogPageFormatPrintSettingsScaleFactor(PMPrintSession session,
                                                               PMPageFormat format,
                                                               PMPrintSettings* settings,
                                                               double* factor);
  // The sheet's button: 1 scale to fit, 2 print as is, 3 cancel.
  std::int32_t ScaleToFitDialog();
  void DoPrint();
  // The engine's percent scale over `factor` for the prints, then back.
  void PrintScaledBy(double factor);
  void PageSetupMenuItem(NSObject* sender);
  void pageLayoutDidEnd(NSPageLayout& layout, int returnCode,
                        const std::shared_ptr<NSPrintInfo>& info);
  // Makes the session and its page format when missing, then validates
  // the format.
  OSStatus PreparePrintSession();
  PMPrintSession m_printSession = nullptr;
  PMPageFormat m_pageFormat = nullptr;
  PMPrintSettings m_printSettings = nullptr;

  // Saving scans to files, PDF and OCR (ControllerSave.cpp). Paths are
  // absolute file-system paths.
  bool DoAESaveWithTypeOcr(const std::string& path, std::int32_t type, bool ocr);
  void MyImageFileSave();
  bool SaveTextDialogAndFormat(std::string* path, std::int32_t* format);
  void MyPDFFileSave();
  void ImageConvertPDFFileSave();
  void ReadirisPDFFileSave();
  void ScanToPDFUseSpecialSave(const std::string& path, bool special);
  void ScanToReadIrisWithFormatAlterName(const std::string& path, std::int32_t format,
                                         bool alterName);
  void validateOCRResolution(bool updateControls);
  bool MultiPageDialog(bool glass);
  void stopModalSheet(NSObject* sender);
  void RevealInFinder(const std::string& path);
  // Whether a saved file is shown in the file manager: the save panels'
  // box as last set in this run, else the stored preference.
  bool OpenFolderWanted() const;
  // A Boolean preference of the window's flows ("PromptMultiPageGlass" …):
  // the value the window holds, the default until one is stored.
  bool Preference(const char* key) const;
  void KeepOpenFolder(bool on);
  // The OCR resolution of the preference "OCRLanguage": 400 dpi for
  // Japanese, Korean and simplified Chinese, 300 for the others.
  std::int32_t OCRResolution() const;
  // The preview's left and right arrows.
  void PreviousPhoto(const NSNotification& n);
  void NextPhoto(const NSNotification& n);

  // Tests and the script: the facade, the state.
  ScanControl* Facade() const { return m_pScanControl.get(); }
  const std::shared_ptr<NSWindow>& MainWindow() const { return mWindow; }
  std::shared_ptr<NSMenuItem> MenuItemWithTag(std::int32_t tag) const;
  // The text of `key` in the bundle's table (the key when there is none).
  std::string Localized(const char* key, const char* table) const;
  // `panel` run as a modal sheet on the main window (the e-mail sheet's).
  void RunSheetOnMainWindow(const std::shared_ptr<NSWindow>& panel) { RunSheet(panel); }
  // The view of that name in the window, the drawer or a save panel's
  // accessory.
  std::shared_ptr<NSObject> OutletNamed(const std::string& name) const;

  // State the start-up, status and ending flows use.
  bool m_bTwainQuit = false;
  bool m_bValidData = false;
  bool m_bFlatbedScan = false;
  bool m_bScanvelaScanner = true;
  std::uint8_t m_bXPAAvailable = 1, m_bNegativesAvailable = 1, m_bXPAInUse = 0,
               m_bNegativesInUse = 0;
  std::int32_t m_error = 0;
  bool m_bDocInfoValid = false;
  // The device question was cancelled: the application is quitting, and
  // the engine's error of having no device is not shown.
  bool m_bDeviceCancelled = false;
  bool m_bLaunchingFinished = false;
  bool m_bWindowZoomed = false;
  bool m_bErrorMessageDisplayed = false;
  std::int32_t m_totalSettings = 0;
  std::uint8_t m_bTwainSession = 0;
  std::int32_t m_nPages = 0;
  // The device of the launch: 0 ask the user, 1 the scanner, another the
  // all-in-one.
  std::int32_t m_Device = 0;
  // 0 photos on the glass, 1 documents on the glass, 2 slides, 3 negatives.
  std::int32_t m_currentSource = 0;
  bool m_bButtonPushed = false;
  bool m_bProfileLoaded = false;
  bool m_bDontUpdateUI = false;
  std::vector<std::int32_t> m_resolutionComboValues;
  std::int32_t m_LastError = 0;
  bool m_bUserCancel = false;
  // A save runs; the outside request asked for a preview.
  bool m_bSaving = false;
  bool m_bDocInfoPreview = false;
  // Present while a TWAIN client drives the application (the TWAIN side makes it).
  std::shared_ptr<NSObject> m_pTwain;
  // The photo software's save panel while it is up.
  std::shared_ptr<NSSavePanel> m_spLumettaSave;

  // The request and what the accept and save flows keep.
  DocInfo m_DocInfo{};
  bool m_bSpecialSave = false;
  std::string m_specialSaveNameCF;
  bool m_bDontQuit = false;
  bool m_bKindlosOverride = false;
  std::int32_t m_ImageFileFormat = 0;
  std::int32_t m_textFileFormat = 17;
  std::int32_t m_PDFFileFormat = -1;
  bool m_PDFCreateBookmarks = true, m_PDFRetainColors = true, m_PDFEmbedFonts = false,
       m_PDFIncludeGraphics = true;
  std::string m_ApplicationName;
  // The all-in-one destination's program (empty: unresolved).
  std::string m_AiOappSpec;
  // A preset output file (empty: none).
  std::string m_inFileName;
  std::int32_t m_suffix = 0;
  bool m_bScanFromAPF = false;
  bool m_bFirstScan = true;
  bool m_bSaveToFile = false;
  std::int32_t m_modalDialogReturnVal = 0;
  bool m_bThermometerShown = false;

 private:
  void DeclareControlActions();
  void MakeToolPanels();
  void OpenToolPanel(const std::shared_ptr<ToolPanel>& panel, const char* rectKey);
  void SelectViewSegment(int segment);
  void StepSelection(std::int32_t step);
  // The New Scan button's overlay and menu selection, and the check mark
  // of its menu, for a source.
  void ShowSourceOnNewScan(std::int32_t source);
  // The toolbar's View and Navigate items on or off, with or without their
  // menu forms.
  void EnableViewItem(bool on);
  void EnableNavigateItem(bool on);
  // The "Display" text of `key`, or `fallback` where the table has none.
  std::string LocalizedOr(const char* key, const char* fallback) const;
  void UseSource(std::int32_t source);
  void Observe(const char* name, void (Controller::*method)(const NSNotification&));
  void RunSheet(const std::shared_ptr<NSWindow>& panel);
  std::int32_t RunAdvice(std::int32_t topic, const std::function<void(KindloPanel&)>& setUp);
  bool ImageSizesAllowed();
  bool TransparencyAdviceApproves();
  bool ReflectiveAdviceApproves(bool printing);

  // Main window and views.
  std::shared_ptr<NSTextField> mNumSelectionsText, mDimensionText, mScaleText, mSizeText;
  std::shared_ptr<NSButton> mAcceptButton;
  std::shared_ptr<NSProgressIndicator> mProgress;
  std::shared_ptr<NSView> mScanView;
  std::shared_ptr<NSWindow> mWindow;
  std::shared_ptr<NSDrawer> mAdjustDrawer;
  // Controls.
  std::shared_ptr<NSComboBox> mResolutionMenu;
  std::shared_ptr<NSPopUpButton> mDestinationButton, mDustScratchButton, mOutputTypeMenu;
  std::shared_ptr<NSButton> mDustScratchCheckBox, mRestoreFadedButton, mRotateRightButton,
      mRotateLeftButton, mSharpenButton, mAutoResolutionButton, mAdaptiveLightingButton,
      mAdjustColorBWButton, mAdjustExposureButton, mResizeButton, mOptimizeForKodachrome;
  std::shared_ptr<NSSlider> mAdaptiveLightingSlider;
  std::shared_ptr<NSTextField> mAdaptiveLightingEdit;
  std::shared_ptr<NSStepper> mAdaptiveLightingArrow;
  // Accessory views and sheets of the nib.
  std::shared_ptr<NSView> mSaveAsView, mSaveTextAsView, mSavePDFAsView;
  // The image and the text save panel while it is up.
  std::shared_ptr<NSSavePanel> m_spImage, m_spText;
  std::shared_ptr<NSWindow> mScanAnotherSheet, mScaleToFitSheet;
  // Menu items.
  std::shared_ptr<NSMenuItem> mPreferencesMenuItem, mNewScanMenuItem, mScanPhotosFromGlassMenuItem,
      mScanDocumentsFromGlassMenuItem, mScanFromSlidesMenuItem, mScanFromNegativesMenuItem,
      mAcceptMenuItem, mInvertColorMenuItem, mMirrorMenuItem, mDescreenMenuItem, mZoomInMenuItem,
      mZoomOutMenuItem, mAdjustDrawerMenuItem;

  std::shared_ptr<ScanControl> m_pScanControl;
  std::shared_ptr<NSTimer> m_pTimer;
  std::unique_ptr<CChassisPrefs> m_prefs;
  std::unique_ptr<CSettings> m_settings;
  std::unique_ptr<Destinations> m_pDests;
  std::unique_ptr<orv::ae::EventServer> m_pEvents;
  // The TWAIN side: the engine as it drives it and the triplets' handler.
  std::unique_ptr<KivraTwainEngine> m_pTwainEngine;
  std::unique_ptr<TwainEventHandler> m_pTwainHandler;
  std::shared_ptr<Thermometer> mThermometer;
  std::shared_ptr<DeviceSelection> mDeviceSelection;
  std::shared_ptr<KindloPanel> mKindloPanel;
  std::shared_ptr<SaveProfile> mProfileSavePane;
  std::shared_ptr<LoadProfile> mProfileLoadPane;
  std::shared_ptr<AddResolution> mAddResolutionPane;
  std::shared_ptr<PreferencePanel> mPreferencePane;
  std::shared_ptr<ResolutionTooHigh> mResolutionTooHigh;
  std::shared_ptr<ToolPanel> mResizeToolWindow, mThresholdToolWindow, mExposureToolWindow,
      mColorToolWindow;
  // The toolbar's items and their controls (null without the toolbar).
  std::shared_ptr<NSToolbarItem> m_TBMenuButtonItem, m_ViewItem, m_NavigateItem, m_AdjustItem;
  std::shared_ptr<TBMenuButtonView> m_TBMenuButton;
  std::shared_ptr<NSSegmentedControl> m_ViewControl, m_NavigateControl, m_AdjustControl;
  std::shared_ptr<NSMenuItem> m_ViewControlMenuRep, m_NavigateControlMenuRep;
  std::shared_ptr<NSMenu> m_ScanProfilesMenu;
  std::shared_ptr<NSMenuItem> m_PictureMenuItem, m_DocumentMenuItem, m_SlidesMenuItem,
      m_NegativesMenuItem;
  // When the thermometer last gave the user interface a session step (the
  // one clock's microseconds; none yet: unset).
  std::optional<std::int64_t> mLastSessionStep;
  std::optional<bool> mOpenFolder;
  void StopAppleEvents();
};

// The distributed "kThermometer" notification: the observer (a Controller)
// shows the sheet with the user info's "Display Name".
void ThermometerCallback(CFNotificationCenterRef center, void* observer, CFStringRef name,
                         const void* object, CFDictionaryRef userInfo);

// Registers Controller and the stand-ins of the nib's later classes with
// the class registry (done at static initialisation; callable again).
void RegisterScanwiseClasses();
// The name of the first scanner on the bus (true), or empty (false).
bool FindFirstScanner(std::string* name);
bool FindFirstAiODevice(std::string* name);
