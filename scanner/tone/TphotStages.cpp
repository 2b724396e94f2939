/*
 * Makes the tone curves for prints, slides and two kinds of negative, and runs the automatic
 * exposure and colour analyses that shape them. Board messages raise pending flags; preInit
 * readies the analysis and builds the curves; postGetImage measures lines and then maps them;
 * postTerm analyses a complete pass and clears the requests. An analysis therefore shows in curves
 * built later, not in the lines it was measured on. The common base keeps the flags, counters and
 * message handling, while the derived stages supply the analysis object, the measuring and extra
 * steps before or after the mapping.
 */
#include "scanner/tone/TphotStages.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/Tbuffer.h"

#include <algorithm>
#include <new>

namespace {

constexpr COLLAB_MSG kPublished[] = {kIMhighlight, kIMshadow, kIMmidtoneGamma, kIMmidtoneHueX,
                                     kIMmidtoneHueY};
constexpr COLLAB_MSG kRequests[] = {kIMdoAutoExposure, kIMdoAutoColor, kIMresetExposure,
                                    kIMresetGamma,     kIMresetColor,  kIMresetPhotoControls,
                                    kIMinvertColors,   kIMholdRefresh, kIMreleaseRefresh};

// The faded-colour ids: 20145 switches the correction, 20146 says it ran,
// 20570 a new selection.
constexpr COLLAB_MSG kFaded[] = {kIMautoFadedColorEnabled, kIMdoFadedColor, kIMselection};
// Zoom, rotation, mirror and descreen: the geometry of the scan changed.
constexpr COLLAB_MSG kGeometry[] = {kIMzoomScan,          kIMsmallAngleRotation,
                                    kIMrotateStoredValue, kIMrotateTo90,
                                    kIMrotateClockwise,   kIMrotateCounterClockwise,
                                    kIMrotateSetDefault,  kIMrotateSet90,
                                    kIMrotateSet180,      kIMrotateSet270,
                                    kIMresetOrientation,  kIMmirrorToggle,
                                    kIMmirrorEffective,   kIMmirror,
                                    kIMdemoireEnabled,    kIMunzoom};
bool IsGeometry(COLLAB_MSG id) {
  return std::find(std::begin(kGeometry), std::end(kGeometry), id) != std::end(kGeometry);
}
// The geometry ids a negative takes only while the rotation is not 0.
bool IsRotation(COLLAB_MSG id) {
  // A range test on the numeric ids: an id added between kIMrotateStoredValue and
  // kIMresetOrientation would count as a rotation too.
  return id == kIMsmallAngleRotation || (id >= kIMrotateStoredValue && id <= kIMresetOrientation);
}

constexpr COLLAB_MSG kPalette[] = {kIMpalHighlight, kIMpalShadow, kIMpalMidtone};
// The print stage's palette ids are aliases: kIMpalShadow reads and writes the value of kIMshadow.
// Other ids come back unchanged, so a caller can pass whatever it received.
COLLAB_MSG Exposure(COLLAB_MSG id) {
  return id == kIMpalHighlight ? kIMhighlight
         : id == kIMpalShadow  ? kIMshadow
         : id == kIMpalMidtone ? kIMmidtoneGamma
                               : id;
}

// The negative analysis's exposure target, then its red, green and blue.
constexpr COLLAB_MSG kTargets[] = {kIMnegExposureTarget, kIMnegRedTarget, kIMnegGreenTarget,
                                   kIMnegBlueTarget};

bool Is16BitRGBOrGray(const TransformMap& map) {
  return map.fFormat == kFormat16Bit && (map.fSamplesPerPixel == 3 || map.fSamplesPerPixel == 1);
}

template <class T, class... Args>
T* MakeStage(Args... args) {
  if (!orv::carbon::MayAllocate(sizeof(T))) return nullptr;
  return new (std::nothrow) T(args...);
}

}  // namespace

Tphoto* Tphoto::createTransform(std::int32_t type, cCollabMap* board) {
  switch (type) {
    case kSlide:
      return MakeStage<TphotTransparency>(board);
    case kNegative:
      return MakeStage<TphotNeg>(board);
    case kNegativeSecondMethod:
      return MakeStage<TphotNeg2>(board);
    default:
      return MakeStage<TphotPrt>(board);
  }
}

// Owns the analysis from here on. It may be null at this point, since TphotNeg creates its own
// after the base is built.
TphotCommon::TphotCommon(cCollabMap* board, std::unique_ptr<TautoAnalysis> analysis,
                         std::int32_t hue)
    : Tphoto(board), fAnalysis(std::move(analysis)), fHueSelector(hue) {
  fChannelMode = 3;
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  for (COLLAB_MSG id : kRequests) CoSubscribe(id);
  for (COLLAB_MSG id : kFaded) CoSubscribe(id);
  for (COLLAB_MSG id : kGeometry) CoSubscribe(id);
  orv::tone::SubscribePhotoMessages(*this);
}

TphotCommon::~TphotCommon() {
  orv::tone::CancelPhotoMessages(*this);
  for (COLLAB_MSG id : kGeometry) CoCancelSubscription(id);
  for (COLLAB_MSG id : kFaded) CoCancelSubscription(id);
  for (COLLAB_MSG id : kRequests) CoCancelSubscription(id);
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

void TphotCommon::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fExposePending, fColorPending, fColorRestored});
}

void TphotCommon::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const PhotTransRegion r = fRegions.Restore(page, photo);
  fExposePending = r.exposePending;
  fColorPending = r.colorPending;
  fColorRestored = r.colorRestored;
}

void TphotCommon::DeletePageInfo() {
  fRegions.Forget();
  CoPostMessage(kIMresetPhotoControls);
  CoPostMessage(kIMresetGamma);
}

void TphotCommon::DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

// Inversion turns the tone scale round, so highlight and shadow change places and signs: with
// shadow 20 and highlight -5 in the analysis, an inverted stage reports highlight -20 and shadow
// 5. CoPublisherPutValue applies the same exchange in the other direction.
COLLAB_VALUE TphotCommon::CoPublisherGetValue(COLLAB_MSG id) {
  TautoAnalysis& a = *fAnalysis;
  const bool invert = fInvert != 0;
  switch (id) {
    case kIMhighlight:
      return invert ? -a.shadow() : a.highlight();
    case kIMshadow:
      return invert ? -a.highlight() : a.shadow();
    case kIMmidtoneGamma:
      return invert ? -a.midtone() : a.midtone();
    case kIMmidtoneHueX:
      return DoubleToFix(a.hue(fHueSelector).x);
    case kIMmidtoneHueY:
      return DoubleToFix(a.hue(fHueSelector).y);
    default:
      return Tphoto::CoPublisherGetValue(id);
  }
}

void TphotCommon::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  TautoAnalysis& a = *fAnalysis;
  const bool invert = fInvert != 0;
  // Clamped to a symmetric range because the inverted case negates it: -32768 has no positive
  // 16-bit counterpart. A value of 40000 becomes 32767.
  const auto v =
      static_cast<std::int16_t>(std::clamp<std::int32_t>(CollabInt(value), -32767, 32767));
  // Read first, so that setting one coordinate writes the other back unchanged.
  ThueAuto hue = a.hue(fHueSelector);
  switch (id) {
    case kIMhighlight:
      invert ? a.shadow(std::int16_t(-v)) : a.highlight(v);
      break;
    case kIMshadow:
      invert ? a.highlight(std::int16_t(-v)) : a.shadow(v);
      break;
    case kIMmidtoneGamma:
      a.midtone(invert ? std::int16_t(-v) : v);
      break;
    case kIMmidtoneHueX:
      hue.x = FixToDouble(CollabInt(value));
      a.hue(hue, fHueSelector);
      break;
    case kIMmidtoneHueY:
      hue.y = FixToDouble(CollabInt(value));
      a.hue(hue, fHueSelector);
      break;
    default:
      Tphoto::CoPublisherPutValue(id, value);
      return;
  }
  Animate();
}

void TphotCommon::Animate() {
  // Between hold and release a changed control is shown through the palette. The table is refilled
  // from the palette kept at the hold, so successive changes start from the same colours and do
  // not add up.
  if (fAnimating == 0 || fAnimTable == nullptr || !makeMaps()) return;
  *fAnimTable = fPalette;
  putAnimTable(fAnimTable.get());
}

void TphotCommon::PostExposure() {
  CoPostMessage(kIMhighlight);
  CoPostMessage(kIMshadow);
  CoPostMessage(kIMmidtoneGamma);
}

void TphotCommon::PostHue() {
  CoPostMessage(kIMmidtoneHueX);
  CoPostMessage(kIMmidtoneHueY);
}

void TphotCommon::highCorrection(std::uint8_t on) {
  fAnalysis->highCorrection(on);
  if (on != 0) fFadedPending = 1;
}

// Switching on passes the low byte to the analysis and queues a run. Switching off does more when
// a correction was in place (fColorRestored): the ordinary automatic exposure and colour are
// queued again as the preferences say, so that the next analysis can replace the corrected values.
// A locked one keeps its pending flag as it is.
void TphotCommon::FadedColor() {
  const std::int32_t value = CollabInt(CoGetValue(kIMautoFadedColorEnabled));
  if (value != 0) {
    fAnalysis->highCorrection(std::uint8_t(value & 0xff));
    fFadedPending = 1;
    if (highCorrection() != 0) CoPostMessage(kIMdoFadedColor);
    return;
  }
  fAnalysis->highCorrection(0);
  if (fColorRestored == 0) return;
  if (!On(kIMautoExposeLocked)) fExposePending = On(kIMprefAutoExposure) ? 1 : 0;
  if (!On(kIMautoColorLocked)) fColorPending = On(kIMprefAutoColor) ? 1 : 0;
  fColorRestored = 0;
}

void TphotCommon::CoReceiveMessage(COLLAB_MSG id) {
  if (IsGeometry(id)) {
    fGeometryChanged = 1;
    return;
  }
  const auto flag = [&] { return std::uint8_t(CollabInt(CoGetValue(id)) != 0 ? 1 : 0); };
  const auto postReset = [&] {
    CoPostMessage(kIMhighlight);
    CoPostMessage(kIMmidtoneGamma);
    CoPostMessage(kIMshadow);
  };
  switch (id) {
    case kIMdoAutoExposure:
      fExposePending = flag();
      return;
    case kIMdoAutoColor:
      fColorPending = flag();
      return;
    case kIMresetExposure:
      fAnalysis->resetToAutoExposure();
      postReset();
      // On a slide the reset also drops a faded-colour run that is still waiting, so that run
      // cannot replace the reset values.
      if (getType() == kSlide) fFadedPending = 0;
      return;
    case kIMresetGamma:
      fAnalysis->defaultExposure();
      postReset();
      if (getType() == kSlide) fFadedPending = 0;
      return;
    case kIMselection:
      // A new selection is ignored while the correction is on and the geometry has moved, or while
      // both automatics are locked; otherwise it is handled like a switch of the correction.
      if ((On(kIMautoFadedColorEnabled) && fGeometryChanged != 0) ||
          (On(kIMautoExposeLocked) && On(kIMautoColorLocked))) {
        return;
      }
      FadedColor();
      return;
    case kIMautoFadedColorEnabled:
      FadedColor();
      return;
    case kIMdoFadedColor:
      // The geometry mark is cleared ahead of a first run; once fColorRestored is set, a geometry
      // change stays marked.
      if (fColorRestored == 0) fGeometryChanged = 0;
      if (fFadedPending != 0) fColorRestored = 1;
      return;
    case kIMresetColor:
      fAnalysis->resetToAutoHue();
      PostHue();
      return;
    case kIMresetPhotoControls:
      fAnalysis->defaultColor();
      PostHue();
      return;
    case kIMinvertColors:
      fInvert = flag();
      postReset();
      return;
    case kIMholdRefresh: {
      if (CollabInt(CoGetValue(kIMpaletteAnimation)) == 0) return;
      Tpalette* current = nullptr;
      if (getAnimTable(&current) != 0 || current == nullptr) return;
      // The table is made once and kept until the release; the copy in fPalette is the starting
      // point for Animate. Without a current palette or memory, fAnimating stays as it was.
      if (fAnimTable == nullptr) fAnimTable.reset(new (std::nothrow) Tpalette);
      if (fAnimTable == nullptr) return;
      fPalette = *current;
      fAnimating = 1;
      return;
    }
    case kIMreleaseRefresh:
      if (CollabInt(CoGetValue(kIMpaletteAnimation)) == 0) return;
      // The table is taken out of use before it is freed, because putAnimTable was given its raw
      // pointer.
      putAnimTable(nullptr);
      fAnimTable.reset();
      fAnimating = 0;
      return;
    default:
      if (!orv::tone::PhotoMessage(*this, id)) Tphoto::CoReceiveMessage(id);
  }
}

std::int16_t TphotCommon::preInit() {
  fPending = 1;
  fBypass = 0;
  fLinesDone = 0;
  fRow = 0;
  if (fAnalysis == nullptr || !fAnalysis->ready()) return 2;
  prepareAnalysis();
  return makeMaps() ? 0 : 2;
}

std::int16_t TphotCommon::postGetImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr) return 0;
  const std::int32_t lines = *count;
  const bool preview = CollabInt(CoGetValue(kIMscanMode)) == 1;
  if (fBypass == 0 && fPending != 0 && !(preview && previewUntouched()) && out != nullptr) {
    prepare(lines, out);
    // Measured before Tlut maps the buffer, so the analysis does not see the effect of the current
    // curves. A preview is mapped but not measured.
    if (!preview && Pending()) measure(lines, out);
    const std::int16_t mapped = Tlut::postGetImage(count, out);
    if (mapped != 0) return mapped;
    finish(lines, out);
  }
  // Skipped blocks count too, so row numbers stay right. A mapping error returns above without
  // counting, which leaves the pass short and keeps postTerm from analysing it.
  fRow += lines;
  fLinesDone += lines;
  return 0;
}

std::int16_t TphotCommon::postTerm() {
  const bool preview = CollabInt(CoGetValue(kIMscanMode)) == 1;
  // The statistics have to cover the whole image: 399 lines out of 400 start no analysis, and the
  // requests stay pending.
  if (!preview && Pending() && fLinesDone > 0 && fLinesDone == fInputMap.fHeight) analyzePass();
  fLinesDone = 0;
  fRow = 0;
  return 0;
}

void TphotCommon::analyzePass() {
  const bool expose = fExposePending != 0;
  const bool color = fColorPending != 0;
  const bool faded = fFadedPending != 0;
  const bool none = fNoAnalysis != 0;
  // A faded-colour run waits while the geometry changed, unless the image
  // model asked for no analysis.
  const bool fadedNow = faded && (fGeometryChanged == 0 || none);
  if (fAutoHueFirst && ((color && !none) || fadedNow)) fAnalysis->resetToAutoHue();
  // Both requests together, or a faded-colour run, take a full analysis. The last branch is
  // reached with at most one of exposure and colour set: when the geometry holds back a
  // faded-colour run and exposure alone is pending, kAnalyzeExposure still runs. With no analysis
  // wanted and no faded-colour run, nothing is analysed.
  if (expose && color && !none) {
    fAnalysis->analyze(kAnalyzeAll);
  } else if (fadedNow) {
    fAnalysis->analyze(kAnalyzeAll);
  } else if (faded || !none) {
    if (expose) {
      fAnalysis->analyze(kAnalyzeExposure);
    } else if (color) {
      fAnalysis->analyze(kAnalyzeColor);
    }
  }
  ClearRequests(expose, color, faded, false);
}

// Feeds the samples inside fInnerRect to take. The right and bottom edges are outside: left 10 and
// right 20 give columns 10 to 19. Gray data passes its one sample three times, so one measuring
// call serves both formats. Other formats are skipped without an error.
template <class Take>
void TphotCommon::InnerPixels(std::int32_t lines, Tbuffer* buffer, Take take) {
  if (!Is16BitRGBOrGray(fInputMap) || buffer == nullptr || buffer->data() == nullptr) return;
  const std::int32_t step = fInputMap.fSamplesPerPixel;
  const std::int32_t left = std::max(fInnerRect.left, 0);
  const std::int32_t right = std::min(fInnerRect.right, fInputMap.fWidth);
  lines = std::min(lines, buffer->capacity());
  for (std::int32_t l = 0; l < lines; ++l) {
    const std::int32_t row = fRow + l;
    if (row < fInnerRect.top || row >= fInnerRect.bottom) continue;
    const auto* p = reinterpret_cast<const std::uint16_t*>(
        buffer->data() + std::int64_t(l) * fInputMap.fBytesPerRow);
    for (std::int32_t x = left; x < right; ++x) {
      const std::uint16_t* px = p + std::int64_t(x) * step;
      if (step == 3) {
        take(px[0], px[1], px[2]);
      } else {
        take(px[0], px[0], px[0]);
      }
    }
  }
}

// Copies the analysis's curves into the stage's own slots, which are allocated on first use and
// then reused. A false return may come after some channels were already replaced, so the three
// curves need not belong together then.
bool TphotCommon::TakeCurves(const Ttonemap& red, const Ttonemap& green, const Ttonemap& blue) {
  Ttonemap** mine[3] = {&fRed, &fGreen, &fBlue};
  const Ttonemap* theirs[3] = {&red, &green, &blue};
  for (int c = 0; c < 3; ++c) {
    if (*mine[c] == nullptr) *mine[c] = new (std::nothrow) Ttonemap(65536, kGammaFormulaPlain);
    if (*mine[c] == nullptr || (*mine[c])->size() != 65536) return false;
    **mine[c] = *theirs[c];
  }
  return true;
}

// Reflective prints.

TphotPrt::TphotPrt(cCollabMap* board)
    : TphotCommon(board, std::make_unique<TautoColorPrint>(board), 1) {
  fAutoHueFirst = true;
  static_cast<TautoColorPrint&>(*fAnalysis).autoMatchesOriginal(0, 0);
  for (COLLAB_MSG id : kPalette) CoPublish(id);
  CoSubscribe(kIMautoExposureEnabled);
}

TphotPrt::~TphotPrt() {
  CoCancelSubscription(kIMautoExposureEnabled);
  for (COLLAB_MSG id : kPalette) CoUnPublish(id);
}

void TphotPrt::CoReceiveMessage(COLLAB_MSG id) {
  const bool on = CollabInt(CoGetValue(id)) != 0;
  switch (id) {
    case kIMautoExposureEnabled:
      // Switching automatic exposure off cancels a waiting request; switching it on queues
      // nothing.
      if (!on) fExposePending = 0;
      return;
    case kIMdoAutoColor:
      // A request can be raised but not withdrawn here: a 0 arriving while one waits leaves it
      // standing.
      if (fColorPending == 0) fColorPending = on ? 1 : 0;
      return;
    case kIMresetColor:
      // On prints a colour reset goes to the default colour, not to the automatic hue as in the
      // common stage.
      TphotCommon::CoReceiveMessage(kIMresetPhotoControls);
      return;
    case kIMresetExposure:
      fAnalysis->resetToAutoExposure();
      fFadedPending = 0;
      PostReset();
      return;
    case kIMresetGamma:
      fAnalysis->defaultExposure();
      fFadedPending = 0;
      PostReset();
      return;
    case kIMinvertColors:
      fInvert = on ? 1 : 0;
      PostReset();
      return;
    default:
      TphotCommon::CoReceiveMessage(id);
  }
}

void TphotPrt::PostReset() {
  // Both id sets name the same three values, so a reset has to announce both.
  for (COLLAB_MSG id :
       {kIMpalHighlight, kIMpalMidtone, kIMpalShadow, kIMhighlight, kIMmidtoneGamma, kIMshadow}) {
    CoPostMessage(id);
  }
}

void TphotPrt::PostExposure() {
  for (COLLAB_MSG id : kPalette) CoPostMessage(id);
  TphotCommon::PostExposure();
}

COLLAB_VALUE TphotPrt::CoPublisherGetValue(COLLAB_MSG id) {
  return TphotCommon::CoPublisherGetValue(Exposure(id));
}

void TphotPrt::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  TphotCommon::CoPublisherPutValue(Exposure(id), value);
}

void TphotPrt::SaveState(std::uint32_t page, std::uint32_t photo) {
  PhotPrtRegion r;
  r.exposePending = fExposePending;
  r.colorPending = fColorPending;
  r.colorRestored = fColorRestored;
  r.blackAndWhite = fBlackAndWhite;
  r.invert = fInvert;
  r.fadedPending = fFadedPending;
  fPrtRegions.Save(page, photo, r);
}

void TphotPrt::RestoreState(std::uint32_t page, std::uint32_t photo) {
  // A photo without saved state must not inherit the rectangles of the one before it.
  if (!fPrtRegions.Has(page, photo)) {
    fAnalysisRect = {};
    fInnerRect = {};
  }
  const PhotPrtRegion r = fPrtRegions.Restore(page, photo);
  fExposePending = r.exposePending;
  fColorPending = r.colorPending;
  fColorRestored = r.colorRestored;
  fBlackAndWhite = r.blackAndWhite;
  fInvert = r.invert;
  fFadedPending = r.fadedPending;
  for (COLLAB_MSG id : {kIMhighlight, kIMpalHighlight, kIMshadow, kIMpalShadow, kIMmidtoneGamma,
                        kIMpalMidtone, kIMcrudeExposure}) {
    CoPostMessage(id);
  }
  makeMaps();
}

void TphotPrt::DeletePageInfo() {
  fPrtRegions.Forget();
  fFadedPending = 0;
  CoPostMessage(kIMresetPhotoControls);
  CoPostMessage(kIMresetGamma);
}

void TphotPrt::DeleteCurrentPhoto() { fPrtRegions.DeleteCurrent(*this); }

void TphotPrt::prepareAnalysis() {
  auto& print = static_cast<TautoColorPrint&>(*fAnalysis);
  print.init();
  print.autoMatchesOriginal(0, CollabInt(CoGetValue(kIMautoCropScanType)));
}

std::int16_t TphotPrt::postInit() {
  fBlackAndWhite = fInputMap.fSamplesPerPixel == 1 ? 1 : 0;
  fAnalysis->blackAndWhite(fBlackAndWhite);
  return Tphoto::postInit();
}

bool TphotPrt::makeMaps() {
  auto& print = static_cast<TautoColorPrint&>(*fAnalysis);
  print.makeMaps();
  if (!TakeCurves(print.rTonemap(), print.gTonemap(), print.bTonemap())) return false;
  const Ttonemap* gray = print.grayTonemap();
  // Having no gray curve is a success: the three channel curves are then the whole result, and
  // fMaster is left as it was.
  if (gray == nullptr) return true;
  if (fMaster == nullptr) fMaster = new (std::nothrow) Ttonemap(65536, kGammaFormulaPlain);
  if (fMaster == nullptr || fMaster->size() != 65536) return false;
  *fMaster = *gray;
  return true;
}

void TphotPrt::measure(std::int32_t lines, Tbuffer* buffer) {
  auto& print = static_cast<TautoColorPrint&>(*fAnalysis);
  InnerPixels(lines, buffer,
              [&](std::uint16_t r, std::uint16_t g, std::uint16_t b) { print.measure(r, g, b); });
}

// Slides.

TphotTransparency::TphotTransparency(cCollabMap* board)
    : TphotCommon(board, std::make_unique<TautoColorTransparency>(board), 0) {
  fAutoHueFirst = true;
  auto& slide = static_cast<TautoColorTransparency&>(*fAnalysis);
  slide.autoMatchesOriginal(0, 0);
  slide.fMatchedBlack = 0.0015;
  // Failure here is not fatal: Surround then answers false and slides go through without the
  // surround step.
  if (orv::carbon::MayAllocate(sizeof(TtransparencySurround))) {
    fSurround.reset(new (std::nothrow) TtransparencySurround);
  }
  if (fSurround != nullptr) fSurround->initialize();
  // The faded-colour state the board holds now.
  for (COLLAB_MSG id : kFaded) CoReceiveMessage(id);
}

void TphotTransparency::prepareAnalysis() {
  fAnalysis->init();
  fAnalysis->blackAndWhite(fBlackAndWhite);
}

std::int16_t TphotTransparency::postInit() {
  if (fBypass == 0 && !(fInputMap.fFormat == kFormat16Bit && fInputMap.fSamplesPerPixel == 3)) {
    fBypass = 1;
  }
  const std::int16_t rects = Tphoto::postInit();
  if (fBypass != 0) return rects;
  if (fSurroundMap != nullptr) {
    // Back to the identity, or the midtone of the last pass would be applied on top of this one.
    fSurroundMap->identity();
  } else if (orv::carbon::MayAllocate(sizeof(Ttonemap) + 2 * 65536)) {
    fSurroundMap.reset(new (std::nothrow) Ttonemap(65536, kGammaFormulaPlain));
  }
  if (fSurroundMap == nullptr || fSurroundMap->size() != 65536) {
    fSurroundMap.reset();
    return 2;
  }
  Ttonemap& map = *fSurroundMap;
  const std::int16_t m = fAnalysis->midtone();
  if (m < 0) {
    // A negative midtone scales the map up by a plain factor: -100 gives 1 / 0.5 = 2, and -50
    // gives about 1.33.
    map *= 1.0 / (m * 0.5 / 100 + 1);
    return 0;
  }
  // A 16.16 step: midtone 0 gives 65536, the identity, and 100 gives 32768, so entry i becomes i /
  // 2. The largest sum in use, 65535 * 65536, still fits 32 bits.
  const auto step = static_cast<std::uint32_t>(65536 / (m / 100.0 + 1) + 0.5);
  std::uint32_t sum = 0;
  for (std::int32_t i = 0; i < 65536; ++i, sum += step) {
    const auto v = std::int32_t(sum >> 16);
    map.interpolate(i, v, i, v, 1);
  }
  const std::uint16_t* toD = Tdensity::m_toDensity;
  const std::uint16_t* toR = Tdensity::m_toRadiance;
  if (toD == nullptr || toR == nullptr) return 0;
  // Never darker than the code of six times the radiance.
  for (std::int32_t n = 65535; n >= 0; --n) {
    // The sixfold radiance is clamped to the index range of the density table: 1000 becomes 6000,
    // and 20000 becomes 65535 instead of 120000.
    const auto r = std::clamp(static_cast<std::int32_t>(toR[n] * 6.0 + 0.5), 0, 65535);
    const std::int32_t e = toD[r];
    if (e > map[n]) map.interpolate(n, e, n, e, 1);
  }
  return 0;
}

// Decides whether the surround step may run and, if so, loads the current white point; callers
// therefore have to ask it before they call apply. The step stays off under the faded-colour
// correction and while an exposure request is pending.
bool TphotTransparency::Surround() {
  if (fSurround == nullptr || fSurroundMap == nullptr) return false;
  if (fAnalysis->fHighCorrection != 0 || fExposePending != 0) return false;
  std::int32_t r = 0, g = 0, b = 0;
  static_cast<TautoColorTransparency&>(*fAnalysis).whitePoint(r, g, b);
  fSurround->whitePoint(r, g, b);
  return true;
}

// Runs after Tlut has mapped the lines, and changes them in place; getPixel keeps the same order,
// so that a probed pixel agrees with the image.
void TphotTransparency::finish(std::int32_t lines, Tbuffer* buffer) {
  if (buffer == nullptr || buffer->data() == nullptr || fInputMap.fSamplesPerPixel != 3) return;
  if (!Surround()) return;
  lines = std::min(lines, buffer->capacity());
  for (std::int32_t l = 0; l < lines; ++l) {
    auto* p =
        reinterpret_cast<std::uint16_t*>(buffer->data() + std::int64_t(l) * fInputMap.fBytesPerRow);
    for (std::int32_t x = 0; x < fInputMap.fWidth; ++x, p += 3) {
      fSurround->apply(fSurroundMap.get(), &p[0], &p[1], &p[2]);
    }
  }
}

std::int16_t TphotTransparency::getPixel(Tpixel& pixel) {
  const std::int16_t found = Tlut::getPixel(pixel);
  if (found == 0 || fBypass != 0 || fInputMap.fSamplesPerPixel != 3 || !Surround()) return found;
  TpixelValue& v = pixel.value;
  fSurround->apply(fSurroundMap.get(), &v.red, &v.green, &v.blue);
  return found;
}

bool TphotTransparency::makeMaps() {
  auto& slide = static_cast<TautoColorTransparency&>(*fAnalysis);
  slide.makeMaps();
  return TakeCurves(slide.rTonemap(), slide.gTonemap(), slide.bTonemap());
}

void TphotTransparency::measure(std::int32_t lines, Tbuffer* buffer) {
  auto& slide = static_cast<TautoColorTransparency&>(*fAnalysis);
  InnerPixels(lines, buffer,
              [&](std::uint16_t r, std::uint16_t g, std::uint16_t b) { slide.measure(r, g, b); });
}

// Negatives.

template <class Analysis>
TphotNegative<Analysis>::TphotNegative(cCollabMap* board, std::unique_ptr<Analysis> analysis)
    : TphotCommon(board, std::move(analysis), 1) {}

// Black-and-white film and an idle stage pass the control on without asking Tlut. For black and
// white, prepare has to blend the channels in the buffer before the curves, an order that curves
// applied in hardware would reverse.
template <class Analysis>
std::int16_t TphotNegative<Analysis>::delegateToHW(TscanControl* control) {
  if (fBlackAndWhite != 0 || fPending == 0) return kControlPassedOn;
  return Tlut::delegateToHW(control);
}

// For the second method, init is left out on passes with nothing pending; the other kind is
// initialised on each pass.
template <class Analysis>
void TphotNegative<Analysis>::prepareAnalysis() {
  fAnalysis->fChanged = 1;
  fAnalysis->blackAndWhite(fBlackAndWhite);
  if (getType() != kNegativeSecondMethod || Pending()) fAnalysis->init();
}

// The callback turns a pixel's three samples into one value, which is then written to the three of
// them. Data other than 16-bit RGB is left alone.
template <class Analysis>
template <class Set>
void TphotNegative<Analysis>::EachPixel(std::int32_t lines, Tbuffer* buffer, Set set) {
  if (fInputMap.fFormat != kFormat16Bit || fInputMap.fSamplesPerPixel != 3) return;
  if (buffer == nullptr || buffer->data() == nullptr) return;
  lines = std::min(lines, buffer->capacity());
  for (std::int32_t l = 0; l < lines; ++l) {
    auto* p =
        reinterpret_cast<std::uint16_t*>(buffer->data() + std::int64_t(l) * fInputMap.fBytesPerRow);
    for (std::int32_t x = 0; x < fInputMap.fWidth; ++x, p += 3) {
      // Computed before the write, because the callback reads the samples that the next line
      // overwrites.
      const std::uint16_t v = set(p);
      p[0] = p[1] = p[2] = v;
    }
  }
}

// Weights 1, 2, 1 over 4, rounded down: 400, 1000 and 200 give 2600 / 4 = 650. The sum can reach
// 262140, hence the 32-bit arithmetic.
template <class Analysis>
void TphotNegative<Analysis>::blendChannels(std::int32_t lines, Tbuffer* buffer) {
  EachPixel(lines, buffer, [](const std::uint16_t* p) {
    return std::uint16_t((std::uint32_t(p[0]) + 2u * p[1] + p[2]) >> 2);
  });
}

template <class Analysis>
void TphotNegative<Analysis>::copyRedChannel(std::int32_t lines, Tbuffer* buffer) {
  EachPixel(lines, buffer, [](const std::uint16_t* p) { return p[0]; });
}

template <class Analysis>
const std::uint16_t* TphotNegative<Analysis>::getCurve() {
  makeMaps();
  return fMaster != nullptr ? fMaster->entries() : nullptr;
}

template <class Analysis>
void TphotNegative<Analysis>::prepare(std::int32_t lines, Tbuffer* buffer) {
  if (fBlackAndWhite != 0) blendChannels(lines, buffer);
}

template <class Analysis>
void TphotNegative<Analysis>::measure(std::int32_t lines, Tbuffer* buffer) {
  if (!Is16BitRGBOrGray(fInputMap) || buffer == nullptr || buffer->data() == nullptr) return;
  Analysis& a = negative();
  // Gray goes through InnerPixels, where the right and bottom edges are excluded; the RGB loops
  // below include them.
  if (fInputMap.fSamplesPerPixel == 1) {
    InnerPixels(lines, buffer,
                [&](std::uint16_t r, std::uint16_t g, std::uint16_t b) { a.measure(r, g, b); });
    return;
  }
  // Rows and columns of both rectangles, bounds included.
  const TrectBase& outer = fAnalysisRect;
  const TrectBase& inner = fInnerRect;
  const std::int32_t left = std::max(outer.left, 0);
  const std::int32_t right = std::min(outer.right, fInputMap.fWidth - 1);
  lines = std::min(lines, buffer->capacity());
  for (std::int32_t l = 0; l < lines; ++l) {
    const std::int32_t row = fRow + l;
    if (row < outer.top || row > outer.bottom) continue;
    const bool innerRow = row >= inner.top && row <= inner.bottom;
    const auto* p = reinterpret_cast<const std::uint16_t*>(
        buffer->data() + std::int64_t(l) * fInputMap.fBytesPerRow);
    for (std::int32_t x = left; x <= right; ++x) {
      const std::uint16_t* px = p + std::int64_t(x) * 3;
      // Pixels in the inner rectangle feed the analysis; those in the ring around it feed
      // fBrightest, if there is one. On an inner row with outer columns 0 to 99 and inner columns
      // 10 to 89, column 5 goes to fBrightest and column 10 to the analysis.
      if (innerRow && x >= inner.left && x <= inner.right) {
        a.measure(px[0], px[1], px[2]);
      } else if (a.fBrightest != nullptr) {
        a.fBrightest->measure(px[0], px[1], px[2]);
      }
    }
  }
}

// Unlike the common version this sets fFadedRequested and leaves fFadedPending alone, so switching
// on here does not by itself queue a run.
template <class Analysis>
void TphotNegative<Analysis>::highCorrection(std::uint8_t on) {
  fAnalysis->highCorrection(on);
  if (on != 0) fFadedRequested = 1;
}

template <class Analysis>
void TphotNegative<Analysis>::CoReceiveMessage(COLLAB_MSG id) {
  if (IsGeometry(id)) {
    const bool rotated = FixToDouble(CollabInt(CoGetValue(kIMsmallAngleRotation))) != 0.0;
    // Geometry counts once a preview exists, and a rotation id then needs a small-angle rotation
    // other than 0: at angle 0 a zoom sets the mark and a rotation id does not.
    if (On(kIMhasPreview) && (!IsRotation(id) || rotated)) fGeometryChanged = 1;
    return;
  }
  switch (id) {
    case kIMresetExposure:
    case kIMresetGamma:
      TphotCommon::CoReceiveMessage(id);
      fFadedRequested = 0;
      return;
    case kIMdoFadedColor:
      // Queued unless fColorRestored says that a correction is already in place, so repeated
      // messages do not repeat it.
      if (fColorRestored == 0) fFadedPending = 1;
      return;
    case kIMselection:
      if (!On(kIMautoFadedColorEnabled) && On(kIMautoExposeLocked) && On(kIMautoColorLocked)) {
        return;
      }
      [[fallthrough]];
    case kIMautoFadedColorEnabled: {
      const std::int32_t faded = CollabInt(CoGetValue(kIMautoFadedColorEnabled));
      // With the correction on, exposure is queued as the preference says even if it is locked;
      // with it off, the lock is respected.
      if (faded != 0 || !On(kIMautoExposeLocked)) {
        fExposePending = On(kIMprefAutoExposure) ? 1 : 0;
      }
      if (faded != 0) {
        fFadedPending = std::uint8_t(faded);
        fColorRestored = 0;
      } else if (!On(kIMautoColorLocked)) {
        fColorPending = 1;
      }
      return;
    }
    default:
      TphotCommon::CoReceiveMessage(id);
  }
}

// Lowers each flag before its posts, so a receiver that answers by raising the same request again
// does not have it wiped. With allHues the order is highlight, midtone, shadow. The geometry mark
// and the wish for no analysis end here as well, whether or not a request was pending.
void TphotCommon::ClearRequests(bool expose, bool color, bool faded, bool allHues) {
  if (expose) {
    fExposePending = 0;
    PostExposure();
  }
  if (color) {
    fColorPending = 0;
    if (allHues) {
      for (COLLAB_MSG id : {kIMhighlightHueX, kIMhighlightHueY}) CoPostMessage(id);
    }
    PostHue();
    if (allHues) {
      for (COLLAB_MSG id : {kIMshadowHueX, kIMshadowHueY}) CoPostMessage(id);
    }
  }
  if (faded) {
    fFadedPending = 0;
    fColorRestored = 1;
    PostHue();
  }
  fGeometryChanged = 0;
  fNoAnalysis = 0;
}

// Neither negative runs an analysis while the geometry changed or the
// image model asked for none; the film-model stage posts all three hues.
template <class Analysis>
void TphotNegative<Analysis>::analyzePass() {
  const bool expose = fExposePending != 0;
  const bool color = fColorPending != 0;
  if (fNoAnalysis == 0 && fGeometryChanged == 0) {
    // With neither flag set, as when a faded-colour run alone is pending, this is a colour
    // analysis.
    fAnalysis->analyze(expose && color ? kAnalyzeAll : expose ? kAnalyzeExposure : kAnalyzeColor);
  }
  ClearRequests(expose, color, fFadedPending != 0, getType() == kNegativeSecondMethod);
}

// The template members are defined in this source, so the two analyses in use are instantiated
// here for other units; a third type needs its own line.
template class TphotNegative<TautoColorNegative>;
template class TphotNegative<TautoColorNegative3>;

// The base gets no analysis at first, because the step has to be read through the board, and that
// needs a constructed base.
TphotNeg::TphotNeg(cCollabMap* board) : TphotNegative(board, nullptr) {
  // The density step of the board (0: the analysis's own steps).
  const double step = FixToDouble(CollabInt(CoGetValue(kIMnegDensityStepSize)));
  fAnalysis = std::make_unique<TautoColorNegative>(board, step);
  for (COLLAB_MSG id : kTargets) CoPublish(id);
}

TphotNeg::~TphotNeg() {
  for (COLLAB_MSG id : kTargets) CoUnPublish(id);
}

COLLAB_VALUE TphotNeg::CoPublisherGetValue(COLLAB_MSG id) {
  const auto* at = std::find(std::begin(kTargets), std::end(kTargets), id);
  if (at == std::end(kTargets)) return TphotNegative::CoPublisherGetValue(id);
  // The position in kTargets is also the index into fTarget, so the two orders have to match:
  // kIMnegGreenTarget, at 2, reads fTarget[2].
  return DoubleToFix(negative().fTarget[at - std::begin(kTargets)]);
}

void TphotNeg::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  TautoColorNegative& a = negative();
  // Rounded to single precision on the way: a 16.16 value with more than 24 significant bits loses
  // its lowest ones.
  const double v = static_cast<float>(FixToDouble(CollabInt(value)));
  switch (id) {
    case kIMnegExposureTarget:
      a.expTarg(v);
      return;
    case kIMnegRedTarget:
      a.redTarg(v);
      return;
    case kIMnegGreenTarget:
      a.grnTarg(v);
      return;
    case kIMnegBlueTarget:
      a.bluTarg(v);
      return;
    default:
      TphotNegative::CoPublisherPutValue(id, value);
  }
}

bool TphotNeg::makeMaps() {
  TautoColorNegative& a = negative();
  a.makeMaps();
  // Tested before the curves are taken as references; false here becomes 2 in preInit.
  if (a.fCurve[0] == nullptr || a.fCurve[1] == nullptr || a.fCurve[2] == nullptr) return false;
  return TakeCurves(a.rTonemap(), a.gTonemap(), a.bTonemap());
}

TphotNeg2::TphotNeg2(cCollabMap* board)
    : TphotNegative(board, std::make_unique<TautoColorNegative3>(board)) {}

bool TphotNeg2::makeMaps() {
  TautoColorNegative3& a = negative();
  a.makeMaps();
  return TakeCurves(a.curve(0), a.curve(1), a.curve(2));
}
