// The selection map: conversions between window pixels, bed units, the
// user's units and the view's orientation.

#include "scanner/engine/TselMap.h"
#include "scanner/engine/TselMapParts.h"

#include <cmath>

using selmap::Round;

// Converts rectangles and lengths between window pixels, bed units of 1/300 inch, the user's units
// and the turned or mirrored view. Window conversions rest on the origin and the two scales (bed
// units per window pixel), so the layout must be current before a call. Published lengths go from
// bed units, times the share kept after deskewing, to inches and then to the user's unit; incoming
// lengths take the way back.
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

// Clears the pixel-limit flag on each call, so the flag speaks of the latest conversion alone; the
// returned value is not clamped.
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
      // Adding 0.5 before truncating gives whole pixels: 1.503 inches at 300 dpi is 450.9, then
      // 451.4, and returns 451.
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

// Inverse of lengthInUnits, so the kept share is divided out: with 0.9 kept, a given 540 bed units
// mean a selection of 600.
double TselMap::lengthFromUnits(COLLAB_VALUE value, bool width) {
  const double bed = unitsToInches(FixToDouble(CollabInt(value))) * 300.0;
  const double keep = width ? m_keepX : m_keepY;
  return keep != 0 ? bed / keep : bed;
}

TrectBase TselMap::rotateToView(const TrectBase& in) const {
  TrectBase r = in;
  // Mirroring comes first here and last in rotateFromView, because the way back must undo the
  // steps in reverse order.
  if (m_mirror != 0) r.MirrorRect(true, m_drawRect);
  const std::int32_t hd = m_drawRect.Height();
  const std::int32_t wd = m_drawRect.Width();
  switch (m_rotation) {
    case 0:
      return r;
    case 90:
      // Trect takes top, left, bottom, right. With hd 300, a rectangle at left 10, top 20, right
      // 50, bottom 80 becomes left 220, top 10, right 280, bottom 50.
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
    // Keeps the corner and swaps the sides: 400 wide by 600 high becomes 600 by 400, so the
    // unturned result fits the window once turned.
    allowed =
        Trect(m_allowedRect.top, m_allowedRect.left, m_allowedRect.top + m_allowedRect.Width(),
              m_allowedRect.left + m_allowedRect.Height());
  }
  TrectBase out = r;
  out.FitRect(allowed);
  return out;
}
