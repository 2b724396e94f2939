// The selection map: the output and image size, the scale and the
// selection rectangle.

#include "scanner/engine/TselMap.h"
#include "scanner/engine/TselMapParts.h"

#include <cmath>

using selmap::Empty;

// Keeps the selection, the scale and the output size in step. putSelectionRect turns a window
// rectangle into a bed selection, works out the scale that a locked output size calls for and
// passes both the scale and the moved edges to putScale. There the scale is limited, and either
// the output follows the selection or, under a lock, the selection is refitted to the output. Each
// change is announced by messages so that readers fetch the new values. updateSize estimates the
// bytes of the resulting image.
void TselMap::updateSize() {
  const double r = CollabInt(CoGetValue(kIMfinalResolution));
  // 90000 is 300 squared, so at a resolution of 300 the pixel count is width times height. 2550 by
  // 3510 gives 8950500, and 600 gives four times that.
  double bytes = m_outWidth * m_outHeight * r * r / 90000.0;
  // Types 0 and 1 pack eight pixels in a byte, type 3 takes three bytes a pixel and the rest take
  // one. 8950500 pixels of type 3 make 26851500 bytes.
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
  // Capped before the comparison, so moving between two sizes above the cap posts nothing.
  if (bytes > 33553408000000.0) bytes = 33553408000000.0;
  if (bytes == m_imageBytes) return;
  m_imageBytes = bytes;
  CoPostMessage(kIMimageSizeGB);
  CoPostMessage(kIMimageSizeMB);
  CoPostMessage(kIMimageSizeChanged);
}

// moves holds how far each edge went, and only whether a value is zero counts. Null means that no
// edge moved.
void TselMap::putScale(double s, const TrectBase* moves) {
  m_scale = s < 0.1 ? 0.1 : s > 24.0 ? 24.0 : s;
  bool widthChanged = false;
  bool heightChanged = false;
  if (m_aspectLock == 0) {
    // The output must be at least 30 units on each side. A 20 wide selection needs a scale of 1.5;
    // if it is also 10 high, the second test raises that to 3. Sides of zero are skipped, as they
    // would divide by zero.
    if (m_selWidth > 0 && m_scale * m_selWidth < 30) {
      m_scale = 30 / m_selWidth;
      widthChanged = true;
    }
    if (m_selHeight > 0 && m_selHeight * m_scale < 30) {
      m_scale = 30 / m_selHeight;
      heightChanged = true;
    }
    // Without locks the selection stays and the output size follows the scale, so the refitting
    // below is not needed.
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
  // Both helpers read m_scale when called, so w and h must be taken again after each change of the
  // scale. An output height of 600 at scale 2 gives 300.
  auto heightAt = [&] {
    return static_cast<std::int32_t>(std::trunc(m_outHeight / m_scale + 0.5));
  };
  auto widthAt = [&] { return static_cast<std::int32_t>(std::trunc(m_outWidth / m_scale + 0.5)); };
  std::int32_t h = heightAt();
  std::int32_t w = widthAt();
  const bool topMoved = moves != nullptr && moves->top != 0;
  const bool leftMoved = moves != nullptr && moves->left != 0;
  const bool otherMoved = moves != nullptr && (moves->bottom != 0 || moves->right != 0);
  // The edge opposite the moved one stays in place. With the top moved, the bottom at 500 and h at
  // 300, the top becomes 200.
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
    // A refitted selection that leaves the bed is cut at the edge by raising the scale, since the
    // output width is fixed. With the right edge at 400 and an output width of 800, the scale
    // becomes 2 and the left edge 0.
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
      // The height follows the new scale, held at the same edge as before.
      if (topMoved) {
        r.top = r.bottom - h;
      } else {
        r.bottom = r.top + h;
      }
    }
    m_bedSelection = r;
  }
  // With both locks set, this starts from the rectangle that the width step left.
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
  // Shifted back before it is clipped, so a selection that fits the drawn area keeps its size.
  if (window.right > m_drawRect.right) window.OffsetRect(m_drawRect.right - window.right, 0);
  if (window.bottom > m_drawRect.bottom) window.OffsetRect(0, m_drawRect.bottom - window.bottom);
  window.IntersectRect(m_drawRect);
  m_windowSelection = window;
  TrectBase candidate = m_bedSelection;
  // Converted back to bed units only if the window rectangle was changed, as the round trip would
  // round edges that were fine.
  if (!window.EqualRect(before)) {
    candidate = window;
    windowToBed(candidate);
  }
  if (m_selWidth != candidate.Width() || m_selWidth != m_bedSelection.Width()) {
    m_bedSelection = candidate;
    // The window selection is computed again from the bed one, so that the two agree after
    // rounding.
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

// Null means no selection: the whole drawn area is used and m_hasSelection is cleared. An empty
// rectangle also falls back to the drawn area but counts as a selection.
void TselMap::putSelectionRect(const TrectBase* given) {
  const TrectBase old = m_bedSelection;
  m_hasSelection = given != nullptr;
  TrectBase r = m_drawRect;
  if (given != nullptr && !Empty(*given))
    r = m_unrotatedInput != 0 ? *given : rotateFromView(*given);
  const bool crop = autoCrop();
  // The scales are taken from the crop once, until m_cropScalesTaken is cleared. A crop 2000 wide
  // drawn at 400 gives 5 bed units a pixel. This must precede windowToBed below.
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
  // Old minus new for each edge. Moving the whole rectangle makes top and left count as moved, so
  // putScale holds the bottom right corner.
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
      // The side that changed more sets the scale. From 300 by 200 to 400 by 210 with an output
      // width of 800, the width wins and the scale is 2.
      s = dw > dh ? m_outWidth / newWidth : m_outHeight / newHeight;
    } else {
      // With the size unchanged, the side that lies further from its rounded output size decides.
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
  // These come after putScale, which may have refitted the selection; a locked side keeps its
  // output size.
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
  // The caller hands over the rectangle before it was clipped to the window, so it is limited here
  // to what is drawn.
  windowToBed(drawn);
  TrectBase exact = bed;
  exact.IntersectRect(drawn);
  if (Empty(exact) || exact.EqualRect(m_bedSelection)) return;
  m_bedSelection = exact;
  updateWidth();
  updateHeight();
}

// One value sets all three flags, so switching the aspect lock off also drops separate width and
// height locks.
void TselMap::putAspectLock(std::uint8_t b) { m_aspectLock = m_lockWidth = m_lockHeight = b; }

// Works out the share of each side that remains after straightening, for previewRectToScanbed. A
// size of 2550 with a margin of 51 gives 0.98. With straightening off or a size of zero the factor
// stays 1.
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
