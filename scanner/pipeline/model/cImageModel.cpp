/*
 * Owns the image stages and links them into a pipe for reflective, slide or negative scans. The
 * constructor makes most stages once; buildControlsPipe then picks a builder, which drops the
 * stages of the other kinds, makes its own and hands raw pointers to LinkPipe. Alongside this a
 * neuron listens to the board, and setting changes update the final resolution and ask for a
 * preview refresh. prePreview and postPreview form a pair around a preview, as doPreStuff and
 * restorePreStuff do around work outside it.
 */
#include "scanner/pipeline/model/cImageModel.h"

#include "scanner/device/Tsource.h"
#include "scanner/pipeline/model/PipeStages.h"
#include "scanner/pipeline/model/TimageSpool.h"
#include "scanner/pipeline/stages/Timtyp.h"
#include "scanner/pipeline/stages/Tmirror.h"
#include "scanner/pipeline/stages/TpalDiffusion.h"
#include "scanner/pipeline/stages/Trotate90.h"
#include "scanner/pipeline/stages/TscanSrc.h"
#include "scanner/pipeline/stages/TsmallAngleRotate.h"

#include <new>

namespace orv::model {

namespace {

// Returns null when memory runs out instead of throwing, so members made this way can be null. An
// exception from the stage's own constructor still gets through.
template <class T>
std::unique_ptr<T> Make(cCollabMap* board) {
  return std::unique_ptr<T>(new (std::nothrow) T(board));
}

// These messages have no role of their own here: those without a case in cReceiveMessage fall to
// its default branch and only lead to a refresh.
const COLLAB_MSG kPreviewUpdates[] = {20202, 20025, 20027, 20029, 20030, 20058, 20059, 20060, 20061,
                                      20062, 20063, 20064, 20065, 20504, 20505, 20506, 20259, 20031,
                                      20032, 20067, 20261, 20494, 20542, 20550, 20569, 20010, 20011,
                                      20262, 20280, 20144, 20145, 20147, 20304, 20305, 20306, 20307,
                                      20308, 20309, 20310, 20311, 20312, 20228, 20233, 20188};

// The photo stage's kinds.
constexpr std::int32_t kPhotoReflective = 0;
constexpr std::int32_t kPhotoSlide = 1;
constexpr std::int32_t kPhotoNegative = 2;
// The negative kind used when kIMuseNextGenPipeline is on.
constexpr std::int32_t kPhotoNegative2 = 3;

}  // namespace

cImageModel::cImageModel(cCollabMap* board)
    : TimageModel(board), TIMKivraDisp(board), TIMfile(board), TIMprint(board), TIMmem(board) {
  m_matrixPrint = MakeModelStage("TmatrPrint", board);
  m_mirror = Make<Tmirror>(board);
  m_rotate90 = Make<Trotate90>(board);
  m_smallAngle = Make<TsmallAngleRotate>(board);
  m_sharpListener = MakeModelStage("TsharpListener", board);
  m_imtyp = Make<Timtyp>(board);
  EnsurePhoto(m_photo, kPhotoReflective, kPhotoReflective, kPhotoReflective, board);
  m_standardGamma = MakeModelStage("TapplyStandardGamma", board);
  m_histoTran = MakeModelStage("ThistoTran", board);
  m_selDark = MakeModelStage("TselDarkProcessing", board);
  m_paperInterImage = MakeModelStage("TpaperInterImage", board);
  m_retinexPrint = MakeModelStage("TmpRetinexListener", board);
  m_retinex = MakeModelStage("Tretinex", board);
  m_retinexSpool = MakeModelStage("TretinexSpool", board);
  m_exposure = MakeModelStage("TexposureSettings", board);
  m_clip = MakeModelStage("Tclip", board);
  m_threshold = MakeModelStage("Tthreshold", board);
  m_palDiffusion = Make<TpalDiffusion>(board);
  m_negative = MakeModelStage("Tnegative", board);
  // Switched on before the neuron exists, so that the first message about a default resolution
  // already takes effect.
  m_autoResolution = 1;
  m_cNeuron = std::make_unique<Neuron<cImageModel>>(
      board, this, &cImageModel::cReceiveMessage, &cImageModel::cGetValue, &cImageModel::cPutValue);
  m_sharpMap = MakeModelStage("TsharpMap", board);
  m_sharpMeasure = MakeModelStage("TsharpMeasure", board);
  m_imageSpool = Make<TimageSpool>(board);
  StageArgument smoothing;
  smoothing.smoothingMode = 1;
  m_smooth = MakeModelStage("TbiselSmooth5", board, smoothing);
  StageArgument measured;
  // The automatic sharpening receives a raw pointer to the measuring stage. That stage has to be
  // made first and must outlive it, which the destructor sees to by resetting m_autoSharp early.
  measured.measurement = m_sharpMeasure.get();
  m_autoSharp = MakeModelStage("Tautosharp", board, measured);
  for (COLLAB_MSG id :
       {kIMhistogramOnPreview, kIMthresholdHistogramOnPreview, kIMautoResolutionEnabled}) {
    m_cNeuron->CoPublish(id);
  }
  m_cNeuron->CoSubscribe(kIMholdRefresh);
  m_cNeuron->CoSubscribe(kIMreleaseRefresh);
  for (COLLAB_MSG id : {kIMxpaScanEnabled, kIMimageType, kIMdefaultFinalBinaryRes,
                        kIMdefaultFinalContoneRes, kIMdefaultFinalXPAResolution}) {
    m_cNeuron->CoSubscribeAndUpdate(id);
  }
  registerEventsThatCausePreviewUpdates();
}

cImageModel::~cImageModel() {
  DeletePageInfo();
  // The neuron holds callbacks into this object, so it goes before the stages those callbacks
  // could still use.
  m_cNeuron.reset();
  // The automatic sharpening reads its measurement stage: it goes first.
  m_autoSharp.reset();
}

void cImageModel::registerEventsThatCausePreviewUpdates() {
  if (m_cNeuron == nullptr) return;
  for (COLLAB_MSG id : kPreviewUpdates) m_cNeuron->CoSubscribe(id);
}

Tsource* cImageModel::createSource() {
  std::int16_t error = 0;
  char deviceName[256] = {};
  Tsource* found = nullptr;
  {
    // The finder lives only inside this block and is destroyed before the error code goes to the
    // board. Just the source pointer and the error leave it.
    TscanSrc finder(m_board);
    found = finder.findScanner(&error, deviceName);
  }
  // A search that fails with error 0 is reported as 3, so a null result does not go out with a
  // zero error code.
  if (found == nullptr) Put(kIMerrorCode, error != 0 ? error : 3);
  return found;
}

// The negative stage comes last in each pipe built below, so asking it for a pixel asks at the
// pipe's end. Without that stage the result is 0 and the pixel is left as it was.
std::int16_t cImageModel::getPixel(Tpixel& pixel) {
  return m_negative != nullptr ? static_cast<std::int16_t>(m_negative->getPixel(pixel)) : 0;
}

std::int16_t cImageModel::prePreview() {
  if (m_histogramOnPreview != 0) Put(kIMcollectHistogram, 1);
  if (m_thresholdHistogramOnPreview != 0) Put(kIMcollectThresholdHistogram, 1);
  Put(kIMisPreview, 1);
  return 0;
}

std::int16_t cImageModel::postPreview() {
  if (m_histogramOnPreview != 0) Put(kIMcollectHistogram, 0);
  if (m_thresholdHistogramOnPreview != 0) Put(kIMcollectThresholdHistogram, 0);
  return 0;
}

// Remembers which clipping alarms were on and turns them off for the work that follows.
// restorePreStuff must run before this is called again, since a second call would record the
// cleared alarms as having been off.
std::int16_t cImageModel::doPreStuff() {
  Put(kIMpercentDone, 0);
  m_savedHighlightClip = GetInt(kIMhighlightClipAlarm) != 0 ? 1 : 0;
  m_savedShadowClip = GetInt(kIMshadowClipAlarm) != 0 ? 1 : 0;
  if (m_savedHighlightClip != 0) Put(kIMhighlightClipAlarm, 0);
  if (m_savedShadowClip != 0) Put(kIMshadowClipAlarm, 0);
  // clip() reads this value, so a pipe built between here and restorePreStuff contains no clipping
  // stage.
  Put(kIMisPreview, 0);
  return 0;
}

std::int16_t cImageModel::restorePreStuff() {
  if (m_savedHighlightClip != 0) Put(kIMhighlightClipAlarm, 1);
  if (m_savedShadowClip != 0) Put(kIMshadowClipAlarm, 1);
  Put(kIMisPreview, 1);
  return 0;
}

// Copies one of three default resolutions to kIMfinalResolution. A transparency scan takes
// precedence over the image type: type 1 uses the binary default when kIMxpaScanEnabled is 0 and
// the transparency default when it is 1. With the option off the resolution stays as it is.
void cImageModel::doAutoResolution() {
  if (m_autoResolution == 0) return;
  COLLAB_MSG source = kIMdefaultFinalContoneRes;
  if (GetInt(kIMxpaScanEnabled) != 0) {
    source = kIMdefaultFinalXPAResolution;
  } else {
    const std::int32_t t = GetInt(kIMimageType);
    if (t == 0 || t == 1) source = kIMdefaultFinalBinaryRes;
  }
  Put(kIMfinalResolution, GetInt(source));
}

COLLAB_VALUE cImageModel::cGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMhistogramOnPreview:
      return m_histogramOnPreview;
    case kIMautoResolutionEnabled:
      return m_autoResolution;
    case kIMthresholdHistogramOnPreview:
      return m_thresholdHistogramOnPreview;
    default:
      return 0;
  }
}

void cImageModel::cPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const auto flag = static_cast<std::uint8_t>(CollabInt(value));
  switch (id) {
    case kIMautoResolutionEnabled:
      m_autoResolution = flag;
      // Switching the option on applies the default at once, without waiting for the next change
      // of type or source. Switching it off returns early and keeps the current resolution.
      doAutoResolution();
      break;
    case kIMthresholdHistogramOnPreview:
      m_thresholdHistogramOnPreview = flag;
      break;
    case kIMhistogramOnPreview:
      m_histogramOnPreview = flag;
      break;
    default:
      break;
  }
}

void cImageModel::cReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMholdRefresh:
      m_holdRefresh = 1;
      return;
    case kIMreleaseRefresh:
      m_holdRefresh = 0;
      // Posted whether or not a change arrived during the hold. Five changes while held therefore
      // end in a single refresh.
      Post(kIMrefreshPreview);
      return;
    case kIMdefaultFinalContoneRes:
    case kIMdefaultFinalBinaryRes:
    case kIMdefaultFinalXPAResolution:
    case kIMimageType:
    case kIMxpaScanEnabled:
      // This runs even during a hold, so the final resolution stays current and only the refresh
      // is put off.
      doAutoResolution();
      break;
    default:
      break;
  }
  if (m_holdRefresh == 0) Post(kIMrefreshPreview);
}

// ---- Control pipes ---------------------------------------------------------

Transform* cImageModel::clip() { return GetInt(kIMisPreview) != 0 ? m_clip.get() : nullptr; }

Transform* cImageModel::sharpMap() {
  return m_state == kPassAnalysis || m_state == kPassPreview ? nullptr : m_sharpMap.get();
}

// Returns either the map alone or the measure, spool and automatic sharpening together, never
// both. Analysis and preview passes get no pieces. kIMautoCropScanType counts only for reflective
// scans: when it is nonzero they use the map, while slides and negatives ignore it.
cImageModel::Sharpen cImageModel::sharpen(bool reflective) {
  Sharpen pieces;
  if (m_state == kPassAnalysis || m_state == kPassPreview) return pieces;
  if (GetInt(kIMcopyScanEnabled) != 0 || GetInt(kIMadfEnabled) != 0 ||
      (reflective && GetInt(kIMautoCropScanType) != 0)) {
    pieces.map = m_sharpMap.get();
  } else {
    pieces.measure = m_sharpMeasure.get();
    pieces.spool = m_imageSpool.get();
    pieces.autoSharp = m_autoSharp.get();
  }
  return pieces;
}

// Checks the option rather than the member, because m_negRender may remain from an earlier
// negative pipe after the option was turned off.
Transform* cImageModel::render() {
  return GetInt(kIMuseNextGenPipeline) != 0 ? m_negRender.get() : nullptr;
}

Transform* cImageModel::buildControlsPipe(Transform* input) {
  const std::int32_t t = GetInt(kIMimageType);
  // The transparency switch is tested first, so kIMphotoNegativeEnabled has no effect on a
  // reflective scan.
  if (GetInt(kIMxpaScanEnabled) == 0) return buildReflective(input, t);
  if (GetInt(kIMphotoNegativeEnabled) != 0) return buildNegative(input, t);
  return buildSlide(input, t);
}

Transform* cImageModel::buildReflective(Transform* input, std::int32_t t) {
  // The members own the stages and LinkPipe sees only raw pointers. A pipe built earlier may still
  // refer to what is dropped here, so it must not be run after a pipe of another kind is built.
  m_negRender.reset();
  m_matrixSW.reset();
  m_matrixSlide.reset();
  m_retinexSlide.reset();
  m_retinexNegative.reset();
  EnsurePhoto(m_photo, kPhotoReflective, kPhotoReflective, kPhotoReflective, m_board);
  EnsureModelStage(m_matrixPrint, "TmatrPrint", m_board);
  EnsureModelStage(m_standardGamma, "TapplyStandardGamma", m_board);
  EnsureModelStage(m_retinexPrint, "TmpRetinexListener", m_board);
  return buildPositive(input, t, t == 0 || t == 1, m_matrixPrint.get(), m_retinexPrint.get(), true);
}

Transform* cImageModel::buildSlide(Transform* input, std::int32_t t) {
  m_matrixPrint.reset();
  m_negRender.reset();
  m_matrixSW.reset();
  m_retinexPrint.reset();
  m_retinexNegative.reset();
  EnsurePhoto(m_photo, kPhotoSlide, kPhotoSlide, kPhotoSlide, m_board);
  EnsureModelStage(m_matrixSlide, "TmatrSlide", m_board);
  EnsureModelStage(m_histoTran, "ThistoTran", m_board);
  EnsureModelStage(m_retinexSlide, "TmtRetinexListener", m_board);
  // Only type 0 is line art for slides, while reflective scans treat type 1 that way too. A slide
  // of type 1 goes through the full pipe.
  return buildPositive(input, t, t == 0, m_matrixSlide.get(), m_retinexSlide.get(), false);
}

// The reflective and slide pipes differ only in their matrix, their
// retinex listener and how they sharpen.
Transform* cImageModel::buildPositive(Transform* input, std::int32_t t, bool lineArt,
                                      Transform* matrix, Transform* retinexListener,
                                      bool reflectiveSharpen) {
  if (lineArt) {
    // Line art skips the photo, retinex and exposure stages and is thresholded after the
    // rotations, just before the negative stage.
    return LinkPipe(input, {matrix, m_imtyp.get(), sharpMap(), m_mirror.get(), m_rotate90.get(),
                            m_smallAngle.get(), m_threshold.get(), m_negative.get()});
  }
  const Sharpen s = sharpen(reflectiveSharpen);
  // Null entries stand for stages this pass does not use, such as the sharpening pieces during a
  // preview. Types 3 and 4 also get m_palDiffusion, placed after mirroring and rotation.
  return LinkPipe(input, {m_retinexSpool.get(),
                          m_photo.get(),
                          matrix,
                          retinexListener,
                          m_retinex.get(),
                          m_exposure.get(),
                          m_selDark.get(),
                          m_standardGamma.get(),
                          m_histoTran.get(),
                          m_smooth.get(),
                          m_imtyp.get(),
                          clip(),
                          s.map,
                          s.measure,
                          s.spool,
                          s.autoSharp,
                          m_mirror.get(),
                          m_rotate90.get(),
                          m_smallAngle.get(),
                          t == 3 || t == 4 ? m_palDiffusion.get() : nullptr,
                          m_negative.get()});
}

Transform* cImageModel::buildNegative(Transform* input, std::int32_t t) {
  m_matrixSlide.reset();
  m_matrixPrint.reset();
  m_retinexPrint.reset();
  m_retinexSlide.reset();
  const bool second = GetInt(kIMuseNextGenPipeline) != 0;
  EnsurePhoto(m_photo, kPhotoNegative, kPhotoNegative2, second ? kPhotoNegative2 : kPhotoNegative,
              m_board);
  EnsureModelStage(m_matrixSW, "TmatrixSW", m_board);
  EnsureModelStage(m_histoTran, "ThistoTran", m_board);
  // Has to come before the render() calls below, which take the pointer as it is at that moment.
  if (second) EnsureModelStage(m_negRender, "TnegRender", m_board);
  EnsureModelStage(m_retinexNegative, "TmnRetinexListener", m_board);
  // Unlike line art from the positive pipes, negative line art keeps the photo and exposure stages
  // ahead of its matrix.
  if (t == 0) {
    return LinkPipe(input,
                    {m_photo.get(), m_exposure.get(), m_paperInterImage.get(), m_matrixSW.get(),
                     render(), m_imtyp.get(), sharpMap(), m_mirror.get(), m_rotate90.get(),
                     m_smallAngle.get(), m_threshold.get(), m_negative.get()});
  }
  const Sharpen s = sharpen(false);
  const bool colour = t == 3 || t == 4;
  // Linked in three sections because the order in the middle depends on the type. Each call
  // returns the Transform that serves as input to the next, so head must be carried along.
  Transform* head = LinkPipe(
      input, {m_retinexSpool.get(), m_photo.get(), m_paperInterImage.get(), m_matrixSW.get(),
              render(), m_retinexNegative.get(), m_retinex.get(), m_exposure.get(), m_selDark.get(),
              m_standardGamma.get(), m_histoTran.get(), m_smooth.get(), m_imtyp.get()});
  // The colour pipe sharpens before the clipping marks, the others after.
  if (colour) {
    head = LinkPipe(head, {s.map, s.measure, s.spool, s.autoSharp, clip()});
  } else {
    head = LinkPipe(head, {clip(), s.map, s.measure, s.spool, s.autoSharp});
  }
  return LinkPipe(head, {m_mirror.get(), m_rotate90.get(), m_smallAngle.get(),
                         colour ? m_palDiffusion.get() : nullptr, m_negative.get()});
}

}  // namespace orv::model
