/*
 * Analyses a slide by estimating its end points from the histograms, deriving gamma factors from
 * the chromaticity map and then searching for a midtone. lowCorrectionAnalyze drives this: it
 * builds neutral curves, runs the estimates, sets levels and hues, and calls grayAverage, which
 * tries midtones through evaluateExposure. makeMaps runs once before the estimates and once at the
 * end, each time after fChanged is set, because it returns early otherwise.
 */
#include "scanner/tone/TautoColorTransparency.h"

#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <memory>
#include <new>

TautoColorTransparency::TautoColorTransparency(cCollabMap* board) : TautoColorPositive(board) {
  fHueScale[0] = 0.5;
}

TautoColorTransparency::~TautoColorTransparency() = default;

double TautoColorTransparency::defaultGamma() { return 1.0; }

void TautoColorTransparency::makeMaps() {
  if (fHighCorrection != 0) {
    TautoColorPositive::makeMaps();
    return;
  }
  if (fChanged == 0) return;
  setHueFromControl();
  setHighlightFromControl();
  setShadowFromControl();
  fRed.identity();
  if (fBlackLevel != 0) {
    fRed.stretch(fBlackLevel, 65535, 0, 65535);
    // The black stretch is the same for the three channels, so it is computed once and copied;
    // ApplyGammaFactors must come after the copies.
    fGreen = fRed;
    fBlue = fRed;
  } else {
    fGreen.identity();
    fBlue.identity();
  }
  ApplyGammaFactors();
  if (fOutputBlack != 0) {
    if (std::unique_ptr<Ttonemap> lift = orv::tone::NewCurve(65536, kGammaFormulaPlain)) {
      // Maps 0 to fOutputBlack and keeps 65535 in place. It is multiplied in last, so it lifts the
      // finished curves; without memory for it they stay unlifted.
      lift->interpolate(0, fOutputBlack, 65535, 65535, 1);
      for (Ttonemap* curve : {&fRed, &fGreen, &fBlue}) *curve *= *lift;
    }
  }
  fChanged = 0;
}

double TautoColorTransparency::evaluateExposure(double m, std::uint8_t gammaFlag) {
  const double error = TautoColorPositive::evaluateExposure(m, gammaFlag) / 1e8;
  // The midtone is left at the trial value with its fraction cut off, 12.9 becoming 12, so a
  // caller that wants another midtone has to set it afterwards.
  midtone(static_cast<std::int16_t>(static_cast<std::int32_t>(m)));
  return error;
}

std::int32_t TautoColorTransparency::shadowWorld(std::int32_t& level) {
  level = fBlackEstimate[3];
  return level;
}

void TautoColorTransparency::estimateBlackPoint() {
  for (int c = 0; c < 4; ++c) fBlackEstimate[c] = fHistogram[c]->minLevel(0.5, 65536);
  // The limit is on the mean, and passing it sets all three channels: 600, 900 and 1200 average
  // 900, so each becomes 873. The mean level's estimate in entry 3 is not limited, and shadowWorld
  // hands that one out.
  if ((fBlackEstimate[0] + fBlackEstimate[1] + fBlackEstimate[2]) / 3 > 873) {
    for (int c = 0; c < 3; ++c) fBlackEstimate[c] = 873;
  }
}

void TautoColorTransparency::estimateDarkPoint() {
  for (int c = 0; c < 3; ++c) fDarkEstimate[c] = fHistogram[c]->minLevel(0.3, 65536);
  fDarkEstimate[3] = std::min(fHistogram[3]->minLevel(0.3, 65536), 873);
}

void TautoColorTransparency::estimateWhitePoint() {
  for (int c = 0; c < 3; ++c) fWhiteEstimate[c] = fHistogram[c]->maxLevel(0.05, 65536);
}

void TautoColorTransparency::grayAverage(double& m, double step, std::int16_t upper,
                                         std::int16_t lower, std::uint8_t gammaFlag) {
  // The trials overwrite fMidtone, so it is put back at the end; the result travels in m alone and
  // the caller applies it.
  const std::int16_t kept = fMidtone;
  double best = evaluateExposure(m, gammaFlag);
  // The bound is tested before a step is taken, so m can pass it by less than one step: with step
  // 8 and upper 20 the climb may go 8, 16, 24. A trial with a larger error is stepped back and
  // ends the climb, an equal one continues it.
  const double bound = upper <= 99 ? upper : 100 - step;
  double v = 0;
  do {
    m += step;
    v = evaluateExposure(m, gammaFlag);
    if (v > best) {
      m -= step;
    } else {
      best = v;
    }
  } while (v <= best && m < bound);
  if (m > lower) {
    do {
      m -= step;
      v = evaluateExposure(m, gammaFlag);
      if (v > best) {
        m += step;
      } else {
        best = v;
      }
    } while (v <= best && m > lower && m > 2 * step - 100);
  }
  fMidtone = kept;
}

double TautoColorTransparency::HighCorrectionMidtone() {
  // With step 20 the search can reach from -60 up to 80.
  double m = 0;
  grayAverage(m, 20, 100, -100, 0);
  return m;
}

void TautoColorTransparency::highCorrectionAnalyze() { HighCorrection(1.3, true); }

void TautoColorTransparency::lowCorrectionAnalyze(ANALYSIS_TYPE type) {
  fHueScale[0] = 0.5;
  fHueScale[1] = 0.2;
  fHueScale[2] = 0.05;
  fHighlight = fMidtone = fShadow = 0;
  for (std::int32_t t = 0; t < 3; ++t) {
    hueXY(t, ThueAuto{});
    ThueAuto h = hueXY(t);
    hue(h, t);
  }
  fChanged = 1;
  makeMaps();
  estimateBlackPoint();
  estimateDarkPoint();
  estimateWhitePoint();
  for (int c = 0; c < 3; ++c) fWhite[c] = fWhiteEstimate[c];
  double redRatio = 1, blueRatio = 1;
  fChromaticity->grayWorld(redRatio, blueRatio);
  fWhiteLevel = std::max({fWhite[0], fWhite[1], fWhite[2]});
  // A dark slide is moved only halfway towards 32768, with a floor of 21845: 20000 becomes 26384,
  // while 8000 would become 20384 and is raised to 21845.
  if (fWhiteLevel < 32768) {
    fWhiteLevel += (32768 - fWhiteLevel) / 2;
    if (fWhiteLevel < 21845) fWhiteLevel = 21845;
  }
  setControlFromHighlight();
  midtone(0);
  if (type == kAnalyzeAll || type == kAnalyzeColor) {
    ThueAuto h0 = hueXY(0);
    h0.x /= 2;
    h0.y /= 2;
    hue(h0, 0);
    redRatio = std::clamp(redRatio, 1 / 1.2, 1.2);
    blueRatio = std::clamp(blueRatio, 1 / 1.2, 1.2);
    const double k = std::max({1.0, redRatio, blueRatio});
    // Green is reduced first because red and blue derive from its new value. With ratios 1.2 and 1
    // and a green factor of 1200, green becomes 1000, red 1000 / 1.04 = 961 and blue 1000; only a
    // fifth of the ratio's deviation reaches red and blue.
    fGammaFactor[1] = static_cast<std::int32_t>(fGammaFactor[1] / k);
    fGammaFactor[0] = static_cast<std::int32_t>(fGammaFactor[1] / ((redRatio + 4) / 5));
    fGammaFactor[2] = static_cast<std::int32_t>(fGammaFactor[1] / ((blueRatio + 4) / 5));
    ThueAuto h1 = hueXY(1);
    hue(h1, 1);
  } else {
    ThueAuto zero;
    hue(zero, 0);
  }
  hueXY(0, fHue[0]);
  fBlack[0] = fBlack[1] = fBlack[2] = 0;
  fBlackLevel = 0;
  setControlFromShadow();
  hueXY(2, ThueAuto{});
  // Needs estimateBlackPoint to have run; the level is written through the reference and the
  // control is then derived from it.
  shadowWorld(fBlackLevel);
  setControlFromShadow();
  const std::int32_t published = CollabInt(CoGetValue(kIMslideMidtoneLimit));
  const double limit = published != 0 ? 100 * FixToDouble(published) : 20;
  double m = 0;
  grayAverage(m, 8, static_cast<std::int16_t>(static_cast<std::int32_t>(limit)), 0, 1);
  midtone(static_cast<std::int16_t>(static_cast<std::int32_t>(m)));
  for (std::int32_t t = 0; t < 3; ++t) {
    ThueAuto h = hueXY(t);
    hue(h, t);
  }
  fChanged = 1;
  makeMaps();
}
