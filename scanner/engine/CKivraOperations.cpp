// The operations with steps of their own: the resets and defaults, the
// selection's clearing and the photos. The previews, zoom, saves, prints,
// pages and the rest wait for the scanner's source stage and answer "not
// implemented" until it stands.

#include "scanner/engine/CKivra.h"

void CKivra::ResetForNewPreview() {
  CoPostMessage(kIMwindowErase);
  CoPutValue(kIMautoSharpenEnabled, 1);
  CoPutValue(kIMsendAnalysisRects, 1);
  CoPostMessage(kIMresetPageInfo);
  m_pageChangeBlocked = 0;
  m_previewPageCount = 1;
  m_newPreviewPending = 1;
  m_error = 0;
}

void CKivra::TurnOffAutoStuff() {
  CoPutValue(kIMclick2SelectEnabled, 0);
  CoPutValue(kIMautoDeskewEnabled, 0);
  CoPutValue(kIMautoStraightenEnabled, 0);
  CoPutValue(kIMautoCropEnabled, 0);
  CoPutValue(kIMautoSelectEnabled, 0);
  CoPostMessage(kIMautoDeskewEnabled);
}

void CKivra::SetDefaults() {
  const EventHandler scope(this);
  CoPutValue(kIMhistogramOnPreview, 1);
  CoPutValue(kIMthresholdHistogramOnPreview, 1);
  CoPutValue(kIMblackWhiteScanChannel, 1);
  CoPutValue(kIMautoThresholdEnabled, 1);
  CoPutValue(kIMautoSharpenEnabled, 1);
  CoPutValue(kIMautoResolutionEnabled, 1);
  CoPutValue(kIMinvertColors, 0);
  CoPutValue(kIMdemoireEnabled, 0);
  CoPutValue(kIMnoiseReductionEnabled, 1);
  CoPutValue(kIMenhancedColorEnabled, 0);
  CoPutValue(kIMclick2SelectEnabled, 1);
  CoPutValue(kIMautoDeskewEnabled, 0);
  CoPutValue(kIMautoStraightenEnabled, 0);
  CoPutValue(kIMautoCropEnabled, 0);
  CoPutValue(kIMautoSelectEnabled, 1);
  CoPutDouble(kIMpercentScale, 100.0);
  CoPostMessage(kIMresetPageInfo);
}

HRESULT CKivra::ClearSelection() {
  const EventHandler scope(this);
  const bool multiPhoto = CollabInt(CoGetValue(kIMmultiPhotoEnabled)) != 0;
  if (multiPhoto && CollabInt(CoGetValue(kIMnumberOfPhotos)) > 1) return DeleteCurrentPhoto();
  CoPutValue(kIMselectionAspectLock, 0);
  if (multiPhoto) CoPostMessage(kIMdeleteAllPhotos);
  CoPutValue(kIMselectionRect, 0);
  TrectBase drawn;
  CoGetValue(kIMdrawRect, &drawn);
  CoPutValue(kIMwindowSelectionRect, drawn);
  CoPutValue(kIMselection, drawn);
  CoPostMessage(kIMautoType);
  m_selection = TrectBase();
  return S_OK;
}

HRESULT CKivra::DeleteCurrentPhoto() {
  const EventHandler scope(this);
  CoPostMessage(kIMdeleteCurrentPhoto);
  CoPutValue(kIMcurrentPhoto, CoGetValue(kIMcurrentPhoto));
  return S_OK;
}

HRESULT CKivra::DeleteAllPhotos() {
  const EventHandler scope(this);
  CoPostMessage(kIMdeleteAllPhotos);
  return ClearSelection();
}

// ---------------------------------------------------------------------------
// Waiting for the scanner's source stage.

HRESULT CKivra::Preview() { return E_NOTIMPL; }
HRESULT CKivra::Zoom() { return E_NOTIMPL; }
HRESULT CKivra::UnZoom() { return E_NOTIMPL; }
HRESULT CKivra::get_ImageType(std::int32_t*) { return E_NOTIMPL; }
HRESULT CKivra::put_ImageType(std::int32_t) { return E_NOTIMPL; }
HRESULT CKivra::put_FinalResolution(std::int32_t) { return E_NOTIMPL; }
HRESULT CKivra::put_Mirror(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::Click2Select(const tagPOINT*) { return E_NOTIMPL; }
HRESULT CKivra::get_SelectionRect(tagRECT*) { return E_NOTIMPL; }
HRESULT CKivra::put_SelectionRect(tagRECT) { return E_NOTIMPL; }
HRESULT CKivra::SelectAll() { return E_NOTIMPL; }
HRESULT CKivra::get_OutputWidth(double*) { return E_NOTIMPL; }
HRESULT CKivra::put_OutputWidth(double) { return E_NOTIMPL; }
HRESULT CKivra::get_OutputHeight(double*) { return E_NOTIMPL; }
HRESULT CKivra::put_OutputHeight(double) { return E_NOTIMPL; }
HRESULT CKivra::get_BlackWhiteScanChannel(std::int32_t*) { return E_NOTIMPL; }
HRESULT CKivra::put_BlackWhiteScanChannel(std::int32_t) { return E_NOTIMPL; }
HRESULT CKivra::get_SelectionWidth(double*) { return E_NOTIMPL; }
HRESULT CKivra::put_SelectionWidth(double) { return E_NOTIMPL; }
HRESULT CKivra::get_SelectionHeight(double*) { return E_NOTIMPL; }
HRESULT CKivra::put_SelectionHeight(double) { return E_NOTIMPL; }
HRESULT CKivra::put_InvertColors(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::HistogramData(std::int32_t*, std::int32_t*, std::int32_t*) { return E_NOTIMPL; }
HRESULT CKivra::HistogramDataBW(std::int32_t*) { return E_NOTIMPL; }
HRESULT CKivra::ResetControls() { return E_NOTIMPL; }
HRESULT CKivra::get_DrawRect(tagRECT*) { return E_NOTIMPL; }
HRESULT CKivra::get_RotateTo90(std::int32_t*) { return E_NOTIMPL; }
HRESULT CKivra::put_RotateTo90(std::int32_t) { return E_NOTIMPL; }
HRESULT CKivra::SaveToFile(std::int32_t, LPCOLESTR) { return E_NOTIMPL; }
HRESULT CKivra::put_DeepPixelEnabled(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::PaletteDataAlloc(tagLOGPALETTE**) { return E_NOTIMPL; }
HRESULT CKivra::get_ScannerSelectionRect(tagRECT*) { return E_NOTIMPL; }
HRESULT CKivra::put_ScannerSelectionRect(tagRECT) { return E_NOTIMPL; }
HRESULT CKivra::get_TwainImageInfo(KV_TWAIN_IMAGE_INFO*) { return E_NOTIMPL; }
HRESULT CKivra::put_XPAScanEnabled(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::get_ImageSize(double*) { return E_NOTIMPL; }
HRESULT CKivra::get_PixelColor(tagPOINT, KV_COLOR_VAL*) { return E_NOTIMPL; }
HRESULT CKivra::put_HighlightPixel(tagPOINT) { return E_NOTIMPL; }
HRESULT CKivra::put_ShadowPixel(tagPOINT) { return E_NOTIMPL; }
HRESULT CKivra::put_DemoireEnabled(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::put_PhotoNegativeEnabled(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::Print(void*) { return E_NOTIMPL; }
HRESULT CKivra::SaveToWIA() { return E_NOTIMPL; }
HRESULT CKivra::get_TotalPagesADFMultiPagePreview(std::int32_t*) { return E_NOTIMPL; }
HRESULT CKivra::get_CurrentPageADFMultiPagePreview(std::int32_t*) { return E_NOTIMPL; }
HRESULT CKivra::put_CurrentPageADFMultiPagePreview(std::int32_t) { return E_NOTIMPL; }
HRESULT CKivra::NextPageADFMultiPagePreview() { return E_NOTIMPL; }
HRESULT CKivra::PreviousPageADFMultiPagePreview() { return E_NOTIMPL; }
HRESULT CKivra::get_CanUnZoom(std::int8_t*) { return E_NOTIMPL; }
HRESULT CKivra::get_CopyScanEnabled(std::int8_t*) { return E_NOTIMPL; }
HRESULT CKivra::put_CopyScanEnabled(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::put_ADFDuplexEnabled(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::put_ADFEnabled(std::int8_t) { return E_NOTIMPL; }
HRESULT CKivra::PreviewToWIA() { return E_NOTIMPL; }
HRESULT CKivra::get_NetworkDeviceStatus(std::int32_t*) { return E_NOTIMPL; }
HRESULT CKivra::SetHighlightHuePixel(tagPOINT) { return E_NOTIMPL; }
HRESULT CKivra::GetAllPhotos(std::int32_t*, tagRECT**) { return E_NOTIMPL; }
HRESULT CKivra::AddPhoto(tagRECT) { return E_NOTIMPL; }
HRESULT CKivra::put_CurrentPhoto(std::int32_t) { return E_NOTIMPL; }
HRESULT CKivra::getPixelColor(tagPOINT, KV_COLOR_VAL*) { return E_NOTIMPL; }
HRESULT CKivra::VerifySelection() { return E_NOTIMPL; }
HRESULT CKivra::ResetSomeControls() { return E_NOTIMPL; }
HRESULT CKivra::SaveToFileWithCFURLRef(std::int32_t, const void*) { return E_NOTIMPL; }
HRESULT CKivra::get_PictHandle(const void**) { return E_NOTIMPL; }
