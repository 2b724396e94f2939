// The selection map: conversions, output sizes and published values,
// window layout, zoom and unzoom, the final rectangle, rotation and the
// photos of a page.

#include "scanner/engine/TselMap.h"

#include "scanner/engine/SelMapHook.h"

#include <cmath>
#include <memory>

namespace {

// Ids the map uses that have no name of their own.
constexpr COLLAB_MSG kEmptyRectId = 20489;
constexpr COLLAB_MSG kScanAreaChosen = 20579;
constexpr COLLAB_MSG kSpeedModeReflective = 20623;
constexpr COLLAB_MSG kSpeedModeNegative = 20624;

// Rounded half away from zero.
std::int32_t Round(double x) {
  return static_cast<std::int32_t>(x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

bool Empty(const TrectBase& r) { return r.Width() <= 0 || r.Height() <= 0; }

// The published ids in the order the map publishes them (after the unzoom
// request).
const COLLAB_MSG kPublished[] = {
    kIMoutputUnits,
    kIMdrawRect,
    kIMselection,
    kIMwindowSelectionRect,
    kIMbedSelectionRect,
    kIMwindowTrackingRect,
    kIMscanAreaRect,
    kIMselectionRect,
    kIMphotoStateRestored,
    kIMfinalScanRect,
    kIMselectionWidth,
    kIMselectionHeight,
    kIMimageSizeGB,
    kIMimageSizeMB,
    kIMimageSizeLimit,
    kIMoutputWidth,
    kIMoutputHeight,
    kIMpercentScale,
    kIMlockOutputWidth,
    kIMlockOutputHeight,
    kIMaspectLock,
    kIMselectionAspectLock,
    kIMzoomed,
    kIMzoomLimited,
    kIMpixelLimitExceeded,
    kIMselectionPixelWidth,
    kIMselectionPixelHeight,
    kIMclickSelectPoint,
    kIMdeskewOffset,
    kEmptyRectId,
    kIMdeskewResolution,
    kIMdeskewSize,
    kIMdeskewMargin,
    kIMspeedModeRect,
    kIMpercentScaleDefault,
    kIMcurrentPhoto,
    kIMnumberOfPhotos,
    kIMaddPhotoRect,
    kIMdeleteCurrentPhoto,
    kIMdeletePhotoState,
    kIMphotoIndexRect,
    kIMaddAnalysisRect,
    kIMaddAnalysisSkew,
    kIMaddAnalysisType,
    kIMphotoIndex,
};

// The messages the map reacts to besides the allowed rectangle. Those it
// publishes itself (the unzoom request, the deletion of the current photo)
// reach it as their publisher and are not subscribed again.
const COLLAB_MSG kSubscribed[] = {
    kIMpreviewStart,
    kIMzoom,
    kIMadfEnabled,
    20468,
    20469,
    20470,
    kIMprepareFinal,
    kIMpreviewWidth,
    kIMpreviewHeight,
    kIMpreviewEndedEarly,
    kIMcachedPageChanged,
    kIMfinalResolution,
    kIMimageType,
    kIMautoStraightenEnabled,
    kIMautoDeskewEnabled,
    kIMsavePhotoState,
    kIMrestorePhotoState,
    kIMresetPageInfo,
    kIMdeleteAllPhotos,
    kIMaddPhoto,
    kIMphotosAdded,
    kIManalysisCropRect,
    kIMsmallAngleRotation,
    kIMrotateTo90,
    kIMrotateClockwise,
    kIMrotateCounterClockwise,
    kIMrotateSetDefault,
    kIMrotateSet90,
    kIMrotateSet180,
    kIMrotateSet270,
    kIMresetOrientation,
    kIMmirrorToggle,
    kIMmirrorEffective,
    kIMxExtent,
    kIMyExtent,
    kIMfullPreviewShown,
    kIMzoomPreviewCached,
    kIMbedWidth,
    kIMbedHeight,
    kIMsmallAngleStep,
    kIMrotateStoredValue,
};

// The process-wide guard of RestoreState.
bool gRestoring = false;

std::unique_ptr<cCollaborator> MakeTselMap(cCollabMap* board) {
  return std::make_unique<TselMap>(board);
}

const bool kRegistered = (orv::engine::SetSelMapMaker(&MakeTselMap), true);

}  // namespace

TselMap::TselMap(cCollabMap* board) : cCollaborator(board) {
  (void)kRegistered;
  // Publications first: the map hears some of its own ids (the unzoom
  // request, the photo deletion), and publishing an id it already listens
  // to would run its reaction on a map not yet laid out.
  CoPublish(kIMunzoom);
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  for (COLLAB_MSG id : kSubscribed) CoSubscribe(id);
  // The allowed rectangle is delivered once now.
  CoSubscribeAndUpdate(kIMallowedRect);
}

TselMap::~TselMap() = default;

// ---------------------------------------------------------------------------
// Conversions.

void TselMap::windowToBed(TrectBase& r) const {
  r.OffsetRect(-m_originX, -m_originY);
  r.left = Round(r.left * m_xScale);
  r.right = Round(r.right * m_xScale);
  r.top = Round(r.top * m_yScale);
  r.bottom = Round(r.bottom * m_yScale);
}

void TselMap::bedToWindow(TrectBase& r) const {
  r.left = Round(r.left / m_xScale);
  r.right = Round(r.right / m_xScale);
  r.top = Round(r.top / m_yScale);
  r.bottom = Round(r.bottom / m_yScale);
  r.OffsetRect(m_originX, m_originY);
}

double TselMap::unitsToInches(double x) {
  switch (m_units) {
    case 1:
      return x;
    case 2:
      return x / 2.54;
    case 3:
      return x / 72.0;
    case 4: {
      const std::int32_t r = CollabInt(CoGetValue(kIMfinalResolution));
      return r != 0 ? x / r : 0.0;
    }
    default:
      return 0.0;
  }
}

double TselMap::inchesToUnits(double x) {
  m_pixelLimitExceeded = 0;
  switch (m_units) {
    case 1:
      return x;
    case 2:
      return x * 2.54;
    case 3:
      return x * 72.0;
    case 4: {
      const double pixels = CollabInt(CoGetValue(kIMfinalResolution)) * x + 0.5;
      if (Round(pixels) > 32767) m_pixelLimitExceeded = 1;
      return std::trunc(pixels);
    }
    default:
      return 0.0;
  }
}

COLLAB_VALUE TselMap::lengthInUnits(double bedUnits, bool width) {
  const double keep = width ? m_keepX : m_keepY;
  return DoubleToFix(inchesToUnits(bedUnits * keep / 300.0));
}

double TselMap::lengthFromUnits(COLLAB_VALUE value, bool width) {
  const double bed = unitsToInches(FixToDouble(CollabInt(value))) * 300.0;
  const double keep = width ? m_keepX : m_keepY;
  return keep != 0 ? bed / keep : bed;
}

TrectBase TselMap::rotateToView(const TrectBase& in) const {
  TrectBase r = in;
  if (m_mirror != 0) r.MirrorRect(true, m_drawRect);
  const std::int32_t hd = m_drawRect.Height();
  const std::int32_t wd = m_drawRect.Width();
  switch (m_rotation) {
    case 0:
      return r;
    case 90:
      return Trect(r.left, hd - r.bottom, r.right, hd - r.top);
    case 180:
      return Trect(hd - r.bottom, wd - r.right, hd - r.top, wd - r.left);
    case 270:
      return Trect(wd - r.right, r.top, wd - r.left, r.bottom);
    default:
      return TrectBase();
  }
}

TrectBase TselMap::rotateFromView(const TrectBase& r) const {
  const std::int32_t hd = m_drawRect.Height();
  const std::int32_t wd = m_drawRect.Width();
  TrectBase out;
  switch (m_rotation) {
    case 0:
      out = r;
      break;
    case 90:
      out = Trect(hd - r.right, r.top, hd - r.left, r.bottom);
      break;
    case 180:
      out = Trect(hd - r.bottom, wd - r.right, hd - r.top, wd - r.left);
      break;
    case 270:
      out = Trect(r.left, wd - r.bottom, r.right, wd - r.top);
      break;
    default:
      break;
  }
  if (m_mirror != 0) out.MirrorRect(true, m_drawRect);
  return out;
}

std::int32_t TselMap::bedWidth() { return Round(CoGetDouble(kIMxExtent) * 300.0); }
std::int32_t TselMap::bedHeight() { return Round(CoGetDouble(kIMyExtent) * 300.0); }
bool TselMap::autoCrop() { return CollabInt(CoGetValue(kIMautoCropEnabled)) != 0; }
bool TselMap::previewExists() { return CollabInt(CoGetValue(kIMhasPreview)) != 0; }
bool TselMap::cachedRescan() {
  return CollabInt(CoGetValue(kIMrescanCapable)) != 0 &&
         CollabInt(CoGetValue(kIMnoRescanActive)) == 0;
}

// `r` fitted into the allowed rectangle (its sides exchanged for a view
// turned by a quarter).
TrectBase TselMap::fitted(const TrectBase& r) const {
  TrectBase allowed = m_allowedRect;
  if (m_rotation == 90 || m_rotation == 270) {
    allowed =
        Trect(m_allowedRect.top, m_allowedRect.left, m_allowedRect.top + m_allowedRect.Width(),
              m_allowedRect.left + m_allowedRect.Height());
  }
  TrectBase out = r;
  out.FitRect(allowed);
  return out;
}

// ---------------------------------------------------------------------------
// Output and image size.

void TselMap::updateSize() {
  const double r = CollabInt(CoGetValue(kIMfinalResolution));
  double bytes = m_outWidth * m_outHeight * r * r / 90000.0;
  switch (CollabInt(CoGetValue(kIMimageType))) {
    case 0:
    case 1:
      bytes *= 0.125;
      break;
    case 3:
      bytes *= 3;
      break;
    default:
      break;
  }
  if (bytes > 33553408000000.0) bytes = 33553408000000.0;
  if (bytes == m_imageBytes) return;
  m_imageBytes = bytes;
  CoPostMessage(kIMimageSizeGB);
  CoPostMessage(kIMimageSizeMB);
  CoPostMessage(kIMimageSizeChanged);
}

void TselMap::putScale(double s, const TrectBase* moves) {
  m_scale = s < 0.1 ? 0.1 : s > 24.0 ? 24.0 : s;
  bool widthChanged = false;
  bool heightChanged = false;
  if (m_aspectLock == 0) {
    if (m_selWidth > 0 && m_scale * m_selWidth < 30) {
      m_scale = 30 / m_selWidth;
      widthChanged = true;
    }
    if (m_selHeight > 0 && m_selHeight * m_scale < 30) {
      m_scale = 30 / m_selHeight;
      heightChanged = true;
    }
    if (m_lockWidth == 0 && m_lockHeight == 0) {
      updateWidth();
      updateHeight();
      CoPostMessage(kIMoutputWidth);
      updateSize();
      if (widthChanged) CoPostMessage(kIMselectionWidth);
      if (heightChanged) CoPostMessage(kIMselectionHeight);
      if (widthChanged || heightChanged) CoPostMessage(kIMselection);
      CoPostMessage(kIMpercentScale);
      return;
    }
  }
  const std::int32_t bedW = bedWidth();
  const std::int32_t bedH = bedHeight();
  TrectBase r = m_bedSelection;
  auto heightAt = [&] {
    return static_cast<std::int32_t>(std::trunc(m_outHeight / m_scale + 0.5));
  };
  auto widthAt = [&] { return static_cast<std::int32_t>(std::trunc(m_outWidth / m_scale + 0.5)); };
  std::int32_t h = heightAt();
  std::int32_t w = widthAt();
  const bool topMoved = moves != nullptr && moves->top != 0;
  const bool leftMoved = moves != nullptr && moves->left != 0;
  const bool otherMoved = moves != nullptr && (moves->bottom != 0 || moves->right != 0);
  if (topMoved) {
    r.top = r.bottom - h;
    if (leftMoved) {
      r.left = r.right - w;
    } else {
      r.right = r.left + w;
    }
  } else if (leftMoved) {
    r.left = r.right - w;
    r.bottom = r.top + h;
  } else if (otherMoved) {
    r.bottom = r.top + h;
    r.right = r.left + w;
  }
  if (m_lockWidth != 0) {
    bool fixed = false;
    if (r.left < 0) {
      m_scale = m_outWidth / r.right;
      fixed = true;
      w = widthAt();
      h = heightAt();
      r.left = r.right - w;
    } else if (bedW < r.right) {
      m_scale = m_outWidth / (bedW - r.left);
      fixed = true;
      w = widthAt();
      h = heightAt();
      r.right = r.left + w;
    }
    if (fixed) {
      if (topMoved) {
        r.top = r.bottom - h;
      } else {
        r.bottom = r.top + h;
      }
    }
    m_bedSelection = r;
  }
  if (m_lockHeight != 0) {
    bool fixed = false;
    if (r.top < 0) {
      m_scale = m_outHeight / r.bottom;
      fixed = true;
      w = widthAt();
      h = heightAt();
      r.top = r.bottom - h;
    } else if (bedH < r.bottom) {
      m_scale = m_outHeight / (bedH - r.top);
      fixed = true;
      w = widthAt();
      h = heightAt();
      r.bottom = r.top + h;
    }
    if (fixed) {
      if (leftMoved) {
        r.left = r.right - w;
      } else {
        r.right = r.left + w;
      }
    }
    m_bedSelection = r;
  }
  // Into the window.
  TrectBase window = m_bedSelection;
  bedToWindow(window);
  const TrectBase before = window;
  if (window.right > m_drawRect.right) window.OffsetRect(m_drawRect.right - window.right, 0);
  if (window.bottom > m_drawRect.bottom) window.OffsetRect(0, m_drawRect.bottom - window.bottom);
  window.IntersectRect(m_drawRect);
  m_windowSelection = window;
  TrectBase candidate = m_bedSelection;
  if (!window.EqualRect(before)) {
    candidate = window;
    windowToBed(candidate);
  }
  if (m_selWidth != candidate.Width() || m_selWidth != m_bedSelection.Width()) {
    m_bedSelection = candidate;
    m_windowSelection = candidate;
    bedToWindow(m_windowSelection);
    m_selWidth = candidate.Width();
    widthChanged = true;
  }
  if (m_selHeight != candidate.Height() || m_selHeight != m_bedSelection.Height()) {
    m_bedSelection = candidate;
    m_windowSelection = candidate;
    bedToWindow(m_windowSelection);
    m_selHeight = candidate.Height();
    heightChanged = true;
  }
  if (widthChanged) CoPostMessage(kIMselectionWidth);
  if (heightChanged) CoPostMessage(kIMselectionHeight);
  if (widthChanged || heightChanged) CoPostMessage(kIMselection);
  CoPostMessage(kIMpercentScale);
}

void TselMap::putSelectionRect(const TrectBase* given) {
  const TrectBase old = m_bedSelection;
  m_hasSelection = given != nullptr;
  TrectBase r = m_drawRect;
  if (given != nullptr && !Empty(*given))
    r = m_unrotatedInput != 0 ? *given : rotateFromView(*given);
  const bool crop = autoCrop();
  if (crop && !Empty(m_cropRect) && m_cropScalesTaken == 0) {
    if (m_cropRect.Width() != 0 && m_drawRect.Width() != 0) {
      m_xScale = static_cast<double>(m_cropRect.Width()) / m_drawRect.Width();
    }
    if (m_cropRect.Height() != 0 && m_drawRect.Height() != 0) {
      m_yScale = static_cast<double>(m_cropRect.Height()) / m_drawRect.Height();
    }
    m_cropBase = m_cropRect;
    m_cropScalesTaken = 1;
  }
  m_windowSelection = r;
  m_bedSelection = r;
  windowToBed(m_bedSelection);
  if (crop) m_cropSelection = m_bedSelection;
  TrectBase moves = Trect(old.top - m_bedSelection.top, old.left - m_bedSelection.left,
                          old.bottom - m_bedSelection.bottom, old.right - m_bedSelection.right);
  if (given == nullptr && m_lockWidth == 0 && m_lockHeight == 0) return;
  double s = m_scale;
  if (!previewExists()) {
    if (CollabInt(CoGetValue(kIMmultiPhotoEnabled)) != 0) moves = TrectBase();
  } else if (m_aspectLock != 0) {
    const double newWidth = m_bedSelection.Width();
    const double newHeight = m_bedSelection.Height();
    const double dw = std::fabs(newWidth - old.Width());
    const double dh = std::fabs(newHeight - old.Height());
    if (dw != 0 || dh != 0) {
      s = dw > dh ? m_outWidth / newWidth : m_outHeight / newHeight;
    } else {
      const double fromWidth = std::fabs(std::trunc(m_outWidth + 0.5) - newWidth);
      const double fromHeight = std::fabs(std::trunc(m_outHeight + 0.5) - newHeight);
      s = fromWidth > fromHeight ? m_outWidth / newWidth : m_outHeight / newHeight;
    }
  } else if (m_lockWidth != 0) {
    s = m_outWidth / m_bedSelection.Width();
  } else if (m_lockHeight != 0) {
    s = m_outHeight / m_bedSelection.Height();
  }
  putScale(s, &moves);
  if (m_lockWidth == 0) updateWidth();
  if (m_lockHeight == 0) updateHeight();
}

// A selection given on the bed is kept as given, not as the window pixels
// it was shown with turned back into bed units: the window is a tenth of
// the bed or less, and its round trip would move every edge by up to half
// a window pixel (five bed units and more). Only without a lock: a locked
// output size moves the edges by its own rule.
void TselMap::keepBedSelection(const TrectBase& bed) {
  if (m_lockWidth != 0 || m_lockHeight != 0 || m_aspectLock != 0) return;
  TrectBase drawn = m_drawRect;
  windowToBed(drawn);
  TrectBase exact = bed;
  exact.IntersectRect(drawn);
  if (Empty(exact) || exact.EqualRect(m_bedSelection)) return;
  m_bedSelection = exact;
  updateWidth();
  updateHeight();
}

void TselMap::putAspectLock(std::uint8_t b) { m_aspectLock = m_lockWidth = m_lockHeight = b; }

void TselMap::updateKeep() {
  m_keepX = m_keepY = 1.0;
  if (CollabInt(CoGetValue(kIMautoStraightenEnabled)) == 0 &&
      CollabInt(CoGetValue(kIMautoDeskewEnabled)) == 0) {
    return;
  }
  const double ax = m_straightenCropLead[0];
  const double ay = m_straightenCropLead[1];
  if (ax != 0) m_keepX = (ax - m_straightenCropTrail[0]) / ax;
  if (ay != 0) m_keepY = (ay - m_straightenCropTrail[1]) / ay;
}

// ---------------------------------------------------------------------------
// Window layout.

void TselMap::updateAllowedRect() {
  if (m_allowedApplied != 0) return;
  calcPreviewDrawRect(false);
  CoPostMessage(kIMdrawRect);
  m_windowSelection = m_drawRect;
  m_bedSelection = m_drawRect;
  windowToBed(m_bedSelection);
  CoPostMessage(kIMselection);
  updateWidth();
  updateHeight();
  m_allowedApplied = !Empty(m_bedSelection);
}

void TselMap::calcPreviewDrawRect(bool newPage) {
  const std::int32_t bedW = bedWidth();
  const std::int32_t bedH = bedHeight();
  if (bedW < 1 || bedH < 1 || Empty(m_allowedRect)) return;
  if (previewExists() || newPage) {
    m_drawRect = Trect(0, 0, bedH, bedW);
  } else {
    m_allowedRect = Trect(0, 0, bedH / 10, bedW / 10);
    m_drawRect = m_allowedRect;
  }
  m_drawRect.FitRect(m_allowedRect);
  m_originX = m_drawRect.left;
  m_originY = m_drawRect.top;
  m_xScale = m_drawRect.Width() != 0 ? static_cast<double>(bedW) / m_drawRect.Width() : 1.0;
  m_yScale = m_drawRect.Height() != 0 ? static_cast<double>(bedH) / m_drawRect.Height() : 1.0;
}

void TselMap::putBedSize() {
  CoPutDouble(kIMbedWidth, m_scanArea.Width() / 300.0 * m_scale);
  CoPutDouble(kIMbedHeight, m_scanArea.Height() / 300.0 * m_scale);
}

void TselMap::putPreviewSize() {
  CoPutValue(kIMpreviewWidth, m_drawRect.Width());
  CoPutValue(kIMpreviewHeight, m_drawRect.Height());
}

void TselMap::xExtentChanged() {
  const std::int32_t bedW = bedWidth();
  if (m_drawRect.Width() != 0) m_xScale = static_cast<double>(bedW) / m_drawRect.Width();
  m_scanArea.right = bedW;
}

void TselMap::yExtentChanged() {
  const std::int32_t bedW = bedWidth();
  const std::int32_t bedH = bedHeight();
  m_scanArea = Trect(0, 0, bedH != 0 ? bedH : 3510, bedW != 0 ? bedW : 2550);
  CoPutValue(kIMscanRect, m_scanArea);
  if (!cachedRescan()) putBedSize();
  const bool feeder =
      CollabInt(CoGetValue(kIMuseADFDuplex)) != 0 ||
      (CollabInt(CoGetValue(kIMadfEnabled)) != 0 && CollabInt(CoGetValue(kIMadfType)) == 0);
  if (feeder) {
    m_bedSelection = m_scanArea;
    m_windowSelection = m_scanArea;
    bedToWindow(m_windowSelection);
    if (previewExists()) {
      const TrectBase view = rotateToView(m_windowSelection);
      putSelectionRect(&view);
      putPreviewSize();
    } else {
      m_drawRect = m_windowSelection;
    }
  } else {
    m_drawRect.bottom = m_drawRect.top + CollabInt(CoGetValue(kIMpreviewHeight));
  }
  CoPostMessage(kIMdrawRect);
  if (m_drawRect.Height() != 0) {
    m_yScale = static_cast<double>(m_scanArea.Height()) / m_drawRect.Height();
  }
  if (m_windowSelection.Height() > m_drawRect.Height()) {
    m_windowSelection.bottom = m_windowSelection.top + m_drawRect.Height();
    m_bedSelection = m_windowSelection;
    windowToBed(m_bedSelection);
    CoPostMessage(kIMselection);
  }
  if (m_windowTracking.Height() > m_drawRect.Height()) {
    m_windowTracking.bottom = m_windowTracking.top + m_drawRect.Height();
    m_bedTracking = m_windowTracking;
    windowToBed(m_bedTracking);
    CoPostMessage(kIMwindowSelectionRect);
  }
}

void TselMap::announceLayout() {
  CoPostMessage(kIMwindowErase);
  CoPostMessage(kIMdrawRect);
  if (m_hasSelection != 0) CoPostMessage(kIMselection);
  CoPostMessage(kIMwindowSelectionRect);
}

// ---------------------------------------------------------------------------
// Lengths across and down: one body for each pair.

struct TselMap::Axis {
  double TselMap::*sel;         // selection length, bed units
  double TselMap::*out;         // output length, bed units
  std::uint8_t TselMap::*lock;  // output length locked
  double TselMap::*keep;        // share kept after deskewing
  double TselMap::*windowScale;
  std::int32_t TrectBase::*low;   // left or top
  std::int32_t TrectBase::*high;  // right or bottom
  COLLAB_MSG selectionId;
  COLLAB_MSG outputId;
  bool originNeedsCrop;  // the preview's origin follows only with automatic crop
};

const TselMap::Axis TselMap::kAcross = {&TselMap::m_selWidth,  &TselMap::m_outWidth,
                                        &TselMap::m_lockWidth, &TselMap::m_keepX,
                                        &TselMap::m_xScale,    &TrectBase::left,
                                        &TrectBase::right,     kIMselectionWidth,
                                        kIMoutputWidth,        false};
const TselMap::Axis TselMap::kDown = {&TselMap::m_selHeight,  &TselMap::m_outHeight,
                                      &TselMap::m_lockHeight, &TselMap::m_keepY,
                                      &TselMap::m_yScale,     &TrectBase::top,
                                      &TrectBase::bottom,     kIMselectionHeight,
                                      kIMoutputHeight,        true};

namespace {

std::int32_t Length(const TrectBase& r, std::int32_t TrectBase::*low,
                    std::int32_t TrectBase::*high) {
  return r.*high - r.*low;
}

}  // namespace

void TselMap::updateLength(const Axis& a) {
  const double length = Length(m_bedSelection, a.low, a.high);
  if (length * m_scale == this->*a.out) return;
  this->*a.sel = length;
  CoPostMessage(a.selectionId);
  this->*a.out = this->*a.sel * m_scale;
  CoPostMessage(a.outputId);
  updateSize();
}

void TselMap::updateWidth() { updateLength(kAcross); }
void TselMap::updateHeight() { updateLength(kDown); }

void TselMap::putLength(const Axis& a, double x) {
  const double current = this->*a.sel;
  if (current - x > 0 && current - x < 1) x -= 0.5;
  const std::int32_t length = Round(x > 30 ? x : 30);
  TrectBase r = m_bedSelection;
  r.*a.high = r.*a.low + length;
  TrectBase moves;
  moves.*a.high = m_bedSelection.*a.high - r.*a.high;
  if (m_aspectLock != 0 || this->*a.lock != 0) {
    const double s = this->*a.out / length;
    if (s != m_scale) putScale(s, &moves);
    return;
  }
  TrectBase bed = m_drawRect;
  windowToBed(bed);
  const std::int32_t excess = r.*a.high - bed.*a.high;
  if (excess > 0) {
    r.*a.low -= excess;
    r.*a.high -= excess;
  }
  r.IntersectRect(bed);
  checkLength(a, r);
  this->*a.sel = Length(r, a.low, a.high);
  m_bedSelection = r;
  m_windowSelection = r;
  bedToWindow(m_windowSelection);
  CoPostMessage(kIMselection);
  this->*a.out = this->*a.sel * m_scale;
  CoPostMessage(a.outputId);
  updateSize();
}

void TselMap::putWidth(double x) { putLength(kAcross, x); }
void TselMap::putHeight(double x) { putLength(kDown, x); }

// Grows `r` a bed unit at a time (the far edge first, then the near one
// once the far one stands at the preview's edge) until its output is 3
// pixels long, in at most 100 steps.
void TselMap::checkLength(const Axis& a, TrectBase& r) {
  const std::int32_t units = m_units;
  m_units = 4;
  TrectBase bed = m_drawRect;
  windowToBed(bed);
  bool far = true;
  for (int step = 0; step < 100; ++step) {
    const double pixels =
        inchesToUnits(Length(r, a.low, a.high) * (this->*a.keep) / 300.0 * m_scale);
    if (pixels >= 3) break;
    const TrectBase before = r;
    if (far) {
      r.*a.high += 1;
    } else {
      r.*a.low -= 1;
    }
    r.IntersectRect(bed);
    if (r.EqualRect(before)) far = false;
  }
  m_units = units;
}

void TselMap::putFinalLength(const Axis& a, const Axis& other, double x) {
  if (x < 0) x = 0;
  this->*a.out = x;
  putScale(this->*a.sel != 0 ? x / (this->*a.sel) : m_scale);
  CoPostMessage(a.outputId);
  this->*other.out = this->*other.sel * m_scale;
  CoPostMessage(other.outputId);
  updateSize();
}

void TselMap::putFinalWidth(double x) { putFinalLength(kAcross, kDown, x); }
void TselMap::putFinalHeight(double x) { putFinalLength(kDown, kAcross, x); }

void TselMap::putPreviewLength(const Axis& a, std::int32_t n) {
  if (Length(m_drawRect, a.low, a.high) == n) return;
  const TrectBase selection = m_bedSelection;
  const TrectBase tracking = m_bedTracking;
  TrectBase bed = m_drawRect;
  windowToBed(bed);
  const std::int32_t bedLength = Length(bed, a.low, a.high);
  if (bedLength != 0 && n != 0) this->*a.windowScale = static_cast<double>(bedLength) / n;
  m_drawRect.*a.high = m_drawRect.*a.low + n;
  if (CoGetDouble(kIMsmallAngleRotation) != 0 && m_zoomState == 1 &&
      CollabInt(CoGetValue(kIMscanMode)) == 16 && (!a.originNeedsCrop || autoCrop())) {
    m_originX = m_drawRect.left - Round(selection.left / m_xScale);
    m_originY = m_drawRect.top - Round(selection.top / m_yScale);
  }
  m_windowSelection = selection;
  bedToWindow(m_windowSelection);
  m_windowTracking = tracking;
  bedToWindow(m_windowTracking);
  CoPostMessage(kIMselection);
  CoPostMessage(kIMwindowSelectionRect);
  CoPostMessage(kIMdrawRect);
}

void TselMap::putPreviewWidth(std::int32_t w) { putPreviewLength(kAcross, w); }
void TselMap::putPreviewHeight(std::int32_t h) { putPreviewLength(kDown, h); }

// ---------------------------------------------------------------------------
// Preview, zoom, unzoom, final.

void TselMap::preview(bool newPage) {
  m_zoomed = 0;
  m_xScale = m_yScale = m_scale = m_defaultScale;
  m_photoMode = 0;
  m_rotation = CollabInt(CoGetValue(kIMrotateTo90));
  m_skewAngle = 0;
  m_emptyRect = TrectBase();
  m_cropMargins[0] = m_cropMargins[1] = 0;
  m_straightenSource[0] = m_straightenSource[1] = 0;
  m_straightenCropLead[0] = m_straightenCropLead[1] = 0;
  m_straightenCropTrail[0] = m_straightenCropTrail[1] = 0;
  m_cropScalesTaken = 0;
  m_cropRect = TrectBase();
  calcPreviewDrawRect(newPage);
  CoPostMessage(kIMwindowErase);
  CoPostMessage(kIMpercentScale);
  CoPostMessage(kIMdrawRect);
  if (m_hasSelection != 0) CoPostMessage(kIMselection);
  CoPostMessage(kIMwindowSelectionRect);
  const std::int32_t bedW = bedWidth();
  const std::int32_t bedH = bedHeight();
  m_scanArea = Trect(0, 0, bedH != 0 ? bedH : 3510, bedW != 0 ? bedW : 2550);
  CoPutValue(kIMscanRect, m_scanArea);
  putPreviewSize();
  updateWidth();
  updateHeight();
  if (!cachedRescan()) putBedSize();
  CoGetValue(kIMscanRect, &m_scanRect);
  m_pageScanRect = m_scanRect;
  m_laidOut = 1;
  m_windowTracking = m_drawRect;
  m_bedTracking = m_drawRect;
  windowToBed(m_bedTracking);
  CoPostMessage(kIMwindowSelectionRect);
  m_zoomLimited = 0;
  m_zoomState = 0;
  if (newPage) {
    m_newPage = 1;
    CoPostMessage(kIMpreviewScan);
  }
}

void TselMap::zoom() {
  const bool crop = autoCrop();
  const bool feeder = CollabInt(CoGetValue(kIMadfEnabled)) != 0;
  std::int32_t extentW = 0;
  std::int32_t extentH = 0;
  if (crop && feeder) {
    extentW = m_cropRect.Width();
    extentH = m_cropRect.Height();
  } else if (feeder) {
    extentW = CollabInt(CoGetValue(kIMcachedPageWidth));
    extentH = CollabInt(CoGetValue(kIMcachedPageHeight));
  } else {
    extentW = bedWidth();
    extentH = bedHeight();
  }
  std::int32_t p[3] = {0, 0, 0};
  if (crop && m_zoomState != 1) CoGetValue(kIMscanOffset, p, 3);
  if (m_zoomState == 0 || m_zoomState == 3) {
    for (int i = 0; i < 3; ++i) m_scanOffset[i] = p[i];
    m_unzoomXScale = m_xScale;
    m_unzoomYScale = m_yScale;
  }
  m_preZoomSelection = m_bedSelection;
  TrectBase z = previewRectToScanbed(m_bedSelection);
  const bool xpa = CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0;
  if (crop && !xpa && m_zoomState != 1 && m_zoomState != 2) {
    TrectBase moved = z;
    moved.OffsetRect(p[0], p[1]);
    moved.IntersectRect(m_scanArea);
    if (moved.Width() >= 0 && moved.Height() >= 0) z = moved;
  }
  m_bedSelection = m_bedTracking = z;
  if (CoGetDouble(kIMsmallAngleRotation) == 0) {
    z.left = z.left - 80 < 0 ? 0 : z.left - 80;
    z.top = z.top - 80 < 0 ? 0 : z.top - 80;
    z.right = z.right + 80 > extentW ? extentW : z.right + 80;
    z.bottom = z.bottom + 80 > extentH ? extentH : z.bottom + 80;
  }
  TrectBase w = fitted(z);
  const std::int32_t optical = CollabInt(CoGetValue(kIMhwOpticalResolution));
  const bool overOptical =
      z.Width() > 0 && z.Height() > 0 &&
      (optical < w.Width() * 300 / z.Width() || optical < w.Height() * 300 / z.Height());
  if (overOptical) {
    w = Trect(0, 0, optical * z.Height() / 300, optical * z.Width() / 300);
    if (m_zoomLimited == 0) {
      m_zoomLimited = 1;
      m_limitedLayout[0] = w;
      m_limitedLayout[1] = z;
    } else {
      w = m_limitedLayout[0];
      z = m_limitedLayout[1];
    }
    CoPostMessage(kIMzoomLimited);
  } else {
    m_zoomLimited = 0;
  }
  m_xScale = w.Width() != 0 ? static_cast<double>(z.Width()) / w.Width() : m_xScale;
  m_yScale = w.Height() != 0 ? static_cast<double>(z.Height()) / w.Height() : m_yScale;
  m_originX = w.left - Round(z.left / m_xScale);
  m_originY = w.top - Round(z.top / m_yScale);
  // A layout limited by the optics keeps its size (fitting it into the
  // allowed area again would undo the limit).
  m_drawRect = m_zoomLimited != 0 ? w : fitted(w);
  m_scanArea = m_bedSelection;
  m_windowSelection = m_bedSelection;
  bedToWindow(m_windowSelection);
  m_windowTracking = m_bedTracking;
  bedToWindow(m_windowTracking);
  announceLayout();
  CoPutValue(kIMscanRect, z);
  putPreviewSize();
  m_zoomed = 1;
  m_laidOut = 1;
  CoPostMessage(kIMzoomScan);
  m_zoomState = m_zoomState == 1 || m_zoomState == 2 ? 2 : 1;
}

void TselMap::unzoom() {
  const bool held = CollabInt(CoGetValue(kIMzoomPreviewCached)) != 0;
  const bool crop = autoCrop();
  const bool xpa = CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0;
  const bool feeder = CollabInt(CoGetValue(kIMadfEnabled)) != 0;
  TrectBase u;
  if (m_zoomed != 0) {
    if (!crop || feeder || xpa) {
      u = m_scanRect;
    } else {
      u = m_cropBase;
      m_pageScanRect = m_cropBase;
      CoPutValue(kIMscanOffset, CollabAddress(m_scanOffset));
    }
    m_zoomLimited = 0;
  }
  const TrectBase w = fitted(u);
  if (m_zoomed != 0 && crop && !xpa) {
    m_xScale = m_unzoomXScale;
    m_yScale = m_unzoomYScale;
  } else {
    if (w.Width() != 0) m_xScale = static_cast<double>(u.Width()) / w.Width();
    if (w.Height() != 0) m_yScale = static_cast<double>(u.Height()) / w.Height();
  }
  m_originX = m_originY = 0;
  const double deskew = CoGetDouble(kIMsmallAngleRotation);
  auto mapBack = [&](bool clip) {
    TrectBase r;
    r.MatchRelationship(m_drawRect, m_windowSelection, m_preZoomSelection);
    if (m_zoomState == 2 || deskew == 0) r.OffsetRect(-m_scanOffset[0], -m_scanOffset[1]);
    if (clip) {
      TrectBase bound = m_cropRect;
      bound.OffsetRect(-bound.left, -bound.top);
      r.IntersectRect(bound);
    }
    m_bedSelection = r;
  };
  if (held && m_zoomed != 0) {
    if (crop && !xpa) {
      if (!Empty(m_pageScanRect)) m_scanArea = m_pageScanRect;
      if (deskew != 0) mapBack(true);
    } else if (std::fabs(m_skewAngle) > 0.005 && !xpa) {
      mapBack(false);
    } else {
      m_scanArea = m_bedSelection;
    }
  } else {
    m_scanArea = m_bedSelection;
  }
  m_drawRect = fitted(w);
  m_windowSelection = m_bedSelection;
  bedToWindow(m_windowSelection);
  m_windowTracking = m_bedTracking;
  bedToWindow(m_windowTracking);
  announceLayout();
  CoPutValue(kIMscanRect, u);
  putPreviewSize();
  m_zoomed = 1;
  m_laidOut = 1;
  CoPostMessage(kIMpreviewScan);
  m_zoomState = 3;
}

void TselMap::simulateFinal() {
  m_finalRect = m_bedSelection;
  CoPutValue(kIMisPreview, 0);
  m_finalRect = previewRectToScanbed(m_finalRect);
}

void TselMap::final() {
  simulateFinal();
  CoPutValue(kIMscanRect, m_finalRect);
  CoPutDouble(kIMbedWidth, m_finalRect.Width() / 300.0 * m_scale);
  CoPutDouble(kIMbedHeight, m_finalRect.Height() / 300.0 * m_scale);
}

TrectBase TselMap::previewRectToScanbed(const TrectBase& in) {
  TrectBase r = in;
  const double a = CoGetDouble(kIMsmallAngleRotation);
  if (a == 0 || CollabInt(CoGetValue(kIMmultiPhotoEnabled)) != 0) return r;
  const bool crop = autoCrop();
  if (crop && m_zoomState == 1) {
    if (r.EqualRect(m_scanArea)) return r;
    const double h = m_scanArea.Height();
    const double w = m_scanArea.Width();
    const double t = a * 3.14159265359 / 180;
    const double c = std::fabs(std::cos(t));
    const double s = std::fabs(std::cos(1.570796326795 - t));
    TrectBase inner = Trect(0, 0, static_cast<std::int32_t>(2 * h) - Round(h * c + w * s),
                            static_cast<std::int32_t>(2 * w) - Round(h * s + w * c));
    r.OffsetRect(-m_scanArea.left, -m_scanArea.top);
    if (h != 0) {
      r.top = Round(r.top * inner.Height() / h);
      r.bottom = Round(r.bottom * inner.Height() / h);
    }
    if (w != 0) {
      r.left = Round(r.left * inner.Width() / w);
      r.right = Round(r.right * inner.Width() / w);
    }
    inner.CenterRect(m_scanArea);
    r.OffsetRect(inner.left, inner.top);
    r.RotateRect(a, m_scanArea);
    return r;
  }
  TrectBase base;
  double fx = 1.0;
  double fy = 1.0;
  if (crop) {
    base = m_cropRect;
    base.OffsetRect(-base.left, -base.top);
    if (base.Width() != 0)
      fx = (base.Width() - m_cropMargins[0]) / static_cast<double>(base.Width());
    if (base.Height() != 0) {
      fy = (base.Height() - m_cropMargins[1]) / static_cast<double>(base.Height());
    }
  } else {
    base = Trect(0, 0, bedHeight(), bedWidth());
    fx = m_keepX;
    fy = m_keepY;
    if (r.EqualRect(base)) return r;
  }
  r.top = Round(r.top * fy);
  r.bottom = Round(r.bottom * fy);
  r.left = Round(r.left * fx);
  r.right = Round(r.right * fx);
  TrectBase inner = Trect(0, 0, Round(base.Height() * fy), Round(base.Width() * fx));
  inner.CenterRect(base);
  r.OffsetRect(inner.left, inner.top);
  r.RotateRect(a, base);
  return r;
}

// ---------------------------------------------------------------------------
// Photos.

std::int32_t TselMap::currentPage() {
  return CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview));
}

SelRegion* TselMap::record(std::int32_t page, std::int32_t photo) {
  if (page < 1 || photo < 1 || page > static_cast<std::int32_t>(m_photos.size())) return nullptr;
  auto& photos = m_photos[page - 1];
  if (photo > static_cast<std::int32_t>(photos.size())) return nullptr;
  return &photos[photo - 1];
}

std::int32_t TselMap::totalPhotos() {
  const std::int32_t page = currentPage();
  if (page < 1 || page > static_cast<std::int32_t>(m_photos.size())) return 0;
  return static_cast<std::int32_t>(m_photos[page - 1].size());
}

void TselMap::SaveState(std::int32_t page, std::int32_t photo) {
  if (page == 0 || photo == 0) return;
  if (page == static_cast<std::int32_t>(m_photos.size()) + 1) m_photos.emplace_back();
  if (page < 1 || page > static_cast<std::int32_t>(m_photos.size())) return;
  auto& photos = m_photos[page - 1];
  if (photo == static_cast<std::int32_t>(photos.size()) + 1) photos.emplace_back();
  SelRegion* r = record(page, photo);
  if (r == nullptr) return;
  const std::int32_t type = CollabInt(CoGetValue(kIMimageType));
  const bool autoType = CollabInt(CoGetValue(kIMautoTypeEnabled)) != 0;
  if (m_addingFoundPhotos != 0) {
    r->fromAnalysis = 1;
  } else if (r->fromAnalysis != 0) {
    if (type != 0 && type != 1) {
      r->autoExposePending = 0;
    } else {
      r->autoThresholdPending = 0;
    }
    if (autoType) r->autoTypePending = 0;
  } else if (m_userAddedPhoto != 0) {
    r->autoExposePending = 1;
    r->autoThresholdPending = 1;
    if (autoType) {
      CoPostMessage(kIMdoAutoType);
      r->autoTypePending = 0;
    }
    m_userAddedPhoto = 0;
  } else {
    r->autoExposePending = r->autoThresholdPending = r->autoTypePending = 0;
  }
  r->hasSelection = m_hasSelection;
  r->scanArea = m_scanArea;
  r->scanRect = m_scanRect;
  r->drawRect = m_drawRect;
  r->windowSelection = m_windowSelection;
  r->rotation = m_rotation;
  r->photoMode = m_photoMode;
  r->originX = m_originX;
  r->originY = m_originY;
  r->xScale = m_xScale;
  r->yScale = m_yScale;
  r->keepX = m_keepX;
  r->keepY = m_keepY;
  r->pageScanRect = m_pageScanRect;
  r->preZoomSelection = m_preZoomSelection;
  r->limitedLayout[0] = m_limitedLayout[0];
  r->limitedLayout[1] = m_limitedLayout[1];
  r->cropBase = m_cropBase;
  r->cropSelection = m_cropSelection;
  r->cropRect = m_cropRect;
  for (int i = 0; i < 3; ++i) {
    r->scanOffset[i] = m_scanOffset[i];
    r->cropMargins[i] = m_cropMargins[i];
    r->cropMarginsSaved[i] = m_cropMarginsSaved[i];
    r->straightenSource[i] = m_straightenSource[i];
    r->straightenCropLead[i] = m_straightenCropLead[i];
    r->straightenCropTrail[i] = m_straightenCropTrail[i];
  }
  r->zoomState = m_zoomState;
  r->laidOut = m_laidOut;
  r->pixelLimitExceeded = m_pixelLimitExceeded;
  r->cropScalesTaken = m_cropScalesTaken;
  r->selWidth = m_selWidth;
  r->selHeight = m_selHeight;
  r->scale = m_scale;
  r->imageBytes = m_imageBytes;
  r->outWidth = m_outWidth;
  r->outHeight = m_outHeight;
  r->skewAngle = m_skewAngle;
  r->mirror = m_mirror;
  r->lockWidth = m_lockWidth;
  r->lockHeight = m_lockHeight;
  r->aspectLock = m_aspectLock;
  r->aspectLockMode = m_aspectLockMode;
  r->imageType = type;
}

void TselMap::resetPageDefaults() {
  m_scanRect = m_scanArea;
  m_windowTracking = m_windowSelection;
  m_rotation = 0;
  m_originX = m_originY = 0;
  m_cropRect = m_cropBase = m_cropSelection = TrectBase();
  m_cropScalesTaken = 0;
  m_zoomState = 0;
  m_zoomed = 0;
  m_selWidth = m_selHeight = m_outWidth = m_outHeight = 0;
  m_lockWidth = m_lockHeight = m_aspectLock = 0;
  m_xScale = m_yScale = m_keepX = m_keepY = m_scale = 1.0;
  m_mirror = 0;
}

void TselMap::RestoreState(std::int32_t page, std::int32_t photo) {
  if (gRestoring) return;
  SelRegion* r = record(page, photo);
  const bool multiPhoto = CollabInt(CoGetValue(kIMmultiPhotoEnabled)) != 0;
  if (r != nullptr) {
    m_currentPhoto = photo;
    if (previewExists()) {
      m_autoExposurePending =
          r->autoExposePending != 0 && CollabInt(CoGetValue(kIMprefAutoExposure)) != 0;
      m_autoColorPending =
          r->autoExposePending != 0 && CollabInt(CoGetValue(kIMprefAutoColor)) != 0;
      m_autoThresholdPending =
          r->autoThresholdPending != 0 && CollabInt(CoGetValue(kIMprefAutoThreshold)) != 0;
      CoPutValue(kIMautoExposureEnabled, m_autoExposurePending);
      CoPutValue(kIMautoColorEnabled, m_autoColorPending);
      if (m_autoThresholdPending != 0) CoPostMessage(kIMautoThreshold);
      if (CollabInt(CoGetValue(kIMautoTypeEnabled)) != 0 && r->autoTypePending != 0) {
        CoPostMessage(kIMdoAutoType);
        if ((r->imageType == 3 || r->imageType == 4) &&
            (m_autoExposurePending != 0 || m_autoColorPending != 0)) {
          r->autoExposePending = 0;
        }
        if ((r->imageType == 0 || r->imageType == 1) && m_autoThresholdPending != 0) {
          r->autoThresholdPending = 0;
        }
      }
    }
    m_hasSelection = r->hasSelection;
    m_scanArea = r->scanArea;
    m_scanRect = r->scanRect;
    m_drawRect = r->drawRect;
    m_windowSelection = r->windowSelection;
    m_rotation = r->rotation;
    m_photoMode = r->photoMode;
    m_originX = r->originX;
    m_originY = r->originY;
    m_xScale = r->xScale;
    m_yScale = r->yScale;
    m_keepX = r->keepX;
    m_keepY = r->keepY;
    m_pageScanRect = r->pageScanRect;
    m_preZoomSelection = r->preZoomSelection;
    m_limitedLayout[0] = r->limitedLayout[0];
    m_limitedLayout[1] = r->limitedLayout[1];
    m_cropBase = r->cropBase;
    m_cropSelection = r->cropSelection;
    m_cropRect = r->cropRect;
    for (int i = 0; i < 3; ++i) {
      m_scanOffset[i] = r->scanOffset[i];
      m_cropMargins[i] = r->cropMargins[i];
      m_cropMarginsSaved[i] = r->cropMarginsSaved[i];
      m_straightenSource[i] = r->straightenSource[i];
      m_straightenCropLead[i] = r->straightenCropLead[i];
      m_straightenCropTrail[i] = r->straightenCropTrail[i];
    }
    m_zoomState = r->zoomState;
    m_laidOut = r->laidOut;
    m_pixelLimitExceeded = r->pixelLimitExceeded;
    m_cropScalesTaken = r->cropScalesTaken;
    m_selWidth = r->selWidth;
    m_selHeight = r->selHeight;
    m_scale = r->scale;
    m_imageBytes = r->imageBytes;
    m_outWidth = r->outWidth;
    m_outHeight = r->outHeight;
    m_skewAngle = r->skewAngle;
    m_mirror = r->mirror;
    m_lockWidth = r->lockWidth;
    m_lockHeight = r->lockHeight;
    m_aspectLock = r->aspectLock;
    m_aspectLockMode = r->aspectLockMode;
    CoPutValue(kIMscanRect, m_scanArea);
    m_bedSelection = m_windowSelection;
    windowToBed(m_bedSelection);
    m_windowTracking = m_windowSelection;
    m_bedTracking = m_bedSelection;
    if (CollabInt(CoGetValue(kIMisBusy)) == 0 && multiPhoto) {
      gRestoring = true;
      CoPostMessage(kIMrestorePhotoState);
      gRestoring = false;
    }
    m_newPage = 0;
  } else {
    resetPageDefaults();
  }
  CoPostMessage(kIMphotoStateRestored);
  const bool quiet =
      r != nullptr && r->autoExposePending == 0 && r->autoThresholdPending == 0 && multiPhoto;
  if (!quiet) CoPostMessage(kIMwindowSelectionRect);
}

void TselMap::DeletePhoto(std::int32_t page, std::int32_t photo) {
  if (record(page, photo) == nullptr) return;
  auto& photos = m_photos[page - 1];
  photos.erase(photos.begin() + (photo - 1));
  CoPostMessage(kIMdeletePhotoState);
  if (photo == m_currentPhoto) m_currentPhoto = photo - 1 != 0 ? photo - 1 : 1;
  CoPostMessage(kIMnumberOfPhotos);
}

// ---------------------------------------------------------------------------
// The board.

COLLAB_VALUE TselMap::CoPublisherGetValue(COLLAB_MSG id) {
  const bool turned = m_rotation == 90 || m_rotation == 270;
  switch (id) {
    case kIMoutputUnits:
      return m_units;
    case kIMdrawRect:
      m_answer = rotateToView(m_drawRect);
      return CollabAddress(&m_answer);
    case kIMselection: {
      m_windowSelection = m_bedSelection;
      bedToWindow(m_windowSelection);
      TrectBase r = m_windowSelection;
      if (CoGetDouble(kIMsmallAngleRotation) != 0) {
        if (r.top < 0) {
          r.OffsetRect(0, -r.top);
          r.IntersectRect(m_drawRect);
        }
        if (r.left < 0) {
          r.OffsetRect(-r.left, 0);
          r.IntersectRect(m_drawRect);
        }
      }
      m_answer = rotateToView(r);
      return CollabAddress(&m_answer);
    }
    case kIMwindowSelectionRect: {
      TrectBase r = m_bedTracking;
      bedToWindow(r);
      m_answer = rotateToView(r);
      return CollabAddress(&m_answer);
    }
    case kIMbedSelectionRect:
      return CollabAddress(&m_bedSelection);
    case kIMwindowTrackingRect:
      return CollabAddress(&m_windowTracking);
    case kIMscanAreaRect:
      return CollabAddress(&m_scanArea);
    case kIMselectionRect:
      return m_unrotatedInput;
    case kIMfinalScanRect:
      simulateFinal();
      return CollabAddress(&m_finalRect);
    case kIMselectionWidth:
      return turned ? lengthInUnits(m_selHeight, false) : lengthInUnits(m_selWidth, true);
    case kIMselectionHeight:
      return turned ? lengthInUnits(m_selWidth, true) : lengthInUnits(m_selHeight, false);
    case kIMoutputWidth:
      return turned ? lengthInUnits(m_outHeight, false) : lengthInUnits(m_outWidth, true);
    case kIMoutputHeight:
      return turned ? lengthInUnits(m_outWidth, true) : lengthInUnits(m_outHeight, false);
    case kIMselectionPixelWidth:
    case kIMselectionPixelHeight: {
      const std::int32_t units = m_units;
      m_units = 4;
      const bool width = (id == kIMselectionPixelWidth) != turned;
      const double length = width ? m_outWidth * m_keepX : m_outHeight * m_keepY;
      const double pixels = inchesToUnits(length / 300.0);
      m_units = units;
      return static_cast<std::int32_t>(pixels);
    }
    case kIMpercentScale:
      return DoubleToFix(100.0 * m_scale);
    case kIMpercentScaleDefault:
      return DoubleToFix(100.0 * m_defaultScale);
    case kIMimageSizeGB:
      return DoubleToFix(m_imageBytes * m_keepX * m_keepY / 1024000000.0);
    case kIMimageSizeMB:
      return DoubleToFix(m_imageBytes * m_keepX * m_keepY / 1024000.0);
    case kIMimageSizeLimit:
      return DoubleToFix(32767.0);
    case kIMlockOutputWidth:
      return m_lockWidth;
    case kIMlockOutputHeight:
      return m_lockHeight;
    case kIMaspectLock:
      return m_aspectLock;
    case kIMselectionAspectLock:
      return m_aspectLockMode;
    case kIMzoomed:
      return m_zoomed;
    case kIMzoomLimited:
      return m_zoomLimited;
    case kIMpixelLimitExceeded:
      return m_pixelLimitExceeded;
    case kIMclickSelectPoint:
      return CollabAddress(m_clickPoint);
    case kIMdeskewOffset:
      return CollabAddress(m_cropMarginsSaved);
    case kEmptyRectId:
      m_emptyRect = TrectBase();
      return CollabAddress(&m_emptyRect);
    case kIMspeedModeRect:
      return CollabAddress(&m_speedModeRect);
    case kIMcurrentPhoto:
      return m_currentPhoto;
    case kIMnumberOfPhotos:
      return totalPhotos();
    case kIMphotoIndex:
      return m_queryPhoto;
    case kIMphotoIndexRect: {
      SelRegion* r = record(currentPage(), m_queryPhoto);
      if (r == nullptr) return 0;
      m_photoAnswer = rotateToView(r->windowSelection);
      return CollabAddress(&m_photoAnswer);
    }
    default:
      return 0;
  }
}

void TselMap::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const bool turned = m_rotation == 90 || m_rotation == 270;
  const TrectBase* rect = CollabRecord<TrectBase>(value);
  switch (id) {
    case kIMoutputUnits:
      if (CollabInt(value) != m_units) {
        m_units = CollabInt(value);
        CoPostMessage(kIMselectionWidth);
        CoPostMessage(kIMselectionHeight);
        CoPostMessage(kIMoutputWidth);
        CoPostMessage(kIMoutputHeight);
      }
      break;
    case kIMselection:
      putSelectionRect(rect);
      break;
    case kIMwindowSelectionRect:
      if (rect != nullptr) {
        const TrectBase r = rotateFromView(*rect);
        if (!r.EqualRect(m_windowTracking)) {
          m_windowTracking = r;
          m_bedTracking = r;
          windowToBed(m_bedTracking);
        }
        CoPostMessage(kIMwindowSelectionRect);
      } else {
        m_windowTracking = m_drawRect;
        m_bedTracking = m_drawRect;
        windowToBed(m_bedTracking);
      }
      break;
    case kIMscanAreaRect: {
      if (rect == nullptr || CollabInt(CoGetValue(kIMscanMode)) == 2) break;
      if (CollabInt(CoGetValue(kIMlockScannerSelectionRect)) != 0) {
        if (rect->Height() >= 1 && rect->Width() >= 1) {
          m_scanArea = m_scanRect = m_bedSelection = *rect;
        }
        break;
      }
      TrectBase r = *rect;
      r.IntersectRect(m_scanRect);
      if (r.Height() < 1 || r.Width() < 1 || r.EqualRect(m_bedSelection)) break;
      m_scanArea = r;
      std::int32_t offset[3] = {0, 0, 0};
      CoGetValue(kIMscanOffset, offset, 3);
      r.OffsetRect(-offset[0], -offset[1]);
      const TrectBase bed = r;
      bedToWindow(r);
      r.IntersectRect(m_drawRect);
      const TrectBase view = rotateToView(r);
      CoPutValue(kIMselection, view);
      CoPutValue(kIMwindowSelectionRect, view);
      keepBedSelection(bed);
      CoPostMessage(kScanAreaChosen);
      break;
    }
    case kIMselectionRect:
      m_unrotatedInput = static_cast<std::uint8_t>(value);
      break;
    case kIMselectionWidth: {
      const double x = lengthFromUnits(value, !turned);
      turned ? putHeight(x) : putWidth(x);
      putScale(m_scale);
      break;
    }
    case kIMselectionHeight: {
      const double x = lengthFromUnits(value, turned);
      turned ? putWidth(x) : putHeight(x);
      putScale(m_scale);
      break;
    }
    case kIMoutputWidth: {
      const double x = lengthFromUnits(value, !turned);
      turned ? putFinalHeight(x) : putFinalWidth(x);
      break;
    }
    case kIMoutputHeight: {
      const double x = lengthFromUnits(value, turned);
      turned ? putFinalWidth(x) : putFinalHeight(x);
      break;
    }
    case kIMpercentScale:
      putScale(FixToDouble(CollabInt(value)) / 100.0);
      break;
    case kIMpercentScaleDefault:
      m_defaultScale = FixToDouble(CollabInt(value)) / 100.0;
      break;
    case kIMlockOutputWidth:
      m_lockWidth = static_cast<std::uint8_t>(value);
      break;
    case kIMlockOutputHeight:
      m_lockHeight = static_cast<std::uint8_t>(value);
      break;
    case kIMaspectLock:
      putAspectLock(static_cast<std::uint8_t>(value));
      break;
    case kIMselectionAspectLock:
      m_aspectLockMode = CollabInt(value);
      if (m_aspectLockMode == 0 || m_aspectLockMode == 2) {
        putAspectLock(m_aspectLockMode == 2 ? 1 : 0);
        CoPostMessage(kIMaspectLock);
      }
      break;
    case kIMclickSelectPoint: {
      if (value == 0) break;
      const auto* point = CollabRecord<std::int32_t>(value);
      const std::int32_t hd = m_drawRect.Height();
      const std::int32_t wd = m_drawRect.Width();
      std::int32_t x = point[0];
      std::int32_t y = point[1];
      switch (m_rotation) {
        case 180:
          x = wd - point[0];
          y = hd - point[1];
          break;
        case 270:
          x = wd - point[1];
          y = point[0];
          break;
        case 90:
          x = point[1];
          y = hd - point[0];
          break;
        default:
          break;
      }
      if (m_mirror != 0) x = wd - x;
      m_clickPoint[0] = x;
      m_clickPoint[1] = y;
      m_clickPoint[2] = point[2];
      break;
    }
    case kIMdeskewOffset: {
      if (value == 0) break;
      const auto* v = CollabRecord<std::int32_t>(value);
      for (int i = 0; i < 3; ++i) m_cropMarginsSaved[i] = v[i];
      if (m_zoomState == 0 && v[0] != 0 && v[1] != 0) {
        for (int i = 0; i < 3; ++i) m_cropMargins[i] = v[i];
      }
      break;
    }
    case kIMdeskewResolution:
    case kIMdeskewSize:
    case kIMdeskewMargin: {
      if (value == 0) break;
      const auto* v = CollabRecord<std::int32_t>(value);
      std::int32_t* into = id == kIMdeskewResolution ? m_straightenSource
                           : id == kIMdeskewSize     ? m_straightenCropLead
                                                     : m_straightenCropTrail;
      for (int i = 0; i < 3; ++i) into[i] = v[i];
      if (id != kIMdeskewResolution) updateKeep();
      break;
    }
    case kIMcurrentPhoto: {
      if (CollabInt(value) > 0) m_currentPhoto = CollabInt(value);
      const std::int32_t page = currentPage();
      if (page != 0 && m_currentPhoto <= totalPhotos()) {
        CoPutValue(kIMselectionRect, 1);
        RestoreState(page, m_currentPhoto);
        if (SelRegion* r = record(page, m_currentPhoto)) {
          const TrectBase restored = r->windowSelection;
          putSelectionRect(&restored);
        }
      }
      break;
    }
    case kIMphotoIndex:
      if (CollabInt(value) >= 1 && CollabInt(value) <= totalPhotos()) {
        m_queryPhoto = CollabInt(value);
      }
      break;
    case kIMaddPhotoRect:
      if (m_addingFoundPhotos == 0) m_userAddedPhoto = 1;
      putSelectionRect(rect);
      m_currentPhoto = totalPhotos() + 1;
      m_skewAngle = 0;
      CoPostMessage(kIMsavePhotoState);
      CoPostMessage(kIMnumberOfPhotos);
      break;
    case kIMaddAnalysisRect:
      if (rect != nullptr) {
        TrectBase r = *rect;
        bedToWindow(r);
        putSelectionRect(&r);
      }
      break;
    case kIMaddAnalysisSkew:
      if (CollabInt(CoGetValue(kIMautoStraightenEnabled)) != 0 ||
          CollabInt(CoGetValue(kIMautoDeskewEnabled)) != 0) {
        m_skewAngle = FixToDouble(CollabInt(value));
        CoPutValue(kIMsmallAngleRotation, CollabInt(value));
      }
      break;
    case kIMaddAnalysisType:
      if (CollabInt(CoGetValue(kIMautoTypeEnabled)) != 0) {
        m_photoImageType = CollabInt(value);
        CoPutValue(kIMautoTypeResult, value);
      }
      break;
    default:
      break;
  }
}

void TselMap::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMallowedRect: {
      TrectBase allowed;
      CoGetValue(kIMallowedRect, &allowed);
      allowed.OffsetRect(-allowed.left, -allowed.top);
      m_allowedRect = allowed;
      updateAllowedRect();
      return;
    }
    case kIMpreviewStart:
      preview(true);
      return;
    case kIMzoom:
      zoom();
      return;
    case kIMunzoom:
      unzoom();
      return;
    case kIMadfEnabled:
    case 20468:
    case 20469:
    case 20470:
      preview(false);
      return;
    case kIMprepareFinal:
      final();
      return;
    case kIMpreviewWidth:
      putPreviewWidth(CollabInt(CoGetValue(kIMpreviewWidth)));
      return;
    case kIMpreviewHeight:
      putPreviewHeight(CollabInt(CoGetValue(kIMpreviewHeight)));
      return;
    case kIMfinalResolution:
      if (m_units == 4) {
        CoPostMessage(kIMselectionWidth);
        CoPostMessage(kIMselectionHeight);
        CoPostMessage(kIMoutputWidth);
        CoPostMessage(kIMoutputHeight);
      }
      updateSize();
      return;
    case kIMimageType:
      updateSize();
      return;
    case kIMautoStraightenEnabled:
    case kIMautoDeskewEnabled:
      updateKeep();
      return;
    case kIMsavePhotoState:
      SaveState(currentPage(), m_currentPhoto);
      return;
    case kIMrestorePhotoState:
      RestoreState(currentPage(), m_currentPhoto);
      return;
    case kIMresetPageInfo: {
      m_photos.clear();
      m_currentPhoto = m_queryPhoto = 1;
      m_zoomState = 0;
      m_cropRect = m_cropBase = m_cropSelection = TrectBase();
      m_cropScalesTaken = 0;
      m_limitedLayout[0] = m_limitedLayout[1] = TrectBase();
      m_scanOffset[0] = m_scanOffset[1] = m_scanOffset[2] = 0;
      m_keepX = m_keepY = 1.0;
      m_lockWidth = m_lockHeight = m_aspectLock = 0;
      m_aspectLockMode = 0;
      m_autoExposurePending = CollabInt(CoGetValue(kIMprefAutoExposure)) != 0;
      m_autoColorPending = CollabInt(CoGetValue(kIMprefAutoColor)) != 0;
      m_autoThresholdPending = CollabInt(CoGetValue(kIMprefAutoThreshold)) != 0;
      const bool feeder =
          CollabInt(CoGetValue(kIMuseADFDuplex)) != 0 || CollabInt(CoGetValue(kIMadfEnabled)) != 0;
      if (!previewExists() && feeder) {
        const std::int32_t h = CollabInt(CoGetValue(kIMyExtentPixel));
        const std::int32_t w = CollabInt(CoGetValue(kIMxExtentPixel));
        m_scanArea = Trect(0, 0, h != 0 ? h : 3510, w != 0 ? w : 2550);
        const TrectBase allowed = m_allowedRect;
        putSelectionRect(&allowed);
        final();
      }
      return;
    }
    case kIMdeleteCurrentPhoto:
      DeletePhoto(currentPage(), m_currentPhoto);
      return;
    case kIMdeleteAllPhotos:
      m_photos.clear();
      m_currentPhoto = 1;
      return;
    case kIMaddPhoto:
      m_addingFoundPhotos = 1;
      CoPostMessage(kIMsavePhotoState);
      ++m_currentPhoto;
      CoPostMessage(kIMnumberOfPhotos);
      return;
    case kIMphotosAdded:
      if (totalPhotos() != 0) {
        RestoreState(currentPage(), 1);
        CoPostMessage(kIMnumberOfPhotos);
        if (CollabInt(CoGetValue(kIMisPreview)) != 0) {
          CoPutDouble(kIMsmallAngleRotation, m_skewAngle);
        }
      }
      m_addingFoundPhotos = 0;
      return;
    case kIManalysisCropRect: {
      CoGetValue(kIManalysisCropRect, &m_cropRect);
      m_cropRect.IntersectRect(m_scanArea);
      return;
    }
    case kIMsmallAngleRotation:
      if (CollabInt(CoGetValue(kIMmultiPhotoEnabled)) == 0 &&
          CollabInt(CoGetValue(kIMadfEnabled)) == 0) {
        m_skewAngle = CoGetDouble(kIMsmallAngleRotation);
      }
      return;
    case kIMrotateTo90:
    case kIMrotateClockwise:
    case kIMrotateCounterClockwise:
    case kIMrotateSetDefault:
    case kIMrotateSet90:
    case kIMrotateSet180:
    case kIMrotateSet270:
      m_rotation = CollabInt(CoGetValue(kIMrotateTo90));
      CoPostMessage(kIMdrawRect);
      CoPostMessage(kIMselection);
      CoPostMessage(kIMwindowSelectionRect);
      return;
    case kIMresetOrientation: {
      const std::int32_t rotation = CollabInt(CoGetValue(kIMrotateTo90));
      const std::uint8_t mirror = CollabInt(CoGetValue(kIMmirrorEffective)) != 0;
      const bool turned = rotation != m_rotation;
      const bool changed = turned || mirror != m_mirror;
      m_rotation = rotation;
      m_mirror = mirror;
      if (turned) CoPostMessage(kIMdrawRect);
      if (changed) {
        CoPostMessage(kIMselection);
        CoPostMessage(kIMwindowSelectionRect);
      }
      return;
    }
    case kIMmirrorToggle:
    case kIMmirrorEffective:
      m_mirror = CollabInt(CoGetValue(kIMmirrorEffective)) != 0;
      CoPostMessage(kIMselection);
      CoPostMessage(kIMwindowSelectionRect);
      return;
    case kIMxExtent:
      xExtentChanged();
      return;
    case kIMyExtent:
      yExtentChanged();
      return;
    case kIMfullPreviewShown:
      if (CollabInt(CoGetValue(kIMfullPreviewShown)) != 0) m_zoomed = 0;
      return;
    case kIMzoomPreviewCached:
      if (CollabInt(CoGetValue(kIMzoomPreviewCached)) == 0) m_zoomed = 0;
      return;
    case kIMspeedModeRect: {
      const COLLAB_MSG source = CollabInt(CoGetValue(kIMphotoNegativeEnabled)) != 0
                                    ? kSpeedModeNegative
                                    : kSpeedModeReflective;
      TrectBase content;
      CoGetValue(kIManalysisCropRect, &content);
      if (!Empty(content)) {
        m_speedModeRect = content;
        bedToWindow(m_speedModeRect);
      } else {
        TrectBase area;
        CoGetValue(source, &area);
        bedToWindow(area);
        m_speedModeRect = rotateToView(area);
      }
      return;
    }
    case kIMpreviewEndedEarly:
    case kIMcachedPageChanged:
      CachedPage(id == kIMpreviewEndedEarly);
      return;
    default:
      return;
  }
}

// The no-rescan cache applied a crop and deskew (`cropped`) or loaded a
// page.
void TselMap::CachedPage(bool cropped) {
  const std::int32_t pageW = CollabInt(CoGetValue(kIMcachedPageWidth));
  const std::int32_t pageH = CollabInt(CoGetValue(kIMcachedPageHeight));
  auto announce = [&] {
    CoPostMessage(kIMpercentScale);
    CoPostMessage(kIMselection);
    CoPostMessage(kIMwindowSelectionRect);
    CoPostMessage(kIMdropCachedPreview);
  };
  if (cropped) {
    if (!previewExists()) return;
    CoPutValue(kIMselectionRect, 0);
    m_scanArea.right = pageW;
    m_scanArea.bottom = pageH;
    const TrectBase oldDraw = m_drawRect;
    TrectBase draw = m_scanArea;
    bedToWindow(draw);
    m_drawRect = fitted(draw);
    if (m_drawRect.Width() != 0) {
      m_xScale = static_cast<double>(m_scanArea.Width()) / m_drawRect.Width();
    }
    if (m_drawRect.Height() != 0) {
      m_yScale = static_cast<double>(m_scanArea.Height()) / m_drawRect.Height();
    }
    TrectBase selection;
    selection.MatchRelationship(oldDraw, m_windowSelection, m_drawRect);
    m_windowSelection = selection;
    m_bedSelection = selection;
    windowToBed(m_bedSelection);
    TrectBase tracking;
    tracking.MatchRelationship(oldDraw, m_windowTracking, m_drawRect);
    m_windowTracking = tracking;
    m_bedTracking = tracking;
    windowToBed(m_bedTracking);
    m_scanRect = m_pageScanRect = m_scanArea;
    putPreviewSize();
    CoPostMessage(kIMdrawRect);
    updateWidth();
    updateHeight();
    putBedSize();
    if (CollabInt(CoGetValue(kIMadfEnabled)) != 0) CoPutValue(kIMscanRect, m_scanArea);
    announce();
    return;
  }
  if (previewExists()) {
    CoPutValue(kIMselectionRect, 0);
    putPreviewSize();
    CoPostMessage(kIMdrawRect);
    updateWidth();
    updateHeight();
    putBedSize();
    announce();
    return;
  }
  if (m_scanArea.Width() == pageW && m_scanArea.Height() == pageH) return;
  CoPutValue(kIMselectionRect, 0);
  m_scanArea = Trect(0, 0, pageH, pageW);
  m_bedSelection = m_scanArea;
  if (CollabInt(CoGetValue(kIMxpaScanEnabled)) == 0) m_drawRect = m_scanArea;
  putBedSize();
  CoPutValue(kIMscanRect, m_scanArea);
}
