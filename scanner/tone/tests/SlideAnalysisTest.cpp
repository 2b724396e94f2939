// The slide analysis and the surround correction.

#include "scanner/tone/TautoColorTransparency.h"
#include "scanner/tone/TtransparencySurround.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Slide = orv_tone_test::MeasuredAnalysis<TautoColorTransparency>;

// The white level goes halfway from the brightest value to 32768: (20000 + 32768) / 2 = 26384. For
// 8000 that gives 20384, which is below a third of 65535, so 21845 is used. The 40000 already lies
// above 32768 and stays.
TEST(SlideAnalysis, TheWhiteLevelMovesHalfWayUpToAThirdAtLeast) {
  struct Row {
    std::uint16_t brightest;
    std::int32_t whiteLevel;
  };
  for (const Row& r : {Row{20000, 26384}, Row{8000, 21845}, Row{40000, 40000}}) {
    Slide s;
    s.Measure({{r.brightest, r.brightest, r.brightest}, {3000, 3000, 3000}});
    s.analysis.analyze(kAnalyzeExposure);
    // The scale runs backwards: level 16384 is highlight 100 and level 65535 is highlight 0, so a
    // brighter white level gives a smaller highlight.
    EXPECT_EQ(s.analysis.highlight(), TautoAnalysis::convRange(r.whiteLevel, 16384, 65535, 100, 0))
        << r.brightest;
  }
}

TEST(SlideAnalysis, EstimatesAndTheBlackEstimateCap) {
  Slide s;
  s.Measure({{900, 900, 900}, {50000, 50000, 50000}});
  // This estimate caps the colour channels at 873 and leaves entry 3 alone; the dark estimate
  // below does the reverse.
  s.analysis.estimateBlackPoint();
  EXPECT_EQ(s.analysis.fBlackEstimate[0], 873);
  EXPECT_EQ(s.analysis.fBlackEstimate[2], 873);
  EXPECT_EQ(s.analysis.fBlackEstimate[3], 896);  // the mean level's stays (900 in bins of 16)
  s.analysis.estimateDarkPoint();
  EXPECT_EQ(s.analysis.fDarkEstimate[3], 873);
  EXPECT_EQ(s.analysis.fDarkEstimate[1], 896);
  s.analysis.estimateWhitePoint();
  // 50000 is 3125 times 16, so the bins of 16 leave it as it is.
  EXPECT_EQ(s.analysis.fWhiteEstimate[0], 50000);
  std::int32_t level = 0;
  // The level comes back twice, as the result and through the reference, and neither is capped at
  // 873.
  EXPECT_EQ(s.analysis.shadowWorld(level), 896);
  EXPECT_EQ(level, 896);
}

TEST(SlideAnalysis, TheMidtoneSearchStopsAtItsLimitFromTheBoard) {
  std::int16_t midtone[2] = {};
  for (int published = 0; published < 2; ++published) {
    Slide s;
    // Has to be on the board before analyze runs. The first round leaves it out and so shows the
    // limit used when none is published.
    if (published != 0) s.engine.Set(kIMslideMidtoneLimit, DoubleToFix(0.6));
    s.Measure({{5000, 5000, 5000}, {9000, 9000, 9000}});  // dark: wants a large midtone
    // Cleared so that the bound below counts the evaluations of this analyze call alone.
    s.analysis.fEvaluations = 0;
    s.analysis.analyze(kAnalyzeExposure);
    midtone[published] = s.analysis.midtone();
    EXPECT_LE(s.analysis.fEvaluations, 2 * 101 + 1);
  }
  EXPECT_GT(midtone[0], 0);
  EXPECT_LE(midtone[0], 24);  // limit 20: the step past it ends the search
  EXPECT_GT(midtone[1], midtone[0]);
  // 0.6 is 60 on the midtone scale; the other 4 leave room for the step past the limit, as above.
  EXPECT_LE(midtone[1], 64);
}

TEST(SlideAnalysis, ExposureErrorIsThePositiveOneOver1e8AndKeepsItsMidtone) {
  Slide s;
  s.Measure({{5000, 5000, 5000}});
  const double error = s.analysis.evaluateExposure(30, 0);
  EXPECT_EQ(s.analysis.midtone(), 30);
  // The qualified name bypasses the override and runs the base class's version on the same object,
  // so both errors come from the same measured pixels.
  const double positive = s.analysis.TautoColorPositive::evaluateExposure(30, 0);
  EXPECT_DOUBLE_EQ(error, positive / 1e8);
}

TEST(SlideAnalysis, CurvesLeaveTheWhiteLevelOut) {
  Slide s;
  TautoColorTransparency& a = s.analysis;
  a.highlight(50);  // no white-level line in the slide's curves
  // Each group of changes is followed by makeMaps before a curve is read.
  a.makeMaps();
  EXPECT_EQ(a.rTonemap()[30000], 30000);
  a.shadow(-100);  // black level 2184: stretched from there
  a.makeMaps();
  EXPECT_EQ(a.gTonemap()[2184], 0);
  EXPECT_EQ(a.bTonemap()[65535], 65535);
  a.shadow(100);  // output black 4369 lifts the bottom
  a.makeMaps();
  EXPECT_EQ(a.rTonemap()[0], 4369);
  a.highCorrection(1);  // then the positive curves
  // Back to 0, so that the checks below see only the highlight's line: 30000 * 65535 / 40959 is
  // 48000, and 40959 itself reaches 65535.
  a.shadow(0);
  a.makeMaps();
  EXPECT_EQ(a.rTonemap()[30000], 48000);  // the white-level line of highlight 50
  EXPECT_EQ(a.rTonemap()[40959], 65535);
}

TEST(SlideAnalysis, AGreyCastIsBalancedFromTheChromaticityMap) {
  Slide s;
  // A blue cast: blue 1.15 times red and green.
  s.Measure({{20000, 20000, 23000}, {40000, 40000, 46000}, {8000, 8000, 9200}});
  s.analysis.analyze(kAnalyzeAll);
  EXPECT_TRUE(std::isfinite(s.analysis.hue(1).x));
  // Blue's gamma below green's: its curve darker in the mid tones.
  EXPECT_LT(s.analysis.fGammaFactor[2], s.analysis.fGammaFactor[1]);
  // Compared in the mid tones, because a gamma curve leaves both ends where they are.
  EXPECT_LT(s.analysis.bTonemap()[30000], s.analysis.gTonemap()[30000]);
}

TEST(SlideAnalysis, TheHighCorrectionRunUsesItsOwnScalesAndMidtoneBounds) {
  Slide s;
  s.Measure({{30000, 24000, 20000}, {12000, 9000, 8000}, {50000, 42000, 36000}});
  // Set before analyze, so that the whole run works with it.
  s.analysis.highCorrection(1);
  s.analysis.analyze(kAnalyzeAll);
  EXPECT_DOUBLE_EQ(s.analysis.fHueScale[0], 1.3);
  EXPECT_DOUBLE_EQ(s.analysis.fHueScale[1], 0.5);
  EXPECT_EQ(s.analysis.fAutoExposureValid, 0);
  EXPECT_GE(s.analysis.midtone(), -100);
  EXPECT_LE(s.analysis.midtone(), 100);
}

TEST(TransparencySurround, MapsTheBrightestChannelThroughTheCurveAndKeepsDensityDistances) {
  TtransparencySurround surround;
  ASSERT_EQ(surround.initialize(), 1);
  std::int32_t r = 65535, g = 65535, b = 65535;
  surround.whitePoint(r, g, b);
  // A full white point gives no offset, so the results below come from the curve alone.
  for (std::int32_t offset : surround.fOffset) EXPECT_EQ(offset, 0);
  Ttonemap half(65536, kGammaFormulaPlain);  // densities halved
  half.interpolate(0, 0, 65535, 32767, 1);
  const std::uint16_t* toD = Tdensity::m_toDensity;
  const std::uint16_t* toR = Tdensity::m_toRadiance;
  std::uint16_t p[3] = {30000, 30000, 30000};
  surround.apply(&half, &p[0], &p[1], &p[2]);
  EXPECT_EQ(p[0], toR[half[toD[30000]]]);
  EXPECT_EQ(p[1], p[0]);
  EXPECT_EQ(p[2], p[0]);
  struct Row {
    std::uint16_t in[3];
    // Index of the brightest channel. On a tie the first one counts: {30000, 30000, 20000} chooses
    // 0 and {20000, 30000, 30000} chooses 1.
    int chosen;
  };
  for (const Row& row :
       {Row{{65535, 0, 0}, 0}, Row{{20000, 40000, 30000}, 1}, Row{{20000, 30000, 40000}, 2},
        Row{{30000, 30000, 20000}, 0}, Row{{20000, 30000, 30000}, 1}}) {
    std::uint16_t q[3] = {row.in[0], row.in[1], row.in[2]};
    surround.apply(&half, &q[0], &q[1], &q[2]);
    const std::int32_t dk = toD[row.in[row.chosen]];
    // The curve is read once, for the chosen channel, and its change is added to all three
    // densities. At a density of 10000 the shift is about -5000 for each channel, so the distances
    // between them stay.
    const std::int32_t shift = half[dk] - dk;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(q[c], toR[std::clamp(toD[row.in[c]] + shift, 0, 65535)])
          << row.in[0] << "," << row.in[1] << "," << row.in[2] << " channel " << c;
    }
  }
  // White points below 1 count as 1.
  std::int32_t zero[3] = {0, -5, 1};
  surround.whitePoint(zero[0], zero[1], zero[2]);
  EXPECT_EQ(surround.fOffset[0], surround.fOffset[2]);
  EXPECT_EQ(surround.fOffset[1], surround.fOffset[2]);
  EXPECT_GT(surround.fOffset[0], 60000);
}

}  // namespace
