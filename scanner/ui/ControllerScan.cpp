// Scan and accept: the preview request.
#include "scanner/ui/Controller.h"
#include "scanner/ui/ScanPreview.h"

// Starts a preview scan: it takes the resolution from the menu, checks that the hardware can
// preview in the chosen way, prepares the engine and calls Preview(). The checks come before
// DeleteAllPhotos(), so a refused scan keeps the photos already there. The two resolution setters
// do nothing until both the engine and the menu exist.
void Controller::ResolutionMenu(NSObject*) {
  setResolution();
  if (mWindow && mScanView) mWindow->MakeFirstResponder(mScanView);
}

void Controller::setResolution() {
  if (!m_pScanControl || !mResolutionMenu) return;
  m_pScanControl->put_FinalResolution(mResolutionMenu->IntValue());
}

void Controller::validateResolution() {
  if (!m_pScanControl || !mResolutionMenu) return;
  std::int32_t engine = 0;
  m_pScanControl->get_FinalResolution(&engine);
  const std::int32_t typed = mResolutionMenu->IntValue();
  if (engine == typed) return;
  // The flag is true only for the length of this one call; an early return added between the two
  // assignments would leave it set.
  m_bDontUpdateUI = true;
  m_pScanControl->put_FinalResolution(typed);
  m_bDontUpdateUI = false;
}

void Controller::Scan(NSObject*) {
  if (m_error != 0 || !m_pScanControl) return;
  ScanControl& c = *m_pScanControl;
  m_nPages = 1;
  ResolutionMenu(nullptr);
  std::int8_t loaded = 0;
  std::int32_t type = 0;
  c.get_ADFReady(&loaded);
  c.get_HWScannerType(&type);
  // A feeder-only scanner cannot preview.
  if (type == 1) {
    DisplayErrorWithIdentifier(loaded ? "Err51" : "Err18");
    return;
  }
  std::int8_t apf = 0;
  c.get_isAPF(&apf);
  if (!m_bFlatbedScan) {
    if (!loaded) {
      DisplayErrorWithIdentifier("Err18");
      return;
    }
    if (!apf) {
      DisplayErrorWithIdentifier("Err51");
      return;
    }
    c.put_ADFEnabled(1);
  }
  if (!m_bButtonPushed) {
    c.put_MultiPhotoEnabled(1);
    c.put_AnalysisMode(KV_ANALYSIS_MODE(1));
  }
  if (mAcceptButton) mAcceptButton->SetKeyEquivalent("");
  // The cast gives null when the view is missing or of another type, so each use below tests it.
  auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView);
  if (preview) preview->SetPreviewing(true);
  std::int8_t faded = 0;
  c.get_AutoFadedColorEnabled(&faded);
  if (faded) c.put_AutoFadedColorEnabled(0);
  m_bValidData = false;
  m_bProfileLoaded = false;
  if (preview) preview->SizeAllowedRectToClient();
  c.DeleteAllPhotos();
  c.Preview();
  if (mProgress) {
    mProgress->SetHidden(false);
    mProgress->StartAnimation();
  }
  SelectViewSegment(0);
}
