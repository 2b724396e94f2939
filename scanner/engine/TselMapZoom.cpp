// The selection map: preview, zoom, unzoom and the final rectangle.

#include "scanner/engine/TselMap.h"
#include "scanner/engine/TselMapParts.h"

#include <cmath>

using selmap::Empty;
using selmap::Round;

// Moves the map between the whole preview, a zoomed selection and back, and works out the bed
// rectangle for the final scan. Each move sets the scales and origins first, then converts the
// selections with them, puts the scan rectangle and finally posts the message that starts the
// scan. m_zoomState links the moves: 0 after a preview, 1 after a zoom, 2 after a zoom within a
// zoom and 3 after unzooming. zoom saves what unzoom needs to return, and both zoom and the final
// scan map the selection through previewRectToScanbed.
void TselMap::preview(bool newPage) {
  m_zoomed = 0;
  m_frameOffset[0] = m_frameOffset[1] = 0;
  m_xScale = m_yScale = m_scale = m_defaultScale;
  m_photoMode = 0;
  m_rotation = CollabInt(CoGetValue(kIMrotateTo90));
  m_skewAngle = 0;
  m_emptyRect = TrectBase();
  // Straightening and crop values of the page before are cleared before the new layout is
  // computed, so that none of them shapes it.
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
  // A bed side reported as 0 falls back to its own default, 3510 high or 2550 wide.
  m_scanArea = Trect(0, 0, bedH != 0 ? bedH : 3510, bedW != 0 ? bedW : 2550);
  CoPutValue(kIMscanRect, m_scanArea);
  putPreviewSize();
  updateWidth();
  updateHeight();
  if (!cachedRescan()) putBedSize();
  // Read back instead of copied from m_scanArea, as the value held by now may differ from the one
  // put above.
  CoGetValue(kIMscanRect, &m_scanRect);
  m_pageScanRect = m_scanRect;
  m_laidOut = 1;
  m_windowTracking = m_drawRect;
  m_bedTracking = m_drawRect;
  windowToBed(m_bedTracking);
  CoPostMessage(kIMwindowSelectionRect);
  m_zoomLimited = 0;
  m_zoomState = 0;
  // Without a new page only the layout is renewed and no scan is asked for.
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
  // The extent serves only to limit the margin added further down: the crop, the cached page or
  // the bed.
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
  // Saved only when coming from an unzoomed layout. A zoom within a zoom leaves them alone, so
  // unzoom still returns to the full page.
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
  // Stored before the margin is added, so the selection stays what the user chose while z becomes
  // the larger area to scan.
  m_bedSelection = m_bedTracking = z;
  if (CoGetDouble(kIMsmallAngleRotation) == 0) {
    // Adds 80 units on each side, held within the extent: a left edge at 50 becomes 0, and a right
    // edge at 2500 of 2550 becomes 2550.
    z.left = z.left - 80 < 0 ? 0 : z.left - 80;
    z.top = z.top - 80 < 0 ? 0 : z.top - 80;
    z.right = z.right + 80 > extentW ? extentW : z.right + 80;
    z.bottom = z.bottom + 80 > extentH ? extentH : z.bottom + 80;
  }
  TrectBase w = fitted(z);
  const std::int32_t optical = CollabInt(CoGetValue(kIMhwOpticalResolution));
  // Filling the window must not need more than the optical resolution. An area 100 wide shown at
  // 800 pixels needs 2400; with 1200 available it is shown at 400.
  const bool overOptical =
      z.Width() > 0 && z.Height() > 0 &&
      (optical < w.Width() * 300 / z.Width() || optical < w.Height() * 300 / z.Height());
  if (overOptical) {
    w = Trect(0, 0, optical * z.Height() / 300, optical * z.Width() / 300);
    // The first limited layout is kept and used again by further limited zooms, until a zoom
    // within the limit, a preview or an unzoom clears the mark.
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
  // Chosen so that the left edge of z lands on the left edge of w. With z at 1000, a scale of 0.25
  // and w at 0, the origin is -4000.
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
  // Set after kIMzoomScan is posted, so until then the state still tells where the zoom started
  // from.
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
      // A cropped flatbed page returns to its crop base, and the scan offset saved by zoom is put
      // back with it.
      u = m_cropBase;
      m_pageScanRect = m_cropBase;
      CoPutValue(kIMscanOffset, CollabAddress(m_scanOffset));
    }
    m_zoomLimited = 0;
  }
  const TrectBase w = fitted(u);
  // The crop returns with the exact scales saved by zoom; otherwise they are derived from the
  // fitted rectangle.
  if (m_zoomed != 0 && crop && !xpa) {
    m_xScale = m_unzoomXScale;
    m_yScale = m_unzoomYScale;
  } else {
    if (w.Width() != 0) m_xScale = static_cast<double>(u.Width()) / w.Width();
    if (w.Height() != 0) m_yScale = static_cast<double>(u.Height()) / w.Height();
  }
  m_originX = m_originY = 0;
  const double deskew = CoGetDouble(kIMsmallAngleRotation);
  // Carries the zoomed selection back to the full page. It reads m_drawRect and m_windowSelection
  // in their zoomed form, so it must run before both are replaced below.
  auto mapBack = [&](bool clip) {
    TrectBase r;
    r.MatchRelationship(m_drawRect, m_windowSelection, m_preZoomSelection);
    if (m_zoomState == 2 || deskew == 0) r.OffsetRect(-m_scanOffset[0], -m_scanOffset[1]);
    if (clip) {
      // The selection is relative to the crop by now, so the crop is moved to zero before
      // clipping.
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
  // From here on the window is the unzoomed one, and the selections are converted with the new
  // scales and the zero origin.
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

// Leaves the result in m_finalRect and ends preview mode, but does not put the scan rectangle;
// final() does that.
void TselMap::simulateFinal() {
  m_finalRect = m_bedSelection;
  CoPutValue(kIMisPreview, 0);
  m_finalRect = previewRectToScanbed(m_finalRect);
  // Several photos on a page whose cache was cropped to the first: each
  // photo's box counts from the origin it was laid out on, the final scan
  // from the cached page's.
  if (CollabInt(CoGetValue(kIMmultiPhotoEnabled)) != 0) {
    std::int32_t offset[3] = {0, 0, 0};
    CoGetValue(kIMscanOffset, offset, 3);
    // With a frame offset of 120 and a current offset of 100, an edge at 500 moves to 520.
    m_finalRect.OffsetRect(m_frameOffset[0] - offset[0], m_frameOffset[1] - offset[1]);
  }
}

void TselMap::final() {
  simulateFinal();
  CoPutValue(kIMscanRect, m_finalRect);
  // The selection's size after scaling: a width of 1200 at scale 2 gives 8.
  CoPutDouble(kIMbedWidth, m_finalRect.Width() / 300.0 * m_scale);
  CoPutDouble(kIMbedHeight, m_finalRect.Height() / 300.0 * m_scale);
}

// The user selects on the straightened picture, while the scanner needs the place on the bed. The
// rectangle is shrunk to the part that straightening keeps, centred, then rotated by the angle.
// With no angle or with several photos it is returned as it came.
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
    // The cosine of 90 degrees minus t is the sine of t.
    const double s = std::fabs(std::cos(1.570796326795 - t));
    // The inner area is as much smaller than the scan area as the rotated outline is larger. At
    // 1000 by 1000 and 5 degrees the outline is 1083, so the inner side is 917.
    TrectBase inner = Trect(0, 0, static_cast<std::int32_t>(2 * h) - Round(h * c + w * s),
                            static_cast<std::int32_t>(2 * w) - Round(h * s + w * c));
    // Scaling has to count from the corner of the scan area, so its position is taken off first;
    // the centred inner area brings it back.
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
    // A crop 2000 wide with a margin of 50 keeps 0.975 of its width. A zero width leaves the
    // factor at 1.
    if (base.Width() != 0)
      fx = (base.Width() - m_cropMargins[0]) / static_cast<double>(base.Width());
    if (base.Height() != 0) {
      fy = (base.Height() - m_cropMargins[1]) / static_cast<double>(base.Height());
    }
  } else {
    base = Trect(0, 0, bedHeight(), bedWidth());
    fx = m_keepX;
    fy = m_keepY;
    // The whole bed stays the whole bed and is neither shrunk nor rotated.
    if (r.EqualRect(base)) return r;
  }
  r.top = Round(r.top * fy);
  r.bottom = Round(r.bottom * fy);
  // With 0.975 of 2000, a left edge at 400 becomes 390, and centring the 1950 wide inner area adds
  // 25, which gives 415 before the rotation.
  r.left = Round(r.left * fx);
  r.right = Round(r.right * fx);
  TrectBase inner = Trect(0, 0, Round(base.Height() * fy), Round(base.Width() * fx));
  inner.CenterRect(base);
  r.OffsetRect(inner.left, inner.top);
  r.RotateRect(a, base);
  return r;
}
