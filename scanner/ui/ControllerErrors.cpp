// Errors of the engine and of the flows, as sheets on the main window.
#include "scanner/ui/Controller.h"
#include "scanner/ui/ErrorHandling.h"
#include "scanner/ui/ScanPreview.h"
#include "scanner/ui/Thermometer.h"

// Code 0 means no error and shows nothing. The flag set here stays on until ErrorDialogPaneClosed
// clears it.
void Controller::DisplayErrorWithNumber(std::int32_t code) {
  if (code == 0) return;
  ShowWindow();
  m_bErrorMessageDisplayed = true;
  ErrorHandling::DisplayErrorErrorIdentifier(mWindow, code, nullptr);
}

void Controller::DisplayErrorWithIdentifier(const char* identifier) {
  if (identifier == nullptr) return;
  ShowWindow();
  m_bErrorMessageDisplayed = true;
  ErrorHandling::DisplayErrorErrorIdentifier(mWindow, 0, identifier);
}

void Controller::DisplayErrorWithString(const std::string& text) {
  ShowWindow();
  m_bErrorMessageDisplayed = true;
  ErrorHandling::DisplayErrorStringInWindow(text, mWindow);
}

// An object that is not an ErrorInfo counts as code 0, which shows no sheet and ends by clearing
// the engine's error. The code is stored twice: m_error may be reset here at once, while
// m_LastError stays for ErrorDialogPaneClosed to act on.
void Controller::ErrorHandler(const NSNotification& n) {
  auto info = std::dynamic_pointer_cast<ErrorInfo>(n.object);
  const std::int32_t code = info ? info->GetError() : 0;
  if (m_bDeviceCancelled) return;
  m_error = code;
  m_LastError = code;
  StopPreviewProgress(NSNotification{});
  if (mThermometer) mThermometer->CloseThermometerForce(true);
  if (mWindow && mScanView) mWindow->MakeFirstResponder(mScanView);
  if (code == 1) {
    m_bUserCancel = true;
    m_error = 0;
    if (!m_bValidData && m_pScanControl) m_pScanControl->ResetForNewPage();
    if (m_pTwain) {
      myTerminate(nullptr);
      return;
    }
  } else {
    // A button request without a preview, or a save under way, is marked as cancelled by the error
    // as well.
    if ((m_bButtonPushed && !m_bDocInfoPreview) || m_bSaving) m_bUserCancel = true;
    DisplayErrorWithNumber(code);
    // These stop the window; communication (7) and a jammed feeder (12)
    // only until their sheet closes.
    if (code == -1 || code == 3 || code == 7 || code == 12) return;
    m_error = 0;
  }
  if (m_pScanControl) m_pScanControl->ClearError();
}

// Finishes what ErrorHandler left open, going by m_LastError. After code 6 the photos are deleted
// and a button request ends the application. That call comes last, when the error state has
// already been reset.
void Controller::ErrorDialogPaneClosed(const NSNotification&) {
  bool frontPanel = false;
  if (m_LastError == 6) {
    if (m_pScanControl) {
      m_pScanControl->DeleteAllPhotos();
      m_pScanControl->ResetForNewPage();
    }
    frontPanel = m_bButtonPushed;
  }
  // A communication fault or a jammed feeder is over once its sheet is.
  if (m_LastError == 7 || m_LastError == 12) {
    m_error = 0;
    if (m_pScanControl) m_pScanControl->ClearError();
  }
  m_LastError = 0;
  m_bErrorMessageDisplayed = false;
  if (frontPanel) myTerminate(nullptr);
}
