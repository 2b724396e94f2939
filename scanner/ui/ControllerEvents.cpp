// Apple events to the application: the handlers installed before the first
// event is processed, the socket of 'ovSc' served from the main loop, and
// the outside requests they and the photo software make.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include <strings.h>

#include "platform/appkit/NSSavePanel.h"
#include "platform/appleevents/EventServer.h"
#include "platform/appleevents/HandOver.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFURL.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/services/Destinations.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/events/EventRecords.h"

namespace {

// The array parameter takes exactly four characters and their terminator, so a literal of another
// length does not compile.
std::uint32_t Code(const char (&c)[5]) { return FourCC(c); }

// The all-in-one's events and the destination of the plug-in each reads
// (0: the event's own record).
struct AiOEvent {
  char id[5];
  std::int16_t destination;
};
constexpr AiOEvent kAiOEvents[] = {{"Pict", 101}, {"Docu", 102}, {"Nega", 103}, {"Slid", 104},
                                   {"Prev", 105}, {"Spdf", 106}, {"bAiO", 0}};

// The direct object's first item (a plain direct object is a list of one),
// at most `capacity` bytes of it; `size` its whole size.
OSErr FirstItem(const AppleEvent& event, std::uint8_t* bytes, Size capacity, Size* size) {
  // The parameter is asked for as a list, and list items count from 1. The list is a copy owned
  // here, so it is disposed of whether or not the item could be read.
  AEDescList list{};
  OSErr error = AEGetParamDesc(&event, keyDirectObject, typeAEList, &list);
  if (error != noErr) return error;
  error = AEGetNthPtr(&list, 1, typeWildCard, nullptr, nullptr, bytes, capacity, size);
  AEDisposeDesc(&list);
  return error;
}

// A static list, so paths can be stored without a controller and collected later by
// OpenLaunchDocuments.
std::vector<std::string>& LaunchDocuments() {
  static std::vector<std::string> paths;
  return paths;
}

}  // namespace

void Controller::SetLaunchDocuments(std::vector<std::string> paths) {
  LaunchDocuments() = std::move(paths);
}

void Controller::Init() {
  Observe("NSAppleEventManagerWillProcessFirstEventNotification", &Controller::registerEvents);
}

// Installs the handlers, then opens the socket, then schedules the server. m_pEvents is set last,
// so it stays empty when the socket cannot be opened; the local server then goes away with its
// handlers, and a later notification could try again.
void Controller::registerEvents(const NSNotification&) {
  if (m_pEvents) return;
  auto server = std::make_unique<orv::ae::EventServer>();
  server->InstallHandler(Code("OVTE"), Code("OVTO"),
                         [this](const AppleEvent& event, AppleEvent& reply) {
                           return handleTwainLaunchAppleEventWithReplyEvent(event, reply);
                         });
  server->InstallHandler(Code("OVTE"), Code("OVTI"),
                         [this](const AppleEvent& event, AppleEvent& reply) {
                           return handleTwainCommandAppleEventWithReplyEvent(event, reply);
                         });
  server->InstallHandler(Code("OVSC"), Code("BPSH"),
                         [this](const AppleEvent& event, AppleEvent& reply) {
                           return handleSVButtonAppleEventWithReplyEvent(event, reply);
                         });
  for (const AiOEvent& e : kAiOEvents) {
    const AEEventID id = Code(e.id);
    // The id is captured by value because the loop variable is gone by the time an event arrives.
    server->InstallHandler(Code("Scan"), id, [this, id](const AppleEvent& event, AppleEvent&) {
      return handleAiOAppleEvent(id, event);
    });
  }
  server->InstallHandler(orv::ae::kCoreEventClass, orv::ae::kAEOpenDocuments,
                         [this](const AppleEvent& event, AppleEvent& reply) {
                           return handleOpenDocumentsAppleEvent(event, reply);
                         });
  // Another process of this user holds the socket (the TWAIN bridge's
  // server): it keeps it, and this one runs without outside requests.
  if (server->Open(kScanwiseSignature) != 0) {
    ATLTRACE("Apple events: the socket of 'ovSc' is held by another process\n");
    return;
  }
  // Served from the main loop in its default mode: nothing in a modal run.
  server->Schedule(CFRunLoopGetMain(), kCFRunLoopDefaultMode);
  m_pEvents = std::move(server);
}

bool Controller::ServesAppleEvents() const { return m_pEvents && m_pEvents->IsOpen(); }

// The handlers hold a bare pointer to this controller, so the server must be destroyed before the
// controller is.
void Controller::StopAppleEvents() { m_pEvents.reset(); }

OSErr Controller::handleOpenDocumentsAppleEvent(const AppleEvent& event, AppleEvent&) {
  std::vector<std::string> paths;
  // The whole list is decoded before the first path is opened, so an event that fails to decode
  // opens nothing. A path that ApplicationOpenFile turns down does not make the event fail.
  const OSErr error = orv::ae::DocumentsOf(event, &paths);
  if (error != noErr) return error;
  for (const std::string& path : paths) ApplicationOpenFile(path);
  return noErr;
}

void Controller::OpenLaunchDocuments() {
  // The list is emptied as it is taken, so a second call opens nothing again.
  const std::vector<std::string> paths = std::exchange(LaunchDocuments(), {});
  for (const std::string& path : paths) ApplicationOpenFile(path);
}

// Opens a save sheet for a folder and turns its answer into a preview request. False means the
// path is not a folder. A session or request already running gives true without doing anything, so
// of three folders sent together the first opens the sheet and the other two are dropped.
bool Controller::ApplicationOpenFile(const std::string& path) {
  UtilsQRN::SetFrontProcessByCreator(kScanwiseSignature);
  if (m_pTwain || m_bButtonPushed || m_spLumettaSave) return true;
  std::error_code error;
  // With the error code argument a missing or unreadable path gives false instead of throwing.
  if (!std::filesystem::is_directory(path, error)) return false;
  // Set before the sheet opens, so that a second folder or an outside event is turned away while
  // the user is still choosing.
  m_bButtonPushed = true;
  StateValues::Instance().SetFromButton(true);
  auto panel = NSSavePanel::SavePanel();
  panel->SetRequiredFileType("jpg");
  m_spLumettaSave = panel;
  const std::string folder = path;
  // The folder is captured by value, since the handler may run after this method has returned.
  panel->BeginSheetForDirectory(folder, "", mWindow, [this, folder](NSSavePanel& done, int code) {
    m_spLumettaSave.reset();
    // With an answer other than OK the opened folder itself is used and no file name is set; the
    // request goes on either way.
    std::string chosen = folder;
    if (code == NSOKButton) {
      // Choosing /Pictures/cat.jpg gives the folder /Pictures and the scan name cat, without the
      // extension.
      const std::filesystem::path file(done.Filename());
      chosen = file.parent_path().string();
      orv::cf::CFHolder<CFStringRef> name(
          CFStringCreateWithCString(nullptr, file.stem().c_str(), kCFStringEncodingUTF8));
      StateValues::Instance().SetScanFileName(name.get());
    }
    if (FolderReadOnly(chosen + "/.")) {
      // The scan goes into the previous scan folder.
      char text[2048];
      // The localized text is the format itself, so a translation must keep one string placeholder
      // for the folder. A result longer than the buffer is cut.
      std::snprintf(text, sizeof text, Localized("ReadOnlyFolder", "Error").c_str(),
                    chosen.c_str());
      DisplayErrorWithString(text);
    } else {
      // The state takes the reference.
      StateValues::Instance().SetScanFolder(CFURLCreateFromFileSystemRepresentation(
          nullptr, reinterpret_cast<const UInt8*>(chosen.c_str()), CFIndex(chosen.size()), true));
    }
    if (!m_bScanvelaScanner) m_ApplicationName = StudioDestinationName();
    // A colour photo from the glass at 200 dpi, as JPEG for the studio.
    m_DocInfo = DocInfo{};
    m_DocInfo.resolution = 200;
    // ScanFromButtonWithInfo turns 2000 into image type 0, 2001 into 5 and 2002 into 6.
    m_DocInfo.outputType = 2000;
    m_DocInfo.scanSource = 1;
    m_DocInfo.scale = 100;
    m_DocInfo.transport = 1;
    m_DocInfo.defaultCreator = m_DocInfo.currentCreator = FourCC("OVSd");
    m_DocInfo.xfileFormat = 1;
    m_DocInfo.imageFileType = 4;
    m_DocInfo.nCropSelection = 1;
    m_DocInfo.bPreview = 1;
    m_DocInfo.copies = 1;
    m_bDocInfoValid = true;
    // Before launching has finished the request is not started here; it waits in m_DocInfo with
    // m_bDocInfoValid set.
    if (m_bLaunchingFinished) ScanFromButtonWithInfo();
  });
  return true;
}

std::string Controller::StudioDestinationName() const {
  CAiOScandestinations plugIn;
  std::int32_t count = 0;
  plugIn.GetDestinationCount(&count);
  // Destinations count from 1 up to and including the count. The first one whose application
  // resolves to the studio's creator gives the name.
  for (std::int16_t i = 1; i <= count; ++i) {
    DestinationInfo record{};
    plugIn.GetDestinationInfo(i, &record);
    auto found = ResolveApplicationReference(record.application);
    if (found && found->creator == FourCC("OVSd")) {
      // The display name is a Pascal string: its first byte is the length and the text starts
      // after it, so a first byte of 5 takes the five bytes that follow.
      return std::string(reinterpret_cast<const char*>(record.displayName) + 1,
                         record.displayName[0]);
    }
  }
  return Localized("Jpeg to Orv Lumetta Studio", "Display");
}

// Claims the controller for one outside request; false means it is busy. The application is
// brought to the front in both cases. The device stored here is also what GetDevice answers the
// engine with, so a request for 1 or 2 does not open the device sheet.
bool Controller::TakeOutsideRequest(std::int32_t device) {
  UtilsQRN::SetFrontProcessByCreator(kScanwiseSignature);
  // A TWAIN client's session, or an outside request already running.
  if (m_pTwain || m_bButtonPushed) return false;
  m_bButtonPushed = true;
  m_Device = device;
  return true;
}

// The event's own record is decoded before the request is claimed, so a malformed event returns
// its error and does not leave the controller marked as busy. A busy controller drops the event
// and still reports success.
OSErr Controller::handleAiOAppleEvent(AEEventID id, const AppleEvent& event) {
  DestinationInfo record{};
  const AiOEvent* which = nullptr;
  for (const AiOEvent& e : kAiOEvents) {
    if (Code(e.id) == id) which = &e;
  }
  if (which == nullptr) return errAEEventNotHandled;
  if (which->destination == 0) {
    // The button's record: one descriptor, or a list's first item.
    std::uint8_t bytes[orv::scanevents::kDestinationInfoSize + 1] = {};
    Size size = 0;
    OSErr error = FirstItem(event, bytes, Size(sizeof bytes), &size);
    if (error != noErr) return error;
    error = orv::scanevents::DecodeButtonDestinationInfo(bytes, std::size_t(size), record);
    if (error != noErr) return error;
  }
  if (!TakeOutsideRequest(2)) return noErr;
  StateValues& state = StateValues::Instance();
  state.SetFromButton(true);
  if (which->destination == 0) {
    state.SetLaunchType(DEVICE_TYPE(2));
  } else {
    CAiOScandestinations plugIn;
    // These events carry no record of their own here; the plug-in's entry for the number in
    // kAiOEvents fills it, for example 104 for 'Slid'.
    plugIn.GetDestinationInfo(which->destination, &record);
  }
  m_DocInfo = DocInfo{};
  ConvertAiODestination2DocInfo(record, &m_DocInfo);
  ScanControl* c = m_pScanControl.get();
  const bool autoTypeOff = id != Code("Prev");
  if (id == Code("Pict")) {
    char line[96];
    std::snprintf(line, sizeof line, "info.f_Resolution = %d", int(record.resolution));
    IntentDebug::GetMethod().DebugWrite(line, false);
    std::snprintf(line, sizeof line, "info.f_Analysis = %d", int(record.cropSelection));
    IntentDebug::GetMethod().DebugWrite(line, false);
  } else if (id == Code("Docu")) {
    m_DocInfo.scanSource = 4;
  } else if (id == Code("Nega") || id == Code("Slid")) {
    // The scale stays at 100 without an engine. The film scale is cut to a whole number for the
    // request, so 133.9 becomes 133.
    double scale = 100;
    if (c) c->get_SpfTmaScale(&scale);
    m_DocInfo.scale = std::uint16_t(scale);
    // ScanFromButtonWithInfo accepts sources 2 and 3 only when the transparency adapter is ready,
    // and looks at the Kodachrome flag for source 2 alone.
    m_DocInfo.scanSource = id == Code("Nega") ? 3 : 2;
  } else if (id == Code("Prev")) {
    // A preview in this application.
    m_DocInfo.transport = 0;
    // This creator makes ScanFromButtonWithInfo force a preview and drop the button flag, so the
    // application stays open afterwards.
    m_DocInfo.defaultCreator = m_DocInfo.currentCreator = kScanwiseSignature;
  } else if (id == Code("Spdf")) {
    // Without a preview there is no selection to go by, so 3 is set, which ScanFromButtonWithInfo
    // can turn into the full scan area.
    m_DocInfo.nCropSelection = m_DocInfo.bPreview ? 1 : 3;
  } else if (!m_DocInfo.bPreview && mAcceptButton) {
    // Only 'bAiO' gets this far. Without a preview there is nothing to accept, so the button is
    // disabled and loses its key.
    mAcceptButton->SetKeyEquivalent("");
    mAcceptButton->SetEnabled(false);
  }
  if (autoTypeOff && c) c->put_AutoTypeEnabled(0);
  m_bDocInfoValid = true;
  if (m_bLaunchingFinished) ScanFromButtonWithInfo();
  return noErr;
}

// Prepares the same plug-in destination as a 'Spdf' event, but does not start it: the request is
// left in m_DocInfo, marked valid.
void Controller::InitFakeButtonAiO() {
  CAiOScandestinations plugIn;
  DestinationInfo record{};
  plugIn.GetDestinationInfo(106, &record);
  m_DocInfo = DocInfo{};
  ConvertAiODestination2DocInfo(record, &m_DocInfo);
  if (m_pScanControl) m_pScanControl->put_AutoTypeEnabled(0);
  StateValues::Instance().SetFromButton(true);
  m_bDocInfoValid = true;
}

// Decodes first and claims second, as handleAiOAppleEvent does, so a bad record leaves the state
// as it was. Device 1 makes ScanFromButtonWithInfo look the creator up among the scanner's
// destinations.
OSErr Controller::handleSVButtonAppleEventWithReplyEvent(const AppleEvent& event, AppleEvent&) {
  // The direct object's first item: the 48-byte request, nothing else.
  std::uint8_t bytes[orv::scanevents::kDocInfoSize + 1] = {};
  Size size = 0;
  OSErr error = FirstItem(event, bytes, Size(sizeof bytes), &size);
  if (error != noErr) return error;
  DocInfo request;
  error = orv::scanevents::DecodeDocInfo(bytes, std::size_t(size), request);
  if (error != noErr) return error;
  if (!TakeOutsideRequest(1)) return noErr;
  if (orv::scanevents::IsBlankDocInfo(bytes, std::size_t(size))) {
    // No scanner sent it.
    m_error = kMissingScannerError;
    return noErr;
  }
  m_DocInfo = request;
  char line[96];
  IntentDebug& debug = IntentDebug::GetMethod();
  std::snprintf(line, sizeof line, "m_DocInfo.outputType = %u", unsigned(request.outputType));
  debug.DebugWrite(line, false);
  std::snprintf(line, sizeof line, "m_DocInfo.scale = %u", unsigned(request.scale));
  debug.DebugWrite(line, false);
  std::snprintf(line, sizeof line, "m_DocInfo.currentCreator = %08X",
                unsigned(request.currentCreator));
  debug.DebugWrite(line, false);
  m_bDocInfoValid = true;
  if (m_bLaunchingFinished) ScanFromButtonWithInfo();
  return noErr;
}

// Fills in the request without starting it. In ScanFromButtonWithInfo, output type 2002 becomes
// image type 6, source 4 becomes SetSource(1), and the creator is looked up with transport 1
// because the device is 1.
void Controller::InitFakeButton() {
  // A black-and-white document from the glass, recognised into plain text
  // by the application of creator 'txtt', previewed first.
  m_DocInfo = DocInfo{};
  m_DocInfo.original = 1;
  m_DocInfo.resolution = 300;
  m_DocInfo.outputType = 2002;
  m_DocInfo.scanSource = 4;
  m_DocInfo.scale = 100;
  m_DocInfo.transport = 1;
  m_DocInfo.defaultCreator = FourCC("txtt");
  m_DocInfo.currentCreator = FourCC("txtt");
  m_DocInfo.xfileFormat = 2;
  m_DocInfo.imageFileType = 17;
  m_DocInfo.nCropSelection = 4;
  m_DocInfo.bPreview = 1;
  m_DocInfo.copies = 1;
  m_Device = 1;
  m_bButtonPushed = true;
  m_bDocInfoValid = true;
}

// Carries out the request in m_DocInfo: settles the destination's name, checks for a scanner and
// the adapter, hands the settings to the engine, then either previews and returns or scans and
// ends the application. True with a preview means the request was accepted, not that a scan was
// made.
bool Controller::ScanFromButtonWithInfo() {
  IntentDebug& debug = IntentDebug::GetMethod();
  if (m_DocInfo.bPreview) ShowWindow();
  char line[96];
  std::snprintf(line, sizeof line, "m_DocInfo.original = %u", unsigned(m_DocInfo.original));
  debug.DebugWrite(line, false);
  std::snprintf(line, sizeof line, "m_DocInfo.scanSource = %u", unsigned(m_DocInfo.scanSource));
  debug.DebugWrite(line, false);
  // The destination's name: one of this application's own, else the
  // scanner's destination of that creator; without one the request is a
  // preview here.
  static constexpr struct {
    char creator[5];
    const char* name;
  } kOwn[] = {
      {"OVif", "ImageFile"}, {"OVpf", "PDFFile"}, {"OVpr", "Printer"}, {"OVtf", "TextFile"}};
  bool named = false;
  for (const auto& own : kOwn) {
    if (m_DocInfo.currentCreator != FourCC(own.creator)) continue;
    m_ApplicationName = Localized(own.name, "Display");
    named = true;
  }
  if (!named && m_Device == 1 && m_DocInfo.currentCreator != kScanwiseSignature) {
    int index = -1;
    if (m_pDests && m_pDests->GetIndexFromCreatorAndTarget(m_DocInfo.currentCreator,
                                                           m_DocInfo.transport, &index)) {
      const unsigned char* name = m_pDests->GetAppDisplayName(index);
      // Another Pascal string, with the length in its first byte.
      if (name) m_ApplicationName.assign(reinterpret_cast<const char*>(name) + 1, name[0]);
    } else {
      // Both creators are changed, so the test for this application's own creator further down
      // turns the request into a preview.
      m_DocInfo.currentCreator = m_DocInfo.defaultCreator = kScanwiseSignature;
    }
  }
  if (m_DocInfo.imageFileType == 9) m_ImageFileFormat = 9;
  // Tested before the engine pointer, so a missing scanner ends the application even when there is
  // no engine.
  if (m_error == kMissingScannerError) {
    debug.DebugWrite("m_error == kMissingScannerError", false);
    myTerminate(nullptr);
    return false;
  }
  if (!m_pScanControl) return false;
  ScanControl& c = *m_pScanControl;
  std::int8_t loaded = 0;
  // Read once before the source is set; the preview, the feeder set-up and the check for scanner
  // type 1 all go by this value.
  c.get_ADFReady(&loaded);
  m_bButtonPushed = true;
  switch (m_DocInfo.scanSource) {
    case 2:
    case 3: {
      std::int8_t adapter = 0;
      c.get_XPAReady(&adapter);
      if (!adapter) {
        DisplayErrorWithIdentifier("Err46");
        myTerminate(nullptr);
        return false;
      }
      m_bFlatbedScan = true;
      SetSource(m_DocInfo.scanSource);
      break;
    }
    case 4:
      SetSource(1);
      break;
    default:
      SetSource(0);
      break;
  }
  if (m_DocInfo.currentCreator == kScanwiseSignature) {
    m_DocInfo.bPreview = 1;
    // With the flag off, ErrorHandler and ErrorDialogPaneClosed no longer treat an error as one of
    // a button request, so code 6 does not end the application.
    m_bButtonPushed = false;
  }
  m_bDocInfoPreview = m_DocInfo.bPreview != 0;
  m_bUserCancel = false;
  const bool printer = m_DocInfo.currentCreator == FourCC("OVpr");
  // A previewed print uses mode 3 whatever the request says; otherwise the request's crop
  // selection is the mode.
  c.put_AnalysisMode(
      KV_ANALYSIS_MODE(printer && m_DocInfo.bPreview ? 3 : m_DocInfo.nCropSelection));
  c.put_MultiPhotoEnabled(1);
  if (m_DocInfo.original == 1) c.put_AutoCropScanType(1);
  if (m_DocInfo.scanSource == 2 && m_DocInfo.bKodachrome) c.put_KodachromeEnabled(1);
  if (mDestinationButton) {
    for (int i = 0; i < mDestinationButton->NumberOfItems(); ++i) {
      auto item = mDestinationButton->ItemAtIndex(i);
      // Titles are compared without regard to case. If none matches, the selected destination
      // stays as it was.
      if (item && strcasecmp(item->Title().c_str(), m_ApplicationName.c_str()) == 0) {
        mDestinationButton->SelectItemAtIndex(i);
        break;
      }
    }
  }
  c.put_ImageType(m_DocInfo.outputType == 2001 ? 5 : m_DocInfo.outputType == 2002 ? 6 : 0);
  c.put_AutoTypeEnabled(0);
  c.put_PercentScale(double(m_DocInfo.scale));
  c.put_FinalResolution(std::int32_t(m_DocInfo.resolution));
  // The preview commits the field's resolution: it shows the request's.
  if (mResolutionMenu) mResolutionMenu->SetIntValue(std::int32_t(m_DocInfo.resolution));
  if (m_DocInfo.bPreview) {
    // Source 1 is the glass, so with a page in the feeder the error is shown instead of a preview.
    // The accept button is switched on again, as the 'bAiO' event may have disabled it.
    if (loaded && m_DocInfo.scanSource == 1) {
      DisplayErrorWithIdentifier("Err51");
      if (mAcceptButton) {
        mAcceptButton->SetEnabled(true);
        mAcceptButton->SetKeyEquivalent("\r");
      }
    } else {
      Scan(nullptr);
    }
    // The user accepts later.
    return true;
  }
  if (m_DocInfo.transport == 4) m_DocInfo.nCropSelection = 2;
  std::int8_t apf = 0;
  c.get_isAPF(&apf);
  // The feeder comes before the full-area case: a loaded page is scanned over the whole feeder
  // extent as a single photo, whatever the crop selection.
  if (loaded && apf) {
    c.put_ADFEnabled(1);
    c.put_ADFDuplexEnabled(Preference("ScanDuplexADF") ? 1 : 0);
    std::int32_t width = 0, height = 0;
    c.get_HWADFXExtentPixel(&width);
    c.get_HWADFYExtentPixel(&height);
    c.put_ScannerSelectionRect(tagRECT{0, 0, width, height});
    c.put_MultiPhotoEnabled(0);
  } else if (m_DocInfo.nCropSelection == 3) {
    std::int8_t transparency = 0;
    // The full area depends on the light source, so the extent is read from the adapter or from
    // the glass.
    c.get_XPAScanEnabled(&transparency);
    std::int32_t width = 0, height = 0;
    if (transparency) {
      c.get_HWXPAXExtentPixel(&width);
      c.get_HWXPAYExtentPixel(&height);
    } else {
      c.get_HWFlatbedXExtentPixel(&width);
      c.get_HWFlatbedYExtentPixel(&height);
    }
    c.put_ScannerSelectionRect(tagRECT{0, 0, width, height});
  }
  std::int32_t type = 0;
  c.get_HWScannerType(&type);
  // Scanner type 1 without a page in the feeder has nothing to scan. This return leaves the
  // application running with the error on show.
  if (type == 1 && !loaded) {
    DisplayErrorWithNumber(30);
    return false;
  }
  const bool here = m_DocInfo.currentCreator == kScanwiseSignature;
  if (!here) c.IgnorePreviewUpdates();
  // Lets KindloApprovesIsPrintingSelectionAreaOnly skip its topics for this unattended scan,
  // though not the size check. It is cleared again after the call in case the approval was never
  // asked for, or the next scan by hand would go without advice.
  m_bKindlosOverride = true;
  HandleScanTo();
  m_bKindlosOverride = false;
  if (!here) myTerminate(nullptr);
  return true;
}
