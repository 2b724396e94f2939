/*
 * Measures a negative as three channel histograms and a list of brightest samples, then searches
 * for the exposure and colour balance that render it well. Each trial writes the controls,
 * rebuilds the curves with makeMaps() and sends the histograms, not the pixels, through them, so a
 * step costs 4096 levels per channel. init() comes before the pixels of a pass, measure() during
 * it and analyze() after it. The trials work directly on the live controls and curves, so the last
 * trial's state is what remains. Film type 3 takes the black-and-white path, which uses the first
 * histogram.
 */
#include "scanner/tone/TautoColorNegative.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/tone/PhotoCurveTables.h"
#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

const double kRedDensityStep = 0.069;
const double kGreenDensityStep = 0.069;
const double kBlueDensityStep = 0.069;
constexpr double kGrayDensityStep = 0.095;
constexpr double kSin60 = 0.866025;
constexpr int kMostSteps = 50;

// Gives null when memory is refused or the curve did not get its full 65536 entries, so a non-null
// curve can be indexed by any 16-bit value.
std::unique_ptr<TphotoTonemap> PhotoCurve(const double (*table)[3], double step) {
  if (!orv::carbon::MayAllocate(65536 * 2)) return nullptr;
  std::unique_ptr<TphotoTonemap> curve(new (std::nothrow) TphotoTonemap(
      65536, &table[0][0], step, orv::tone::kPhotoCurveRows, orv::tone::kPhotoCurveSplit));
  if (curve != nullptr && curve->size() != 65536) curve.reset();
  return curve;
}

}  // namespace

// The base is constructed first, so its histograms exist when CountsOf() is called. The three
// pointers are kept for measure(), so the histograms must not be replaced afterwards.
TautoColorNegative::TautoColorNegative(cCollabMap* board, double densityStep)
    : TautoAnalysis(board),
      fRedCounts(CountsOf(0)),
      fGreenCounts(CountsOf(1)),
      fBlueCounts(CountsOf(2)) {
  const double steps[3] = {kRedDensityStep, kGreenDensityStep, kBlueDensityStep};
  for (int c = 0; c < 3; ++c) {
    fCurve[c] = PhotoCurve(orv::tone::kColorCurves, densityStep != 0 ? densityStep : steps[c]);
    if (orv::carbon::MayAllocate(sizeof(Thistogram))) {
      fEvaluation[c].reset(new (std::nothrow) Thistogram(kLevels));
    }
  }
  fGray = PhotoCurve(orv::tone::kGrayCurves, densityStep != 0 ? densityStep : kGrayDensityStep);
  if (orv::carbon::MayAllocate(sizeof(TrgbMaxList))) {
    fBrightest.reset(new (std::nothrow) TrgbMaxList(10));
  }
}

TautoColorNegative::~TautoColorNegative() = default;

// Prepares what measure() fills; the mean-level histogram is not touched.
std::int16_t TautoColorNegative::init() {
  for (int c = 0; c < 3; ++c) {
    if (fHistogram[c] != nullptr) fHistogram[c]->init();
  }
  if (fBrightest != nullptr) fBrightest->init();
  return 0;
}

// Also sets fBlackAndWhiteFilm, which makeMaps() reads straight after this call to choose the hue
// vector. An override has to keep that flag up to date too.
bool TautoColorNegative::isColorNegative() {
  if (fFilmType == 3) {
    fBlackAndWhiteFilm = 1;
    return false;
  }
  fBlackAndWhiteFilm = 0;
  return true;
}

void TautoColorNegative::makeMaps() {
  if (fChanged == 0) return;
  // Cleared before the curves are checked, so with a curve missing the next call returns at once
  // until a control changes.
  fChanged = 0;
  if (fCurve[0] == nullptr || fCurve[1] == nullptr || fCurve[2] == nullptr || fGray == nullptr) {
    return;
  }
  // Midtone 0 is exposure 0.35; MidtoneFrom() is the inverse.
  const double m = fMidtone / 100.0 + 0.35, h = fHighlight / 100.0, s = fShadow / 100.0;
  const bool colour = isColorNegative();
  const ThueAuto hue = fBlackAndWhiteFilm != 0
                           ? fHue[0]
                           : ThueAuto{fHue[1].x + fHueOffset[0], fHue[1].y + fHueOffset[1]};
  // Projects the hue vector on three axes 120 degrees apart, so the offsets sum to zero and the
  // balance does not shift the overall exposure. A vector of (1, 0) gives 0.3, -0.15 and -0.15.
  const double t[3] = {0.3 * hue.x, 0.3 * (-0.5 * hue.x - kSin60 * hue.y),
                       0.3 * (-0.5 * hue.x + kSin60 * hue.y)};
  for (int c = 0; c < 3; ++c) {
    if (colour) {
      fCurve[c]->makeMap(m + fTarget[1 + c] + fTarget[0] + t[c], h, s, 1.0);
      continue;
    }
    fGray->makeMap(m + fTarget[0], h, s);
    fCurve[c]->copyMap(*fGray);
    // The tint is a gamma around 1: an offset of 0.3 gives 1.6 and 0 leaves the grey curve as it
    // is. If the tint curve can't be had, the channel stays plain grey.
    if (std::unique_ptr<Ttonemap> tint = orv::tone::NewCurve(65536, kGammaFormulaPlain)) {
      tint->gamma(1 + 2 * t[c]);
      *fCurve[c] *= *tint;
    }
  }
}

// False when a histogram or curve is missing; callers must then not read the evaluation
// histograms.
bool TautoColorNegative::Evaluate() {
  for (int c = 0; c < 3; ++c) {
    if (fEvaluation[c] == nullptr || fEvaluation[c]->bins() != kLevels ||
        fHistogram[c] == nullptr || fCurve[c] == nullptr) {
      return false;
    }
    fEvaluation[c]->tonemap(*fCurve[c], *fHistogram[c]);
  }
  return true;
}

double TautoColorNegative::evaluateColor(double dR, double dG, double dB) {
  ++fEvaluations;
  const double mean = (dR + dG + dB) / 3;
  // Inverts the projection in makeMaps(): while the vector stays in the unit disc, each channel's
  // offset becomes mean - dR, mean - dG and mean - dB. fHueOffset is subtracted here because
  // makeMaps() adds it. Outside the disc hue() shortens the vector, and the curves no longer
  // follow the requested densities exactly.
  ThueAuto h{(mean - dR) / 0.3 - fHueOffset[0],
             ((mean - dR) * -0.5 / 0.3 - (mean - dG) / 0.3) / kSin60 - fHueOffset[1]};
  hue(h, 1);
  makeMaps();
  // The 0 makes Gradient3D() give up, which ends the search.
  if (!Evaluate()) return 0.0;
  double d[3];
  for (int c = 0; c < 3; ++c) {
    d[c] = density(static_cast<std::int32_t>(fEvaluation[c]->average(65536)));
  }
  const double e = (d[0] + d[1] + d[2]) / 3;
  // The error is the squared spread of the channel densities and is 0 for a grey mean: densities
  // 0.5, 0.6 and 0.7 give 0.01 + 0 + 0.01 = 0.02.
  return (d[0] - e) * (d[0] - e) + (d[1] - e) * (d[1] - e) + (d[2] - e) * (d[2] - e);
}

// Estimates the slope from four trials around the point: one along each axis and one on the
// opposite diagonal. f becomes their mean, not the error at the point itself, and d the unit
// vector pointing downhill. False, with f and d zero, means there is no useful slope left.
bool TautoColorNegative::Gradient3D(double x, double y, double z, double e, double* d, double& f) {
  const double fx = evaluateColor(x + e, y, z), fy = evaluateColor(x, y + e, z),
               fz = evaluateColor(x, y, z + e),
               fd = evaluateColor(x - 0.707 * e, y - 0.707 * e, z - 0.707 * e);
  f = (fx + fy + fz + fd) * 0.25;
  d[0] = d[1] = d[2] = 0;
  if (f == 0) return false;
  const double e2 = 1.2 * e;
  const double g[3] = {(fx - ((fy + fz) * 0.5 + 0.707 * fd) / 1.707) / e2,
                       (fy - ((fx + fz) * 0.5 + 0.707 * fd) / 1.707) / e2,
                       (fz - ((fx + fy) * 0.5 + 0.707 * fd) / 1.707) / e2};
  const double length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  // Written as a negated comparison so that a length that is not a number also ends the search.
  if (!(length >= 0.005)) {
    f = 0;
    return false;
  }
  for (int c = 0; c < 3; ++c) d[c] = -g[c] / length;
  return true;
}

// Looks for the minimum along the line through (x, y, z) in direction s. It returns true when the
// error turned upward and a parabola placed the minimum, false when the error was still falling at
// the last trial. The point is moved in both cases.
bool TautoColorNegative::VectorMinimum3D(double& x, double& y, double& z, double f, double sx,
                                         double sy, double sz) {
  if (f == 0) f = evaluateColor(x, y, z);
  double b[3] = {x, y, z}, s[3] = {sx, sy, sz};
  double v = f, u = evaluateColor(x + sx, y + sy, z + sz);
  // The first step went uphill, so the search starts from its far end and goes the other way;
  // swapping u and v reuses both known errors.
  if (f < u) {
    for (int c = 0; c < 3; ++c) {
      b[c] += s[c];
      s[c] = -s[c];
    }
    std::swap(u, v);
  }
  for (int count = 3;; ++count) {
    const double far = evaluateColor(b[0] + 2 * s[0], b[1] + 2 * s[1], b[2] + 2 * s[2]);
    if (far >= u) {
      // The vertex of the parabola through v, u and far at 0, 1 and 2 steps. Errors 5, 2 and 3
      // give t = 10 / 8 = 1.25. When the three lie on a straight line the denominator is 0 and the
      // middle point is taken.
      const double denominator = 2 * far - 4 * u + 2 * v;
      const double t = denominator != 0 ? (3 * v - 4 * u + far) / denominator : 1.0;
      x = b[0] + t * s[0];
      y = b[1] + t * s[1];
      z = b[2] + t * s[2];
      return true;
    }
    if (count >= 5) {
      x = b[0] + 2 * s[0];
      y = b[1] + 2 * s[1];
      z = b[2] + 2 * s[2];
      return false;
    }
    for (int c = 0; c < 3; ++c) b[c] += s[c];
    v = u;
    u = far;
  }
}

// A fresh search needs two bracketed minima, the second at half the step; a continuing one starts
// from fLastSearch and needs one. A round without a bracket keeps the step and goes on from the
// moved point, up to ten rounds.
void TautoColorNegative::analyzeColor(double& x, double& y, double& z, double step,
                                      bool continuing) {
  int passes = 2;
  if (continuing) {
    x = fLastSearch[0];
    y = fLastSearch[1];
    z = fLastSearch[2];
    passes = 1;
  }
  step *= 0.5;
  int successes = 0;
  bool usable = true;
  fColorRounds = 0;
  for (int round = 0; round < 10 && successes < passes && usable; ++round, ++fColorRounds) {
    double d[3], f = 0;
    usable = Gradient3D(x, y, z, step * 0.5, d, f);
    if (usable && VectorMinimum3D(x, y, z, f, step * d[0], step * d[1], step * d[2])) {
      step *= 0.5;
      ++successes;
    }
  }
  // Stored before the mean is removed and the blend applied, so that a continuing search resumes
  // from the raw result.
  fLastSearch[0] = x;
  fLastSearch[1] = y;
  fLastSearch[2] = z;
  // The brightest samples' densities; an empty list gives none.
  double bright[3] = {0, 0, 0};
  if (fBrightest != nullptr && fBrightest->count() > 0) {
    double r = 0, g = 0, b = 0;
    fBrightest->average(&r, &g, &b);
    // Unless all three averages exceed 8191, the bright densities stay zero and the blend below
    // pulls toward neutral.
    if (r > 8191 && g > 8191 && b > 8191) {
      bright[0] = density(static_cast<std::int32_t>(r));
      bright[1] = density(static_cast<std::int32_t>(g));
      bright[2] = density(static_cast<std::int32_t>(b));
    }
  }
  const double brightMean = (bright[0] + bright[1] + bright[2]) / 3;
  for (int c = 0; c < 3; ++c) fBrightDensity[c] = bright[c] - brightMean;
  const double mean = (x + y + z) / 3;
  x -= mean;
  y -= mean;
  z -= mean;
  fBeforeBlend[0] = x;
  fBeforeBlend[1] = y;
  fBeforeBlend[2] = z;
  const double* bd = fBrightDensity;
  const double y0 = y;
  // Takes back part of a green excess over the bright samples, then raises red where it lags. W
  // uses y0, the green before its correction. With differences of 0, 0.1 and 0, F is 0.1 and green
  // drops by 0.035; W is -0.1 and red rises by 0.06.
  const double F = (y - bd[1]) - (x - bd[0]) - (z - bd[2]);
  if (F > 0) y -= 0.35 * F;
  const double W = (x - bd[0]) - (y0 - bd[1]) - (z - bd[2]);
  if (W < 0) x -= 0.6 * W;
  const double dist =
      std::sqrt((x - bd[0]) * (x - bd[0]) + (y - bd[1]) * (y - bd[1]) + (z - bd[2]) * (z - bd[2]));
  // The farther the search result lies from the bright samples, the less it counts. A distance of
  // 0.1 keeps 0.7 of it; from about 0.233 on the share stays at 0.3.
  const double M = std::clamp(1 - 3 * dist, 0.3, 1.0), N = 1 - M;
  x = M * x + N * bd[0];
  y = M * y + N * bd[1];
  z = M * z + N * bd[2];
  // Called for its effect: it leaves hue vector 1 and the curves at the blended balance.
  evaluateColor(x, y, z);
}

void TautoColorNegative::MidtoneFrom(double a) {
  // Truncates toward zero, so a = 0.335 gives -1. It bypasses the clamping setter;
  // ExposeFromNeutral() brings the midtone back into range at the end.
  fMidtone = static_cast<std::int16_t>(static_cast<std::int32_t>((a - 0.35) * 100));
  fChanged = 1;
}

void TautoColorNegative::evaluateColorExposure(double a) {
  MidtoneFrom(a);
  makeMaps();
  if (!Evaluate()) return;
  double highest = 0, shadows = 0;
  for (int c = 0; c < 3; ++c) {
    // The channel with the largest share up to 58982 decides, so the highlight clip is that of the
    // least clipped channel, while the shadow clip is the mean of three. Shares of 97, 98 and 99
    // give a highlight clip of 1.
    highest = std::max(highest, fEvaluation[c]->integralPercent(58982, 65536));
    shadows += fEvaluation[c]->integralPercent(393, 65536);
    fMean[c] = fEvaluation[c]->average(65536);
  }
  fHighlightClip = 100 - highest;
  fShadowClip = shadows / 3;
}

void TautoColorNegative::evaluateBlackAndWhiteExposure(double a) {
  MidtoneFrom(a);
  makeMaps();
  Thistogram grey(kLevels);
  if (grey.bins() != kLevels || fHistogram[0] == nullptr || fCurve[0] == nullptr) return;
  grey.tonemap(*fCurve[0], *fHistogram[0]);
  fShadowClip = grey.integralPercent(393, 65536);
  fHighlightClip = 100 - grey.integralPercent(55705, 65536);
  fMean[0] = grey.average(65536);
}

void TautoColorNegative::setColorHighlightShadowFromExposure(double a) {
  MidtoneFrom(a);
  if (fMidtone <= 0) {
    // Midtones from -20 to 20 leave both controls at 0. At -50 both become 15; at 35 the highlight
    // becomes -12 and the shadow -15.
    fHighlight = fShadow = static_cast<std::int16_t>(convRange(fMidtone, -20, -80, 0, 30));
    return;
  }
  fHighlight = static_cast<std::int16_t>(convRange(fMidtone, 20, 50, 0, -25));
  fShadow = static_cast<std::int16_t>(convRange(fMidtone, 20, 50, 0, -30));
  double dark = 0;
  for (int c = 0; c < 3; ++c) {
    if (fEvaluation[c] != nullptr) dark += fEvaluation[c]->integralPercent(6553, 65536);
  }
  // `dark` comes from the previous evaluation. evaluateColorExposure() writes the midtone again
  // from a, so the reduction lasts only where makeMaps() follows without it, as at the end of
  // exposeColor().
  if (dark / 3 < 15 && fMidtone >= 40) fMidtone = static_cast<std::int16_t>(fMidtone - 10);
}

// Balances the colour first, since the luminance steps depend on it, then settles the exposure and
// refines the balance there.
void TautoColorNegative::exposeColor() {
  double x = 0, y = 0, z = 0;
  analyzeColor(x, y, z, 0.2, false);
  makeMaps();
  double a = 0.35;
  int steps = 0;
  auto step = [&](double by) {
    a += by;
    ++steps;
    ++fExposureSteps;
    setColorHighlightShadowFromExposure(a);
    evaluateColorExposure(a);
  };
  auto luminance = [&] { return (0.3 * fMean[0] + 0.59 * fMean[1] + 0.11 * fMean[2]) / 65536; };
  evaluateColorExposure(a);
  // The darkening and brightening loops share one count of 50 steps; using it up returns a to 0.35
  // and skips the clip balancing. The gap between the two thresholds keeps the loops from undoing
  // each other's result.
  while (luminance() > 0.25666666666666665) {
    if (steps >= kMostSteps) break;
    step(-0.02);
  }
  if (steps >= kMostSteps) a = 0.35;
  while (luminance() < 0.23555555555555555 && steps < kMostSteps) {
    step(0.02);
    if (steps == kMostSteps) a = 0.35;
  }
  setColorHighlightShadowFromExposure(a);
  evaluateColorExposure(a);
  fExposureAfterSteps = a + fTarget[0];
  if (steps < kMostSteps) {
    for (int k = 0; k < kMostSteps; ++k) {
      // Clipped highlights weigh double. With a highlight clip of 0.2 and a shadow clip of 3, 0.4
      // is below 3 and the exposure rises by 0.02.
      if (std::abs(2 * fHighlightClip - fShadowClip) <= 1) break;
      step(2 * fHighlightClip <= fShadowClip ? 0.02 : -0.02);
    }
  }
  fFinalExposure = a + fTarget[0];
  setColorHighlightShadowFromExposure(a);
  makeMaps();
  // Resumes from fLastSearch, overwriting x, y and z, with a smaller step for low exposures.
  analyzeColor(x, y, z, a >= 0.08 ? 0.2 : 0.05, true);
}

void TautoColorNegative::exposeBlackAndWhite() {
  const double T = fTarget[0];
  defaultColor();
  fMidtone = static_cast<std::int16_t>(static_cast<std::int32_t>(T * 100));
  fChanged = 1;
  makeMaps();
  double a = 0.35;
  int steps = 0;
  auto measureAt = [&] { evaluateBlackAndWhiteExposure(a + T); };
  auto mean = [&] { return fMean[0] / 65536; };
  auto step = [&](double by, bool measure) {
    a += by;
    ++steps;
    ++fExposureSteps;
    setColorHighlightShadowFromExposure(a);
    if (measure) measureAt();
  };
  measureAt();
  while (mean() > 0.25666666666666665 && steps < kMostSteps) step(-0.02, true);
  if (steps >= kMostSteps) a = 0.35;
  while (mean() < 0.23555555555555555 && steps < kMostSteps) {
    step(0.02, true);
    if (steps == kMostSteps) a = 0.35;
  }
  // The exposure found by mean brightness is the fallback if the clip balancing runs out of steps.
  const double a0 = a;
  for (;;) {
    // Measured at the top of each turn, so the step below need not measure again. A highlight clip
    // of 2.5 against a shadow clip of 1 exceeds the margin of 1 and darkens.
    measureAt();
    if (steps >= kMostSteps) break;
    if (fHighlightClip > fShadowClip + 1 || (fHighlightClip > 0.15 && fShadowClip <= 0)) {
      step(-0.02, false);
    } else {
      break;
    }
  }
  // Brightening needs a wider margin, 4 against 1, unless there are clipped shadows and no clipped
  // highlights.
  while (steps < kMostSteps &&
         (fShadowClip > fHighlightClip + 4 || (fShadowClip > 0 && fHighlightClip <= 0))) {
    step(0.02, true);
  }
  if (steps >= kMostSteps) a = a0;
  fMidtone = static_cast<std::int16_t>(static_cast<std::int32_t>((a + T - 0.35) * 100));
  fChanged = 1;
  makeMaps();
}

void TautoColorNegative::analyze(ANALYSIS_TYPE type) {
  fExposureSteps = 0;
  NegativeRun(
      type, [this] { ExposeFromNeutral([this] { Expose(); }); },
      [this] { highCorrectionAnalyze(); });
}

void TautoColorNegative::Expose() {
  if (isColorNegative()) {
    exposeColor();
  } else {
    exposeBlackAndWhite();
  }
}

// Exposes a second time from zeroed controls, including the midtone, which ExposeFromNeutral()
// leaves alone. The hues are cleared afterwards because the colour exposure writes vector 1.
void TautoColorNegative::highCorrectionAnalyze() {
  fHighlight = fMidtone = fShadow = 0;
  fChanged = 1;
  makeMaps();
  ExposeFromNeutral([this] { Expose(); });
  for (ThueAuto& v : fHue) v = ThueAuto{};
  fChanged = 1;
  makeMaps();
}

void TautoColorNegative::SaveState(std::uint32_t page, std::uint32_t photo) {
  // The base's record and this one are saved under the same page and photo, and restoring needs
  // both.
  TautoAnalysis::SaveState(page, photo);
  AutoNegRegion r;
  std::copy(fTarget, fTarget + 4, r.targets);
  r.blackAndWhiteFilm = fBlackAndWhiteFilm;
  r.filmType = fFilmType;
  std::copy(fBaseShift, fBaseShift + 3, r.baseShift);
  std::copy(fHueOffset, fHueOffset + 2, r.hueOffset);
  std::copy(fWhite, fWhite + 3, r.white);
  std::copy(fGammaFactor, fGammaFactor + 3, r.gammaFactor);
  std::copy(fBlack, fBlack + 3, r.black);
  std::copy(fBlackEstimate, fBlackEstimate + 3, r.blackEstimate);
  std::copy(fWhiteEstimate, fWhiteEstimate + 3, r.whiteEstimate);
  std::copy(fHueScale, fHueScale + 3, r.hueScale);
  const double exposure[4] = {fExposureAfterSteps, fFinalExposure, fHighlightClip, fShadowClip};
  std::copy(exposure, exposure + 4, r.exposure);
  std::copy(fLastSearch, fLastSearch + 3, r.lastSearch);
  fNegRegions.Save(page, photo, r);
}

void TautoColorNegative::RestoreState(std::uint32_t page, std::uint32_t photo) {
  TautoAnalysis::RestoreState(page, photo);
  const AutoNegRegion r = fNegRegions.Restore(page, photo);
  std::copy(r.targets, r.targets + 4, fTarget);
  fBlackAndWhiteFilm = r.blackAndWhiteFilm;
  fFilmType = r.filmType;
  std::copy(r.baseShift, r.baseShift + 3, fBaseShift);
  std::copy(r.hueOffset, r.hueOffset + 2, fHueOffset);
  std::copy(r.white, r.white + 3, fWhite);
  std::copy(r.gammaFactor, r.gammaFactor + 3, fGammaFactor);
  std::copy(r.black, r.black + 3, fBlack);
  std::copy(r.blackEstimate, r.blackEstimate + 3, fBlackEstimate);
  std::copy(r.whiteEstimate, r.whiteEstimate + 3, fWhiteEstimate);
  std::copy(r.hueScale, r.hueScale + 3, fHueScale);
  fExposureAfterSteps = r.exposure[0];
  fFinalExposure = r.exposure[1];
  fHighlightClip = r.exposure[2];
  fShadowClip = r.exposure[3];
  std::copy(r.lastSearch, r.lastSearch + 3, fLastSearch);
  // The base restored the saved flag, which may be 0, while the curves still belong to the photo
  // shown before; without this makeMaps() would keep them.
  fChanged = 1;
  makeMaps();
  PostControls();
}

void TautoColorNegative::DeletePageInfo() {
  TautoAnalysis::DeletePageInfo();
  fNegRegions.Forget();
}

// Does nothing, in the base's table either, when fNegRegions has no record of the current photo.
void TautoColorNegative::DeleteCurrentPhoto() { DeleteCurrentWith(fNegRegions); }
