// The selection map: the photos of a page, their saved and restored
// state.

#include "scanner/engine/TselMap.h"

namespace {

// The process-wide guard of RestoreState.
bool gRestoring = false;

}  // namespace

// Copies the map's live layout to and from per-photo records, kept in m_photos as a list of pages
// that each hold a list of photos. SaveState appends a record when the number is one past the end
// and fills it from the members. RestoreState copies a record back, derives the bed selection from
// it and tells the other participants. Page and photo numbers count from 1, so each access goes
// through index minus one. The pending flags in a record say which automatic corrections its photo
// still waits for.
std::int32_t TselMap::currentPage() {
  return CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview));
}

// Returns null for any number outside the lists, which callers use as their range check. The
// pointer goes into the page's own list, so use it before that list grows or shrinks.
SelRegion* TselMap::record(std::int32_t page, std::int32_t photo) {
  if (page < 1 || photo < 1 || page > static_cast<std::int32_t>(m_photos.size())) return nullptr;
  auto& photos = m_photos[page - 1];
  if (photo > static_cast<std::int32_t>(photos.size())) return nullptr;
  return &photos[photo - 1];
}

// A page without a list counts as 0 photos, which makes the range checks in CoPublisherPutValue
// turn down every photo number.
std::int32_t TselMap::totalPhotos() {
  const std::int32_t page = currentPage();
  if (page < 1 || page > static_cast<std::int32_t>(m_photos.size())) return 0;
  return static_cast<std::int32_t>(m_photos[page - 1].size());
}

// Lists grow by one entry at a time. With 2 pages stored, page 3 is appended and page 4 is
// ignored, and photo numbers follow the same rule within the page.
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
  // The order of these cases matters: a photo being added from analysis is only marked, a marked
  // one loses the flags of corrections that no longer apply, a user's new one gets them set, and
  // any other photo has all three cleared.
  if (m_addingFoundPhotos != 0) {
    r->fromAnalysis = 1;
  } else if (r->fromAnalysis != 0) {
    // Types 0 and 1 settle the threshold and other types settle the exposure. The flag of the
    // other group stays as it was.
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
    // The mark serves one save only; left set, the next ordinary save would make its photo pending
    // again.
    m_userAddedPhoto = 0;
  } else {
    r->autoExposePending = r->autoThresholdPending = r->autoTypePending = 0;
  }
  // These copies and those in RestoreState must match field by field. A member added to only one
  // side would be lost, or carried over from the photo shown before. The bed selection is left out
  // because RestoreState computes it.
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
    // The frame offset is copied for two entries only, while the other arrays in this loop have
    // three.
    if (i < 2) r->frameOffset[i] = m_frameOffset[i];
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
  // This is the type read on entry, so a change made while kIMdoAutoType is handled does not reach
  // the record here.
  r->imageType = type;
}

// Used when a page has no record for the photo. It leaves m_drawRect, m_windowSelection and
// m_scanArea alone and starts from them. The zero sizes also keep putScale from dividing by them.
void TselMap::resetPageDefaults() {
  m_scanRect = m_scanArea;
  m_windowTracking = m_windowSelection;
  m_rotation = 0;
  m_originX = m_originY = 0;
  m_frameOffset[0] = m_frameOffset[1] = 0;
  m_cropRect = m_cropBase = m_cropSelection = TrectBase();
  m_cropScalesTaken = 0;
  m_zoomState = 0;
  m_zoomed = 0;
  m_selWidth = m_selHeight = m_outWidth = m_outHeight = 0;
  m_lockWidth = m_lockHeight = m_aspectLock = 0;
  m_xScale = m_yScale = m_keepX = m_keepY = m_scale = 1.0;
  m_mirror = 0;
}

// Without a record the page defaults are set instead, and the closing messages still go out.
void TselMap::RestoreState(std::int32_t page, std::int32_t photo) {
  if (gRestoring) return;
  SelRegion* r = record(page, photo);
  const bool multiPhoto = CollabInt(CoGetValue(kIMmultiPhotoEnabled)) != 0;
  if (r != nullptr) {
    m_currentPhoto = photo;
    if (previewExists()) {
      // A correction runs only if the record still waits for it and the user's preference allows
      // it.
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
        // The flag is cleared in the record, not in the member, so this restore still applies the
        // correction but the next one does not repeat it. It also counts in the quiet test at the
        // end.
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
      if (i < 2) m_frameOffset[i] = r->frameOffset[i];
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
    // windowToBed has to follow the copies above, since it converts with the origins and scales
    // just restored.
    m_bedSelection = m_windowSelection;
    windowToBed(m_bedSelection);
    m_windowTracking = m_windowSelection;
    m_bedTracking = m_bedSelection;
    if (CollabInt(CoGetValue(kIMisBusy)) == 0 && multiPhoto) {
      // A handler of this message may ask for a restore again; the flag makes that inner call
      // return at once. Being process-wide, it holds back other maps too.
      gRestoring = true;
      CoPostMessage(kIMrestorePhotoState);
      gRestoring = false;
    }
    m_newPage = 0;
  } else {
    resetPageDefaults();
  }
  CoPostMessage(kIMphotoStateRestored);
  // With several photos and no exposure or threshold pending, the selection message is left out. A
  // missing record is never quiet.
  const bool quiet =
      r != nullptr && r->autoExposePending == 0 && r->autoThresholdPending == 0 && multiPhoto;
  if (!quiet) CoPostMessage(kIMwindowSelectionRect);
}

// The page stays in m_photos even when its last photo goes, so the numbers of later pages do not
// shift.
void TselMap::DeletePhoto(std::int32_t page, std::int32_t photo) {
  if (record(page, photo) == nullptr) return;
  auto& photos = m_photos[page - 1];
  photos.erase(photos.begin() + (photo - 1));
  CoPostMessage(kIMdeletePhotoState);
  // Deleting current photo 3 makes photo 2 current. Deleting current photo 1 keeps number 1, as
  // numbers never drop to 0.
  if (photo == m_currentPhoto) m_currentPhoto = photo - 1 != 0 ? photo - 1 : 1;
  CoPostMessage(kIMnumberOfPhotos);
}
