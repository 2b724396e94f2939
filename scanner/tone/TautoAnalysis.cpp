/*
 * Keeps the exposure and hue controls that an analysis works on and moves them between the user's
 * values, the automatic values and the per-photo records. The setters and resets store values and
 * raise fChanged, and makeMaps(), supplied by the descendant, turns them into curves. In a
 * negative's run KeepControls() comes first, then the measuring, then postAnalyze(), which records
 * the automatic values, and last FinishAnalysis(), which puts back what the analysis type may not
 * alter. The histograms and the chromaticity map are allocated once, in the constructor, and may
 * be missing.
 */
#include "scanner/tone/TautoAnalysis.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <new>

namespace {

std::int16_t ClampControl(std::int16_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int16_t>(value, -100, 100));
}

}  // namespace

TautoAnalysis::TautoAnalysis(cCollabMap* board) : cCollaborator(board) {
  for (auto& histogram : fHistogram) {
    if (orv::carbon::MayAllocate(sizeof(Thistogram))) {
      histogram.reset(new (std::nothrow) Thistogram(kLevels));
    }
  }
  if (orv::carbon::MayAllocate(sizeof(TchromaticityMap))) {
    fChromaticity.reset(new (std::nothrow) TchromaticityMap);
  }
  orv::tone::SubscribePhotoMessages(*this);
}

TautoAnalysis::~TautoAnalysis() { orv::tone::CancelPhotoMessages(*this); }

// The sink has kLevels entries, so an index of a 16-bit value >> 4 (65535 gives 4095) stays inside
// it. It is one static array shared by all missing channels and all instances, so its counts mean
// nothing.
std::int32_t* TautoAnalysis::CountsOf(int channel) {
  static std::int32_t sink[kLevels];
  const std::unique_ptr<Thistogram>& h = fHistogram[channel];
  return h != nullptr && h->bins() == kLevels ? h->data() : sink;
}

bool TautoAnalysis::ready() const {
  for (const auto& histogram : fHistogram) {
    if (histogram == nullptr || histogram->bins() != kLevels) return false;
  }
  return fChromaticity != nullptr && fChromaticity->fCounts != nullptr;
}

void TautoAnalysis::CoReceiveMessage(COLLAB_MSG id) { orv::tone::PhotoMessage(*this, id); }

void TautoAnalysis::highlight(std::int16_t value) {
  fHighlight = ClampControl(value);
  fChanged = 1;
}

void TautoAnalysis::shadow(std::int16_t value) {
  fShadow = ClampControl(value);
  fChanged = 1;
}

void TautoAnalysis::midtone(std::int16_t value) {
  fMidtone = ClampControl(value);
  fChanged = 1;
}

// Writes the clamped vector back into the caller's variable, which is why callers pass a named
// local. For example (3, 4) has length 5 and becomes (0.6, 0.8).
void TautoAnalysis::hue(ThueAuto& value, std::int32_t index) {
  value.clamp();
  fHue[HueIndex(index)] = value;
  fChanged = 1;
}

// Unlike the numeric setters, the two flag setters mark a change only when the flag really
// differs.
std::uint8_t TautoAnalysis::blackAndWhite(std::uint8_t flag) {
  if (flag != fBlackAndWhite) fChanged = 1;
  fBlackAndWhite = flag;
  return flag;
}

std::uint8_t TautoAnalysis::highCorrection(std::uint8_t flag) {
  if (flag != fHighCorrection) fChanged = 1;
  fHighCorrection = flag;
  return flag;
}

// 65535 gives density 0 and 6553 about 1.0; the floor of 1 keeps the logarithm finite, so 0 gives
// about 4.82.
double TautoAnalysis::density(std::int32_t v) { return -std::log10(std::max(v, 1) / 65535.0); }

std::int32_t TautoAnalysis::convRange(std::int32_t v, std::int32_t from0, std::int32_t from1,
                                      std::int32_t to0, std::int32_t to1) {
  return Ttonemap::convRange(v, from0, from1, to0, to1);
}

void TautoAnalysis::defaultExposure() {
  // The direct writes bypass the setters, so fChanged has to be raised by hand before makeMaps(),
  // which may return early without it.
  fHighlight = fMidtone = fShadow = 0;
  fChanged = 1;
  makeMaps();
}

void TautoAnalysis::defaultColor() {
  for (std::int32_t i = 0; i < 3; ++i) {
    ThueAuto zero;
    hue(zero, i);
  }
  makeMaps();
}

void TautoAnalysis::resetToAutoExposure() {
  // Until an exposure analysis has recorded its result there is nothing to go back to, and the
  // neutral controls serve instead.
  if (fAutoExposureValid == 0) {
    defaultExposure();
    return;
  }
  highlight(fAutoHighlight);
  midtone(fAutoMidtone);
  shadow(fAutoShadow);
  makeMaps();
}

void TautoAnalysis::resetToAutoHue() {
  if (fAutoHueValid == 0) {
    defaultColor();
    return;
  }
  for (std::int32_t i = 0; i < 3; ++i) {
    ThueAuto value = fAutoHue[i];
    hue(value, i);
  }
  makeMaps();
}

void TautoAnalysis::highlightEyedropper(const Tpixel*) {}

void TautoAnalysis::postAnalyze() {
  // A high-correction run leaves the recorded automatic values as they were. Otherwise an
  // exposure-only run records just the exposure, a colour-only run just the hues.
  if (fHighCorrection != 0) return;
  if (fAnalysisType != kAnalyzeColor) {
    fAutoHighlight = fHighlight;
    fAutoShadow = fShadow;
    fAutoMidtone = fMidtone;
    fAutoExposureValid = 1;
  }
  if (fAnalysisType != kAnalyzeExposure) {
    for (std::int32_t i = 0; i < 3; ++i) fAutoHue[i] = fHue[i];
    fAutoHueValid = 1;
  }
}

AutoRegion TautoAnalysis::KeepControls() const {
  AutoRegion kept;
  kept.highlight = fHighlight;
  kept.midtone = fMidtone;
  kept.shadow = fShadow;
  for (int i = 0; i < 3; ++i) kept.hue[i] = fHue[i];
  return kept;
}

void TautoAnalysis::FinishAnalysis(ANALYSIS_TYPE type, const AutoRegion& kept, int hues) {
  if (type == kAnalyzeExposure) {
    // Vectors from index `hues` on keep what the run gave them; with 2, vector 2 is not put back.
    for (int i = 0; i < hues; ++i) fHue[i] = kept.hue[i];
  } else if (type == kAnalyzeColor) {
    fHighlight = kept.highlight;
    fMidtone = kept.midtone;
    fShadow = kept.shadow;
  }
  fChanged = 1;
  makeMaps();
}

void TautoAnalysis::SaveState(std::uint32_t page, std::uint32_t photo) {
  AutoRegion r;
  r.autoHighlight = fAutoHighlight;
  r.autoShadow = fAutoShadow;
  r.autoMidtone = fAutoMidtone;
  r.highlight = fHighlight;
  r.shadow = fShadow;
  r.midtone = fMidtone;
  for (int i = 0; i < 3; ++i) {
    r.hue[i] = fHue[i];
    r.autoHue[i] = fAutoHue[i];
  }
  r.changed = fChanged;
  r.blackAndWhite = fBlackAndWhite;
  r.autoExposureValid = fAutoExposureValid;
  r.autoHueValid = fAutoHueValid;
  r.highCorrection = fHighCorrection;
  r.analysisType = fAnalysisType;
  fAutoRegions.Save(page, photo, r);
}

void TautoAnalysis::RestoreState(std::uint32_t page, std::uint32_t photo) {
  AutoRegion r = fAutoRegions.Restore(page, photo);
  // A photo without a record starts from a fresh AutoRegion, and the two board settings choose its
  // analysis type. With both settings off, the type in force is kept.
  if (!fAutoRegions.Has(page, photo)) {
    const bool exposure = CollabInt(CoGetValue(kIMautoExposureEnabled)) != 0;
    const bool colour = CollabInt(CoGetValue(kIMautoColorEnabled)) != 0;
    r = AutoRegion{};
    r.analysisType = exposure && colour ? kAnalyzeAll
                     : exposure         ? kAnalyzeExposure
                     : colour           ? kAnalyzeColor
                                        : fAnalysisType;
  }
  fAutoHighlight = r.autoHighlight;
  fAutoShadow = r.autoShadow;
  fAutoMidtone = r.autoMidtone;
  fHighlight = r.highlight;
  fShadow = r.shadow;
  fMidtone = r.midtone;
  for (int i = 0; i < 3; ++i) {
    fHue[i] = r.hue[i];
    fAutoHue[i] = r.autoHue[i];
  }
  fChanged = r.changed;
  fBlackAndWhite = r.blackAndWhite;
  fAutoExposureValid = r.autoExposureValid;
  fAutoHueValid = r.autoHueValid;
  fHighCorrection = r.highCorrection;
  fAnalysisType = r.analysisType;
  // Posted after the fields are all set, so that a listener asking for a value gets the restored
  // photo's.
  PostControls();
}

void TautoAnalysis::PostControls() {
  for (COLLAB_MSG id : {kIMhighlight, kIMpalHighlight, kIMshadow, kIMpalShadow, kIMmidtoneGamma,
                        kIMpalMidtone, kIMmidtoneHueX, kIMmidtoneHueY}) {
    CoPostMessage(id);
  }
}

void TautoAnalysis::DeletePageInfo() { fAutoRegions.Forget(); }

void TautoAnalysis::DeleteCurrentPhoto() { fAutoRegions.DeleteCurrent(*this); }
