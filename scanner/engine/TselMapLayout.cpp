// The selection map: the window layout (the allowed rectangle, the
// preview's drawing rectangle, the bed and preview sizes).

#include "scanner/engine/TselMap.h"
#include "scanner/engine/TselMapParts.h"

using selmap::Empty;

// Lays the bed out in the window and derives both scales and the origin from the result. The first
// usable allowed rectangle selects the whole preview; later changes of the bed's extents adjust
// the scan area, the scales and any selection that has become too tall. Rectangles are settled in
// window pixels first and then converted, so the scale must be set before each windowToBed call.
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
  // Stays 0 while the selection is empty, for instance when the bed size was not yet known, so the
  // next allowed rectangle tries again.
  m_allowedApplied = !Empty(m_bedSelection);
}

void TselMap::calcPreviewDrawRect(bool newPage) {
  const std::int32_t bedW = bedWidth();
  const std::int32_t bedH = bedHeight();
  if (bedW < 1 || bedH < 1 || Empty(m_allowedRect)) return;
  if (previewExists() || newPage) {
    m_drawRect = Trect(0, 0, bedH, bedW);
  } else {
    // Without a preview the allowed rectangle itself is replaced by a tenth of the bed: 2550 by
    // 3510 bed units give 255 by 351 pixels and scales of 10.
    m_allowedRect = Trect(0, 0, bedH / 10, bedW / 10);
    m_drawRect = m_allowedRect;
  }
  m_drawRect.FitRect(m_allowedRect);
  m_originX = m_drawRect.left;
  m_originY = m_drawRect.top;
  // Each scale comes from the whole-pixel size after fitting, so the drawing rectangle's edges map
  // back to the bed's edges on both axes.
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
  // An extent of 0 falls back to 2550 by 3510 bed units, which is 8.5 by 11.7 inches.
  m_scanArea = Trect(0, 0, bedH != 0 ? bedH : 3510, bedW != 0 ? bedW : 2550);
  CoPutValue(kIMscanRect, m_scanArea);
  if (!cachedRescan()) putBedSize();
  const bool feeder =
      CollabInt(CoGetValue(kIMuseADFDuplex)) != 0 ||
      (CollabInt(CoGetValue(kIMadfEnabled)) != 0 && CollabInt(CoGetValue(kIMadfType)) == 0);
  if (feeder) {
    // A page from the feeder is selected whole, replacing any earlier selection.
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
  // Must precede the trimming below, which converts the shortened rectangles with this scale.
  if (m_drawRect.Height() != 0) {
    m_yScale = static_cast<double>(m_scanArea.Height()) / m_drawRect.Height();
  }
  // Keeps the top edge and moves the bottom one: a selection 400 high in a drawing rectangle of
  // 351 ends 351 below its top.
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
