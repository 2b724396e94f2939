// The selection map: the messages it reacts to, and a page the no-rescan
// cache changed.

#include "scanner/engine/TselMap.h"
#include "scanner/engine/TselMapParts.h"

using selmap::Empty;
using selmap::kSpeedModeNegative;
using selmap::kSpeedModeReflective;

// Reacts to the board's messages by updating the map's geometry and announcing what changed. Most
// handlers treat a message as a bare signal: they read the current value back from the board,
// store it or pass it to a layout, length or photo method, and then post the ids whose answers now
// differ. Page resets, photo changes and cached pages alter several fields together, and there the
// order of steps matters. CachedPage does the heavier work of fitting a page of a new size into
// the window.
void TselMap::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMallowedRect: {
      TrectBase allowed;
      CoGetValue(kIMallowedRect, &allowed);
      // Only the size counts: the rectangle is moved to start at (0, 0), so later fitting is
      // relative to that corner.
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
      // Lengths in pixels depend on the resolution though the bed lengths stay: 2 inches are 600
      // pixels at 300 dpi and 1200 at 600. Other units need no new answer.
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
    // Returns the page to one photo, with no crop, no locks and the full keep share, and takes the
    // pending automatic adjustments from the preferences again.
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
      // Without a preview there is nothing to select on, so a feeder page gets its area from the
      // pixel extents and the final rectangle is worked out at once. This follows the resets above
      // so that no crop or keep share of the last page enters it.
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
      // Posted before the count goes up, because the handler for this message saves under
      // m_currentPhoto; the other order would file the old photo's state under the new number.
      CoPostMessage(kIMsavePhotoState);
      ++m_currentPhoto;
      CoPostMessage(kIMnumberOfPhotos);
      return;
    case kIMphotosAdded:
      if (totalPhotos() != 0) {
        // Goes back to the first photo before m_skewAngle is published below.
        RestoreState(currentPage(), 1);
        CoPostMessage(kIMnumberOfPhotos);
        if (CollabInt(CoGetValue(kIMisPreview)) != 0) {
          CoPutDouble(kIMsmallAngleRotation, m_skewAngle);
        }
      }
      // Cleared last, so the flag still stands while the first photo is restored and announced,
      // and cleared even if no photo was found.
      m_addingFoundPhotos = 0;
      return;
    case kIManalysisCropRect: {
      CoGetValue(kIManalysisCropRect, &m_cropRect);
      m_cropRect.IntersectRect(m_scanArea);
      // The cache was cropped to it: the current photo now counts from
      // the cached page's origin.
      std::int32_t offset[3] = {0, 0, 0};
      CoGetValue(kIMscanOffset, offset, 3);
      m_frameOffset[0] = offset[0];
      m_frameOffset[1] = offset[1];
      return;
    }
    case kIMsmallAngleRotation:
      // With several photos or the feeder the stored angle is left as it is; the published one is
      // taken over only for a single photo without the feeder.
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
      // All seven messages end in the same published angle, so none is decoded here. The bed
      // selection does not change; it is announced again because its place in the view does.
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
      // A mirror flips within the drawing rectangle and leaves that rectangle as it was, so only a
      // turn announces it. If neither value changed, nothing is posted.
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
      // Only a nonzero value ends the zoomed state here; the next case is the reverse, where only
      // 0 does.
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
        // The content rectangle counts from the bed; the page the cache
        // was cropped to starts at the image model's offset point.
        std::int32_t offset[3] = {0, 0, 0};
        CoGetValue(kIMscanOffset, offset, 3);
        // With a content edge at 500 and an offset of 200, the edge lies at 300 on the cached
        // page.
        content.OffsetRect(-offset[0], -offset[1]);
        m_speedModeRect = content;
        bedToWindow(m_speedModeRect);
      } else {
        // With no content rectangle, the area comes from the id chosen by the negative setting,
        // and is converted to window pixels before being turned to the view.
        TrectBase area;
        CoGetValue(source, &area);
        bedToWindow(area);
        m_speedModeRect = rotateToView(area);
      }
      return;
    }
    case kIMpreviewEndedEarly:
    case kIMcachedPageChanged:
      // The two messages share one method; the id alone tells whether the page was cropped.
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
  // Shared by both paths that have a preview and run at their end, so listeners that ask back find
  // the finished layout.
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
    // Kept because the selection and tracking rectangles are carried over from the old drawing
    // rectangle to the new one, after m_drawRect is overwritten.
    const TrectBase oldDraw = m_drawRect;
    TrectBase draw = m_scanArea;
    // Converts with the old scales, then fits; the new scales follow from the fitted size. A page
    // 1500 wide drawn on 300 pixels gets scale 5, and a zero side keeps its former scale.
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
    // Runs after the scales are renewed, since the carried-over window rectangle belongs to the
    // new layout.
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
  // A page loaded under an existing preview keeps its layout; sizes and selection are only
  // published again.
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
  // Without a preview, a page of the same size changes nothing and posts nothing. A page of
  // another size becomes both the scan area and the selection.
  if (m_scanArea.Width() == pageW && m_scanArea.Height() == pageH) return;
  CoPutValue(kIMselectionRect, 0);
  m_scanArea = Trect(0, 0, pageH, pageW);
  m_bedSelection = m_scanArea;
  if (CollabInt(CoGetValue(kIMxpaScanEnabled)) == 0) m_drawRect = m_scanArea;
  putBedSize();
  CoPutValue(kIMscanRect, m_scanArea);
}
