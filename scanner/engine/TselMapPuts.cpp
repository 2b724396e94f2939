// The selection map: the values other participants put.

#include "scanner/engine/TselMap.h"
#include "scanner/engine/TselMapParts.h"

using selmap::kScanAreaChosen;

// Takes each value that another participant puts and turns it into a change of the map's state,
// chosen by id. Rectangles and points arrive as the user sees them or in bed units, and are
// brought to the unrotated window before they are stored. Lengths arrive in the current output
// units and are swapped between width and height when the view has a quarter turn. Most of the
// sizing is left to putSelectionRect and putScale. Ids without a case are ignored.
void TselMap::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const bool turned = quarterTurned();
  const TrectBase* rect = CollabRecord<TrectBase>(value);
  switch (id) {
    case kIMoutputUnits:
      // The stored lengths do not change with the units, but the figures read from them do, so all
      // four are announced.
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
        // The comparison saves only the conversion; the message goes out for an unchanged
        // rectangle as well.
        if (!r.EqualRect(m_windowTracking)) {
          m_windowTracking = r;
          m_bedTracking = r;
          windowToBed(m_bedTracking);
        }
        CoPostMessage(kIMwindowSelectionRect);
      } else {
        // A null rectangle tracks the whole drawn area and posts nothing.
        m_windowTracking = m_drawRect;
        m_bedTracking = m_drawRect;
        windowToBed(m_bedTracking);
      }
      break;
    case kIMscanAreaRect: {
      if (rect == nullptr || CollabInt(CoGetValue(kIMscanMode)) == 2) break;
      // With the selection locked, the rectangle is taken as it stands, without clipping or
      // messages, provided it is at least 1 by 1.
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
      // The offset moves the rectangle to the frame of the cached scan: with an offset of 100, a
      // left edge at 150 becomes 50.
      r.OffsetRect(-offset[0], -offset[1]);
      // Kept before bedToWindow overwrites r, because the exact bed units cannot be won back from
      // window pixels.
      const TrectBase bed = r;
      bedToWindow(r);
      r.IntersectRect(m_drawRect);
      const TrectBase view = rotateToView(r);
      CoPutValue(kIMselection, view);
      CoPutValue(kIMwindowSelectionRect, view);
      // Has to come after the two puts, which set the selection from window pixels; this replaces
      // it with the exact one.
      keepBedSelection(bed);
      CoPostMessage(kScanAreaChosen);
      break;
    }
    case kIMselectionRect:
      // While nonzero, putSelectionRect takes rectangles as already unrotated.
      m_unrotatedInput = static_cast<std::uint8_t>(value);
      break;
    case kIMselectionWidth: {
      const double x = lengthFromUnits(value, !turned);
      // At a quarter turn the width on screen is the height on the bed. The putScale call that
      // follows applies the size limits and locks to the new length.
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
      // The value is a fixed-point percentage, so 150 gives a scale of 1.5.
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
      // Modes 0 and 2 switch the lock off and on; any other mode is stored and leaves the lock as
      // it is.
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
      // Turns the clicked point back to the unrotated drawing. With a drawing 200 wide and 300
      // high at 90 degrees, the point (10, 20) becomes x 20 and y 290.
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
      // The mirror is undone after the rotation, along the unrotated width: x 20 of 200 becomes
      // 180.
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
      // The live margins change only before any zoom and when both leading values are nonzero; the
      // saved copy takes every put.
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
      // The keep factors are computed from the size and the margin, so the resolution alone does
      // not call for an update.
      if (id != kIMdeskewResolution) updateKeep();
      break;
    }
    case kIMcurrentPhoto: {
      if (CollabInt(value) > 0) m_currentPhoto = CollabInt(value);
      const std::int32_t page = currentPage();
      if (page != 0 && m_currentPhoto <= totalPhotos()) {
        // The record holds an unrotated window rectangle, so this must be put before
        // putSelectionRect or the selection would be rotated once more.
        CoPutValue(kIMselectionRect, 1);
        RestoreState(page, m_currentPhoto);
        // Looked up again after RestoreState, whose messages may have led to changes in the list.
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
      // One past the last photo is the number for which SaveState appends a record. The selection
      // is set first, so that the save stores the new rectangle.
      m_currentPhoto = totalPhotos() + 1;
      // Otherwise the angle of the photo shown before would be saved with the new one.
      m_skewAngle = 0;
      CoPostMessage(kIMsavePhotoState);
      CoPostMessage(kIMnumberOfPhotos);
      break;
    case kIMaddAnalysisRect:
      if (rect != nullptr) {
        TrectBase r = *rect;
        bedToWindow(r);
        m_frameOffset[0] = m_frameOffset[1] = 0;  // found on the whole bed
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
