// The window's refresh: the end of a preview and the accept button.
#include <string>

#include "scanner/ui/Controller.h"
#include "scanner/ui/ScanPreview.h"

void Controller::StopPreviewProgress(const NSNotification& n) {
  if (mProgress) {
    mProgress->StopAnimation();
    mProgress->SetHidden(true);
  }
  if (!m_pScanControl) return;
  ScanControl& c = *m_pScanControl;
  c.put_CancellationMode(1);
  if (m_error != 0) return;
  UpdateAcceptButton(n);
  auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView);
  if (preview) preview->SetPreviewing(false);
  std::int32_t type = 0;
  c.get_ImageType(&type);
  if (mRestoreFadedButton)
    mRestoreFadedButton->SetEnabled(!(m_bNegativesInUse || type == 5 || type == 6));
  for (const auto& control : std::initializer_list<std::shared_ptr<NSControl>>{
           mRotateRightButton, mRotateLeftButton, mResolutionMenu, mOutputTypeMenu, mSharpenButton,
           mDustScratchCheckBox}) {
    if (control) control->SetEnabled(true);
  }
  if (mAdaptiveLightingButton && (type == 0 || type == 5))
    mAdaptiveLightingButton->SetEnabled(true);
  m_bValidData = true;
}

void Controller::UpdateAcceptButton(const NSNotification&) {
  if (m_error != 0) return;
  std::int32_t n = 0;
  if (m_pScanControl && gsKivraPtr) {
    ScanControl& c = *m_pScanControl;
    c.get_NumberOfPhotos(&n);
    std::int8_t multi = 0;
    c.get_MultiPhotoEnabled(&multi);
    NSRect selection{};
    c.get_SelectionRect(&selection);
    if (!multi && NSIsEmptyRect(selection)) n = 0;
  }
  auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView);
  const bool image = preview && preview->HasImage();
  const auto count = [this](const char* key, std::int32_t number) {
    if (!mNumSelectionsText) return;
    // The table's text, its "%d" the number (no other directive is read).
    std::string text = Localized(key, "Display");
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    mNumSelectionsText->SetStringValue(text);
  };
  if (n == 0) {
    if (mAcceptButton) mAcceptButton->SetEnabled(true);
    NotBuilt("-setEnabled: of the toolbar's view and navigate items");
    if (mNumSelectionsText) mNumSelectionsText->SetStringValue("");
  } else if (n == 1) {
    if (m_currentSource == 1) {
      if (m_nPages == 1) count("OnePageFormat", 1);
    } else {
      count("OneImageFormat", 1);
    }
    NotBuilt("-setEnabled: of the toolbar's navigate item");
  }
  if (n >= 1 && image) {
    if (mAcceptButton) {
      mAcceptButton->SetEnabled(true);
      mAcceptButton->SetKeyEquivalent("\r");
    }
    NotBuilt("-setEnabled: of the toolbar's view item");
  }
  if (n >= 2 && image) {
    NotBuilt("-setEnabled: of the toolbar's navigate item");
    count("MultiImagesFormat", n);
  }
  if (m_bProfileLoaded && mAcceptButton) {
    mAcceptButton->SetEnabled(true);
    mAcceptButton->SetKeyEquivalent("\r");
  }
}
