// The operations with steps of their own: the defaults and resets, the
// previews and zoom, the settings whose change implies others, the sizes,
// the saves and prints, the selection, the photos, the pixel picks and
// histograms, and the feeder's multi-page preview.

#include "scanner/engine/CKivra.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/TransformMap.h"
#include "scanner/services/KivraErrors.h"

// Wipes the shown preview and the page state so that the next scan starts fresh. Preview calls it
// when a new preview is pending and settings are not being kept, and GoToPage calls it when a page
// change ends with error code 2 or higher. It also lifts the page-change block that TurnPage sets.
void CKivra::ResetForNewPreview() {
  CoPostMessage(kIMwindowErase);
  CoPutValue(kIMautoSharpenEnabled, 1);
  CoPutValue(kIMsendAnalysisRects, 1);
  CoPostMessage(kIMresetPageInfo);
  m_pageChangeBlocked = 0;
  // While the engine is busy, get_TotalPagesADFMultiPagePreview answers from this field, so it has
  // to hold a usable count before the scan starts.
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
  // Posted after the five values are written, so that whatever handles the message finds the final
  // settings.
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

// With several photos this removes the current one and stops there. Otherwise it frees the aspect
// lock, drops a lone photo and spreads the board's selection over the whole drawn area. With three
// photos, for example, one call goes to DeleteCurrentPhoto and leaves the selection steps below
// untouched.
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
  // m_selection stays empty although the board now holds the whole drawn area. The empty value
  // marks that the user has selected nothing, and get_SelectionRect and the save paths test for
  // it.
  m_selection = TrectBase();
  return S_OK;
}

HRESULT CKivra::DeleteCurrentPhoto() {
  const EventHandler scope(this);
  CoPostMessage(kIMdeleteCurrentPhoto);
  // Writes the photo number back to itself after the deletion, so that the board takes up the
  // photo now standing at that number.
  CoPutValue(kIMcurrentPhoto, CoGetValue(kIMcurrentPhoto));
  return S_OK;
}

HRESULT CKivra::DeleteAllPhotos() {
  const EventHandler scope(this);
  // The photos go first, because ClearSelection deletes just the current one while more than one
  // is counted.
  CoPostMessage(kIMdeleteAllPhotos);
  return ClearSelection();
}

// ---------------------------------------------------------------------------
// Resets.

void CKivra::AutomaticResolution() {
  // Picks the default resolution by source, in order of precedence: the XPA scan, then the feeder,
  // then the image type. Image type 0 takes the binary default and other types the contone one.
  // With both XPA and feeder flags on, the XPA default wins.
  COLLAB_MSG source = kIMdefaultFinalBinaryRes;
  if (CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0) {
    source = kIMdefaultFinalXPAResolution;
  } else if (CollabInt(CoGetValue(kIMadfEnabled)) != 0) {
    source = kIMdefaultProfileResolution;
  } else if (CollabInt(CoGetValue(kIMimageType)) != 0) {
    source = kIMdefaultFinalContoneRes;
  }
  CoPutValue(kIMfinalResolution, CoGetValue(source));
  // The XPA scan goes back to its remembered scale and other sources to 100 percent. The result is
  // also stored as the new default, so the two values agree afterwards.
  const double scale =
      CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0 ? m_percentScaleDefault : 100.0;
  CoPutDouble(kIMpercentScale, scale);
  CoPutDouble(kIMpercentScaleDefault, scale);
}

void CKivra::ResetBlackWhiteChannel() {
  const std::int32_t channel = CollabInt(CoGetValue(kIMdefaultBWScanChannel));
  // A default channel of 0 counts as not set and becomes 1, so this reset does not write 0 to the
  // board.
  CoPutValue(kIMblackWhiteScanChannel, channel != 0 ? channel : 1);
}

// The lighter reset, which Preview runs before a scan that does not keep settings. Unlike
// ResetControls it leaves sharpening, descreening and dust removal alone, does not test Busy, and
// starts no preview itself, so Preview can call it without recursion.
HRESULT CKivra::ResetSomeControls() {
  const EventHandler scope(this);
  // The message toggles, so it may be posted only when mirroring is on; posted otherwise it would
  // turn mirroring on.
  if (CollabInt(CoGetValue(kIMmirror)) != 0) CoPostMessage(kIMmirrorToggle);
  if (CollabInt(CoGetValue(kIMrotateTo90)) != 0) {
    CoPutValue(kIMrotateTo90, CoGetValue(kIMrotateStoredValue));
    CoPostMessage(kIMxpaRotation);
    CoPostMessage(kIMadfRotation);
  }
  CoPostMessage(kIMresetColorMatrix);
  CoPostMessage(kIMresetPhotoControls);
  CoPostMessage(kIMresetGamma);
  CoPutValue(kIMsendAnalysisRects, 1);
  CoPostMessage(kIMresetThreshold);
  ResetBlackWhiteChannel();
  CoPutValue(kIMselectionAspectLock, 0);
  // A resolution set by hand survives, because put_FinalResolution switches this flag off.
  if (CollabInt(CoGetValue(kIMautoResolutionEnabled)) != 0) AutomaticResolution();
  CoPutValue(kIMinvertColors, 0);
  return S_OK;
}

// The full reset. It does nothing while the engine is busy, and it can start a new preview of its
// own when descreening was on.
HRESULT CKivra::ResetControls() {
  if (Busy()) return S_OK;
  const EventHandler scope(this);
  if (CollabInt(CoGetValue(kIMmirror)) != 0) CoPostMessage(kIMmirrorToggle);
  if (CollabInt(CoGetValue(kIMrotateTo90)) != 0) {
    // Resetting the orientation would lose the small straightening angle, so the angle is read
    // before the message and written back after it. The two rotation messages follow once both
    // parts are settled.
    const COLLAB_VALUE angle = CoGetValue(kIMsmallAngleRotation);
    CoPostMessage(kIMresetOrientation);
    CoPutValue(kIMsmallAngleRotation, angle);
    CoPostMessage(kIMxpaRotation);
    CoPostMessage(kIMadfRotation);
  }
  CoPutValue(kIMkodachromeEnabled, m_kodachromeDefault);
  CoPutValue(kIMautoFadedColorEnabled, 0);
  CoPostMessage(kIMresetColorMatrix);
  CoPostMessage(kIMresetPhotoControls);
  CoPutValue(kIMenhancedColorEnabled, m_prefEnhancedColor);
  CoPostMessage(kIMresetGamma);
  CoPostMessage(kIMresetThreshold);
  ResetBlackWhiteChannel();
  CoPutValue(kIMautoSharpenEnabled, 1);
  CoPutValue(kIMautoResolutionEnabled, 1);
  CoPutValue(kIMselectionAspectLock, 0);
  if (CollabInt(CoGetValue(kIMautoResolutionEnabled)) != 0) AutomaticResolution();
  CoPutValue(kIMinvertColors, 0);
  // Remembered before the value is cleared, because the test below needs to know whether the
  // visible preview was made with descreening on.
  const bool demoire = CollabInt(CoGetValue(kIMdemoireEnabled)) != 0;
  CoPutValue(kIMdemoireEnabled, 0);
  CoPutValue(kIMsendAnalysisRects, 1);
  // A preview made with descreening no longer matches the settings, so it is erased and scanned
  // again. If descreening was off, or no valid window is shown, the reset costs no scan.
  if (demoire && CollabInt(CoGetValue(kIMwindowValid)) != 0) {
    CoPostMessage(kIMwindowErase);
    ClearSelection();
    Preview();
  }
  CoPutValue(kIMdustAndScratchEnabled, 0);
  CoPutValue(kIMdustAndScratchLevel, 2);
  CoPutValue(kIMretinexEnabled, 0);
  CoPostMessage(kIMresetRetinex);
  return S_OK;
}

HRESULT CKivra::get_CopyScanEnabled(std::int8_t* value) {
  if (value == nullptr) return E_POINTER;
  *value = m_copyScan != 0 ? 1 : 0;
  return S_OK;
}

HRESULT CKivra::put_CopyScanEnabled(std::int8_t value) {
  // The flag follows the argument (a copy scan switched off is off).
  m_copyScan = value != 0;
  if (value != 0) {
    TurnOffAutoStuff();
    return S_OK;
  }
  // SetDefaults and the page reset below may disturb exposure and threshold, so both are read
  // first and written back after those steps. Moving the writes up would expose the user's values
  // to the resets.
  const COLLAB_VALUE exposure = CoGetValue(kIMcrudeExposure);
  const COLLAB_VALUE threshold = CoGetValue(kIMblackWhiteThreshold);
  SetDefaults();
  // SetDefaults has just turned automatic cropping off, so this has to come after it.
  CoPutValue(kIMautoCropEnabled, 1);
  CoPutValue(kIMautoSelectEnabled, 1);
  CoPostMessage(kIMresetPageInfo);
  CoPutValue(kIMcrudeExposure, exposure);
  CoPutValue(kIMblackWhiteThreshold, threshold);
  CoPostMessage(kIMautoDeskewEnabled);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Preview and zoom.

void CKivra::RunPassToEnd() {
  m_suppressProgress = 1;
  CoPostMessage(kIMfinishPass);
  m_suppressProgress = 0;
}

// Starts a preview scan in one of three ways: with the scanner area locked, with the current
// settings kept, or with the controls reset. The two early exits, for error code 3 and for a busy
// engine, leave the preview flags as they were.
HRESULT CKivra::Preview() {
  const EventHandler scope(this);
  if (CollabInt(CoGetValue(kIMerrorCode)) == 3) {
    PutError(kivra_error::kScannerNotFound);
    return S_OK;
  }
  if (Busy()) return S_OK;
  m_autoNextPage = 0;
  CoPostMessage(kIMpreviewRequested);
  ImageEvent(7, 0, 0, 0, nullptr);
  TrectBase kept;
  // Read before the resets and the empty selection below, which may change the scan area; the
  // locked area is put back just before the scan starts.
  if (m_lockScannerSelection != 0) CoGetValue(kIMscanAreaRect, &kept);
  if (m_newPreviewPending != 0 && m_keepSettings == 0) ResetForNewPreview();
  // An empty rectangle clears m_selection and makes the board's selection the whole drawn area, so
  // an old selection does not limit the new preview.
  put_SelectionRect(tagRECT{});
  if (m_lockScannerSelection != 0) {
    TurnOffAutoStuff();
    // A locked area without height or width is not written back, and the area left by the steps
    // above stays in force.
    if (kept.Height() > 0 && kept.Width() > 0) CoPutValue(kIMscanAreaRect, kept);
    CoPostMessage(kIMpreviewStart);
  } else {
    if (m_keepSettings != 0) {
      CoPutValue(kIMsendAnalysisRects, 0);
    } else {
      ResetSomeControls();
    }
    CoPostMessage(kIMpreviewStart);
    // Clearing the selection and detecting the type come after the start message, since they
    // belong to the new preview. When settings are kept, both are skipped so that the user's
    // choices last.
    if (m_keepSettings == 0) {
      ClearSelection();
      if (CollabInt(CoGetValue(kIMautoTypeEnabled)) != 0) CoPostMessage(kIMautoType);
    }
  }
  m_previewExists = 1;
  m_zoomed = 0;
  m_demoireChangedWhileZoomed = 0;
  // The keep request serves one preview. A caller such as put_DemoireEnabled has to set it again
  // for the next.
  m_keepSettings = 0;
  return S_OK;
}

// Previews and waits for the pass to end before returning, with progress suppressed throughout.
// Preview itself returns S_OK even when it stops early, so the result is taken from the pending
// error instead.
HRESULT CKivra::PreviewToWIA() {
  EnterForeground();
  if (CollabInt(CoGetValue(kIMlampStatus)) == 0) ImageEvent(7, 0, 0, 0, nullptr);
  m_suppressProgress = 1;
  CoPostMessage(kIMresetPageInfo);
  Preview();
  CoPostMessage(kIMfinishPass);
  m_suppressProgress = 0;
  LeaveForeground();
  return ErrorPending() ? S_FALSE : S_OK;
}

HRESULT CKivra::Zoom() {
  const EventHandler scope(this);
  if (CollabInt(CoGetValue(kIMerrorCode)) == 3) {
    PutError(kivra_error::kScannerNotFound);
    return S_OK;
  }
  if (Busy()) return S_OK;
  m_error = 0;
  // The old zoomed preview is dropped before the new one is requested, so that the zoom does not
  // reuse it.
  CoPostMessage(kIMdropZoomedPreview);
  CoPostMessage(kIMzoom);
  m_zoomed = 1;
  m_uiEventAtPassEnd = 1;
  return S_OK;
}

HRESULT CKivra::UnZoom() {
  const EventHandler scope(this);
  if (Busy()) return S_OK;
  // Read before EnterForeground, which may change it. The foreground is left at the end only if
  // this call found the flag set, so a caller that had already entered it, such as SaveToFile, is
  // not pulled out halfway.
  const bool wasNotInForeground = m_notInForeground != 0;
  EnterForeground();
  m_suppressProgress = 1;
  // Descreening changed during the zoom makes the full preview out of date, so it is scanned
  // again. Otherwise the full view is redrawn without a new preview request.
  if (CollabInt(CoGetValue(kIMdemoireEnabled)) != 0 && m_demoireChangedWhileZoomed != 0) {
    Preview();
    CoPostMessage(kIMfinishPass);
    m_demoireChangedWhileZoomed = 0;
  } else if (CollabInt(CoGetValue(kIMzoomed)) != 0) {
    CoPutValue(kIMfullPreviewShown, 0);
    CoPostMessage(kIMwindowErase);
    TrectBase view;
    TrectBase drawn;
    CoGetValue(kIMselection, &view);
    CoGetValue(kIMdrawRect, &drawn);
    // A selection with no size, or one equal to the drawn area, means nothing in particular is
    // selected, so both selection values are set to the whole area. A real selection made in the
    // zoomed view is kept.
    if (view.Height() < 1 || view.Width() < 1 || view.EqualRect(drawn)) {
      CoPutValue(kIMwindowSelectionRect, drawn);
      CoPutValue(kIMselection, drawn);
    }
    CoPostMessage(kIMdrawRect);
    m_zoomed = 0;
    m_uiEventAtPassEnd = 1;
    CoPostMessage(kIMfinishPass);
  }
  m_suppressProgress = 0;
  if (wasNotInForeground) LeaveForeground();
  return S_OK;
}

// Answers 1 when a full preview is cached, the view is zoomed and the window is valid. The cached
// flag is judged by its low byte alone.
HRESULT CKivra::get_CanUnZoom(std::int8_t* value) {
  if (value == nullptr) return E_POINTER;
  const EventHandler scope(this);
  *value = static_cast<std::uint8_t>(CoGetValue(kIMfullPreviewCached)) != 0 &&
                   CollabInt(CoGetValue(kIMzoomed)) != 0 &&
                   CollabInt(CoGetValue(kIMwindowValid)) != 0
               ? 1
               : 0;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Settings with steps of their own.

namespace {

// The interface's image types on the board: type and sub-type (-1: the
// sub-type stays).
struct BoardType {
  std::int32_t type;
  std::int32_t subType;
};
// Indexed by the interface's image type, 0 to 7. InterfaceType is the way back, so a change here
// needs one there. Types 1 and 4 share the same pair, so a caller that sets 4 reads back 1.
const BoardType kBoardTypes[] = {{3, -1}, {4, 3},  {4, 2},  {4, 1},
                                 {4, 3},  {2, -1}, {0, -1}, {1, -1}};

std::int32_t InterfaceType(std::int32_t type, std::int32_t subType) {
  switch (type) {
    case 0:
      return 6;
    case 1:
      return 7;
    case 2:
      return 5;
    case 4:
      // Type 4 is told apart by its sub-type: 1 gives 3, 3 gives 1, and other sub-types give 2.
      return subType == 1 ? 3 : subType == 3 ? 1 : 2;
    default:
      return 0;
  }
}

}  // namespace

HRESULT CKivra::put_ImageType(std::int32_t value) {
  if (Busy()) return S_OK;
  const EventHandler scope(this);
  if (value < 0 || value > 7) return S_OK;
  const BoardType& board = kBoardTypes[value];
  // The sub-type goes first so that it is in place when the type changes. For a type marked -1 the
  // old sub-type stays on the board.
  if (board.subType >= 0) CoPutValue(kIMpaletteType, board.subType);
  CoPutValue(kIMimageType, board.type);
  return S_OK;
}

HRESULT CKivra::get_ImageType(std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  *value =
      InterfaceType(CollabInt(CoGetValue(kIMimageType)), CollabInt(CoGetValue(kIMpaletteType)));
  return S_OK;
}

HRESULT CKivra::put_FinalResolution(std::int32_t value) {
  if (Busy()) return S_OK;
  const EventHandler scope(this);
  CoPutValue(kIMfinalResolution, value);
  // A resolution chosen by hand ends the automatic one; otherwise the next ResetSomeControls, run
  // by Preview, would overwrite it.
  CoPutValue(kIMautoResolutionEnabled, 0);
  return S_OK;
}

HRESULT CKivra::put_InvertColors(std::int8_t value) {
  if (Busy()) return S_OK;
  const EventHandler scope(this);
  CoPutValue(kIMinvertColors, value);
  return S_OK;
}

// Runs `change` with the three automatic adjustments off, then puts them
// back.
template <class Change>
void CKivra::WithoutAutomatics(Change change) {
  const COLLAB_MSG ids[] = {kIMautoExposureEnabled, kIMautoColorEnabled, kIMautoThresholdEnabled};
  COLLAB_VALUE kept[3];
  for (int i = 0; i < 3; ++i) {
    // Each setting is read before it is switched off, and the same index puts it back later. There
    // is no guard object, so `change` has to return normally for the settings to be restored.
    kept[i] = CoGetValue(ids[i]);
    CoPutValue(ids[i], 0);
  }
  change();
  for (int i = 0; i < 3; ++i) CoPutValue(ids[i], kept[i]);
}

HRESULT CKivra::put_Mirror(std::int8_t value) {
  if (Busy()) return S_OK;
  const EventHandler scope(this);
  // The pass is run to its end inside the call, so the mirrored image is finished before the
  // automatic adjustments come back on.
  WithoutAutomatics([&] {
    CoPutValue(kIMmirror, value);
    RunPassToEnd();
  });
  return S_OK;
}

HRESULT CKivra::put_RotateTo90(std::int32_t value) {
  const EventHandler scope(this);
  // Takes quarter turns, not degrees. A value of 5 gives 5 % 4 = 1 and so 90 degrees; if the board
  // already stands at 90, then 90 / 90 = 1 matches and nothing is posted.
  const std::int32_t quarter = value % 4;
  COLLAB_MSG message = kIMrotateSetDefault;
  if (quarter == 1) message = kIMrotateSet90;
  if (quarter == 2) message = kIMrotateSet180;
  if (quarter == 3) message = kIMrotateSet270;
  if (quarter == CollabInt(CoGetValue(kIMrotateTo90)) / 90) return S_OK;
  WithoutAutomatics([&] { CoPostMessage(message); });
  return S_OK;
}

HRESULT CKivra::get_RotateTo90(std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  const EventHandler scope(this);
  *value = CollabInt(CoGetValue(kIMrotateTo90)) / 90;
  return S_OK;
}

HRESULT CKivra::put_BlackWhiteScanChannel(std::int32_t value) {
  const EventHandler scope(this);
  if (value >= 0 && value <= 5) CoPutValue(kIMblackWhiteScanChannel, value);
  return S_OK;
}

HRESULT CKivra::get_BlackWhiteScanChannel(std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  const EventHandler scope(this);
  const std::int32_t board = CollabInt(CoGetValue(kIMblackWhiteScanChannel));
  // A board value outside 0 to 5 leaves the caller's variable untouched while S_OK is still
  // returned, so callers should set it beforehand.
  if (board >= 0 && board <= 5) *value = board;
  return S_OK;
}

HRESULT CKivra::put_DemoireEnabled(std::int8_t value) {
  const EventHandler scope(this);
  const std::int32_t current = CollabInt(CoGetValue(kIMdemoireEnabled));
  if (current == 0 && m_zoomed != 0) m_demoireChangedWhileZoomed = 1;
  // Compared as on or off, not as numbers, so that writing 1 over another non-zero value does not
  // cause a needless scan.
  if ((value != 0) == (current != 0)) return S_OK;
  // Has to be set before Preview, which would otherwise reset the controls and the selection that
  // the user sees.
  m_keepSettings = 1;
  CoPutValue(kIMdemoireEnabled, value);
  if (m_zoomed != 0 || m_previewExists != 0) Preview();
  return S_OK;
}

HRESULT CKivra::put_DeepPixelEnabled(std::int8_t value) {
  const EventHandler scope(this);
  const std::int32_t before = CollabInt(CoGetValue(kIMdeepPixelEnabled));
  CoPutValue(kIMdeepPixelEnabled, value);
  // A new preview is needed only when the state really flips and the scanner offers the feature.
  // This preview does not ask to keep settings, so it runs ResetSomeControls on the way.
  if ((value != 0) != (before != 0) && CollabInt(CoGetValue(kIMdeepPixelAvailable)) != 0) {
    if (value != 0) CoPutValue(kIMautoExposureEnabled, 1);
    if (m_previewExists != 0) Preview();
  }
  return S_OK;
}

HRESULT CKivra::put_PhotoNegativeEnabled(std::int8_t value) {
  if (Busy()) return S_OK;
  const EventHandler scope(this);
  CoPutValue(kIMphotoNegativeEnabled, value);
  FirePreferences();
  return S_OK;
}

HRESULT CKivra::put_XPAScanEnabled(std::int8_t value) {
  if (Busy()) return S_OK;
  const EventHandler scope(this);
  if (value == CollabInt(CoGetValue(kIMxpaScanEnabled))) return S_OK;
  // The XPA scan excludes both the feeder and descreening, so switching it on turns those off
  // first. put_ADFEnabled keeps the other side of the rule between XPA and feeder.
  if (value != 0) {
    if (CollabInt(CoGetValue(kIMadfEnabled)) != 0) CoPutValue(kIMadfEnabled, 0);
    if (CollabInt(CoGetValue(kIMdemoireEnabled)) != 0) CoPutValue(kIMdemoireEnabled, 0);
  }
  CoPutValue(kIMxpaScanEnabled, value);
  // Done in both directions: photos and the negative setting belong to the former source and are
  // dropped when it changes.
  CoPutValue(kIMphotoNegativeEnabled, 0);
  DeleteAllPhotos();
  return S_OK;
}

HRESULT CKivra::put_ADFEnabled(std::int8_t value) {
  if (CollabInt(CoGetValue(kIMadfAvailable)) == 0) return S_FALSE;
  // Scanner type 1 does not allow the feeder to be switched off, and S_FALSE tells the caller that
  // nothing changed.
  if (value == 0 && CollabInt(CoGetValue(kIMhwScannerType)) == 1) return S_FALSE;
  const EventHandler scope(this);
  LeaveForeground();
  if (value != 0 && CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0) {
    CoPutValue(kIMxpaScanEnabled, 0);
  }
  CoPutValue(kIMadfEnabled, value);
  return S_OK;
}

HRESULT CKivra::put_ADFDuplexEnabled(std::int8_t value) {
  // Without software control of duplex the request is dropped, yet the caller still gets S_OK.
  if (CollabInt(CoGetValue(kIMhasADFDuplexSWControl)) != 0) CoPutValue(kIMuseADFDuplex, value);
  return S_OK;
}

HRESULT CKivra::get_NetworkDeviceStatus(std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  // The interface's numbers have a gap: board values 3 and 4 become 4 and 5. Other board values
  // leave the caller's variable as it was.
  switch (CollabInt(CoGetValue(kIMnetworkDeviceStatus))) {
    case 1:
      *value = 1;
      break;
    case 2:
      *value = 2;
      break;
    case 3:
      *value = 4;
      break;
    case 4:
      *value = 5;
      break;
    default:
      break;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Sizes.

HRESULT CKivra::GetLength(COLLAB_MSG id, double* value) {
  if (value == nullptr) return E_POINTER;
  const EventHandler scope(this);
  // The board converts other units itself. For pixels the length is read in inches and multiplied
  // by the final resolution: 8.5 inches at 300 give 2550.
  if (CollabInt(CoGetValue(kIMoutputUnits)) != UNITS_PIXELS) {
    *value = CoGetDouble(id);
    return S_OK;
  }
  // The units change for a moment just to make this reading, so m_mute is raised around both
  // switches. The units must be back at pixels before it drops.
  m_mute = 1;
  CoPutValue(kIMoutputUnits, UNITS_INCHES);
  *value = CoGetDouble(id) * CollabInt(CoGetValue(kIMfinalResolution));
  CoPutValue(kIMoutputUnits, UNITS_PIXELS);
  m_mute = 0;
  return S_OK;
}

HRESULT CKivra::PutLength(COLLAB_MSG id, double value) {
  const EventHandler scope(this);
  if (CollabInt(CoGetValue(kIMoutputUnits)) != UNITS_PIXELS) {
    CoPutDouble(id, value);
    return S_OK;
  }
  const std::int32_t resolution = CollabInt(CoGetValue(kIMfinalResolution));
  CoPutValue(kIMoutputUnits, UNITS_INCHES);
  // The reverse of GetLength: 2550 pixels at 300 are stored as 8.5 inches. A resolution of 0
  // stores 0.0 rather than dividing by it.
  CoPutDouble(id, resolution != 0 ? value / resolution : 0.0);
  CoPutValue(kIMoutputUnits, UNITS_PIXELS);
  return S_OK;
}

HRESULT CKivra::get_SelectionWidth(double* value) { return GetLength(kIMselectionWidth, value); }
HRESULT CKivra::put_SelectionWidth(double value) { return PutLength(kIMselectionWidth, value); }
HRESULT CKivra::get_SelectionHeight(double* value) { return GetLength(kIMselectionHeight, value); }
HRESULT CKivra::put_SelectionHeight(double value) { return PutLength(kIMselectionHeight, value); }
HRESULT CKivra::get_OutputWidth(double* value) { return GetLength(kIMoutputWidth, value); }
HRESULT CKivra::put_OutputWidth(double value) { return PutLength(kIMoutputWidth, value); }
HRESULT CKivra::get_OutputHeight(double* value) { return GetLength(kIMoutputHeight, value); }
HRESULT CKivra::put_OutputHeight(double value) { return PutLength(kIMoutputHeight, value); }

HRESULT CKivra::get_ImageSize(double* value) {
  if (value == nullptr) return E_POINTER;
  const EventHandler scope(this);
  double size = CoGetDouble(kIMimageSizeGB) * 1000.0;
  // The size is in megabytes. Under 1 MB the gigabyte figure is too coarse, so the megabyte value
  // is read instead: 0.0005 GB gives 0.5 and takes that path, while 0.25 GB gives 250 and does
  // not. The limit, also held in gigabytes, caps the result.
  if (size < 1.0) size = CoGetDouble(kIMimageSizeMB);
  const double limit = CoGetDouble(kIMimageSizeLimit) * 1000.0;
  *value = size < limit ? size : limit;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Final output.

bool CKivra::NeedsFeederPreview() {
  // True when the best-quality feeder path is on, the feeder is of type 0 and no preview has been
  // made yet. SaveToFile and Print then preview the page before the final pass.
  return m_previewExists == 0 && m_bestQualityAPF != 0 &&
         CollabInt(CoGetValue(kIMadfEnabled)) != 0 && CollabInt(CoGetValue(kIMadfType)) == 0;
}

HRESULT CKivra::SaveToFile(std::int32_t fileType, LPCOLESTR fileName) {
  if (Busy()) return S_FALSE;
  // SaveToFileWithCFURLRef passes a dummy name to get past this test, having stored its URL in
  // m_saveFileURL first.
  if (fileName == nullptr || fileName[0] == 0) return E_INVALIDARG;
  m_autoNextPage = 0;
  EnterForeground();
  if (NeedsFeederPreview()) {
    m_suppressProgress = 1;
    CoPostMessage(kIMresetPageInfo);
    Preview();
    CoPostMessage(kIMfinishPass);
    m_suppressProgress = 0;
    // A failed preview stops the save before a file name is stored, and the foreground is left on
    // this path too.
    if (ErrorPending()) {
      LeaveForeground();
      return S_FALSE;
    }
  }
  m_fileName = CComBSTR(fileName);
  CoPutValue(kIMsaveFileType, fileType);
  // With neither a selection nor a preview the whole area is saved. Once a preview exists, an
  // empty m_selection is left as it is.
  if (!Positive(m_selection) && m_previewExists == 0) SelectAll();
  COLLAB_VALUE analysis = 0;
  if (m_wiaScan != 0) {
    // Automatic selection is held off during a WIA save so that it cannot replace the area chosen
    // by the caller. The old value returns after the save.
    analysis = CoGetValue(kIMautoSelectEnabled);
    CoPutValue(kIMautoSelectEnabled, 0);
  }
  if (m_zoomed != 0) {
    UnZoom();
  } else if (CollabInt(CoGetValue(kIMretinexEnabled)) != 0) {
    // The retinex stage prepares its values when they are read.
    CoGetValue(20231);
    CoGetValue(20232);
  }
  CoPostMessage(kIMprepareFinal);
  CoPostMessage(kIMsaveToFile);
  if (m_wiaScan != 0) CoPutValue(kIMautoSelectEnabled, analysis);
  // Forgets the preview just used, so that NeedsFeederPreview holds again and the next save
  // previews its own page.
  if (m_previewExists != 0 && m_bestQualityAPF != 0 && CollabInt(CoGetValue(kIMadfEnabled)) != 0 &&
      CollabInt(CoGetValue(kIMadfType)) == 0) {
    m_previewExists = 0;
  }
  LeaveForeground();
  return S_OK;
}

HRESULT CKivra::SaveToFileWithCFURLRef(std::int32_t fileType, const void* url) {
  m_saveFileURL = url;
  // The save's own result: a save refused (busy, or an error before the
  // final pass) is not a success.
  return SaveToFile(fileType, L"Dummy Name");
}

HRESULT CKivra::SaveToWIA() {
  const EventHandler scope(this);
  // Despite the name, true means that no preview exists; automatic selection is then switched off
  // for the save and put back after it.
  const bool keep = m_previewExists == 0;
  COLLAB_VALUE analysis = 0;
  if (keep) {
    analysis = CoGetValue(kIMautoSelectEnabled);
    CoPutValue(kIMautoSelectEnabled, 0);
  }
  if (!Positive(m_selection) && m_previewExists == 0) SelectAll();
  CoPostMessage(kIMprepareFinal);
  CoPostMessage(kIMwiaSave);
  if (keep) CoPutValue(kIMautoSelectEnabled, analysis);
  return S_OK;
}

HRESULT CKivra::Print(void* printJob) {
  const EventHandler scope(this);
  if (NeedsFeederPreview()) {
    EnterForeground();
    m_suppressProgress = 1;
    CoPostMessage(kIMresetPageInfo);
    Preview();
    CoPostMessage(kIMfinishPass);
    m_suppressProgress = 0;
    // Cleared even when the preview failed, so the next print previews again.
    m_previewExists = 0;
    LeaveForeground();
    if (ErrorPending()) return S_FALSE;
    CoPostMessage(kIMprepareFinal);
    CoPutValue(kIMprintImage, reinterpret_cast<COLLAB_VALUE>(printJob));
    return S_OK;
  }
  CoPostMessage(kIMprepareFinal);
  const bool feeder =
      CollabInt(CoGetValue(kIMadfEnabled)) != 0 && CollabInt(CoGetValue(kIMadfReady)) != 0;
  // Writing the job to one of these values is what starts the print. The feeder prints its pages
  // together only when it is both enabled and ready; otherwise one image is printed.
  CoPutValue(feeder ? kIMprintAllPages : kIMprintImage, reinterpret_cast<COLLAB_VALUE>(printJob));
  return S_OK;
}

HRESULT CKivra::get_PictHandle(const void** handle) {
  if (handle == nullptr) return E_POINTER;
  // The order matters: the final image is prepared, then rendered, and the handle is read last.
  CoPostMessage(kIMprepareFinal);
  CoPostMessage(kIMrenderToPicture);
  *handle = reinterpret_cast<const void*>(CoGetValue(kIMpictHandle));
  return S_OK;
}

HRESULT CKivra::PaletteDataAlloc(tagLOGPALETTE** palette) {
  if (palette == nullptr) return E_POINTER;
  const EventHandler scope(this);
  const COLLAB_VALUE crop = CoGetValue(kIMautoCropEnabled);
  // Automatic cropping is off while the map is read, so that asking for the palette does not set
  // off a crop. It is restored before any early return.
  CoPutValue(kIMautoCropEnabled, 0);
  const auto* map = CollabRecord<TransformMap>(CoGetValue(kIMdestinationMap));
  CoPutValue(kIMautoCropEnabled, crop);
  *palette = nullptr;
  if (map == nullptr || map->fPalette == nullptr || map->fPalette->count == 0) return S_OK;
  const ThtPalette& colours = *map->fPalette;
  // At most 256 colours are copied. The block takes a 4-byte header and 4 bytes per colour, so 256
  // colours need 1028 bytes. On success it belongs to the caller. An image without a palette gives
  // a null pointer and S_OK.
  const std::size_t n = colours.count < 256 ? colours.count : 256;
  Ptr block = NewPtr(static_cast<Size>(4 + 4 * n));
  if (block == nullptr) return E_OUTOFMEMORY;
  auto* out = reinterpret_cast<tagLOGPALETTE*>(block);
  out->palVersion = 0x300;
  out->palNumEntries = static_cast<std::uint16_t>(n);
  auto* entries = reinterpret_cast<std::uint8_t*>(block) + 4;
  for (std::size_t i = 0; i < n; ++i) {
    entries[4 * i] = static_cast<std::uint8_t>(colours.entries[i].red);
    entries[4 * i + 1] = static_cast<std::uint8_t>(colours.entries[i].green);
    entries[4 * i + 2] = static_cast<std::uint8_t>(colours.entries[i].blue);
    entries[4 * i + 3] = 0;
  }
  *palette = out;
  return S_OK;
}

HRESULT CKivra::get_TwainImageInfo(KV_TWAIN_IMAGE_INFO* info) {
  if (info == nullptr) return E_POINTER;
  // The flag covers the inner block, whose braces make the EventHandler end before the flag drops.
  // Returning from inside the block would leave the flag raised.
  m_twainInfoRead = 1;
  HRESULT result = S_OK;
  {
    const EventHandler scope(this);
    if (!Positive(m_selection) && m_previewExists == 0) SelectAll();
    KV_TWAIN_IMAGE_INFO out;
    std::int32_t type = 0;
    get_ImageType(&type);
    const std::int32_t resolution = CollabInt(CoGetValue(kIMfinalResolution));
    const auto available = static_cast<std::int8_t>(CoGetValue(kIMadfAvailable));
    // With automatic cropping the size is reported as 0 by 0. A feeder of type 0 without a preview
    // reports the full extent in pixels. Other cases take the size and scale from the destination
    // map.
    if (CollabInt(CoGetValue(kIMautoCropEnabled)) != 0) {
      out = KV_TWAIN_IMAGE_INFO{
          resolution, 0,         0,
          0,          0,         type,
          1.0,        available, static_cast<std::int8_t>(CoGetValue(kIMadfReady))};
    } else if (m_previewExists == 0 && CollabInt(CoGetValue(kIMadfEnabled)) != 0 &&
               CollabInt(CoGetValue(kIMadfType)) == 0) {
      out = KV_TWAIN_IMAGE_INFO{resolution,
                                0,
                                0,
                                CollabInt(CoGetValue(kIMxExtentPixel)),
                                CollabInt(CoGetValue(kIMyExtentPixel)),
                                type,
                                1.0,
                                available,
                                static_cast<std::int8_t>(CoGetValue(kIMadfReady))};
    } else {
      const auto* map = CollabRecord<TransformMap>(CoGetValue(kIMdestinationMap));
      // Reading the map can raise an error, so this is tested after the read. S_FALSE then leaves
      // the caller's record untouched.
      if (ErrorPending()) {
        result = S_FALSE;
      } else if (map != nullptr) {
        const bool ready =
            CollabInt(CoGetValue(kIMadfEnabled)) != 0 && CollabInt(CoGetValue(kIMadfReady)) != 0;
        // The map's scale is a percentage and the interface wants a factor, so 50 becomes 0.5.
        out = KV_TWAIN_IMAGE_INFO{resolution,
                                  0,
                                  0,
                                  map->fWidth,
                                  map->fHeight,
                                  type,
                                  map->fXScale / 100.0,
                                  available,
                                  static_cast<std::int8_t>(ready)};
      } else {
        out = KV_TWAIN_IMAGE_INFO{};
        out.scale = 1.0;
      }
    }
    if (result == S_OK) *info = out;
  }
  m_twainInfoRead = 0;
  return result;
}

// ---------------------------------------------------------------------------
// Selection.

HRESULT CKivra::put_SelectionRect(tagRECT value) {
  const EventHandler scope(this);
  // m_selection keeps what the caller gave, even when empty, while the board receives the drawn
  // area in its place. AdjustSelectionRect runs last, on the values just written.
  m_selection = FromRect(value);
  CoPutValue(kIMselectionRect, 0);
  TrectBase rect = m_selection;
  if (!Positive(rect)) CoGetValue(kIMdrawRect, &rect);
  CoPutValue(kIMwindowSelectionRect, rect);
  CoPutValue(kIMselection, rect);
  AdjustSelectionRect();
  return S_OK;
}

HRESULT CKivra::get_SelectionRect(tagRECT* value) {
  if (value == nullptr) return E_POINTER;
  const EventHandler scope(this);
  TrectBase rect = m_selection;
  // With a selection the board's rectangle is returned, since it may have been adjusted after it
  // was set. Without one, the drawn area stands in until a preview exists; after that the empty
  // rectangle is returned.
  if (Positive(m_selection)) {
    CoGetValue(kIMselection, &rect);
  } else if (m_previewExists == 0) {
    CoGetValue(kIMdrawRect, &rect);
  }
  *value = ToRect(rect);
  return S_OK;
}

HRESULT CKivra::SelectAll() {
  const EventHandler scope(this);
  CoPutValue(kIMselectionAspectLock, 0);
  CoPutValue(kIMselectionRect, 0);
  TrectBase drawn;
  CoGetValue(kIMdrawRect, &drawn);
  // Unlike ClearSelection, this records the drawn area as a real selection, so later tests of
  // m_selection find one.
  m_selection = drawn;
  CoPutValue(kIMselection, drawn);
  CoPutValue(kIMwindowSelectionRect, drawn);
  CoPostMessage(kIMautoType);
  return S_OK;
}

HRESULT CKivra::Click2Select(const tagPOINT* point) {
  if (point == nullptr) return E_POINTER;
  const EventHandler scope(this);
  const Tpoint click(point->x, point->y);
  // Writing the point makes the board look for an item there, and the rectangle read next is the
  // answer. If nothing is found, m_selection stays empty and the board falls back to the drawn
  // area.
  CoPutValue(kIMclickSelectPoint, click);
  TrectBase found;
  CoGetValue(kIMclickSelectRect, &found);
  m_selection = found;
  TrectBase rect = found;
  if (!Positive(found)) {
    CoPutValue(kIMselectionRect, 0);
    CoGetValue(kIMdrawRect, &rect);
  } else {
    CoPutValue(kIMselectionRect, 1);
  }
  CoPutValue(kIMwindowSelectionRect, rect);
  CoPutValue(kIMselection, rect);
  return S_OK;
}

HRESULT CKivra::VerifySelection() {
  // Before a preview exists, this turns an empty selection into the drawn area, by way of
  // get_SelectionRect.
  if (m_previewExists == 0) {
    tagRECT rect;
    get_SelectionRect(&rect);
    m_selection = FromRect(rect);
  }
  return S_OK;
}

HRESULT CKivra::get_DrawRect(tagRECT* value) {
  if (value == nullptr) return E_POINTER;
  const EventHandler scope(this);
  TrectBase drawn;
  CoGetValue(kIMdrawRect, &drawn);
  *value = ToRect(drawn);
  return S_OK;
}

HRESULT CKivra::put_ScannerSelectionRect(tagRECT value) {
  const EventHandler scope(this);
  if (value.bottom - value.top < 1 || value.right - value.left <= 0) return ClearSelection();
  CoPutValue(kIMscanAreaRect, FromRect(value));
  return S_OK;
}

HRESULT CKivra::get_ScannerSelectionRect(tagRECT* value) {
  if (value == nullptr) return E_POINTER;
  const EventHandler scope(this);
  TrectBase rect;
  // Without a preview and a made selection the caller gets the default rectangle. Otherwise the
  // scan rectangle is moved by the scan offset: a left edge of 100 with an offset of 20 becomes
  // 120.
  if (m_previewExists != 0 && CollabInt(CoGetValue(kIMselectionMade)) == 1) {
    CoGetValue(kIMfinalScanRect, &rect);
    std::int32_t offset[3] = {0, 0, 0};
    CoGetValue(kIMscanOffset, offset, 3);
    rect.left += offset[0];
    rect.right += offset[0];
    rect.top += offset[1];
    rect.bottom += offset[1];
  }
  *value = ToRect(rect);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Photos.

HRESULT CKivra::AddPhoto(tagRECT rect) {
  const EventHandler scope(this);
  const TrectBase photo = FromRect(rect);
  // An empty rectangle adds nothing; it asks the board to save the state of the current photo.
  if (!Positive(photo)) {
    CoPostMessage(kIMsavePhotoState);
  } else {
    CoPutValue(kIMaddPhotoRect, photo);
  }
  return S_OK;
}

HRESULT CKivra::put_CurrentPhoto(std::int32_t value) {
  const EventHandler scope(this);
  EnterForeground();
  // The current photo's state is saved before the switch, while the board still points at it.
  if (CollabInt(CoGetValue(kIMhasPreview)) != 0 && CollabInt(CoGetValue(kIMselectionMade)) != 0) {
    CoPostMessage(kIMsavePhotoState);
  }
  // The interface counts photos from 0 and the board from 1, so 0 selects photo 1.
  CoPutValue(kIMcurrentPhoto, value + 1);
  RunPassToEnd();
  LeaveForeground();
  return S_OK;
}

HRESULT CKivra::GetAllPhotos(std::int32_t* count, tagRECT** rects) {
  if (count == nullptr || rects == nullptr) return E_POINTER;
  *count = 0;
  *rects = nullptr;
  // The outputs are already 0 and null here, so a busy engine looks like an empty list and the
  // caller has nothing to free.
  if (Busy()) return S_OK;
  const std::int32_t n = CollabInt(CoGetValue(kIMnumberOfPhotos));
  if (n <= 0) return S_OK;
  // A rectangle takes 16 bytes, so three photos need 48. The size is worked out in 64 bits to keep
  // a large count from overflowing. The caller takes over the block.
  Ptr block = NewPtr(static_cast<Size>(16 * static_cast<std::int64_t>(n)));
  if (block == nullptr) return E_OUTOFMEMORY;
  auto* out = reinterpret_cast<tagRECT*>(block);
  for (std::int32_t i = 1; i <= n; ++i) {
    // The index, counted from 1, must be written before the rectangle is read, because it chooses
    // which photo the next reading describes.
    CoPutValue(kIMphotoIndex, i);
    TrectBase rect;
    CoGetValue(kIMphotoIndexRect, &rect);
    out[i - 1] = ToRect(rect);
  }
  *count = n;
  *rects = out;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Pixel picks and histograms.

bool CKivra::ProbePixel(tagPOINT point, Tpixel* pixel) {
  Tpixel probe;
  probe.x = point.x;
  probe.y = point.y;
  // The position goes out in the pixel record, reading kIMreadPixel samples it, and the same
  // record then holds the colour. On failure false is returned and `pixel` is unchanged. The probe
  // stays on the board, where the highlight and shadow messages pick it up.
  CoPutValue(kIMpixelValue, probe);
  if (CollabInt(CoGetValue(kIMreadPixel)) == 0) return false;
  if (pixel != nullptr) CoGetValue(kIMpixelValue, pixel);
  return true;
}

HRESULT CKivra::put_HighlightPixel(tagPOINT point) {
  const EventHandler scope(this);
  if (ProbePixel(point, nullptr)) CoPostMessage(kIMsetHighlightFromPixel);
  return S_OK;
}

HRESULT CKivra::put_ShadowPixel(tagPOINT point) {
  const EventHandler scope(this);
  if (ProbePixel(point, nullptr)) CoPostMessage(kIMsetShadowFromPixel);
  return S_OK;
}

HRESULT CKivra::SetHighlightHuePixel(tagPOINT point) {
  const EventHandler scope(this);
  if (ProbePixel(point, nullptr)) CoPostMessage(kIMsetHighlightHueFromPixel);
  return S_OK;
}

HRESULT CKivra::get_PixelColor(tagPOINT point, KV_COLOR_VAL* color) {
  if (color == nullptr) return E_POINTER;
  const EventHandler scope(this);
  Tpixel pixel;
  // If the pixel cannot be read, the colour is left as the caller had it and S_OK is still
  // returned.
  if (ProbePixel(point, &pixel)) {
    color->red = pixel.value.red;
    color->green = pixel.value.green;
    color->blue = pixel.value.blue;
  }
  return S_OK;
}

HRESULT CKivra::getPixelColor(tagPOINT point, KV_COLOR_VAL* color) {
  return get_PixelColor(point, color);
}

HRESULT CKivra::HistogramData(std::int32_t* red, std::int32_t* green, std::int32_t* blue) {
  if (red == nullptr && green == nullptr && blue == nullptr) return E_POINTER;
  const EventHandler scope(this);
  // Each array given must have room for 4096 counts. A null pointer skips that channel, as long as
  // one of the three is given.
  if (red != nullptr) CoGetValue(kIMhistogramRed, red, 4096);
  if (green != nullptr) CoGetValue(kIMhistogramGreen, green, 4096);
  if (blue != nullptr) CoGetValue(kIMhistogramBlue, blue, 4096);
  return S_OK;
}

HRESULT CKivra::HistogramDataBW(std::int32_t* counts) {
  if (counts == nullptr) return E_POINTER;
  const EventHandler scope(this);
  CoGetValue(kIMbwHistogram, counts, 4096);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The feeder's multi-page preview.

HRESULT CKivra::get_TotalPagesADFMultiPagePreview(std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  if (Busy()) {
    *value = m_previewPageCount;
    return S_OK;
  }
  const EventHandler scope(this);
  *value = CollabInt(CoGetValue(kIMtotalPagesADFMultiPagePreview));
  return S_OK;
}

HRESULT CKivra::get_CurrentPageADFMultiPagePreview(std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  if (Busy()) {
    *value = m_adfPreviewPage;
    return S_OK;
  }
  const EventHandler scope(this);
  // The page is remembered so that a call made while the engine is busy can be answered without
  // asking the board.
  m_adfPreviewPage = CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview));
  *value = m_adfPreviewPage;
  return S_OK;
}

void CKivra::GoToPage(std::int32_t page) {
  // m_tracking is raised for the whole page change, including the reset after an error, and drops
  // at the end.
  m_tracking = 1;
  CoPutValue(kIMcurrentPageADFMultiPagePreview, page);
  if (CollabInt(CoGetValue(kIMerrorCode)) >= 2) ResetForNewPreview();
  m_tracking = 0;
}

HRESULT CKivra::put_CurrentPageADFMultiPagePreview(std::int32_t value) {
  const EventHandler scope(this);
  if (Busy()) return S_OK;
  GoToPage(value);
  return S_OK;
}

HRESULT CKivra::TurnPage(std::int32_t step) {
  { const EventHandler flush(this); }
  // The short EventHandler scope above has already ended here, so Busy is judged after its work is
  // done.
  if (Busy()) return S_OK;
  const std::int32_t current = CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview));
  const std::int32_t total = CollabInt(CoGetValue(kIMtotalPagesADFMultiPagePreview));
  if (total <= 1) return S_OK;
  // Stops at either end: on page 3 of 3 a forward step does nothing, and neither does a backward
  // step on page 1.
  if (step > 0 ? current >= total : current <= 1) return S_OK;
  // The first step from a zoomed view just returns to the full view and blocks page changes. Later
  // steps are ignored until the block is lifted, as ResetForNewPreview does.
  if (m_zoomed != 0) {
    UnZoom();
    m_pageChangeBlocked = 1;
    return S_OK;
  }
  if (m_pageChangeBlocked != 0) return S_OK;
  // Set before the change starts, so that a page query made while the engine is busy already gives
  // the new number.
  m_adfPreviewPage = current + step;
  GoToPage(m_adfPreviewPage);
  return S_OK;
}

HRESULT CKivra::NextPageADFMultiPagePreview() { return TurnPage(1); }
HRESULT CKivra::PreviousPageADFMultiPagePreview() { return TurnPage(-1); }
