#include "scanner/pipeline/model/TimageModel.h"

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

namespace orv::model {

namespace {

constexpr std::int32_t kMinResolution = 12;
constexpr std::int32_t kMaxResolution = 999999;
constexpr std::int64_t kDefaultBand = 131072;
constexpr std::int32_t kUnitLines = 20;

template <class T>
std::unique_ptr<T> Make(cCollabMap* board) {
  return std::unique_ptr<T>(new (std::nothrow) T(board));
}

std::int32_t Clamp(COLLAB_VALUE value) {
  return std::clamp(CollabInt(value), kMinResolution, kMaxResolution);
}

std::int32_t Trunc(double x) { return static_cast<std::int32_t>(x); }

const COLLAB_MSG kSubscribed[] = {
    20078, 20079, 20569, 20202, 20083, 20084, 20541, 20262, 20280, 20567, 20473, 20300, 20301,
    20303, 20304, 20305, 20306, 20307, 20308, 20309, 20310, 20311, 20313, 20025, 20029, 20027,
    20030, 20058, 20504, 20506, 20505, 20060, 20061, 20062, 20063, 20064, 20065, 20259, 20032,
    20031, 20092, 20162, 20161, 20173, 20159, 20580, 20340, 20615, 20616, 20534};
const COLLAB_MSG kUpdated[] = {20449, 20450, 20638};
const COLLAB_MSG kPublished[] = {
    20082, 20108, 20155, 20180, 20122, 20126, 20123, 20132, 20133, 20135, 20136, 20138, 20139,
    20140, 20141, 20143, 20144, 20145, 20147, 20148, 20149, 20150, 20087, 20088, 20089, 20118,
    20119, 20091, 20090, 20100, 20103, 20109, 20085, 20086, 20110, 20097, 20096, 20098, 20099,
    20121, 20127, 20128, 20129, 20163, 20125, 20124, 20151, 20152, 20153};

bool ToneControl(COLLAB_MSG id) {
  return id == 20025 || id == 20027 || (id >= 20029 && id <= 20032) ||
         (id >= 20058 && id <= 20065) || id == 20259 || (id >= 20504 && id <= 20506);
}

}  // namespace

TimageModel::TimageModel(cCollabMap* board) : m_board(board) {
  m_cacheSpool = Make<TcacheSpool>(board);
  m_noRescanCache = Make<TnoRescanCache>(board);
  m_pageAnalysis = Make<TpageAnalysis>(board);
  m_inputBuffer = Make<TinpBuf>(board);
  m_unCompress = Make<TunCompress>(board);
  m_geom = Make<TgeomMap>(board);
  m_dustScratch = MakeModelStage("Tdustnscratch", board);
  m_irDustScratch = MakeModelStage("ThwDustnScratchnSmooth", board);
  m_deEcho = MakeModelStage("TdeEcho", board);
  m_convFor2400 = Make<TconvFor2400>(board);
  m_linearizePrint = MakeModelStage("TlinearizePrint", board);
  m_linearizeNegative = MakeModelStage("TnegScanLinearize", board);
  m_linearizeSlide = MakeModelStage("TtransparencyLinearize", board);
  m_descreen = MakeModelStage("Tdescreen", board);
  m_scaleX = Make<TscaleX>(board);
  m_scaleY = Make<TscaleY>(board);
  m_retinexListener = MakeModelStage("TretinexListener", board);
  m_crop = Make<Tcrop>(board);
  m_lines = std::make_unique<Tbuffer>(&m_map);
  m_neuron =
      std::make_unique<Neuron<TimageModel>>(board, this, &TimageModel::TIMreceiveMessage,
                                            &TimageModel::TIMgetValue, &TimageModel::TIMputValue);
  m_neuron->CoPutValue(kIMspoolEnabled, 1);
  m_neuron->CoPutValue(kIMprinterResolution, 200);
  registerCollab();
}

TimageModel::~TimageModel() {
  if (m_source != nullptr) m_source->term();
  m_pages.clear();
  m_source.reset();
  m_neuron.reset();
  m_cacheSpool.reset();
  m_pageAnalysis.reset();
  m_inputBuffer.reset();
  m_unCompress.reset();
  m_geom.reset();
  m_dustScratch.reset();
  m_irDustScratch.reset();
  m_deEcho.reset();
  m_convFor2400.reset();
  m_linearizePrint.reset();
  m_linearizeNegative.reset();
  m_linearizeSlide.reset();
  m_descreen.reset();
  m_scaleX.reset();
  m_scaleY.reset();
  m_retinexListener.reset();
  m_noRescanCache.reset();
  m_crop.reset();
  m_lines.reset();
}

void TimageModel::registerCollab() {
  for (COLLAB_MSG id : kSubscribed) m_neuron->CoSubscribe(id);
  for (COLLAB_MSG id : kUpdated) m_neuron->CoSubscribeAndUpdate(id);
  for (COLLAB_MSG id : kPublished) m_neuron->CoPublish(id);
}

std::int16_t TimageModel::PutError(std::int16_t result) {
  if (result != 0) Put(kIMerrorCode, result);
  return result;
}

// ---- Lifecycle and the source -------------------------------------------

std::int16_t TimageModel::startUp() {
  if (m_source == nullptr) m_source.reset(createSource());
  if (m_source == nullptr) return 0;
  m_sink = buildPreviewPipe();
  Post(kIMidle);
  m_neuron->CoSubscribe(kIMidle);
  return 0;
}

std::int16_t TimageModel::shutDown() {
  if (GetInt(kIMisBusy) != 0) return 1;
  if (GetInt(kIMadfEnabled) != 0) Post(kIMadfAbortStack);
  return 0;
}

std::int16_t TimageModel::checkSource() {
  if (m_source != nullptr) return 0;
  m_source.reset(createSource());
  if (m_source == nullptr) {
    Put(kIMerrorCode, kivra_error::kScannerNotFound);
    return kivra_error::kScannerNotFound;
  }
  return 0;
}

// ---- Pipes ----------------------------------------------------------------

Transform* TimageModel::linearizeStage() {
  if (GetInt(kIMxpaScanEnabled) == 0) return m_linearizePrint.get();
  if (GetInt(kIMphotoNegativeEnabled) == 0) return m_linearizeSlide.get();
  return m_linearizeNegative.get();
}

Transform* TimageModel::buildPreviewSourcePipe() {
  if (m_source == nullptr) return nullptr;
  m_source->resetReservedDiskSpace();
  return LinkPipe(m_source.get(), {m_unCompress.get(), m_convFor2400.get(), linearizeStage(),
                                   m_deEcho.get(), m_descreen.get(), m_pageAnalysis.get(),
                                   m_noRescanCache.get(), m_retinexListener.get(), m_scaleX.get(),
                                   m_scaleY.get(), m_cacheSpool.get(), m_geom.get()});
}

Transform* TimageModel::buildFinalSourcePipe() {
  if (m_source == nullptr) return nullptr;
  m_source->resetReservedDiskSpace();
  Transform* first = nullptr;
  Transform* second = nullptr;
  if (GetInt(kIMuseNextGenPipeline) == 0) {
    first = m_deEcho.get();
    second = m_dustScratch.get();
  } else if (GetInt(kIMhwDustAndScratchEnabled) == 0 && GetInt(kIMdustAndScratchEnabled) != 0 &&
             GetInt(kIMhwDustAndScratchCapable) != 0 && GetInt(kIMxpaScanEnabled) != 0 &&
             GetInt(kIMkodachromeEnabled) == 0) {
    first = m_irDustScratch.get();
  } else {
    first = m_dustScratch.get();
  }
  return LinkPipe(
      m_source.get(),
      {m_inputBuffer.get(), m_unCompress.get(), m_convFor2400.get(), first, second,
       linearizeStage(), m_descreen.get(), m_pageAnalysis.get(), m_noRescanCache.get(),
       m_retinexListener.get(), m_geom.get(), m_crop.get(), m_scaleX.get(), m_scaleY.get()});
}

Transform* TimageModel::buildPreviewPipe() {
  return buildDisplayPipe(buildControlsPipe(buildPreviewSourcePipe()));
}

std::int16_t TimageModel::getPixel(Tpixel& pixel) {
  return m_geom != nullptr ? static_cast<std::int16_t>(m_geom->getPixel(pixel)) : 0;
}

// ---- Idle and the unit of work --------------------------------------------

void TimageModel::clearRequests() {
  std::fill(std::begin(m_request), std::end(m_request), std::uint8_t{0});
}

std::int16_t TimageModel::Idle() {
  const std::uint32_t t0 = TickCount();
  const auto elapsed = [t0] { return static_cast<std::int32_t>(TickCount() - t0); };
  std::int16_t c = 0;
  // A failing unit's result is put at once; the model's handler of the
  // error code then ends the pass, which ends the loop.
  const auto unit = [this, &c] {
    const std::int16_t result = doUnitOfWork();
    if (result != 0) c = PutError(result);
  };
  switch (m_state) {
    case kPassIdle: {
      const bool analysis = m_request[kAutoExposure] || m_request[kAutoColor] ||
                            m_request[kFadedColor] || m_request[kAutoType] ||
                            m_request[kAutoThreshold] || m_request[kAutoCrop] ||
                            m_request[kAutoStraighten];
      if (m_previewScanRequested != 0) {
        m_previewScanRequested = 0;
        if (GetInt(kIMerrorCode) == 0) {
          m_state = kPassPreview;
          c = initPreview();
          if (c != 0) m_refreshRequested = 0;
        }
        m_request[kAutoExposure] = m_request[kAutoColor] = m_request[kAutoType] =
            m_request[kAutoThreshold] = 0;
      } else if ((m_hasPreview != 0 || GetInt(kIMcacheValid) != 0) && analysis) {
        if (GetInt(kIMerrorCode) == 0) {
          m_state = kPassAnalysis;
          c = initAutoAnalysis();
        }
        for (Request r : {kAutoExposure, kAutoColor, kFadedColor, kAutoType, kAutoThreshold,
                          kAutoCrop, kAutoStraighten}) {
          m_request[r] = 0;
        }
        if (m_previewEverRequested == 0) m_hasPreview = 0;
      } else if (m_hasPreview != 0 && m_request[kPalette] != 0) {
        if (GetInt(kIMerrorCode) == 0) {
          m_state = kPassAnalysis;
          c = initAutoPalette();
        }
        m_request[kPalette] = 0;
      } else if (m_refreshRequested != 0) {
        m_state = kPassRefresh;
        m_refreshRequested = 0;
        c = initPreview();
      } else if (m_source != nullptr) {
        c = m_source->idle();
      }
      if (c != 0) {
        m_state = kPassIdle;
        Put(kIMerrorCode, c);
      }
      break;
    }
    case kPassRefresh:
    case kPassAnalysis: {
      const bool refresh = m_state == kPassRefresh;
      while (elapsed() < m_timeSlice && stillWorking()) unit();
      if (refresh && m_state == kPassIdle) Post(kIMpassIdle);
      break;
    }
    case kPassPreview:
      while (elapsed() <= m_timeSlice && m_state != kPassIdle) unit();
      break;
    default:
      break;
  }
  if (GetInt(kIMabortRequested) != 0 || c != 0) {
    m_refreshRequested = m_previewScanRequested = 0;
    clearRequests();
    Post(kIMpassAborted);
    Post(kIMwindowErase);
    return c != 0 ? c : 1;
  }
  if (m_state == kPassIdle) Post(kIMpassIdle);
  return 0;
}

std::int16_t TimageModel::doUnitOfWork() {
  if (m_state == kPassIdle) return kivra_error::kProgrammer;
  if (m_sink == nullptr) {
    m_state = kPassIdle;
    return 0;
  }
  m_map = *m_sink->getOutputMap();
  m_linesTotal = m_map.fHeight;
  if (m_map.fHeight <= 0 || m_map.fWidth <= 0) {
    m_state = kPassIdle;
    return 0;
  }
  std::int32_t n = kUnitLines;
  while (n > 1 && !m_lines->resize(n)) --n;
  if (n == 1 && m_lines->capacity() < 1 && !m_lines->resize(1)) {
    // Not even one line of this map: the pass ends out of memory.
    term(false);
    Put(kIMscanMode, 0);
    return kivra_error::kOutOfMemory;
  }
  std::int16_t result = 0;
  if (GetInt(kIMcancel) != 0) {
    n = 0;
    m_refreshRequested = 0;
    result = 1;
  } else {
    result = m_sink->getImage(&n, m_lines.get());
    if (result != 0) n = 0;
  }
  m_linesDone += n;
  m_progressLines += n;
  std::int16_t termResult = 0;
  if (n == 0 || result != 0) {
    bool early = false;
    if (m_state == kPassPreview && n == 0 && result == 0) {
      const TransformMap* now = m_sink->getOutputMap();
      if (now->fHeight != m_linesDone) {
        early = true;
        m_previewHeight = m_linesDone;
      }
    }
    termResult = term(false);
    Put(kIMscanMode, 0);
    if (early) {
      Post(kIMpreviewEndedEarly);
      resizePreview(m_previewWidth, m_previewHeight);
    }
    if (result == 1) m_linesDone = 0;
  }
  if (GetInt(kIMsuppressProgress) == 0) Post(kIMpercentDone);
  return result != 0 ? result : termResult;
}

void TimageModel::resizePreview(std::int32_t width, std::int32_t height) {
  if (m_geom != nullptr) m_geom->putWidthHeight(width, height);
}

void TimageModel::copyPreviewSize() {
  if (m_geom == nullptr) return;
  if (m_geom->getWidth() != m_previewWidth) {
    m_previewWidth = m_geom->getWidth();
    Post(kIMpreviewWidth);
  }
  if (m_geom->getHeight() != m_previewHeight) {
    m_previewHeight = m_geom->getHeight();
    Post(kIMpreviewHeight);
  }
}

// ---- Starting and ending passes -------------------------------------------

std::int16_t TimageModel::initPreview() {
  if ((m_state == kPassRefresh && m_hasPreview == 0) || checkSource() != 0) {
    m_state = kPassIdle;
    return 0;
  }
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
  Put(kIMskipAnalysis, 0);
  return result;
}

std::int16_t TimageModel::initAutoAnalysis() {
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
  m_passOpen = true;
  return m_sink != nullptr ? m_sink->init() : 0;
}

std::int16_t TimageModel::term(bool keepState) {
  m_passOpen = false;
  m_linesDone = m_progressLines = 0;
  m_progressTotalSet = 0;
  m_lines->resize(0);
  const std::int16_t result = m_sink != nullptr ? m_sink->term() : 0;
  if (m_state == kPassRefresh || m_state == kPassPreview) postPreview();
  if (!keepState) m_state = kPassIdle;
  Put(kIMscanMode, 0);
  if (GetInt(kIMadfType) != 0) Post(kIMfinalScanEnd);
  if (GetInt(kIMabortRequested) != 0 && GetInt(kIMadfEnabled) != 0) Post(kIMadfAbortStack);
  return result;
}

// ---- Final passes ----------------------------------------------------------

bool TimageModel::startFinalPass() {
  if (stillWorking()) term(false);
  m_state = kPassFinal;
  if (checkSource() != 0) {
    m_state = kPassIdle;
    return false;
  }
  return true;
}

void TimageModel::setupFinal() {
  const std::int32_t w = Trunc(m_finalResolution * m_bedWidth + 0.5);
  const std::int32_t h = Trunc(m_finalResolution * m_bedHeight + 0.5);
  if (m_geom != nullptr) {
    m_geom->putWidthHeight(w, h);
    m_geom->putResolution(m_finalResolution);
  }
}

std::int16_t TimageModel::doForeground(bool progress, std::int64_t budget) {
  if (progress) Post(kIMpercentDone);
  std::int16_t result = m_sink != nullptr ? m_sink->init() : 3;
  if (result == 0) {
    m_map = *m_sink->getOutputMap();
    m_linesTotal = m_progressTotal = m_map.fHeight;
    m_linesDone = m_progressLines = 0;
    if (m_map.fHeight <= 0 || m_map.fWidth <= 0 || m_map.fBytesPerRow <= 0) return term(false);
    const std::int64_t bytes = budget > 0 ? budget : kDefaultBand;
    std::int64_t n = bytes / m_map.fBytesPerRow;
    n = std::min<std::int64_t>(std::max<std::int64_t>(n, 2), m_map.fHeight / 5);
    n = std::max<std::int64_t>(n, 1);
    if (m_lines->resize(static_cast<std::int32_t>(n))) {
      std::int32_t count = static_cast<std::int32_t>(n);
      while (count != 0) {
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
  const double w = GetInt(kIMselectionPixelWidth);
  const double h = GetInt(kIMselectionPixelHeight);
  const double big = m_finalResolution;
  if (m_hasPreview == 0 && (Trunc(w * r / big) == 0 || Trunc(h * r / big) == 0)) return r;
  const double s = FixToDouble(GetInt(kIMpercentScale));
  if (s > 0) {
    const double out = double(r) * s / 100;
    if (out > kMaxResolution) r = Trunc(kMaxResolution * 100.0 / s);
    if (out < kMinResolution) r = static_cast<std::int32_t>(std::ceil(1200 / s));
  }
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
  if (m_source != nullptr) m_source->putType(sourceType);
  if (m_geom != nullptr) m_geom->putType(t);
}

// ---- Per-photo state -------------------------------------------------------

template <class Copy>
void TimageModel::eachPhotoField(BaseRegion& r, Copy copy) {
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
  if (m_pages.size() < std::size_t(page)) m_pages.emplace_back();
  if (m_pages.size() < std::size_t(page)) return;
  std::vector<BaseRegion>& photos = m_pages[std::size_t(page) - 1];
  if (photos.size() < std::size_t(photo)) photos.emplace_back();
  if (photos.size() < std::size_t(photo)) return;
  eachPhotoField(photos[std::size_t(photo) - 1], [](auto& stored, auto& live) { stored = live; });
}

bool TimageModel::HasState(std::int32_t page, std::int32_t photo) const {
  return page > 0 && photo > 0 && std::size_t(page) <= m_pages.size() &&
         std::size_t(photo) <= m_pages[std::size_t(page) - 1].size();
}

void TimageModel::RestoreState(std::int32_t page, std::int32_t photo) {
  if (m_hasPreview == 0) return;
  if (HasState(page, photo)) {
    eachPhotoField(m_pages[std::size_t(page) - 1][std::size_t(photo) - 1],
                   [](auto& stored, auto& live) { live = stored; });
  } else {
    const BaseRegion r;
    m_previewWidth = r.previewWidth;
    m_previewHeight = r.previewHeight;
    m_bedWidth = r.bedWidth;
    m_bedHeight = r.bedHeight;
    m_fadedColor = m_enhancedColor = m_multiPhoto = m_kodachrome = 0;
    m_finalResolution = r.finalResolution;
  }
  if (m_geom != nullptr) m_geom->putResolution(m_finalResolution);
  resizePreview(m_previewWidth, m_previewHeight);
}

void TimageModel::DeleteCurrentPhoto() {
  const std::int32_t page = GetInt(kIMcurrentPageADFMultiPagePreview);
  const std::int32_t photo = GetInt(kIMcurrentPhoto);
  if (page <= 0 || photo <= 0 || std::size_t(page) > m_pages.size()) return;
  std::vector<BaseRegion>& photos = m_pages[std::size_t(page) - 1];
  if (std::size_t(photo) > photos.size()) return;
  photos.erase(photos.begin() + (photo - 1));
}

// ---- The board -------------------------------------------------------------

COLLAB_VALUE TimageModel::TIMgetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMtimeSlice:
      return m_timeSlice;
    case kIMscanRect:
      return m_geom != nullptr ? CollabAddress(m_geom->getSelectionRect()) : 0;
    case kIMscanOffset:
      if (m_geom != nullptr) m_geom->getOffsetXY(m_scanOffset);
      return CollabAddress(&m_scanOffset);
    case kIMpreviewWidth:
      return m_previewWidth;
    case kIMpreviewHeight:
      return m_previewHeight;
    case kIMbedWidth:
      return DoubleToFix(m_bedWidth);
    case kIMbedHeight:
      return DoubleToFix(m_bedHeight);
    case kIMdefaultFinalContoneRes:
      return m_defaultContoneRes;
    case kIMdefaultFinalBinaryRes:
      return m_defaultBinaryRes;
    case kIMdefaultFinalXPAResolution:
      return m_defaultXpaRes;
    case kIMdefaultProfileResolution:
      return m_defaultProfileRes;
    case kIMfinalResolution:
      return m_finalResolution;
    case kIMpercentDone:
      return percentComplete();
    case kIMscanMode:
      switch (m_state) {
        case kPassRefresh:
          return 4;
        case kPassAnalysis:
          return 16;
        case kPassPreview:
          return 1;
        case kPassFinal:
          return 2;
        default:
          return 0;
      }
    case kIMisBusy:
      return stillWorking() ? 1 : 0;
    case kIMpixelValue:
      return m_pixelValid != 0 ? CollabAddress(&m_pixel) : 0;
    case kIMreadPixel:
      m_pixelValid = getPixel(m_pixel) != 0 ? 1 : 0;
      return m_pixelValid;
    case kIMautoCropEnabled:
      return m_autoCrop;
    case kIMprogressTotal:
      return m_progressTotal;
    case kIMthermometerStatus:
      return m_thermometerStatus;
    case kIMdevicePercent:
      return m_devicePercent;
    case kIMlinesDone:
      return m_linesDone;
    case kIMautoStraightenEnabled:
      return m_autoStraighten;
    case kIMautoDeskewEnabled:
      return m_autoDeskew;
    case kIMautoSelectEnabled:
      return m_autoSelect;
    case kIMautoExposureEnabled:
      return m_autoExposure;
    case kIMautoColorEnabled:
      return m_autoColor;
    case kIMautoTypeEnabled:
      return m_autoType;
    case kIMautoThresholdEnabled:
      return m_autoThreshold;
    case kIMenhancedColorEnabled:
      return m_enhancedColor;
    case kIMautoFadedColorEnabled:
      return m_fadedColor;
    case kIMkodachromeEnabled:
      return m_kodachrome;
    case kIMs3lReflectiveEnabled:
      return m_s3lReflective;
    case kIMs3lTMAEnabled:
      return m_s3lTma;
    case kIMskipAnalysis:
      return m_skipAnalysis;
    case kIMautoExposeLocked:
      return m_autoExposeLocked;
    case kIMautoColorLocked:
      return m_autoColorLocked;
    case kIMautoThresholdLocked:
      return m_autoThresholdLocked;
    case kIMhasPreview:
      return m_hasPreview;
    case kIMmultiPhotoEnabled:
      return m_multiPhoto;
    case kIMpreviewMode:
      return m_previewMode;
    default:
      return 0;
  }
}

void TimageModel::putDefaultResolution(std::int32_t& slot, COLLAB_VALUE value) {
  slot = Clamp(value);
}

void TimageModel::TIMputValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const std::int32_t v = CollabInt(value);
  const auto flag = static_cast<std::uint8_t>(v);
  switch (id) {
    case kIMtimeSlice:
      m_timeSlice = v;
      if (v <= 0) {
        m_timeSlice = 1;
        Post(kIMtimeSlice);
      }
      break;
    case kIMscanRect:
      if (m_geom != nullptr && value != 0)
        m_geom->putSelectionRect(*CollabRecord<TrectBase>(value));
      break;
    case kIMscanOffset:
      if (m_geom != nullptr && value != 0) m_geom->putOffsetXY(*CollabRecord<Tpoint>(value));
      break;
    case kIMpreviewWidth:
      if (v > 0) m_previewWidth = v;
      break;
    case kIMpreviewHeight:
      if (v > 0) m_previewHeight = v;
      break;
    case kIMbedWidth:
      m_bedWidth = FixToDouble(v);
      break;
    case kIMbedHeight:
      m_bedHeight = FixToDouble(v);
      if (GetInt(kIMscanMode) == 2) setupFinal();
      break;
    case kIMdefaultFinalContoneRes:
      putDefaultResolution(m_defaultContoneRes, value);
      break;
    case kIMdefaultFinalBinaryRes:
      putDefaultResolution(m_defaultBinaryRes, value);
      break;
    case kIMdefaultFinalXPAResolution:
      putDefaultResolution(m_defaultXpaRes, value);
      break;
    case kIMdefaultProfileResolution:
      putDefaultResolution(m_defaultProfileRes, value);
      break;
    case kIMfinalResolution:
      putFinalResolution(v);
      break;
    case kIMpercentDone:
      if (v == 0) m_progressLines = m_devicePercent = m_thermometerStatus = 0;
      break;
    case kIMpixelValue:
      if (value != 0) m_pixel = *CollabRecord<Tpixel>(value);
      break;
    case kIMautoCropEnabled:
      m_autoCrop = flag;
      m_request[kAutoCrop] = v != 0;
      break;
    case kIMprogressTotal:
      m_progressTotalSet = 1;
      m_progressTotal = v;
      break;
    case kIMprogressLines:
      m_progressLines = v;
      if (v == 0) m_progressTotalSet = 0;
      break;
    case kIMthermometerStatus:
      m_thermometerStatus = v;
      break;
    case kIMdevicePercent:
      m_devicePercent = v;
      break;
    case kIMautoStraightenEnabled:
      m_autoStraighten = flag;
      m_request[kAutoStraighten] = v != 0;
      break;
    case kIMautoDeskewEnabled:
      m_autoDeskew = flag;
      m_request[kAutoStraighten] = v != 0;
      break;
    case kIMautoSelectEnabled:
      m_autoSelect = flag;
      break;
    case kIMautoExposureEnabled:
      m_autoExposure = flag;
      if (v == 0) m_request[kAutoExposure] = 0;
      break;
    case kIMautoColorEnabled:
      m_autoColor = flag;
      break;
    case kIMautoTypeEnabled:
      m_autoType = flag;
      break;
    case kIMautoThresholdEnabled:
      m_autoThreshold = flag;
      break;
    case kIMenhancedColorEnabled:
      m_enhancedColor = flag;
      break;
    case kIMkodachromeEnabled:
      m_kodachrome = flag;
      break;
    case kIMs3lReflectiveEnabled:
      m_s3lReflective = flag;
      break;
    case kIMs3lTMAEnabled:
      m_s3lTma = flag;
      break;
    case kIMmultiPhotoEnabled:
      m_multiPhoto = flag;
      break;
    case kIMautoFadedColorEnabled:
      if (flag != m_fadedColor) {
        m_fadedColor = flag;
        Post(kIMresetColorMatrix);
        Post(kIMresetColor);
        Post(kIMresetExposure);
        if (m_autoExposure != 0) Post(kIMautoExpose);
      }
      break;
    case kIMskipAnalysis:
      m_skipAnalysis = flag;
      if (v != 0) {
        for (Request r : {kAutoExposure, kAutoColor, kAutoType, kAutoThreshold, kPalette}) {
          m_request[r] = 0;
        }
      }
      break;
    case kIMautoExposeLocked:
      m_autoExposeLocked = flag;
      break;
    case kIMautoColorLocked:
      m_autoColorLocked = flag;
      break;
    case kIMautoThresholdLocked:
      m_autoThresholdLocked = flag;
      break;
    case kIMpreviewMode:
      m_previewMode = v;
      break;
    default:
      break;
  }
}

void TimageModel::endRefresh() {
  if (m_state == kPassRefresh) term(false);
}

void TimageModel::analysisPosts() {
  if (m_autoColor != 0) Post(kIMautoColor);
  if (m_autoExposure != 0) Post(kIMautoExpose);
  if (m_autoThreshold != 0) Post(kIMautoThreshold);
}

void TimageModel::resolutionNotice(std::int32_t& slot, COLLAB_MSG id, COLLAB_MSG post) {
  const std::int32_t v = GetInt(id);
  if (v != 0 && v != slot) {
    slot = v;
    Post(post);
  }
}

void TimageModel::cachedPageChanged() {
  double w = GetInt(kIMcachedPageWidth);
  double h = GetInt(kIMcachedPageHeight);
  const double s = FixToDouble(GetInt(kIMpercentScale)) / 100;
  const std::int32_t r = m_finalResolution;
  if (!(r == 300 && s == 1.0)) {
    w = Trunc(w * r / 300 * s);
    h = Trunc(h * r / 300 * s);
  }
  if (m_geom != nullptr) m_geom->putWidthHeight(Trunc(w), Trunc(h));
  if (m_hasPreview != 0) return;
  if (GetInt(kIMautoCropEnabled) != 0 ||
      ((GetInt(kIMautoStraightenEnabled) != 0 || GetInt(kIMautoDeskewEnabled) != 0) &&
       GetInt(kIManalysisSkew) != 0)) {
    w = Trunc(w * s + 0.5);
    h = Trunc(h * s + 0.5);
  }
  if (m_geom != nullptr) m_geom->putWidthHeight(Trunc(w), Trunc(h));
}

void TimageModel::finishPass() {
  if (GetInt(kIMsuppressProgress) == 0) return;
  while (m_state != kPassIdle) Idle();
  m_request[kAutoColor] = m_autoColor;
  m_request[kFadedColor] = m_fadedColor;
  if (m_autoColor != 0) Post(kIMautoColor);
  if (m_fadedColor != 0) Post(kIMdoFadedColor);
  if (m_autoExposure != 0) {
    m_request[kAutoExposure] = 1;
    Post(kIMautoExpose);
  }
  m_request[kAutoType] = m_request[kAutoThreshold] = m_request[kPalette] = 0;
  while (m_state != kPassIdle) Idle();
}

void TimageModel::TIMreceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMstartUp:
      startUp();
      return;
    case kIMshutDown:
      shutDown();
      return;
    case kIMidle:
      if (m_inIdle) return;
      m_inIdle = true;
      Idle();
      m_inIdle = false;
      return;
    case kIMpreviewScan:
    case kIMzoomScan:
      endRefresh();
      m_previewScanRequested = 1;
      return;
    case kIMrefreshPreview:
      endRefresh();
      if (m_previewEverRequested != 0) m_refreshRequested = 1;
      return;
    case kIMpreviewRequested:
      m_previewEverRequested = 1;
      return;
    case kIMautoExpose:
      endRefresh();
      if (m_autoExposeLocked == 0) m_request[kAutoExposure] = 1;
      return;
    case kIMautoColor:
      endRefresh();
      if (m_autoColorLocked == 0) m_request[kAutoColor] = 1;
      return;
    case kIMautoType:
      if (GetInt(kIMautoTypeEnabled) == 0) return;
      endRefresh();
      m_request[kAutoType] = 1;
      return;
    case kIMautoThreshold:
      endRefresh();
      if (m_autoThresholdLocked == 0) m_request[kAutoThreshold] = 1;
      return;
    case kIMpaletteNeeded:
      endRefresh();
      m_request[kPalette] = 1;
      return;
    case kIMautoCropEnabled:
      endRefresh();
      m_request[kAutoCrop] = 1;
      return;
    case kIMautoStraightenEnabled:
    case kIMautoDeskewEnabled:
      endRefresh();
      m_request[kAutoStraighten] = 1;
      return;
    case kIMimageType:
      if (m_state == kPassPreview) term(false);
      coordinateImageType();
      if (m_hasPreview != 0) analysisPosts();
      m_paletteTracking = GetInt(kIMimageType) == 4 && GetInt(kIMpaletteType) == 3;
      if (m_paletteTracking != 0) Post(kIMpaletteNeeded);
      return;
    case kIMwindowSelectionRect:
      if (m_hasPreview == 0) return;
      analysisPosts();
      if (m_paletteTracking != 0) Post(kIMpaletteNeeded);
      return;
    case kIMxpaScanEnabled:
      m_hasPreview = 0;
      return;
    case kIMwindowErase:
      m_hasPreview = 0;
      Post(kIMdropCachedPreview);
      return;
    case kIMpassAborted:
      if (m_state != kPassIdle) term(false);
      return;
    case kIMerrorCode:
      if (GetInt(kIMerrorCode) == 0) return;
      term(false);
      if (GetInt(kIMadfEnabled) != 0) Post(kIMadfAbortStack);
      m_refreshRequested = m_previewScanRequested = 0;
      return;
    case kIMdefaultContoneResolution:
      resolutionNotice(m_defaultContoneRes, id, kIMdefaultFinalContoneRes);
      return;
    case kIMspfTmaResolution:
      resolutionNotice(m_defaultXpaRes, id, kIMdefaultFinalXPAResolution);
      return;
    case kIMdefaultADFResolution:
      resolutionNotice(m_defaultProfileRes, id, kIMdefaultProfileResolution);
      return;
    case kIMpercentScale: {
      const std::int32_t r = checkFinalResolution(m_finalResolution);
      if (r != m_finalResolution) {
        m_finalResolution = r;
        Post(kIMfinalResolution);
      }
      return;
    }
    case kIMcachedPageChanged:
      cachedPageChanged();
      return;
    case kIMsavePhotoState:
      SaveState(GetInt(kIMcurrentPageADFMultiPagePreview), GetInt(kIMcurrentPhoto));
      return;
    case kIMrestorePhotoState: {
      const std::int32_t page = GetInt(kIMcurrentPageADFMultiPagePreview);
      const std::int32_t photo = GetInt(kIMcurrentPhoto);
      // A page loaded from the cache with its state kept was previewed, even
      // when a later pass (the feeder found empty after the last sheet)
      // erased the window.
      if (m_hasPreview == 0 && GetInt(kIMpageFromCache) != 0 && HasState(page, photo)) {
        m_hasPreview = 1;
      }
      RestoreState(page, photo);
      return;
    }
    case kIMresetPageInfo:
      if (m_multiPhoto == 0) {
        m_request[kAutoExposure] = m_autoExposure;
        m_request[kAutoColor] = m_autoColor;
        m_request[kFadedColor] = m_fadedColor;
        m_request[kAutoType] = m_autoType;
        m_request[kAutoThreshold] = m_autoThreshold;
        m_request[kPalette] = m_paletteTracking;
        m_request[kAutoCrop] = m_autoCrop;
        m_request[kAutoStraighten] = m_autoStraighten != 0 || m_autoDeskew != 0;
      }
      DeletePageInfo();
      return;
    case kIMdeletePhotoState:
      DeleteCurrentPhoto();
      return;
    case kIMfinishPass:
      finishPass();
      return;
    case kIMcancelAutoRequests:
      for (Request r :
           {kAutoExposure, kAutoColor, kAutoType, kAutoThreshold, kAutoCrop, kAutoStraighten}) {
        m_request[r] = 0;
      }
      return;
    default:
      if (ToneControl(id) && m_paletteTracking != 0) Post(kIMpaletteNeeded);
      if (m_state == kPassPreview && (id == kIMphotoNegativeEnabled || id == 20301 ||
                                      (id >= 20303 && id <= 20311) || id == 20313)) {
        term(false);
      }
      return;
  }
}

}  // namespace orv::model
