// Printing the scan: the one print session, page format and print
// settings of the application's life, the scale-to-fit question, the
// printing path's width limit, the print dialog and the engine's prints.
#include <cmath>
#include <memory>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPrintPanel.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/pipeline/stages/Tprinter.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/PrintFit.h"

namespace {

// Prints the scan through one session, page format and settings record that are made on first use
// and kept in the controller. ScanToPrinter prepares the engine and the session, runs the dialog
// step, and hands the resulting factor to PrintScaledBy, which changes the engine's percent scale
// around DoPrint. The dialog step compares the selection with the page, may ask about scaling to
// fit, and refuses widths the printing path cannot take. A result other than 0 from it means
// nothing is printed.
constexpr std::int32_t kPrintCancelled = 128;

// A page format's dots per inch, points where it holds none.
double PerInch(double resolution) { return resolution >= 1 ? resolution : 72.0; }

// Looks up a sheet's control by name. A missing sheet, content view or control, or one of another
// class, gives null, so callers test the result and skip it.
template <class T>
std::shared_ptr<T> SheetControl(const std::shared_ptr<NSWindow>& sheet, const char* name) {
  return sheet && sheet->ContentView()
             ? std::dynamic_pointer_cast<T>(sheet->ContentView()->FindView(name))
             : nullptr;
}

}  // namespace

void Controller::Print(NSObject*) { ScanToPrinter(); }

// Can be called before every print or page set-up: it creates only what is still null, then
// validates the format against the session, since the chosen printer may have changed in between.
// The session must come first because the later calls take it.
OSStatus Controller::PreparePrintSession() {
  OSStatus status = kPMNoError;
  if (m_printSession == nullptr) status = PMCreateSession(&m_printSession);
  if (status != kPMNoError) return status;
  if (m_pageFormat == nullptr) {
    status = PMCreatePageFormat(&m_pageFormat);
    if (status == kPMNoError) status = PMSessionDefaultPageFormat(m_printSession, m_pageFormat);
  }
  if (status != kPMNoError) return status;
  return PMSessionValidatePageFormat(m_printSession, m_pageFormat, nullptr);
}

void Controller::PageSetupMenuItem(NSObject*) {
  if (PreparePrintSession() != kPMNoError) return;
  Boolean accepted = false;
  // The dialog edits m_pageFormat in place, and ScanToPrinter uses that same format later.
  PMSessionPageSetupDialog(m_printSession, m_pageFormat, &accepted);
}

void Controller::pageLayoutDidEnd(NSPageLayout&, int returnCode,
                                  const std::shared_ptr<NSPrintInfo>& info) {
  if (returnCode == NSOKButton) NSPrintInfo::SetSharedPrintInfo(info);
}

// Runs a whole print from the engine's set-up to the last page. Needs m_pScanControl, which is
// dereferenced without a test.
void Controller::ScanToPrinter() {
  ScanControl& c = *m_pScanControl;
  std::int8_t loaded = 0, made = 0;
  c.get_ADFReady(&loaded);
  bool feederUsed = false;
  // The feeder is used only for a print not started by the device button, with paper loaded and
  // the flatbed not chosen.
  if (!m_bButtonPushed && loaded && !m_bFlatbedScan) {
    c.put_AnalysisMode(KV_ANALYSIS_MODE(3));
    c.put_MultiPhotoEnabled(0);
    c.put_ADFEnabled(1);
    feederUsed = true;
  }
  if (!KindloApprovesIsPrintingSelectionAreaOnly(true, false)) {
    m_bDontQuit = true;
    return;
  }
  c.get_SelectionMade(&made);
  // Without paper in the feeder and without a selection, multi-photo handling is turned off before
  // the size is measured.
  if (!loaded && !made) {
    c.put_AnalysisMode(KV_ANALYSIS_MODE(3));
    c.put_MultiPhotoEnabled(0);
  }
  double factor = 1.0;
  const OSStatus prepared = PreparePrintSession();
  // A failed preparation takes the place of the dialog's answer, so errors and cancelling share
  // the one test below.
  const std::int32_t answer = prepared != kPMNoError
                                  ? std::int32_t(prepared)
                                  : DoPrintDialogPageFormatPrintSettingsScaleFactor(
                                        m_printSession, m_pageFormat, &m_printSettings, &factor);
  if (answer != 0) {
    // Tells the rest of the program that the print did not happen.
    m_bDontQuit = true;
  } else {
    PrintScaledBy(factor);
  }
  // Runs after a cancelled dialog too, since the feeder was already switched on above.
  if (feederUsed) c.ResetForNewPage();
}

void Controller::PrintScaledBy(double factor) {
  ScanControl& c = *m_pScanControl;
  double percent = 100;
  c.get_PercentScale(&percent);
  // The engine's scale is divided by the factor: at 100 percent a factor of 1.25 gives 80, and 1.0
  // changes nothing. The old value is put back after printing, so the preview's own scale is not
  // altered.
  c.put_PercentScale(percent / factor);
  DoPrint();
  c.put_PercentScale(percent);
}

// Prepares the settings and asks the user. It returns 0 to print, kPrintCancelled or a print
// manager error. The settings go in by pointer so that a record created here ends up in
// m_printSettings, where DoPrint reads it.
std::int32_t Controller::DoPrintDialogPageFormatPrintSettingsScaleFactor(PMPrintSession session,
                                                                         PMPageFormat format,
                                                                         PMPrintSettings* settings,
                                                                         double* factor) {
  ScanControl& c = *m_pScanControl;
  *factor = 1.0;
  OSStatus status = kPMNoError;
  if (*settings != nullptr) {
    status = PMSessionValidatePrintSettings(session, *settings, nullptr);
  } else {
    status = PMCreatePrintSettings(settings);
    if (status == kPMNoError) status = PMSessionDefaultPrintSettings(session, *settings);
  }
  if (status != kPMNoError) return status;
  // The rectangle counts the format's pixels: points until a print has set
  // the printer's resolution in the format.
  PMRect rect{};
  // Starts at 72 so that a query that writes nothing leaves the page measured in points.
  PMResolution dots{72, 72};
  const OSStatus pageError = PMGetAdjustedPageRect(format, &rect);
  PMGetResolution(format, &dots);
  // Gives inches whatever the format's resolution: 612 units at 72 per inch and 2550 units at 300
  // per inch are both 8.5 inches.
  const PrintSize page{(rect.right - rect.left) / PerInch(dots.hRes),
                       (rect.bottom - rect.top) / PerInch(dots.vRes)};
  UNITS units = UNITS_INCHES;
  c.get_OutputUnits(&units);
  double width = 0, height = 0, percent = 100;
  std::int32_t resolution = 0, type = 0;
  std::int8_t deep = 0;
  // The selection itself: the output's size holds the percent scale already.
  c.get_SelectionWidth(&width);
  c.get_SelectionHeight(&height);
  c.get_PercentScale(&percent);
  c.get_FinalResolution(&resolution);
  c.get_ImageType(&type);
  c.get_DeepPixelEnabled(&deep);
  if (pageError != kPMNoError) return pageError;
  const PrintSize selection = SelectionOnPaper(width, height, units, resolution, percent);
  if (LargerThanPage(selection, page)) {
    const std::int32_t choice = ScaleToFitDialog();
    // Answer 3 cancels and 1 scales to fit; any other answer prints at full size with the factor
    // still 1.0.
    if (choice == 3) return kPrintCancelled;
    if (choice == 1) *factor = ScaleToFitFactor(selection, page);
  }
  // Checked after the fit question, because the factor chosen there is part of the test.
  if (TooWideToPrint(selection.width, *factor, PrintBytesPerPixel(type, deep != 0), resolution)) {
    DisplayErrorWithIdentifier("Err41");
    return kPrintCancelled;
  }
  status = PMSetPageRange(*settings, 1, 1);
  if (status != kPMNoError) return status;
  // The copy count from the document information applies only to a print started by the button: 3
  // gives 3 copies, while 0 or less falls back to 1.
  const UInt32 copies =
      m_bButtonPushed && m_DocInfo.copies > 0 ? UInt32(m_DocInfo.copies) : UInt32(1);
  status = PMSetCopies(*settings, copies, false);
  if (status != kPMNoError) return status;
  Boolean accepted = false;
  status = PMSessionPrintDialog(session, *settings, format, &accepted);
  if (!accepted) return kPrintCancelled;
  return status;
}

// Shows the fit question as a modal window and returns the number of the answer. Without the sheet
// it returns 3, which the caller treats as cancelled.
std::int32_t Controller::ScaleToFitDialog() {
  if (!mScaleToFitSheet) return 3;
  if (auto t = SheetControl<NSTextField>(mScaleToFitSheet, "mScaleToFitTitle")) {
    t->SetStringValue(Localized("ScaleToFit", "Display"));
  }
  if (auto t = SheetControl<NSTextField>(mScaleToFitSheet, "mScaleToFitInfo")) {
    t->SetStringValue(Localized("LargerThanPaper", "Display"));
  }
  const struct {
    const char* name;
    const char* title;
  } buttons[] = {{"mScaleToFitAnswerYes", "Yes"},
                 {"mScaleToFitAnswerNo", "No"},
                 {"mScaleToFitAnswerCancel", "Cancel"}};
  for (const auto& b : buttons) {
    if (auto button = SheetControl<NSButton>(mScaleToFitSheet, b.name)) {
      button->SetTitle(Localized(b.title, "Display"));
    }
  }
  // Cleared first, so an answer from an earlier sheet cannot be taken for this one.
  m_modalDialogReturnVal = 0;
  if (mWindow && !mWindow->IsVisible()) mScaleToFitSheet->Center();
  // Blocks until the modal loop is stopped; the answer is expected in m_modalDialogReturnVal by
  // then.
  NSApp.RunModalForWindow(mScaleToFitSheet);
  mScaleToFitSheet->OrderOut();
  return m_modalDialogReturnVal;
}

// Sends the scan to the engine: once if there are no photos, otherwise once for each photo. The
// record borrows the three print handles, which stay owned by the controller.
void Controller::DoPrint() {
  ScanControl& c = *m_pScanControl;
  TprintRecord request;
  request.printSettings = m_printSettings;
  request.pageFormat = m_pageFormat;
  request.session = m_printSession;
  request.singlePage = m_bFlatbedScan ? 1 : 0;
  std::int32_t photos = 0;
  c.get_NumberOfPhotos(&photos);
  // No separate photos were found, so the area is printed as a single image with multi-photo
  // handling off.
  if (photos <= 0) {
    c.put_AnalysisMode(KV_ANALYSIS_MODE(3));
    c.put_MultiPhotoEnabled(0);
    c.Print(&request);
    return;
  }
  // The loop moves the current photo, so the user's choice is remembered here and put back
  // afterwards.
  std::int32_t current = 0;
  c.get_CurrentPhoto(&current);
  // Photos count from 0: with three photos, 0, 1 and 2 are made current and printed in turn.
  for (std::int32_t i = 0; i < photos; ++i) {
    c.put_CurrentPhoto(i);
    c.Print(&request);
  }
  c.put_CurrentPhoto(current);
}
