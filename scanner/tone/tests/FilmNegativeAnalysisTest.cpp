// The film-response negative analysis: gain and midtone, the exposure from
// the green mean, the colour ratios, the headroom and the film's inputs.

#include "scanner/tone/TautoColorNegative3.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Film = orv_tone_test::MeasuredAnalysis<TautoColorNegative3>;

// The mean of channel c's histogram through the analysis's own curve.
double Rendered(Film& f, int c) {
  Thistogram out(4096);
  out.tonemap(f.analysis.curve(c), *f.analysis.fHistogram[c]);
  return out.average(16384);
}

TEST(FilmNegativeAnalysis, GainAndMidtone) {
  Film f;
  TautoColorNegative3& a = f.analysis;
  EXPECT_DOUBLE_EQ(TautoColorNegative3::midtoneToGain(0), 8.0);
  EXPECT_NEAR(TautoColorNegative3::midtoneToGain(100), 80.0, 1e-9);
  struct Row {
    double gain;
    std::int16_t midtone;
    bool inside;
  };
  for (const Row& r : {Row{2949.12 / 368.64, 0, true}, Row{64, 90, true}, Row{1, -90, true},
                       Row{1000, 209, false}}) {
    a.fChanged = 0;
    EXPECT_EQ(a.gainToMidtone(r.gain), r.inside) << r.gain;
    EXPECT_EQ(a.midtone(), r.midtone) << r.gain;
    EXPECT_EQ(a.fChanged, 1);
  }
}

TEST(FilmNegativeAnalysis, TheExposureGainIsLimitedAndTheColourRatiosEqualTheRenderedMeans) {
  Film dense;
  dense.Measure({{30000, 30000, 30000}});  // dense film: little light
  dense.analysis.analyze(kAnalyzeAll);
  EXPECT_EQ(dense.analysis.midtone(), 90);  // gain limited to 64

  Film f;
  TautoColorNegative3& a = f.analysis;
  // A cast: the channels' codes apart.
  f.Measure({{6000, 4000, 3000}, {9000, 6000, 4500}, {3000, 2000, 1500}});
  a.analyze(kAnalyzeAll);
  EXPECT_GT(a.fGreenToRed, 0);
  EXPECT_NE(a.fGreenToRed, 1);
  const double g = Rendered(f, 1);
  EXPECT_GT(g, 0);
  EXPECT_NEAR(Rendered(f, 0) / g, 1, 0.03);
  EXPECT_NEAR(Rendered(f, 2) / g, 1, 0.03);
  // Exposure only: hue vectors 0 and 1 stay.
  ThueAuto kept{0.1, 0.1};
  a.hue(kept, 1);
  a.analyze(kAnalyzeExposure);
  EXPECT_EQ(a.hue(1), kept);
}

TEST(FilmNegativeAnalysis, EqualMeansGiveNeutralRatiosAndEqualGains) {
  Film f;
  TautoColorNegative3& a = f.analysis;
  ASSERT_EQ(a.init(), 0);
  a.autoColor();  // nothing mapped: means below 4
  EXPECT_EQ(a.fGreenToRed, 1.0);
  EXPECT_EQ(a.fGreenToBlue, 1.0);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.hue(i).x, 0, 1e-12) << i;
    EXPECT_NEAR(a.hue(i).y, 0, 1e-12) << i;
  }
  a.fChanged = 1;
  a.makeMaps();  // every channel's response times the same gain 8
  const Ttonemap* response[3] = {&a.fFilm.red(), &a.fFilm.green(), &a.fFilm.blue()};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(a.curve(c)[2000], std::min(16383, int((*response[c])[2000] * 8.0 + 0.5))) << c;
  }
}

TEST(FilmNegativeAnalysis, TheHeadroomDividesTheGainsAndZeroCountsAsOne) {
  Film f;
  TautoColorNegative3& a = f.analysis;
  a.midtone(-90);  // gain 8 x 10^-0.9, about 1: the response itself
  a.makeMaps();
  const std::uint16_t plain = a.curve(1)[3000];
  EXPECT_NEAR(plain, a.fFilm.green()[3000], 2);
  f.engine.Set(kIMrenderHeadroom, DoubleToFix(2.0));
  a.fChanged = 1;
  a.makeMaps();
  EXPECT_NEAR(a.curve(1)[3000], plain / 2.0, 1);
  Ttonemap out(65536, kGammaFormulaPlain);
  a.gTonemap(out);
  EXPECT_NEAR(out[3000 * 4], a.curve(1)[3000] * 4, 8);  // resampled to the caller's size
}

TEST(FilmNegativeAnalysis, TheFilmTakesTheScannersCoefficientsAndTheBrightestSamples) {
  Film f;
  TautoColorNegative3& a = f.analysis;
  const std::vector<std::uint16_t> before(a.fFilm.red().entries(),
                                          a.fFilm.red().entries() + a.fFilm.red().size());
  const double coefficients[6] = {2.3, 3.8, 1.9, 3.7, 1.7, 3.7};
  f.engine.Set(kIMnegOECFCoeffs, CollabAddress(coefficients));
  f.engine.CoPostMessage(kIMnegOECFCoeffs);
  EXPECT_EQ(a.fFilm.fRegression[0], 2.3);
  // A blue average at 65435 or more leaves the film terms alone.
  f.Measure({{60000, 60000, 65500}});
  a.exposeColor();
  EXPECT_EQ(a.fFilm.fFilmTerms[0], 0.0);
  f.Measure({{50000, 40000, 30000}});
  a.exposeColor();
  EXPECT_NEAR(a.fFilm.fFilmTerms[0], std::log10(50000 * 4095.0 / 65535), 1e-9);
  EXPECT_NE(std::vector<std::uint16_t>(a.fFilm.red().entries(),
                                       a.fFilm.red().entries() + a.fFilm.red().size()),
            before);
}

}  // namespace
