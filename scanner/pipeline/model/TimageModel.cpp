/*
 * Owns the stages of the scan pipes and pulls image lines through them a band at a time. The
 * constructor makes the stages and joins the board; startUp links the preview pipe and keeps its
 * end in m_sink. Requests wait as flags until Idle finds no pass running, takes up one kind of
 * work and opens a pass. Later ticks call doUnitOfWork until the time slice is used up. m_state
 * ties this together: it tells Idle what to run and goes back to idle when a pass ends. A failing
 * unit puts its result under kIMerrorCode, and the handler of that code closes the pass.
 */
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

namespace {

// The most lines one unit asks of the sink. doUnitOfWork goes below it when the line buffer cannot
// be had at this size.
constexpr std::int32_t kUnitLines = 20;

// A failed allocation gives an empty pointer and no exception, so a stage may be null; the
// geometry calls below test for that.
template <class T>
std::unique_ptr<T> Make(cCollabMap* board) {
  return std::unique_ptr<T>(new (std::nothrow) T(board));
}

// The ids 20301, 20303 to 20311 and 20313 are also tested by number in TIMreceiveMessage, where
// they end a running preview scan. Keep both places in step.
const COLLAB_MSG kSubscribed[] = {
    20078, 20079, 20569, 20202, 20083, 20084, 20541, 20262, 20280, 20567, 20473, 20300, 20301,
    20303, 20304, 20305, 20306, 20307, 20308, 20309, 20310, 20311, 20313, 20025, 20029, 20027,
    20030, 20058, 20504, 20506, 20505, 20060, 20061, 20062, 20063, 20064, 20065, 20259, 20032,
    20031, 20092, 20162, 20161, 20173, 20159, 20580, 20340, 20615, 20616, 20534};
const COLLAB_MSG kUpdated[] = {20449, 20450, 20638};

}  // namespace

// The order matters at the end: the neuron must exist before the two puts and before
// registerCollab, which work through it. The line buffer is given the address of m_map, which
// doUnitOfWork refills from the sink before it sizes the buffer.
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

// Left to the language, members would go in reverse order of declaration, the neuron first. Here
// the source is ended and freed while the neuron and the stages still exist, and the neuron goes
// before the stages that its callbacks use.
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

// Publishes from the same table that TIMgetValue answers from, so a new entry in Answers() is both
// published and readable without a change here.
void TimageModel::registerCollab() {
  for (COLLAB_MSG id : kSubscribed) m_neuron->CoSubscribe(id);
  for (COLLAB_MSG id : kUpdated) m_neuron->CoSubscribeAndUpdate(id);
  for (const Answer& answer : Answers()) m_neuron->CoPublish(answer.id);
}

// A zero result is not put, so it cannot wipe out an error code that already stands.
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

// Returns 1 and does nothing while a pass runs.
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
  // The negative setting counts only when kIMxpaScanEnabled is on. With that off and
  // kIMphotoNegativeEnabled at 1, the print stage is still chosen.
  if (GetInt(kIMxpaScanEnabled) == 0) return m_linearizePrint.get();
  if (GetInt(kIMphotoNegativeEnabled) == 0) return m_linearizeSlide.get();
  return m_linearizeNegative.get();
}

// Links the stages in the order listed, from the source on. Scaling comes before the cache spool
// and geometry comes last, whereas the final pipe puts geometry and crop ahead of scaling.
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
  // Chooses what removes dust. Without the next-generation pipeline both m_deEcho and
  // m_dustScratch are linked; with it one stage is, and second stays null in the list given to
  // LinkPipe. For example, with kIMhwDustAndScratchEnabled 0 and the enabled, capable and xpa
  // settings 1, m_irDustScratch is taken, but setting kIMkodachromeEnabled to 1 changes that to
  // m_dustScratch.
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

// Without geometry the answer is 0, which the kIMreadPixel answer takes as no valid pixel.
std::int16_t TimageModel::getPixel(Tpixel& pixel) {
  return m_geom != nullptr ? static_cast<std::int16_t>(m_geom->getPixel(pixel)) : 0;
}

// ---- Idle and the unit of work --------------------------------------------

void TimageModel::clearRequests() {
  std::fill(std::begin(m_request), std::end(m_request), std::uint8_t{0});
}

// Looks for work in a fixed order: preview scan, analysis, palette, refresh, then the source's own
// idle. The tick that opens a pass pulls no lines; the next one does.
std::int16_t TimageModel::Idle() {
  const std::uint32_t t0 = TickCount();
  // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
  // 0x00000008 it gives 24.
  const auto elapsed = [t0] { return static_cast<std::int32_t>(TickCount() - t0); };
  std::int16_t c = 0;
  // A failing unit's result is put at once; the model's handler of the
  // error code then ends the pass, which ends the loop.
  const auto unit = [this, &c] {
    const std::int16_t result = doUnitOfWork();
    if (result != 0) c = PutError(result);
  };
  // An analysis or palette pass only reads the preview: cancelled, it
  // leaves the preview (and its cache) for the next one.
  const bool readsPreview = m_state == kPassAnalysis;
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
        // Dropped even when a standing error kept the scan from starting. Faded colour, palette,
        // crop and straighten requests are not touched here.
        m_request[kAutoExposure] = m_request[kAutoColor] = m_request[kAutoType] =
            m_request[kAutoThreshold] = 0;
      } else if ((m_hasPreview != 0 || GetInt(kIMcacheValid) != 0) && analysis) {
        // A cancelled pass leaves its code for the caller to read; it holds
        // back no later analysis, which starts clean. Any other error does.
        if (GetInt(kIMerrorCode) == kivra_error::kCancelled) Put(kIMerrorCode, 0);
        if (GetInt(kIMerrorCode) == 0) {
          m_state = kPassAnalysis;
          c = initAutoAnalysis();
        }
        // Cleared after the call, so the flags still stand when initAutoAnalysis starts.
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
      // The state is set to idle before the put, because the put runs the model's own handler of
      // kIMerrorCode.
      if (c != 0) {
        m_state = kPassIdle;
        Put(kIMerrorCode, c);
      }
      break;
    }
    case kPassRefresh:
    case kPassAnalysis: {
      // Remembered before the loop, since m_state no longer tells a refresh from an analysis once
      // the pass has ended.
      const bool refresh = m_state == kPassRefresh;
      while (elapsed() < m_timeSlice && stillWorking()) unit();
      if (refresh && m_state == kPassIdle) Post(kIMpassIdle);
      break;
    }
    // With a slice of 24 a unit may still start at tick 24 here, while the loop above stops there.
    case kPassPreview:
      while (elapsed() <= m_timeSlice && m_state != kPassIdle) unit();
      break;
    // A final pass is not advanced by idle ticks; doForeground runs it.
    default:
      break;
  }
  // Common end for an abort and a failure. Pending work is dropped, and the caller gets the error,
  // or 1 for an abort without one.
  if (GetInt(kIMabortRequested) != 0 || c != 0) {
    m_refreshRequested = m_previewScanRequested = 0;
    clearRequests();
    Post(kIMpassAborted);
    if (!readsPreview || c != kivra_error::kCancelled) Post(kIMwindowErase);
    return c != 0 ? c : 1;
  }
  if (m_state == kPassIdle) Post(kIMpassIdle);
  return 0;
}

// Pulls one band of lines through the sink and closes the pass when the sink has no more, fails or
// is cancelled.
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
  // The loop above stops at 1 without trying it: after 2 fails, n is 1. One line is therefore
  // tried here, unless the buffer already holds at least one.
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
    // n goes in as the lines wanted and comes back as the lines delivered. On an error it is
    // zeroed so the counters below do not move.
    result = m_sink->getImage(&n, m_lines.get());
    if (result != 0) n = 0;
  }
  m_linesDone += n;
  m_progressLines += n;
  std::int16_t termResult = 0;
  // No lines and no error is the normal end. A map 50 lines high, served in full bands, takes
  // units of 20, 20 and 10, and a fourth that returns none.
  if (n == 0 || result != 0) {
    bool early = false;
    // Compared before term closes the pass. If the map says 1100 lines and 900 came, the preview
    // height becomes 900, and the geometry is given that size after term.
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
  // The error of the unit itself goes before one met while closing the pass.
  return result != 0 ? result : termResult;
}

void TimageModel::resizePreview(std::int32_t width, std::int32_t height) {
  if (m_geom != nullptr) m_geom->putWidthHeight(width, height);
}

// Each size is stored before its post, so a listener that reads it back gets the new value.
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

}  // namespace orv::model
