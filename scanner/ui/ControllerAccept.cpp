// Accept and the destination dispatch: the request filled from the
// destination pop-up or an all-in-one record, then handed to its saver,
// the OCR, the printer, the mail panel or another application.
#include <filesystem>

#include "platform/appkit/NSAlert.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/CFileTools.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/Destinations.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/EmailHook.h"
#include "scanner/ui/ScanPreview.h"
#include "scanner/ui/events/PhotoHandOff.h"

namespace {

// These four codes stand for destinations that this class serves itself. HandleAccept and
// ConvertAiODestination2DocInfo each pair them with transports 3, 4, 5 and 8 in a table of their
// own, so a change to one table has to be made in the other too.
constexpr OSType kImageFileCreator = FourCC("OVif");
constexpr OSType kTextFileCreator = FourCC("OVtf");
constexpr OSType kPrinterCreator = FourCC("OVpr");
constexpr OSType kPDFFileCreator = FourCC("OVpf");
constexpr OSType kPhotoSoftwareCreator = FourCC("OVSd");
constexpr OSErr kOutOfMemory = -108;

// The path of a URL the file tools made (the URL released).
std::string TakePath(CFURLRef url) {
  // A null URL gives an empty path, which callers receive like any other path.
  if (url == nullptr) return {};
  UInt8 buffer[4096];
  std::string path;
  // A path that does not fit the 4096 bytes makes the conversion fail. The result is then empty,
  // but the URL is still released below.
  if (CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)) {
    path = reinterpret_cast<const char*>(buffer);
  }
  // The caller's reference ends here, so the URL must not be used after the call.
  CFRelease(url);
  return path;
}

// The launch table's name wins. A program without a row shows its last path component, so
// "/Applications/Sample.app" gives "Sample.app".
std::string DisplayNameOf(const std::string& program) {
  if (auto row = orv::launch::ApplicationForProgram(program)) return row->name;
  return std::filesystem::path(program).filename().string();
}

}  // namespace

// Settles where the page comes from (glass or feeder) and prepares the engine for it, then leaves
// the destination work to HandleAccept. The error returns come before the quit check at the end,
// so a button-pushed run stays open after them.
void Controller::Accept(NSObject*) {
  if (!m_pScanControl) return;
  ScanControl& c = *m_pScanControl;
  ResolutionMenu(nullptr);
  ZoomOutButton(nullptr);
  std::int32_t type = 0;
  std::int8_t apf = 0, loaded = 0, duplex = 0, duplexControl = 0;
  c.get_HWScannerType(&type);
  c.get_isAPF(&apf);
  c.get_ADFReady(&loaded);
  c.get_ADFDuplexAvailable(&duplex);
  c.get_HasADFDuplexSWControl(&duplexControl);
  // A feeder-only scanner always scans from its feeder.
  if (type == 1) {
    // This changes the member, not a local copy, so later scans also count as feeder scans.
    m_bFlatbedScan = false;
    if (!loaded) {
      DisplayErrorWithIdentifier("Err18");
      return;
    }
  }
  if (!m_bFlatbedScan) {
    // An APF scanner may go on without a ready feeder; the others need paper loaded first.
    if (!loaded && !apf) {
      DisplayErrorWithIdentifier("Err16");
      return;
    }
    // Multi-photo detection goes off and the old page is reset before the feeder is enabled.
    // Duplex needs all three: the hardware, its software control and the user's preference.
    if (loaded) {
      c.put_MultiPhotoEnabled(0);
      c.ResetForNewPage();
      c.put_ADFEnabled(1);
      if (duplex && duplexControl && Preference("ScanDuplexADF")) c.put_ADFDuplexEnabled(1);
    }
  }
  HandleAccept();
  // A run started by the scanner's button quits once its request is handled. HandleScanTo and
  // HandleSaveImageFile set m_bDontQuit when approval is refused, which keeps the program open;
  // the flag is cleared afterwards so that it covers one Accept only.
  if (m_bButtonPushed && !m_bDontQuit) myTerminate(nullptr);
  m_bDontQuit = false;
}

// Fills m_DocInfo from the selected destination, runs it through HandleScanTo and tidies the page
// afterwards. The scan control is dereferenced unchecked, so callers must test it first, as Accept
// does.
void Controller::HandleAccept() {
  ScanControl& c = *m_pScanControl;
  m_bUserCancel = false;
  std::int8_t loaded = 0, apf = 0;
  c.get_ADFReady(&loaded);
  c.get_isAPF(&apf);
  if (loaded && !m_bFlatbedScan) {
    // With paper in the feeder, an APF scanner gets mode 0 and keeps its multi-photo setting; the
    // others get mode 3 with multi-photo off.
    if (apf) {
      c.put_AnalysisMode(KV_ANALYSIS_MODE(0));
    } else {
      c.put_AnalysisMode(KV_ANALYSIS_MODE(3));
      c.put_MultiPhotoEnabled(0);
    }
    c.put_ADFEnabled(1);
  }
  // Without a pop-up the index is 0, the image file. A negative index matches no branch below, so
  // m_DocInfo keeps the previous request.
  const std::int32_t index = mDestinationButton ? mDestinationButton->IndexOfSelectedItem() : 0;
  static constexpr struct {
    std::int32_t transport;
    OSType creator;
    std::int32_t transfer;
  } kFixed[] = {{3, kImageFileCreator, 1},
                {4, kTextFileCreator, 2},
                {8, kPDFFileCreator, 2},
                {5, kPrinterCreator, 1}};
  // The first four items are fixed and their order must match kFixed. Index 2, for example, gives
  // transport 8, kPDFFileCreator and transfer format 2.
  if (index >= 0 && index < 4) {
    m_DocInfo.transport = kFixed[index].transport;
    m_DocInfo.currentCreator = m_DocInfo.defaultCreator = kFixed[index].creator;
    m_DocInfo.xfileFormat = kFixed[index].transfer;
  } else if (index >= 4 && m_bScanvelaScanner) {
    // The list counts from 0, so item 4 of the pop-up is its record 0. Without a record m_DocInfo
    // stays as it was.
    const DestinationAppRec* rec = m_pDests ? m_pDests->GetDestinationAppRec(index - 4) : nullptr;
    if (rec) {
      m_DocInfo.currentCreator = m_DocInfo.defaultCreator = rec->creator;
      m_DocInfo.xfileFormat = rec->acceptedTypes;
      m_DocInfo.imageFileType = rec->outputFormat;
      m_DocInfo.transport = rec->transport;
    }
  } else if (index >= 4) {
    CAiOScandestinations plugIn;
    DestinationInfo record{};
    // Records are asked for from 1 here, so item 4 of the pop-up is record 1, unlike the list in
    // the branch above.
    plugIn.GetDestinationRec(index - 3, &record);
    ConvertAiODestination2DocInfo(record, &m_DocInfo);
  }
  std::int32_t photos = 0;
  c.get_NumberOfPhotos(&photos);
  // With several photos the zoomed view is left before the scan is handed over.
  if (c.IsZoomed() && photos > 1) c.UnZoom();
  // True means the request is finished. The page is then cleared, unless a selection exists, which
  // is kept for another use. False leaves the page untouched.
  if (HandleScanTo()) {
    std::int8_t made = 0;
    c.get_SelectionMade(&made);
    if (!made) {
      c.DeleteAllPhotos();
      c.ResetForNewPage();
    }
  }
}

// Besides the DocInfo, this sets members that the savers depend on: the PDF options, the image
// format, the advice override, the application name and the program path. The scan control may be
// null here, hence the tests before each use.
void Controller::ConvertAiODestination2DocInfo(const DestinationInfo& record, DocInfo* info) {
  ScanControl* c = m_pScanControl.get();
  m_bKindlosOverride = record.suppressAdvice != 0;
  info->resolution = std::uint32_t(record.resolution);
  info->scale = std::uint16_t(record.scale);
  info->transport = record.transport;
  info->copies = record.copies;
  info->scanSource = 1;
  // Level 2 gives type 2001, level 3 gives 2002 and the rest give 2000. Level 4 differs from the
  // default only in switching deep pixels on.
  switch (record.colorLevel) {
    case 2:
      info->outputType = 2001;
      break;
    case 3:
      info->outputType = 2002;
      break;
    case 4:
      info->outputType = 2000;
      if (c) c->put_DeepPixelEnabled(1);
      break;
    default:
      info->outputType = 2000;
      break;
  }
  const std::int32_t format = record.imageFileType;
  // Formats 16, 18 and 19 become transfer type 4, 17 becomes 2 and the rest 1, so format 9 gives
  // 1. HandleScanTo uses this value to choose between the image path and the OCR path.
  info->xfileFormat = (format == 16 || format == 18 || format == 19) ? 4 : format == 17 ? 2 : 1;
  info->imageFileType = format;
  m_ImageFileFormat = format;
  info->bPreview = record.preview;
  info->nCropSelection = record.cropSelection;
  if (record.cropSelection == 4 && c) c->put_AutoCropScanType(1);
  // Other formats leave the PDF members at their earlier values.
  if (format == 9) {
    m_PDFFileFormat = record.pdfFileFormat;
    m_PDFCreateBookmarks = record.pdfCreateBookmarks != 0;
    m_PDFRetainColors = record.pdfRetainColors != 0;
    m_PDFEmbedFonts = record.pdfEmbedFonts != 0;
    m_PDFIncludeGraphics = record.pdfIncludeGraphics != 0;
  }
  static constexpr struct {
    std::int32_t transport;
    OSType creator;
    const char* name;
  } kOwn[] = {{3, kImageFileCreator, "ImageFile"},
              {4, kTextFileCreator, "TextFile"},
              {5, kPrinterCreator, "Printer"},
              {8, kPDFFileCreator, "PDFFile"}};
  if (record.transport == 1) {
    // The name is a Pascal string: byte 0 holds the length and the text follows. A length byte of
    // 5 copies bytes 1 to 5.
    m_ApplicationName.assign(reinterpret_cast<const char*>(record.displayName) + 1,
                             record.displayName[0]);
    // An unresolvable reference leaves no program: handing the scan on
    // then fails as for a creator the launch table lacks.
    m_AiOappSpec.clear();
    info->currentCreator = info->defaultCreator = 0;
    if (auto found = ResolveApplicationReference(record.application)) {
      m_AiOappSpec = found->path;
      info->currentCreator = info->defaultCreator = found->creator;
    }
  }
  // Transport 1 has no row here, so the name and creator set above survive. Transports without a
  // row that are not 1 keep the creator already in the DocInfo.
  for (const auto& own : kOwn) {
    if (record.transport != own.transport) continue;
    info->currentCreator = info->defaultCreator = own.creator;
    m_ApplicationName = Localized(own.name, "Display");
  }
  // Records of this process carry no output file.
  m_inFileName.clear();
}

// Dispatches on the transport. The result tells HandleAccept whether it may clear the page: false
// keeps it. The feeder and selection states are read once on entry, so wholePage judges by the
// state before any scan.
bool Controller::HandleScanTo() {
  ScanControl& c = *m_pScanControl;
  std::int8_t loaded = 0, made = 0;
  c.get_ADFReady(&loaded);
  c.get_SelectionMade(&made);
  const auto wholePage = [&] {
    // Neither a loaded feeder nor a user's selection may be overridden by the whole-page settings.
    if (!loaded && !made) {
      c.put_AnalysisMode(KV_ANALYSIS_MODE(3));
      c.put_MultiPhotoEnabled(0);
    }
  };
  // The destination program: the creator's for a scanner, the record's
  // reference for an all-in-one (empty: none found).
  const auto destination = [&]() -> std::string {
    if (!m_bScanvelaScanner) return m_AiOappSpec;
    FSSpec spec;
    if (CAccessPrefs::GetPrefs().GetFSSpecFromCreator(m_DocInfo.currentCreator, &spec, false)) {
      return spec.path;
    }
    return {};
  };
  // Lack of memory is reported with the program's name. Other errors are only traced, unless the
  // text path asks for a message too.
  const auto launchFailed = [&](OSErr error, const std::string& program, bool text) {
    if (error == kOutOfMemory) {
      char buffer[512];
      std::snprintf(buffer, sizeof buffer, Localized("Err47", "Error").c_str(),
                    DisplayNameOf(program).c_str());
      DisplayErrorWithString(buffer);
    } else if (error != noErr) {
      ATLTRACE("HandleScanTo: the destination did not start: %d\n", int(error));
      if (text) DisplayErrorWithIdentifier("LaunchError");
    }
  };
  switch (m_DocInfo.transport) {
    case 0:
      // For other creators this transport does nothing and still counts as finished.
      if (m_DocInfo.currentCreator == kScanwiseSignature) Scan(nullptr);
      return true;
    case 1: {
      const std::string program = destination();
      m_bSpecialSave = true;
      // The name is set before the save starts. With no program found, the record's application
      // name stands in.
      m_specialSaveNameCF = program.empty() ? m_ApplicationName : DisplayNameOf(program);
      if (m_DocInfo.xfileFormat == 1) {
        const std::string file = TakePath(CFileTools::GetLWFFile(m_DocInfo.imageFileType));
        if (!KindloApprovesIsPrintingSelectionAreaOnly(false, false)) {
          // Refused approval returns to the window, so Accept must not quit the program.
          m_bDontQuit = true;
          return false;
        }
        // A button-pushed scan keeps the analysis settings it came with.
        if (!m_bButtonPushed) wholePage();
        if (m_DocInfo.imageFileType == 9) {
          ScanToPDFUseSpecialSave(file, false);
        } else {
          DoAESaveWithTypeOcr(file, m_DocInfo.imageFileType, false);
        }
        std::int32_t last = 0;
        c.get_LastError(&last);
        // Error 6 ends the request before the cancel flag is looked at, and the page is kept.
        if (last == 6) return false;
        // The flag is cleared so that it cannot stop a later request. A cancelled save starts no
        // program but counts as finished.
        if (m_bUserCancel) {
          m_bUserCancel = false;
          m_bSpecialSave = false;
          return true;
        }
        std::vector<FSSpec> files;
        // m_suffix is the number of files, numbered from 0: with 3, the suffixes 0, 1 and 2 are
        // resolved. A name that fails is left out, so the list can be shorter.
        for (std::int32_t i = 0; i < m_suffix; ++i) {
          FSSpec page;
          if (UtilsQRN::GetFSSpecFromBase(&page, FSSpec{file}, i)) files.push_back(page);
        }
        if (m_DocInfo.currentCreator == kPhotoSoftwareCreator) {
          // The studio is started without documents and not waited for
          // here: the hand-off waits until its server accepts, then shows
          // it the scan folder and sends it the files.
          const OSErr error =
              program.empty()
                  ? OSErr(fnfErr)
                  : UtilsQRN::LaunchWithFSSpec(kPhotoSoftwareCreator, FSSpec{program}, nullptr);
          if (error == noErr) {
            orv::scanevents::HandOverToPhotoStudio(StateValues::Instance().GetScanFolder(), files);
          }
          launchFailed(error, program, false);
        } else {
          // With no program nothing is launched, and the file-not-found error goes to the same
          // reporting as a failed launch.
          const OSErr error = program.empty()
                                  ? OSErr(fnfErr)
                                  : CAccessPrefs::GetPrefs().LaunchWithOpenDoc(
                                        FSSpec{program}, files.data(), long(files.size()));
          launchFailed(error, program, false);
        }
        m_bSpecialSave = false;
        return true;
      }
      if (!KindloApprovesIsPrintingSelectionAreaOnly(false, true)) {
        m_bDontQuit = true;
        return false;
      }
      wholePage();
      // Transfer type 4 becomes format 18 and any other type 17. Type 1 has already returned
      // above.
      const std::int32_t format = m_DocInfo.xfileFormat == 4 ? 18 : 17;
      const std::string file = TakePath(CFileTools::GetLWFFile(format));
      ScanToReadIrisWithFormatAlterName(file, format, false);
      if (m_bUserCancel) {
        m_bUserCancel = false;
        m_bSpecialSave = false;
        return true;
      }
      // Without an output file there is nothing to open, so the page is kept.
      if (!std::filesystem::exists(file)) return false;
      FSSpec document{file};
      const OSErr error = program.empty() ? OSErr(fnfErr)
                                          : CAccessPrefs::GetPrefs().LaunchWithOpenDoc(
                                                FSSpec{program}, &document, 1);
      launchFailed(error, program, true);
      m_bSpecialSave = false;
      return true;
    }
    case 2:
      return true;
    case 3:
      m_bSpecialSave = false;
      if (m_DocInfo.imageFileType == 9) m_ImageFileFormat = 9;
      return HandleSaveImageFile();
    case 4: {
      m_bSpecialSave = false;
      if (!KindloApprovesIsPrintingSelectionAreaOnly(false, true)) {
        m_bDontQuit = true;
        return false;
      }
      wholePage();
      std::string file = m_inFileName;
      std::int32_t format = m_DocInfo.imageFileType;
      // The dialog appears only when no file name was given in advance. Leaving it without a
      // choice finishes the request before anything is scanned.
      if (file.empty() && !SaveTextDialogAndFormat(&file, &format)) return true;
      ScanToReadIrisWithFormatAlterName(file, format, true);
      if (m_bUserCancel) return true;
      if (!std::filesystem::exists(file)) return false;
      if (OpenFolderWanted()) RevealInFinder(file);
      return true;
    }
    case 5:
      m_bSpecialSave = false;
      ScanToPrinter();
      return true;
    case 6:
      // Transport 6 asks for approval and then shares the mail code below; transport 7 enters
      // there directly. A refusal returns true here, unlike in the other cases.
      if (!KindloApprovesIsPrintingSelectionAreaOnly(false, false)) {
        m_bDontQuit = true;
        return true;
      }
      [[fallthrough]];
    case 7:
      // Only transport 7 needs the OCR, so transport 6 works without it.
      if (m_DocInfo.transport == 7 && !CFileTools::ReadIrisAvail()) {
        DisplayErrorWithIdentifier("NoOCRSupport");
        return true;
      }
      // The mail code is reached through a registered function. When none is registered, the user
      // gets a message instead.
      if (const EmailDestinationProcessing email = RegisteredEmailDestination()) {
        return email(*this, m_DocInfo.transport);
      }
      DisplayErrorWithIdentifier("NoMailSupport");
      return true;
    case 8:
      m_bSpecialSave = false;
      if (!KindloApprovesIsPrintingSelectionAreaOnly(false, true)) {
        m_bDontQuit = true;
        return false;
      }
      wholePage();
      MyPDFFileSave();
      return true;
    default:
      return true;
  }
}

// Saves the image to a file, or passes it to a TWAIN session if one is open. The advice override
// is set before the approval call, so it is already in force there.
bool Controller::HandleSaveImageFile() {
  ScanControl& c = *m_pScanControl;
  const bool twain = StateValues::Instance().GetTwainInSession();
  std::int8_t loaded = 0;
  c.get_ADFReady(&loaded);
  if (twain) m_bKindlosOverride = true;
  if (!KindloApprovesIsPrintingSelectionAreaOnly(false, false)) {
    m_bDontQuit = true;
    return false;
  }
  // Existing data, a loaded feeder or a button-pushed run each keep the current analysis settings.
  if (!loaded && !m_bValidData && !m_bButtonPushed) {
    c.put_AnalysisMode(KV_ANALYSIS_MODE(3));
    c.put_MultiPhotoEnabled(0);
  }
  if (twain) {
    ATLTRACE("bTwainInSession >>>>>>>>\n");
    // A TWAIN session writes no file here; the state is only set up for its transfer, with idling
    // turned off.
    c.put_CurrentPhoto(0);
    StateValues::Instance().PutTwainTransfer(-1);
    c.EnableIdle(false);
  } else {
    MyImageFileSave();
    // A cancel during the save is forgotten here, and the request still counts as finished.
    m_bUserCancel = false;
  }
  return true;
}
