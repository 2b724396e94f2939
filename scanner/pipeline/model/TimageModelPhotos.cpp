// The image model's per-photo state: saved, restored and deleted by page
// and photo.

#include "scanner/pipeline/model/TimageModel.h"
#include "scanner/pipeline/model/TimageModelParts.h"

#include "platform/carbon/Timer.h"
#include "scanner/device/Tsource.h"
#include "scanner/pipeline/model/PipeStages.h"
#include "scanner/pipeline/model/TnoRescanCache.h"
#include "scanner/pipeline/model/TpageAnalysis.h"
#include "scanner/pipeline/stages/TcacheSpool.h"
#include "scanner/pipeline/stages/TconvFor2400.h"
#include "scanner/pipeline/stages/Tcrop.h"
#include "scanner/pipeline/stages/TgeomMap.h"
#include "scanner/pipeline/stages/TinpBuf.h"
#include "scanner/pipeline/stages/TscaleX.h"
#include "scanner/pipeline/stages/TscaleY.h"
#include "scanner/pipeline/stages/TunCompress.h"
#include "scanner/services/KivraErrors.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

namespace orv::model {

using namespace image_model;

// ---- Per-photo state -------------------------------------------------------

template <class Copy>
void TimageModel::eachPhotoField(BaseRegion& r, Copy copy) {
  // These pairs serve both directions: SaveState copies live to stored and RestoreState stored to
  // live, so the stored field has to stay the first argument. A field added here is saved and
  // restored at once, but the defaults in RestoreState are written out by hand.
  copy(r.previewWidth, m_previewWidth);
  copy(r.previewHeight, m_previewHeight);
  copy(r.bedWidth, m_bedWidth);
  copy(r.bedHeight, m_bedHeight);
  copy(r.fadedColor, m_fadedColor);
  copy(r.enhancedColor, m_enhancedColor);
  copy(r.multiPhoto, m_multiPhoto);
  copy(r.kodachrome, m_kodachrome);
  copy(r.autoExposeLocked, m_autoExposeLocked);
  copy(r.autoColorLocked, m_autoColorLocked);
  copy(r.autoThresholdLocked, m_autoThresholdLocked);
  copy(r.finalResolution, m_finalResolution);
}

void TimageModel::SaveState(std::int32_t page, std::int32_t photo) {
  if (m_hasPreview == 0 || page <= 0 || photo <= 0) return;
  // Pages and photos count from 1, and each list grows by at most one entry per call. With two
  // pages stored, page 3 is appended and saved, while page 4 is still out of reach after the
  // append and nothing is copied.
  if (m_pages.size() < std::size_t(page)) m_pages.emplace_back();
  if (m_pages.size() < std::size_t(page)) return;
  std::vector<BaseRegion>& photos = m_pages[std::size_t(page) - 1];
  if (photos.size() < std::size_t(photo)) photos.emplace_back();
  if (photos.size() < std::size_t(photo)) return;
  eachPhotoField(photos[std::size_t(photo) - 1], [](auto& stored, auto& live) { stored = live; });
}

bool TimageModel::HasState(std::int32_t page, std::int32_t photo) const {
  // The signs are tested before the casts, which would turn a negative number into a huge one. The
  // page is tested before it is used as an index.
  return page > 0 && photo > 0 && std::size_t(page) <= m_pages.size() &&
         std::size_t(photo) <= m_pages[std::size_t(page) - 1].size();
}

void TimageModel::RestoreState(std::int32_t page, std::int32_t photo) {
  if (m_hasPreview == 0) return;
  if (HasState(page, photo)) {
    eachPhotoField(m_pages[std::size_t(page) - 1][std::size_t(photo) - 1],
                   [](auto& stored, auto& live) { live = stored; });
  } else {
    // A photo without a stored state starts from the defaults of a fresh BaseRegion rather than
    // from the values of the photo shown before.
    const BaseRegion r;
    m_previewWidth = r.previewWidth;
    m_previewHeight = r.previewHeight;
    m_bedWidth = r.bedWidth;
    m_bedHeight = r.bedHeight;
    m_fadedColor = m_enhancedColor = m_multiPhoto = m_kodachrome = 0;
    m_finalResolution = r.finalResolution;
  }
  // Both branches change the members directly, so the resolution and the preview size still have
  // to be passed on to the stages.
  if (m_geom != nullptr) m_geom->putResolution(m_finalResolution);
  resizePreview(m_previewWidth, m_previewHeight);
}

void TimageModel::DeleteCurrentPhoto() {
  const std::int32_t page = GetInt(kIMcurrentPageADFMultiPagePreview);
  const std::int32_t photo = GetInt(kIMcurrentPhoto);
  if (page <= 0 || photo <= 0 || std::size_t(page) > m_pages.size()) return;
  std::vector<BaseRegion>& photos = m_pages[std::size_t(page) - 1];
  if (std::size_t(photo) > photos.size()) return;
  // Later photos move down by one: after photo 2 of 3 is erased, the former photo 3 answers to
  // number 2. The page entry stays, even when it becomes empty, so the numbers of later pages
  // hold.
  photos.erase(photos.begin() + (photo - 1));
}

}  // namespace orv::model
