/*
 * Finds white level, black level, grey balance and midtone for a positive image and builds its
 * three curves. The controls (highlight, shadow, midtone and the hue vectors) are the master
 * values: makeMaps derives the channel values and levels from them again on each rebuild. An
 * analysis therefore measures levels, turns them into controls and only then builds the curves.
 * The searches work by trial: they set a control, rebuild the curves, push the histograms through
 * them and compare the resulting means.
 */
#include "scanner/tone/TautoColorPositive.h"

#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr double kSin60 = 0.866025;

std::int32_t Largest(const std::int32_t (&v)[3]) { return std::max({v[0], v[1], v[2]}); }
std::int32_t Smallest(const std::int32_t (&v)[3]) { return std::min({v[0], v[1], v[2]}); }

}  // namespace

TautoColorPositive::TautoColorPositive(cCollabMap* board)
    : TautoAnalysis(board),
      fRed(65536, kGammaFormulaPlain),
      fGreen(65536, kGammaFormulaPlain),
      fBlue(65536, kGammaFormulaPlain),
      fRedCounts(CountsOf(0)),
      fGreenCounts(CountsOf(1)),
      fBlueCounts(CountsOf(2)),
      fMeanCounts(CountsOf(3)) {
  fBlackAndWhite = 0;
  fHighCorrection = 0;
}

TautoColorPositive::~TautoColorPositive() = default;

void TautoColorPositive::CoReceiveMessage(COLLAB_MSG id) { TautoAnalysis::CoReceiveMessage(id); }

std::int16_t TautoColorPositive::init() {
  for (auto& h : fHistogram) {
    if (h != nullptr) h->init();
  }
  // Answers 2 when there is no chromaticity object; measure() needs that object, so no pixel may
  // be measured then.
  return fChromaticity != nullptr ? fChromaticity->init() : 2;
}

// Hue to channels.
void TautoColorPositive::hueXY(std::int32_t type, ThueAuto v) {
  fChanged = 1;
  if (type < 0 || type > 2) return;
  v.clamp();
  // The white point takes the opposite sign: a channel favoured by the vector gets a lower white
  // and so reaches full output sooner.
  const double scale = type == 0 ? -fHueScale[0] : fHueScale[type];
  const double x = v.x * scale, y = v.y * scale;
  double f[3] = {1 + x, 1 - x / 2 - kSin60 * y, 1 - x / 2 + kSin60 * y};
  // The three factors add up to 3, so the largest is at least 1 and the division is sound. White
  // vector (0.2, 0) at scale 0.5 gives factors 0.9, 1.05, 1.05 and whites 56173, 65535, 65535.
  // Gamma factors are not normalised; 32768 stands for gamma 1.
  const double t = type == 1 ? 1.0 : std::max({f[0], f[1], f[2]});
  for (double& c : f) c = std::max(c, 0.0);
  for (int c = 0; c < 3; ++c) {
    if (type == 1) {
      fGammaFactor[c] = static_cast<std::int32_t>(f[c] * 32768 / t + 0.5);
    } else if (type == 0) {
      fWhite[c] = static_cast<std::int32_t>(f[c] * 65535 / t + 0.5);
    } else {
      // Black is counted down from 65535, so the channel with the largest factor gets black 0.
      fBlack[c] = 65535 - static_cast<std::int32_t>(f[c] * 65535 / t + 0.5);
    }
  }
}

// Channels to hue; a channel sum of 0 gives the zero vector.
ThueAuto TautoColorPositive::hueXY(std::int32_t type) const {
  ThueAuto h;
  double v[3];
  for (int c = 0; c < 3; ++c) {
    v[c] = type == 0 ? fWhite[c] : type == 1 ? fGammaFactor[c] : 65535.0 - fBlack[c];
  }
  const double s = v[0] + v[1] + v[2];
  if (type < 0 || type > 2 || s == 0) return h;
  // Dividing by the sum cancels the normalisation of the other direction: whites 56173, 65535,
  // 65535 give a = -0.1 and, at scale 0.5, x = 0.2 again. A channel that was cut off at 0 does not
  // come back exactly.
  const double a = 3 * v[0] / s - 1;
  const double across = (-0.5 * a + 1 - 3 * v[1] / s) / kSin60;
  if (type == 0) {
    h.x = -a / fHueScale[0];
    h.y = -across / fHueScale[0];
  } else {
    h.x = a / fHueScale[type];
    h.y = across / fHueScale[type];
  }
  h.clamp();
  return h;
}

void TautoColorPositive::autoMatchesOriginal(std::uint8_t flag, std::int32_t cropType) {
  fMatchesOriginal = flag;
  // The divisor sets the reach of the shadow control: at -100 the black level is 65536 / divisor,
  // which is 2184 for 30, 6553 for 10 and 9362 for 7.
  fShadowDivisor = cropType != 0 ? 7 : fHighCorrection != 0 ? 10 : 30;
}

void TautoColorPositive::whitePoint(std::int32_t& r, std::int32_t& g, std::int32_t& b) {
  // Applies each channel's distance from the mean to the common level. The results are not
  // limited: whites 65535, 65535, 59535 at full levels give 67535, 67535, 61535.
  const std::int32_t mean = (fWhite[0] + fWhite[1] + fWhite[2]) / 3;
  std::int32_t* out[3] = {&r, &g, &b};
  for (int c = 0; c < 3; ++c) {
    *out[c] = fWhite[c] - mean + fWhiteLevel - fOutputWhite + 65535;
  }
}

void TautoColorPositive::blackPoint(std::int32_t& r, std::int32_t& g, std::int32_t& b) {
  r = fBlack[0];
  g = fBlack[1];
  b = fBlack[2];
}

double TautoColorPositive::defaultGamma() { return 1.0; }

std::int16_t TautoColorPositive::setControlFromHighlight(std::int32_t level) {
  return static_cast<std::int16_t>(convRange(level, 16384, 65535, 100, 0));
}

void TautoColorPositive::setControlFromHighlight() {
  highlight(setControlFromHighlight(fWhiteLevel));
}

std::int16_t TautoColorPositive::setControlFromWhiteLevel(std::int32_t level) {
  return static_cast<std::int16_t>(convRange(level, 65535, 49152, 0, -100));
}

void TautoColorPositive::setHighlightFromControl() {
  // The two halves of the control act on different ends: below 0 it lowers the brightest output,
  // down to 49152, above 0 it lowers the input level that reaches white, down to 16384. The other
  // value goes back to 65535 so that nothing of an earlier setting remains.
  if (fHighlight < 0) {
    fWhiteLevel = 65535;
    fOutputWhite = static_cast<std::uint16_t>(convRange(fHighlight, -100, 0, 49152, 65535));
  } else {
    fWhiteLevel = convRange(fHighlight, 0, 100, 65535, 16384);
    fOutputWhite = 65535;
  }
}

std::int16_t TautoColorPositive::setControlFromShadow(std::int32_t level) {
  return static_cast<std::int16_t>(convRange(level, 0, 65536 / fShadowDivisor, 0, -100));
}

void TautoColorPositive::setControlFromShadow() { shadow(setControlFromShadow(fBlackLevel)); }

std::int16_t TautoColorPositive::setControlFromBlackLevel(std::int32_t level) {
  return static_cast<std::int16_t>(convRange(level, 131072 / fShadowDivisor, 0, 100, 0));
}

void TautoColorPositive::setShadowFromControl() {
  // As with the highlight, one side moves the input and the other the output: with divisor 30,
  // -100 puts the black level at 2184 and 100 lifts the darkest output to 4369.
  if (fShadow <= 0) {
    fBlackLevel = convRange(fShadow, -100, 0, 65536 / fShadowDivisor, 0);
    fOutputBlack = 0;
  } else {
    fBlackLevel = 0;
    fOutputBlack =
        static_cast<std::uint16_t>(convRange(fShadow, 0, 100, 0, 131072 / fShadowDivisor));
  }
}

void TautoColorPositive::setHueFromControl() {
  for (std::int32_t type = 0; type < 3; ++type) hueXY(type, fHue[type]);
}

void TautoColorPositive::makeMaps() {
  if (fChanged == 0) return;
  // Overwrites fWhite, fGammaFactor and fBlack from the hue vectors, so values measured into them
  // last only if they were turned into controls first.
  setHueFromControl();
  setHighlightFromControl();
  setShadowFromControl();
  const std::int32_t maxBlack = Largest(fBlack), minWhite = Smallest(fWhite);
  const std::int64_t L = fWhiteLevel;
  Ttonemap* curves[3] = {&fRed, &fGreen, &fBlue};
  for (int c = 0; c < 3; ++c) {
    // The channel with the lowest white ends at L, the others later: with L = 65535 and whites
    // 56173, 65535, 65535, red ends at 65535 and green at 74897. The product can pass 32 bits,
    // hence the 64-bit L.
    const auto high = static_cast<std::int32_t>(L + L * (fWhite[c] - minWhite) / 65535);
    // The channel with the highest black starts at fBlackLevel; the others start lower, possibly
    // below 0.
    curves[c]->line(fBlack[c] + fBlackLevel - maxBlack, high);
  }
  ApplyGammaFactors();
  if (fOutputBlack != 0 || fOutputWhite != 65535) {
    for (Ttonemap* curve : curves) curve->stretch(0, 65535, fOutputBlack, fOutputWhite);
  }
  double m = fMidtone / 100.0;
  // Halving the negative side keeps the gamma above 0: with a default gamma and multiplier of 1,
  // midtones -100 and 100 give 0.5 and 2.
  if (m < 0) m /= 2;
  const double g = defaultGamma();
  if (g + m != 1) {
    if (std::unique_ptr<Ttonemap> gamma = orv::tone::NewCurve(65536, kGammaFormulaPlain)) {
      gamma->gamma(g * fGammaMultiplier + m, 4.0);
      for (Ttonemap* curve : curves) *curve *= *gamma;
    }
  }
  // Cleared last, because setHueFromControl sets the flag again through hueXY.
  fChanged = 0;
}

void TautoColorPositive::ApplyGammaFactors() {
  if (fGammaFactor[0] == 32768 && fGammaFactor[1] == 32768 && fGammaFactor[2] == 32768) return;
  std::unique_ptr<Ttonemap> gamma = orv::tone::NewCurve(65536, kGammaFormulaPlain);
  if (gamma == nullptr) return;
  Ttonemap* curves[3] = {&fRed, &fGreen, &fBlue};
  for (int c = 0; c < 3; ++c) {
    // One scratch curve serves the three channels in turn, refilled before each use.
    gamma->gamma(fGammaFactor[c] / 32768.0, 4.0);
    *curves[c] *= *gamma;
  }
}

void TautoColorPositive::applyMidtoneGammaToMaps() {
  double m = fMidtone / 100.0;
  if (m < 0) m /= 2;
  if (std::unique_ptr<Ttonemap> gamma = orv::tone::NewCurve(65536, kGammaFormulaPlain)) {
    // Works on the curves as they stand, so repeated calls add up until makeMaps lays the lines
    // anew.
    gamma->gamma(defaultGamma() * fGammaMultiplier + m, 4.0);
    for (Ttonemap* curve : {&fRed, &fGreen, &fBlue}) *curve *= *gamma;
  }
}

double TautoColorPositive::CurvedMeansError(double target) {
  const Ttonemap* curves[3] = {&fRed, &fGreen, &fBlue};
  double mean[3];
  for (int c = 0; c < 3; ++c) {
    Thistogram curved(kLevels);
    if (curved.bins() != kLevels || fHistogram[c] == nullptr) return 0.0;
    curved.tonemap(*curves[c], *fHistogram[c]);
    mean[c] = curved.average(65536);
  }
  // A negative target measures only how far the channels lie apart: means 100, 110, 120 give 100 +
  // 0 + 100 = 200, whatever their brightness.
  const double e = target >= 0 ? target : (mean[0] + mean[1] + mean[2]) / 3;
  double sum = 0.0;
  for (double v : mean) sum += (v - e) * (v - e);
  return sum;
}

double TautoColorPositive::evaluateColor(double x, double y) {
  ++fEvaluations;
  const ThueAuto kept = fHue[1];
  fHue[1].x = x;
  fHue[1].y = y;
  fChanged = 1;
  makeMaps();
  const double error = CurvedMeansError(-1);
  // Only the control goes back; the curves and gamma factors stay at the trial point, and fChanged
  // is already 0. A caller that wants other curves must set the flag.
  fHue[1] = kept;
  return error;
}

double TautoColorPositive::evaluateExposure(double m, std::uint8_t gammaFlag) {
  ++fEvaluations;
  const std::int16_t kept = fMidtone;
  // The trial midtone is a whole number, so two values of m with the same integer part give the
  // same error.
  midtone(static_cast<std::int16_t>(static_cast<std::int32_t>(m)));
  fChanged = 1;
  makeMaps();
  if (gammaFlag != 0) applyMidtoneGammaToMaps();
  // The target is 0.18 of the 65536 scale, so this error judges brightness as well as balance.
  const double error = CurvedMeansError(11796.48);
  fMidtone = kept;
  // The curves still hold the trial midtone, so the next makeMaps has to rebuild them.
  fChanged = 1;
  return error;
}

bool TautoColorPositive::Gradient(double x, double y, double d, double& dx, double& dy, double& f) {
  ++fGradients;
  // Three points at distance d around (x, y), the third on the diagonal away from the other two.
  // Their mean stands for the value at the centre, which saves a fourth evaluation.
  const double fx = evaluateColor(x + d, y);
  const double fy = evaluateColor(x, y + d);
  const double fd = evaluateColor(x - 0.707 * d, y - 0.707 * d);
  f = (fx + fy + fd) / 3;
  // The subtracted term is the error interpolated between the other two points where their line
  // crosses the x axis, at about -0.414 d. That lies 1.414 d from fx, hence the divisor; gy does
  // the same along y.
  const double gx = (fx - (0.707 * fy + fd) / 1.707) / (1.414 * d);
  const double gy = (fy - (0.707 * fx + fd) / 1.707) / (1.414 * d);
  const double a = std::sqrt(gx * gx + gy * gy);
  // Written as a negation so that a NaN slope also counts as flat.
  if (!(a >= 0.005)) {
    dx = dy = f = 0;
    return false;
  }
  dx = -gx / a;
  dy = -gy / a;
  // A slope must exceed about 31600 to count as steep. Below that the result is false, but the
  // direction remains for grayWorld's fallback.
  return std::log10(a) > 4.5;
}

void TautoColorPositive::VectorMinimum(double& x, double& y, double f, double sx, double sy) {
  ++fLineSearches;
  double bx = x, by = y, v = f;
  double u = evaluateColor(x + sx, y + sy);
  if (u > f) {
    // The other way: the known points are the far one and the start.
    bx = x + sx;
    by = y + sy;
    sx = -sx;
    sy = -sy;
    v = u;
    u = f;
  }
  double b = u;
  // Walks on while the error still falls, with v, u and b as the errors at three evenly spaced
  // points; the cap bounds the cost when it keeps falling.
  for (int step = 0; step < 10; ++step) {
    b = evaluateColor(bx + 2 * sx, by + 2 * sy);
    if (b >= u) break;
    bx += sx;
    by += sy;
    v = u;
    u = b;
  }
  // The parabola through (0, v), (1, u), (2, b); a flat one keeps the middle.
  const double denominator = 2 * b - 4 * u + 2 * v;
  // t is the vertex in steps from (bx, by): errors 2.25, 0.25, 0.25 give 6 / 4 = 1.5, midway
  // between the two equal points.
  const double t = denominator != 0 ? (3 * v - 4 * u + b) / denominator : 1.0;
  x = bx + t * sx;
  y = by + t * sy;
}

void TautoColorPositive::grayWorld(double& x, double& y, double) {
  double dx = 0, dy = 0, f = 0;
  bool found = false;
  // Each failed attempt widens the distance, from 0.04 up to 0.14. After the first steep one, up
  // to two more rounds refine the point with shorter steps; as (dx, dy) has length 1, 0.3, 0.2 and
  // 0.05 are the step lengths themselves.
  for (int attempt = 0; attempt < 6 && !found; ++attempt) {
    if (!Gradient(x, y, 0.04 + 0.02 * attempt, dx, dy, f)) continue;
    found = true;
    VectorMinimum(x, y, f, 0.3 * dx, 0.3 * dy);
    if (Gradient(x, y, 0.04, dx, dy, f)) {
      VectorMinimum(x, y, f, 0.2 * dx, 0.2 * dy);
      if (Gradient(x, y, 0.02, dx, dy, f)) VectorMinimum(x, y, f, 0.05 * dx, 0.05 * dy);
    }
  }
  if (!found) {
    // No steep slope was found: take one short step along the last direction, which is 0 if the
    // last attempt was flat.
    x += 0.1 * dx;
    y += 0.1 * dy;
  }
  // The error is not needed; the call leaves the curves at the point found.
  evaluateColor(x, y);
}

void TautoColorPositive::grayAverage(double& m, double step, std::uint8_t gammaFlag) {
  const std::int16_t kept = fMidtone;
  double best = evaluateExposure(m, gammaFlag);
  // Climbs from m while the error falls and takes a failed step back, then does the same
  // downwards. A tie leaves m in place and tries the same step again, so the count of 101 is what
  // ends the loop then.
  for (int k = 0; k < 101; ++k) {
    m += step;
    const double v = evaluateExposure(m, gammaFlag);
    if (v < best) {
      best = v;
    } else {
      m -= step;
    }
    if (!(v <= best && m < 100 - step)) break;
  }
  for (int k = 0; k < 101; ++k) {
    m -= step;
    const double v = evaluateExposure(m, gammaFlag);
    if (v < best) {
      best = v;
    } else {
      m += step;
    }
    // With a start of 0 and a step of 20, the two limits keep the result between -60 and 80.
    if (!(v <= best && m > 2 * step - 100)) break;
  }
  // The result goes out through m only; the caller has to set the midtone itself.
  fMidtone = kept;
}

void TautoColorPositive::analyze(ANALYSIS_TYPE type) {
  fAnalysisType = type;
  // Taken before the run, because both correction paths overwrite the controls.
  const AutoRegion kept = KeepControls();
  if (fHighCorrection != 0) {
    highCorrectionAnalyze();
  } else {
    lowCorrectionAnalyze(type);
  }
  postAnalyze();
  FinishAnalysis(type, kept, 3);
}

void TautoColorPositive::lowCorrectionAnalyze(ANALYSIS_TYPE type) {
  for (int c = 0; c < 3; ++c) {
    fWhite[c] = fHistogram[c]->maxLevel(0.5, 65536);
    fBlack[c] = fHistogram[c]->minLevel(0.1, 65536);
  }
  std::int32_t blackLimit = 1507;
  if (fMatchesOriginal != 0) {
    const std::int32_t maxWhite = Largest(fWhite);
    // The brightest channel sets the white level, but not below the floor: 0.859 * 65536 gives
    // 56295.
    fWhiteLevel = maxWhite / 65536.0 <= fMatchedWhiteFloor
                      ? static_cast<std::int32_t>(fMatchedWhiteFloor * 65536)
                      : maxWhite;
    fBlackLevel = static_cast<std::int32_t>(65536 * fMatchedBlack);
  } else {
    fWhiteLevel = Largest(fWhite);
    std::int32_t u[3];
    for (int c = 0; c < 3; ++c) u[c] = fWhite[c] * 4096 / 65536;
    // An empty channel borrows the smaller of the other two. If a zero still remains, red becomes
    // 3264: (0, 0, 3000) gives W = (3000 + 6528) / 5 = 1905.
    if (u[0] == 0) u[0] = std::min(u[1], u[2]);
    if (u[1] == 0) u[1] = std::min(u[0], u[2]);
    if (u[2] == 0) u[2] = std::min(u[0], u[1]);
    if (u[0] == 0 || u[1] == 0 || u[2] == 0) u[0] = 3264;
    const std::int32_t W = (u[2] + 2 * (u[0] + u[1])) / 5;
    const bool flag = CollabInt(CoGetValue(kIManalysisDisabled)) != 0 ||
                      CollabInt(CoGetValue(kIMcopyScanEnabled)) != 0 ||
                      CollabInt(CoGetValue(kIMadfEnabled)) != 0;
    auto ruleA = [&] {
      if (fWhiteLevel < 48495.9) fWhiteLevel = 48495;
      blackLimit = 1507;
    };
    // W counts in 4096 levels, so 16 * W is on the 65536 scale and the test means below half
    // scale.
    if (16 * W < 32768) {
      ruleA();
    } else {
      const Thistogram& red = *fHistogram[0];
      const Thistogram& green = *fHistogram[1];
      const std::int32_t range = 500 + (u[0] == 4095 ? 24 : 0) + (u[1] == 4095 ? 12 : 0);
      auto greenSum = [&](std::int32_t from, std::int32_t to) {
        std::int64_t sum = 0;
        for (std::int32_t level = std::max(from, 0); level <= std::min(to, kLevels - 1); ++level) {
          sum += green.count(level);
        }
        return sum;
      };
      const std::int64_t redTotal = red.doCount(), greenTotal = green.doCount();
      // Whole percentages, rounded down: more than 35 means at least 36. The range takes in the
      // 500 to 536 green levels just below W.
      const std::int64_t near = redTotal != 0 ? 100 * greenSum(W - range, W - 1) / redTotal : 0;
      const std::int64_t bright = greenTotal != 0 ? 100 * greenSum(3100, 3599) / greenTotal : 0;
      auto ruleB = [&] {
        if (bright >= 16) {
          blackLimit = flag ? 4915 : 1507;
        } else {
          ruleA();
        }
      };
      auto clampTo = [&] { fWhiteLevel = std::min(16 * W, fWhiteLevel); };
      const bool grey = fBlackAndWhite != 0;
      if (near > (grey ? 55 : 35)) {
        clampTo();
        // With W = 3700, near = 40, flag set and a colour image, the level is held to 59200 and
        // drops to 46400. ruleB keeps that if at least 16 % of green is bright; otherwise ruleA
        // lifts it to 48495.
        fWhiteLevel -= grey ? (flag ? 11520 : 7680) : (flag ? 12800 : 7680);
        ruleB();
      } else if (near > 18) {
        clampTo();
        fWhiteLevel -= grey ? (flag ? 7680 : 1280) : (flag ? 8960 : 3840);
        ruleB();
      } else if (bright >= 19 && W >= 3601) {
        fWhiteLevel -= grey ? (flag ? 3840 : 1280) : (flag ? 6400 : 3840);
        blackLimit = flag ? 4915 : 1507;
      } else {
        ruleA();
      }
    }
    fBlackLevel = std::min(Smallest(fBlack), blackLimit);
  }
  const ThueAuto zero;
  // Resets the channel values to neutral, which wipes the measured whites and blacks; the common
  // levels have to be taken from them first.
  for (std::int32_t t = 0; t < 3; ++t) hueXY(t, zero);
  fOutputBlack = 0;
  fOutputWhite = 65535;
  // The levels must become controls, because makeMaps computes fWhiteLevel and fBlackLevel from
  // the controls again.
  highlight(static_cast<std::int16_t>(convRange(fWhiteLevel, 16384, 65535, 100, 0)));
  shadow(static_cast<std::int16_t>(convRange(fBlackLevel, 0, 65536 / fShadowDivisor, 0, -100)));
  if (type == kAnalyzeAll || type == kAnalyzeColor) {
    double x = 0, y = 0;
    grayWorld(x, y, 0);
    // Only a third of the balance found is applied, so a picture's own dominant colour is partly
    // kept.
    hueXY(1, ThueAuto{x / 3, y / 3});
    ThueAuto h1 = hueXY(1);
    hue(h1, 1);
  }
  for (std::int32_t t = 0; t < 3; ++t) {
    ThueAuto h = hueXY(t);
    hue(h, t);
  }
  midtone(0);
  fChanged = 1;
  makeMaps();
}

void TautoColorPositive::highCorrectionAnalyze() { HighCorrection(0.5, false); }

double TautoColorPositive::HighCorrectionMidtone() {
  double m = 0;
  // Starting at 0 in steps of 20, the search answers a multiple of 20.
  grayAverage(m, 20, 0);
  return m;
}

void TautoColorPositive::HighCorrection(double whiteScale, bool neutralFirst) {
  // The scales come first: hueXY uses them both ways, so a vector made under one scale means
  // another colour under a different one.
  fHueScale[0] = whiteScale;
  fHueScale[1] = 0.5;
  fHueScale[2] = 0.1;
  fHighlight = fMidtone = fShadow = 0;
  for (ThueAuto& h : fHue) h = ThueAuto{};
  if (neutralFirst) {
    for (std::int32_t t = 0; t < 3; ++t) hueXY(t, ThueAuto{});
  }
  fChanged = 1;
  makeMaps();
  // Measured after makeMaps, which would otherwise replace these values with those of the zero
  // vectors.
  for (int c = 0; c < 3; ++c) {
    fWhite[c] = fHistogram[c]->maxLevel(2.0, 65536);
    fBlack[c] = fHistogram[c]->minLevel(0.1, 65536);
  }
  ThueAuto h0 = hueXY(0);
  hue(h0, 0);
  hueXY(1, ThueAuto{});
  ThueAuto h2 = hueXY(2);
  hue(h2, 2);
  // 16384 is the lowest level the highlight control can express, at 100.
  fWhiteLevel = std::max(Largest(fWhite), 65536 / 4);
  // Halved only after hue vector 2 was taken, so the balance comes from the full blacks and just
  // the common level is softened.
  for (std::int32_t& b : fBlack) b /= 2;
  fBlackLevel = Largest(fBlack);
  setControlFromHighlight();
  setControlFromShadow();
  midtone(0);
  double x = 0, y = 0;
  grayWorld(x, y, 0);
  // Here the whole vector is applied, unlike in the low-correction run.
  hueXY(1, ThueAuto{x, y});
  ThueAuto h1 = hueXY(1);
  hue(h1, 1);
  // Needs the hue vector in place, since each trial rebuilds the curves with it.
  midtone(static_cast<std::int16_t>(static_cast<std::int32_t>(HighCorrectionMidtone())));
  for (std::int32_t t = 0; t < 3; ++t) {
    ThueAuto h = hueXY(t);
    hue(h, t);
  }
  fChanged = 1;
  makeMaps();
}

void TautoColorPositive::SaveState(std::uint32_t page, std::uint32_t photo) {
  TautoAnalysis::SaveState(page, photo);
  AutoPosRegion r;
  for (int c = 0; c < 3; ++c) {
    r.hueScale[c] = fHueScale[c];
    r.white[c] = fWhite[c];
    r.gammaFactor[c] = fGammaFactor[c];
    r.black[c] = fBlack[c];
  }
  r.shadowDivisor = fShadowDivisor;
  r.whiteLevel = fWhiteLevel;
  r.blackLevel = fBlackLevel;
  r.outputBlack = fOutputBlack;
  r.outputWhite = fOutputWhite;
  r.matchesOriginal = fMatchesOriginal;
  r.blackAndWhite = fBlackAndWhite;
  r.highCorrection = fHighCorrection;
  r.hue1 = hue(1);
  fPosRegions.Save(page, photo, r);
}

void TautoColorPositive::RestoreState(std::uint32_t page, std::uint32_t photo) {
  TautoAnalysis::RestoreState(page, photo);
  const bool found = fPosRegions.Has(page, photo);
  const AutoPosRegion r = fPosRegions.Restore(page, photo);
  for (int c = 0; c < 3; ++c) {
    fHueScale[c] = r.hueScale[c];
    fWhite[c] = r.white[c];
    fGammaFactor[c] = r.gammaFactor[c];
    fBlack[c] = r.black[c];
  }
  fShadowDivisor = r.shadowDivisor;
  fWhiteLevel = r.whiteLevel;
  fBlackLevel = r.blackLevel;
  fOutputBlack = r.outputBlack;
  fOutputWhite = r.outputWhite;
  fMatchesOriginal = r.matchesOriginal;
  fBlackAndWhite = r.blackAndWhite;
  fHighCorrection = r.highCorrection;
  // With a record, makeMaps derives channel values and levels from the controls again, so the hue
  // scales and shadow divisor must be restored by this point.
  if (found) fChanged = 1;
  makeMaps();
  ThueAuto h1 = found ? r.hue1 : ThueAuto{};
  hue(h1, 1);
  PostControls();
}

void TautoColorPositive::DeletePageInfo() {
  TautoAnalysis::DeletePageInfo();
  // The records here are dropped together with the base's, so neither side keeps a photo the other
  // has forgotten.
  fPosRegions.Forget();
}

void TautoColorPositive::DeleteCurrentPhoto() { DeleteCurrentWith(fPosRegions); }
