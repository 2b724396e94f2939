// The image model's passes: starting and ending them, the final passes,
// the resolution, the progress and the image type.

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

// ---- Starting and ending passes -------------------------------------------

std::int16_t TimageModel::initPreview() {
  // A refresh needs an earlier preview. When that or checkSource fails, the answer is still 0, and
  // the idle m_state shows that no pass began.
  if ((m_state == kPassRefresh && m_hasPreview == 0) || checkSource() != 0) {
    m_state = kPassIdle;
    return 0;
  }
  // The open pass ends with its state kept, because m_state already names the pass that starts
  // here.
  if (stillWorking() && m_passOpen) term(true);
  Put(kIMerrorCode, 0);
  Post(kIMpassBegin);
  const std::int16_t pre = prePreview();
  if (pre != 0) return pre;
  m_sink = buildPreviewPipe();
  const std::int32_t t = GetInt(kIMimageType);
  bool posted = false;
  if (m_skipAnalysis == 0) {
    if ((t == 3 || t == 4) && m_request[kAutoColor] != 0) {
      Post(kIMdoAutoColor);
      posted = true;
    }
    if (t >= 2 && t <= 4 && m_request[kAutoExposure] != 0) {
      Post(kIMdoAutoExposure);
      posted = true;
    }
    if ((t == 0 || t == 1) && m_request[kAutoThreshold] != 0) {
      Post(kIMdoAutoThreshold);
      posted = true;
    }
  }
  // The automatic type goes before the palette, and a correction posted above also holds the
  // palette back. The palette request is cleared only when it is posted, so one held back stays
  // pending.
  if (m_request[kAutoType] != 0) {
    Post(kIMdoAutoType);
  } else if (!posted && m_request[kPalette] != 0) {
    Post(kIMdoPalette);
    m_request[kPalette] = 0;
  }
  if (m_state == kPassPreview) Post(kIMdropCachedPreview);
  std::int16_t result = 0;
  if (m_hasPreview != 0 || (GetInt(kIMrescanCapable) != 0 && GetInt(kIMnoRescanActive) == 0)) {
    m_hasPreview = 1;
    Put(kIMpreviewMode, 20183);
    resizePreview(m_previewWidth, m_previewHeight);
    result = initSink();
    copyPreviewSize();
  } else {
    const std::int32_t r = GetInt(kIMfinalResolution);
    const double s = FixToDouble(GetInt(kIMpercentScale));
    const std::int32_t out = Trunc(s * r / 100);
    // The resolution is moved so that the scaled output lands on a limit. At 300 and 50 percent,
    // out is 150, so a source that cannot rescan gets 30000 / 50 = 600, which scales to 300. At
    // 600 and 200 percent, out is 1200, so res becomes 60000 / 200 = 300, which scales to 600. A
    // scale of 0 skips both divisions.
    std::int32_t res = r;
    if (s > 0 && GetInt(kIMrescanCapable) == 0 && out <= 299) res = Trunc(30000 / s);
    if (s > 0 && out > 600) res = Trunc(60000 / s);
    m_hasPreview = 1;
    Put(kIMpreviewMode, 20184);
    if (m_geom != nullptr) {
      m_geom->putWidthHeight(Trunc(res * m_bedWidth + 0.5), Trunc(res * m_bedHeight + 0.5));
      m_geom->putResolution(res);
    }
    // The scan at that resolution is kept (the no-rescan cache); the window
    // shows it at the preview's size.
    if (m_scaleX != nullptr) m_scaleX->putRequestedSize(m_previewWidth, m_previewHeight);
    if (m_scaleY != nullptr) m_scaleY->putRequestedSize(m_previewWidth, m_previewHeight);
    result = initSink();
  }
  if (m_state == kPassPreview) Put(kIMscanMode, 1);
  // Cleared only after initSink, because the cache stage reads it during its init.
  Put(kIMskipAnalysis, 0);
  return result;
}

std::int16_t TimageModel::initAutoAnalysis() {
  // Analysis needs a preview, except with multi-photo on. As in initPreview, a refusal returns 0
  // with m_state idle.
  if ((m_hasPreview == 0 && GetInt(kIMmultiPhotoEnabled) == 0) || checkSource() != 0) {
    m_state = kPassIdle;
    return 0;
  }
  if (stillWorking() && m_passOpen) term(true);
  const std::int32_t t = GetInt(kIMimageType);
  if (m_skipAnalysis == 0) {
    if ((t == 3 || t == 4) && m_request[kAutoColor] != 0) Post(kIMdoAutoColor);
    if ((t == 3 || t == 4) && m_request[kFadedColor] != 0) Post(kIMdoFadedColor);
    if (t >= 2 && t <= 4 && m_request[kAutoExposure] != 0) Post(kIMdoAutoExposure);
    if ((t == 0 || t == 1) && m_request[kAutoThreshold] != 0) Post(kIMdoAutoThreshold);
  }
  if (m_request[kAutoType] != 0) Post(kIMdoAutoType);
  // This has to be set before initSink: TnoRescanCache::init reads mode 16 and, if it has a
  // buffer, turns to the stored lines.
  Put(kIMscanMode, 16);
  m_sink = buildPreviewPipe();
  prePreview();
  if (m_previewEverRequested != 0) resizePreview(m_previewWidth, m_previewHeight);
  const std::int16_t result = initSink();
  if (m_previewEverRequested != 0) {
    m_hasPreview = 1;
    copyPreviewSize();
  }
  return result;
}

std::int16_t TimageModel::initAutoPalette() {
  if (m_hasPreview == 0 || checkSource() != 0) {
    m_state = kPassIdle;
    return 0;
  }
  if (stillWorking() && m_passOpen) term(true);
  // The palette is posted here without looking at m_request, unlike in initPreview.
  Post(kIMdoPalette);
  Put(kIMscanMode, 16);
  m_sink = buildPreviewPipe();
  resizePreview(m_previewWidth, m_previewHeight);
  const std::int16_t result = initSink();
  m_hasPreview = 1;
  copyPreviewSize();
  return result;
}

std::int16_t TimageModel::initSink() {
  // Set before init runs, so a pass whose init fails still counts as open and the next start can
  // end it.
  m_passOpen = true;
  return m_sink != nullptr ? m_sink->init() : 0;
}

// The start methods for previews and analysis pass true, as m_state then belongs to the next pass;
// startFinalPass and doForeground pass false to fall back to idle.
std::int16_t TimageModel::term(bool keepState) {
  m_passOpen = false;
  m_linesDone = m_progressLines = 0;
  m_progressTotalSet = 0;
  m_lines->resize(0);
  const std::int16_t result = m_sink != nullptr ? m_sink->term() : 0;
  // This test comes before m_state can go idle, since the state decides whether the preview is
  // posted.
  if (m_state == kPassRefresh || m_state == kPassPreview) postPreview();
  if (!keepState) m_state = kPassIdle;
  Put(kIMscanMode, 0);
  if (GetInt(kIMadfType) != 0) Post(kIMfinalScanEnd);
  if (GetInt(kIMabortRequested) != 0 && GetInt(kIMadfEnabled) != 0) Post(kIMadfAbortStack);
  return result;
}

// ---- Final passes ----------------------------------------------------------

bool TimageModel::startFinalPass() {
  // term(false) leaves m_state idle, so kPassFinal has to be assigned after it.
  if (stillWorking()) term(false);
  m_state = kPassFinal;
  if (checkSource() != 0) {
    m_state = kPassIdle;
    return false;
  }
  return true;
}

void TimageModel::setupFinal() {
  // Adding 0.5 before the cut rounds to the nearest pixel: 300 * 8.269 is 2480.7 and gives 2481.
  const std::int32_t w = Trunc(m_finalResolution * m_bedWidth + 0.5);
  const std::int32_t h = Trunc(m_finalResolution * m_bedHeight + 0.5);
  if (m_geom != nullptr) {
    m_geom->putWidthHeight(w, h);
    m_geom->putResolution(m_finalResolution);
  }
}

// Runs a whole final pass in one call: init, band after band through m_lines, then term, which
// also follows a failed init. The first error wins over the result of term; without a sink the
// result is 3.
std::int16_t TimageModel::doForeground(bool progress, std::int64_t budget) {
  if (progress) Post(kIMpercentDone);
  std::int16_t result = m_sink != nullptr ? m_sink->init() : 3;
  if (result == 0) {
    m_map = *m_sink->getOutputMap();
    m_linesTotal = m_progressTotal = m_map.fHeight;
    m_linesDone = m_progressLines = 0;
    if (m_map.fHeight <= 0 || m_map.fWidth <= 0 || m_map.fBytesPerRow <= 0) return term(false);
    const std::int64_t bytes = budget > 0 ? budget : kDefaultBand;
    // The band holds the rows that fit the budget, at least 2, but at most a fifth of the height
    // and never 0. The default 131072 bytes at 7650 per row give 17 rows; an image of 4 rows gives
    // 4 / 5 = 0, raised to 1.
    std::int64_t n = bytes / m_map.fBytesPerRow;
    n = std::min<std::int64_t>(std::max<std::int64_t>(n, 2), m_map.fHeight / 5);
    n = std::max<std::int64_t>(n, 1);
    if (m_lines->resize(static_cast<std::int32_t>(n))) {
      std::int32_t count = static_cast<std::int32_t>(n);
      while (count != 0) {
        // The full band is asked for again each time, as getImage may have lowered count. A pull
        // that yields 0 lines ends the loop, even before m_linesTotal is reached.
        count = static_cast<std::int32_t>(n);
        if (GetInt(kIMcancel) != 0) {
          result = 1;
          count = 0;
        } else {
          result = m_sink->getImage(&count, m_lines.get());
          if (result != 0) count = 0;
        }
        m_linesDone += count;
        m_progressLines += count;
        if (m_linesDone >= m_linesTotal) count = 0;
        if (progress) Post(kIMpercentDone);
      }
    }
    if (progress) Post(kIMpercentDone);
  }
  const std::int16_t ended = term(false);
  if (result == 0) result = ended;
  return PutError(result);
}

// ---- Resolution, progress, image type -------------------------------------

std::int32_t TimageModel::checkFinalResolution(std::int32_t r) {
  if (r < 0) return m_finalResolution;
  if (GetInt(kIMid20536) != 0) return r;
  // The selection is counted in pixels at m_finalResolution, so w * r / big is its width at the
  // requested resolution.
  const double w = GetInt(kIMselectionPixelWidth);
  const double h = GetInt(kIMselectionPixelHeight);
  const double big = m_finalResolution;
  if (m_hasPreview == 0 && (Trunc(w * r / big) == 0 || Trunc(h * r / big) == 0)) return r;
  const double s = FixToDouble(GetInt(kIMpercentScale));
  // Keeps the scaled output within the bounds. At 50 percent a request of 20 gives 10, below 12,
  // so r becomes 1200 / 50 = 24. At 200 percent 600000 gives 1200000, so r becomes 499999.
  if (s > 0) {
    const double out = double(r) * s / 100;
    if (out > kMaxResolution) r = Trunc(kMaxResolution * 100.0 / s);
    if (out < kMinResolution) r = static_cast<std::int32_t>(std::ceil(1200 / s));
  }
  // The selection keeps at least 3 pixels each way. With 10 pixels at 300, a request of 60 leaves
  // 2, so that side needs 3 * 300 / 10 = 90; the side with the larger need decides.
  if ((w > 0 && h > 0) && (Trunc(w * r / big) < 3 || Trunc(h * r / big) < 3)) {
    r = static_cast<std::int32_t>(std::max(std::ceil(3 * big / w), std::ceil(3 * big / h)));
  }
  return r;
}

void TimageModel::putFinalResolution(std::int32_t v) {
  std::int32_t d = m_defaultContoneRes;
  if (GetInt(kIMxpaScanEnabled) != 0) {
    d = m_defaultXpaRes;
  } else {
    const std::int32_t t = GetInt(kIMimageType);
    if (t == 0 || t == 1) d = m_defaultBinaryRes;
  }
  // The default for the current type is taken unchecked and turns automatic resolution on; another
  // value turns it off. That value is clamped last, because checkFinalResolution can return one
  // outside the bounds, for instance when kIMid20536 is set.
  if (v == d) {
    m_finalResolution = v;
    if (GetInt(kIMautoResolutionEnabled) == 0) Put(kIMautoResolutionEnabled, 1);
  } else {
    m_finalResolution = std::clamp(checkFinalResolution(v), kMinResolution, kMaxResolution);
    Put(kIMautoResolutionEnabled, 0);
  }
  Put(kIMprinterResolution, m_finalResolution);
}

std::int32_t TimageModel::percentComplete() {
  // Without a total the share is 0. With a thermometer status set it is averaged with the device's
  // figure: 50 percent of the lines and a device at 100 give 75.
  std::int32_t p = m_progressTotal != 0 ? m_progressLines * 100 / m_progressTotal : 0;
  if (GetInt(kIMthermometerStatus) != 0) {
    const std::int32_t d = GetInt(kIMdevicePercent);
    if (d == 100) Put(kIMthermometerStatus, 1);
    p = (p + d) / 2;
  }
  return p;
}

void TimageModel::coordinateImageType() {
  const std::int32_t t = GetInt(kIMimageType);
  // Recorded even for a type the switch rejects; the channel, source and geometry then keep what
  // they had.
  m_uiImageType = t;
  std::int32_t channel = 0;
  IMAGE_TYPE sourceType = 0;
  switch (t) {
    case 0:
      channel = GetInt(kIMblackWhiteScanChannel);
      sourceType = 24;
      break;
    case 1:
    case 2:
      channel = GetInt(kIMdefaultBWScanChannel);
      if (channel == 0) channel = 1;
      sourceType = t == 1 ? 26 : 12;
      break;
    case 3:
    case 4:
      break;
    default:
      return;
  }
  Put(kIMgrayChannel, channel);
  // The source gets the translated number (24, 26, 12 or 0), the geometry stage the image type
  // itself.
  if (m_source != nullptr) m_source->putType(sourceType);
  if (m_geom != nullptr) m_geom->putType(t);
}

}  // namespace orv::model
