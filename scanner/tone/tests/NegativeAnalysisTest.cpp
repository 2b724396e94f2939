// The colour-negative analysis: curve placement, film type, the colour
// error, the exposure and colour searches and their bounds.

#include "scanner/tone/PhotoCurveTables.h"
#include "scanner/tone/TautoColorNegative.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

struct Negative : orv_tone_test::MeasuredAnalysis<TautoColorNegative> {
  Negative() : MeasuredAnalysis(0.0) {}
};

std::vector<std::uint16_t> Entries(const Ttonemap& map) {
  return std::vector<std::uint16_t>(map.entries(), map.entries() + map.size());
}

// The photo curve of `table` at `offset`, built directly.
std::vector<std::uint16_t> Direct(const double (*table)[3], double step, double offset,
                                  bool fourParameters) {
  TphotoTonemap curve(65536, &table[0][0], step, 27, 15);
  if (fourParameters) {
    curve.makeMap(offset, 0, 0, 1.0);
  } else {
    curve.makeMap(offset, 0, 0);
  }
  return Entries(curve);
}

TEST(NegativeAnalysis, CurvesArePlacedByExposureTargetsAndTheHueOffsets) {
  Negative n;
  TautoColorNegative& a = n.analysis;
  a.makeMaps();
  // Hue vector 1 zero plus the offsets (0.1, -0.15): the channel terms.
  const double x = 0.1, y = -0.15;
  const double t[3] = {0.3 * x, 0.3 * (-0.5 * x - 0.866025 * y), 0.3 * (-0.5 * x + 0.866025 * y)};
  const Ttonemap* curves[3] = {&a.rTonemap(), &a.gTonemap(), &a.bTonemap()};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(Entries(*curves[c]), Direct(orv::tone::kColorCurves, 0.069, 0.35 + t[c], true)) << c;
  }
  a.fChanged = 0;
  a.expTarg(0.2);
  a.grnTarg(-0.1);
  EXPECT_EQ(a.fChanged, 1);
  a.makeMaps();
  EXPECT_EQ(Entries(a.rTonemap()), Direct(orv::tone::kColorCurves, 0.069, 0.55 + t[0], true));
  EXPECT_EQ(Entries(a.gTonemap()), Direct(orv::tone::kColorCurves, 0.069, 0.45 + t[1], true));
  // A scanner's density step replaces all four.
  cCollabMap board;
  TautoColorNegative stepped(&board, 0.08);
  EXPECT_DOUBLE_EQ(stepped.fCurve[0]->fDensityStep, 0.08);
  EXPECT_DOUBLE_EQ(stepped.fGray->fDensityStep, 0.08);
  EXPECT_DOUBLE_EQ(a.fGray->fDensityStep, 0.095);
}

TEST(NegativeAnalysis, BlackAndWhiteFilmUsesTheGreyCurveTinted) {
  Negative n;
  TautoColorNegative& a = n.analysis;
  a.fFilmType = 3;
  EXPECT_FALSE(a.isColorNegative());
  EXPECT_EQ(a.fBlackAndWhiteFilm, 1);
  a.fChanged = 1;
  a.makeMaps();
  const std::vector<std::uint16_t> grey = Direct(orv::tone::kGrayCurves, 0.095, 0.35, false);
  EXPECT_EQ(Entries(a.rTonemap()), grey);  // hue vector 0 zero: no tint
  EXPECT_EQ(Entries(a.bTonemap()), grey);
  ThueAuto tint{0.5, 0};
  a.hue(tint, 0);
  a.makeMaps();
  EXPECT_NE(Entries(a.rTonemap()), grey);
  EXPECT_GT(a.rTonemap()[30000], a.gTonemap()[30000]);  // red's gamma 1.3, green's 0.85
  a.fFilmType = 2;
  EXPECT_TRUE(a.isColorNegative());
  EXPECT_EQ(a.fBlackAndWhiteFilm, 0);
}

TEST(NegativeAnalysis, TheColourErrorSetsHueVectorOneFromTheDensityOffsets) {
  Negative n;
  TautoColorNegative& a = n.analysis;
  n.Measure({{30000, 15000, 8000}});
  a.evaluateColor(0.03, 0, -0.03);
  EXPECT_NEAR(a.hue(1).x, (0 - 0.03) / 0.3 - 0.1, 1e-12);
  EXPECT_NEAR(a.hue(1).y, ((0 - 0.03) * -0.5 / 0.3 - 0 / 0.3) / 0.866025 + 0.15, 1e-12);
  EXPECT_EQ(a.fChanged, 0);  // the curves follow
  // Equal channel densities after the curves: no error.
  Negative flat;
  flat.Measure({{20000, 20000, 20000}});
  EXPECT_GE(flat.analysis.evaluateColor(0, 0, 0), 0.0);
}

// A neutral wedge under an orange mask (red 2x green, blue half of green)
// measured and analysed.
void AnalyseMaskedWedge(Negative& n) {
  n.Measure(
      {{40000, 20000, 10000}, {20000, 10000, 5000}, {10000, 5000, 2500}, {60000, 30000, 15000}});
  n.analysis.analyze(kAnalyzeAll);
}

TEST(NegativeAnalysis, TheAnalysisBalancesAMaskedWedgeWithinItsStepBounds) {
  Negative n;
  TautoColorNegative& a = n.analysis;
  AnalyseMaskedWedge(n);
  EXPECT_LE(a.fExposureSteps, 100);
  const double g = n.CurvedMean(1);
  EXPECT_NEAR(n.CurvedMean(0) / g, 1, 0.15);
  EXPECT_NEAR(n.CurvedMean(2) / g, 1, 0.15);
  EXPECT_GE(a.midtone(), -100);
  EXPECT_LE(a.midtone(), 100);
  EXPECT_EQ(a.fAutoExposureValid, 1);
  EXPECT_NEAR(a.fFinalExposure, a.midtone() / 100.0 + 0.35, 0.1);
}

// The colour search on fixed measurements (the masked wedge above): its
// rounds within 10, its evaluations and the density offsets it ends on
// equal to a golden written once from a reviewed run.
TEST(NegativeAnalysis, TheColourSearchOnAFixedWedgeMatchesItsGolden) {
  Negative n;
  TautoColorNegative& a = n.analysis;
  AnalyseMaskedWedge(n);
  a.fEvaluations = 0;
  double x = 0, y = 0, z = 0;
  a.analyzeColor(x, y, z, 0.2, false);
  EXPECT_LE(a.fColorRounds, 10);
  EXPECT_EQ(a.fColorRounds, 3);
  EXPECT_EQ(a.fEvaluations, 21);
  const double golden[3] = {-0.315456203, -0.003763778, 0.301188725};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.fLastSearch[c], golden[c], 1e-6) << c;
}

TEST(NegativeAnalysis, AnAnalysisFedNothingStaysFinite) {
  Negative n;
  TautoColorNegative& a = n.analysis;
  ASSERT_EQ(a.init(), 0);
  a.analyze(kAnalyzeAll);  // an empty brightest-sample list is not averaged
  EXPECT_TRUE(std::isfinite(a.hue(1).x));
  EXPECT_TRUE(std::isfinite(a.hue(1).y));
  EXPECT_LE(a.fExposureSteps, 100);
  for (double d : a.fBrightDensity) EXPECT_EQ(d, 0.0);
}

TEST(NegativeAnalysis, TargetsAndResultsArePerPhoto) {
  Negative n;
  TautoColorNegative& a = n.analysis;
  a.expTarg(0.25);
  a.fLastSearch[1] = 0.5;
  n.engine.CoPostMessage(kIMsavePhotoState);
  n.engine.Set(kIMcurrentPhoto, 2);
  n.engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(a.expTarg(), 0.0);
  EXPECT_EQ(a.fHueOffset[0], 0.1);
  n.engine.Set(kIMcurrentPhoto, 1);
  n.engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(a.expTarg(), 0.25);
  EXPECT_EQ(a.fLastSearch[1], 0.5);
}

}  // namespace
