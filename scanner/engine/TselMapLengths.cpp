// The selection map: lengths across and down, one body for each pair.

#include "scanner/engine/TselMap.h"
#include "scanner/engine/TselMapParts.h"

using selmap::Round;

// Lets one body serve both directions: each Axis names, through member pointers, the fields,
// rectangle edges and message ids for across or down. The selection length times m_scale gives the
// output length, both in bed units. Changing the selection normally moves the output, while a lock
// holds the output and changes the scale instead; changing the output sets the scale and carries
// the other direction along. Resizing the preview leaves the bed rectangles alone and recomputes
// their window counterparts.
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
  // Compares output lengths, so an unchanged result posts nothing and skips updateSize.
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
  // A decrease of less than one unit would be lost in rounding. From 600, a request for 599.7
  // becomes 599.2 and rounds to 599.
  if (current - x > 0 && current - x < 1) x -= 0.5;
  // The shortest selection accepted is 30 bed units, a tenth of an inch; this also keeps the
  // division by length below defined.
  const std::int32_t length = Round(x > 30 ? x : 30);
  TrectBase r = m_bedSelection;
  r.*a.high = r.*a.low + length;
  TrectBase moves;
  moves.*a.high = m_bedSelection.*a.high - r.*a.high;
  // With a lock the output length stands and the scale gives way: output 1200 over a new length of
  // 400 makes scale 3. The edge's move goes to putScale, and this method stores no selection
  // itself on this path.
  if (m_aspectLock != 0 || this->*a.lock != 0) {
    const double s = this->*a.out / length;
    if (s != m_scale) putScale(s, &moves);
    return;
  }
  TrectBase bed = m_drawRect;
  windowToBed(bed);
  const std::int32_t excess = r.*a.high - bed.*a.high;
  // Slides the selection back rather than cutting it: low 2000 with length 800 on a bed ending at
  // 2550 becomes 1750 to 2550. If that passes the near edge, the intersection below trims it.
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
  // Borrows the pixel unit so that inchesToUnits answers in output pixels. The loop must leave
  // through break, not return, or the user's unit would not be restored.
  m_units = 4;
  TrectBase bed = m_drawRect;
  windowToBed(bed);
  bool far = true;
  for (int step = 0; step < 100; ++step) {
    // At 300 dpi, scale 0.06 and full keep, length 30 gives 2 pixels; the length must reach 42
    // before the rounded result is 3.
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
    // No change after clipping means the far edge is at its limit, so the next steps move the near
    // edge.
    if (r.EqualRect(before)) far = false;
  }
  m_units = units;
}

void TselMap::putFinalLength(const Axis& a, const Axis& other, double x) {
  if (x < 0) x = 0;
  this->*a.out = x;
  // Selection 600 by 900 with a new output width of 1200 gives scale 2 and an output height of
  // 1800. An empty selection keeps the present scale.
  putScale(this->*a.sel != 0 ? x / (this->*a.sel) : m_scale);
  CoPostMessage(a.outputId);
  // Reads m_scale after putScale, so the other length follows the scale that now stands.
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
  // Uses the old scale to find how much bed the preview shows; it must run before the scale is
  // replaced. For 2550 bed units, going from 255 to 510 pixels turns scale 10 into 5.
  windowToBed(bed);
  const std::int32_t bedLength = Length(bed, a.low, a.high);
  if (bedLength != 0 && n != 0) this->*a.windowScale = static_cast<double>(bedLength) / n;
  m_drawRect.*a.high = m_drawRect.*a.low + n;
  if (CoGetDouble(kIMsmallAngleRotation) != 0 && m_zoomState == 1 &&
      CollabInt(CoGetValue(kIMscanMode)) == 16 && (!a.originNeedsCrop || autoCrop())) {
    // Moves the origin so that the selection's top left corner lands on the drawing rectangle's
    // top left corner.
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
