// The automatic analyses: the base (controls, hue vectors, per-photo
// state, the chromaticity map) and the positive analysis (hue and control
// mappings, curves, the searches and the low- and high-correction runs).

#include "scanner/tone/TautoAnalysis.h"
#include "scanner/tone/TautoColorPositive.h"
#include "scanner/tone/TautoColorPrint.h"
#include "scanner/tone/TchromaticityMap.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// A positive analysis measured over `pixels` copies of each colour given.
using Measured = orv_tone_test::MeasuredAnalysis<TautoColorPositive>;

// Checks that the setters limit their input and mark the curves for rebuilding. The mark is
// cleared before each row, so it can only come from the setter under test.
TEST(AutoAnalysis, ControlsClampAndMarkTheCurvesChanged) {
  Measured m;
  TautoAnalysis& a = m.analysis;
  struct Row {
    const char* name;
    void (*set)(TautoAnalysis&, std::int16_t);
    std::int16_t (*get)(const TautoAnalysis&);
    std::int16_t value, stored;
  };
  // Setter and getter share one name, so small lambdas pick the overload for each row.
  const Row rows[] = {
      {"highlight 150", [](TautoAnalysis& t, std::int16_t v) { t.highlight(v); },
       [](const TautoAnalysis& t) { return t.highlight(); }, 150, 100},
      {"shadow -300", [](TautoAnalysis& t, std::int16_t v) { t.shadow(v); },
       [](const TautoAnalysis& t) { return t.shadow(); }, -300, -100},
      {"midtone 40", [](TautoAnalysis& t, std::int16_t v) { t.midtone(v); },
       [](const TautoAnalysis& t) { return t.midtone(); }, 40, 40},
  };
  for (const Row& row : rows) {
    a.fChanged = 0;
    row.set(a, row.value);
    EXPECT_EQ(row.get(a), row.stored) << row.name;
    EXPECT_EQ(a.fChanged, 1) << row.name;
  }
  // A vector of length 5 is scaled to length 1, giving 0.6 and 0.8. The caller's own vector is
  // changed as well, and the out-of-range index 7 is stored at index 1.
  ThueAuto h{3, 4};
  a.fChanged = 0;
  a.hue(h, 7);
  EXPECT_DOUBLE_EQ(h.x, 0.6);
  EXPECT_DOUBLE_EQ(h.y, 0.8);
  EXPECT_EQ(a.hue(1), h);
  EXPECT_EQ(a.hue(0), ThueAuto{});
  EXPECT_EQ(a.fChanged, 1);
  // Length 1.2 is cut back to the unit circle, while (0.6, 0.6) has length 0.85 and must stay as
  // it is.
  ThueAuto outside{0, -1.2}, inside{0.6, 0.6};
  a.hue(outside, 0);
  a.hue(inside, 2);
  EXPECT_EQ(a.hue(0), (ThueAuto{0, -1}));
  EXPECT_EQ(a.hue(2), (ThueAuto{0.6, 0.6}));
  a.fChanged = 0;
  // Writing the value a flag already has must not cause a rebuild; writing a new one must.
  EXPECT_EQ(a.blackAndWhite(0), 0);
  EXPECT_EQ(a.fChanged, 0);  // unchanged flag
  EXPECT_EQ(a.highCorrection(1), 1);
  EXPECT_EQ(a.fChanged, 1);
}

TEST(AutoAnalysis, ConvRangeAndDensity) {
  struct Row {
    std::int32_t v, from0, from1, to0, to1, result;
  };
  // The first row is 65535 - 0.5 x 49151 = 40959.5, truncated to 40959. An empty source range
  // answers the second target, values outside the range stop at the nearer end, and the last row
  // shows that this also holds when the source range runs downward.
  for (const Row& r : {Row{50, 0, 100, 65535, 16384, 40959}, Row{5, 7, 7, 1, 2, 2},
                       Row{-50, -100, 0, 49152, 65535, 57343}, Row{-5, 0, 100, 3, 9, 3},
                       Row{150, 0, 100, 3, 9, 9}, Row{150, 100, 0, 3, 9, 3}}) {
    EXPECT_EQ(TautoAnalysis::convRange(r.v, r.from0, r.from1, r.to0, r.to1), r.result) << r.v;
  }
  EXPECT_EQ(TautoAnalysis::density(65535), 0.0);
  // The density of level 1 is log10(65535); level 0 has no finite density and counts as 1.
  EXPECT_NEAR(TautoAnalysis::density(1), 4.816, 0.0005);
  EXPECT_EQ(TautoAnalysis::density(0), TautoAnalysis::density(1));
}

// Resets have two possible targets: the defaults before any analysis, and afterwards the controls
// as postAnalyze found them. Exposure and hue carry separate valid flags, so each analysis type
// must set only its own.
TEST(AutoAnalysis, ResetsGoToTheAutomaticValuesOnlyWhenAnAnalysisLeftThem) {
  Measured m;
  TautoAnalysis& a = m.analysis;
  a.highlight(30);
  a.shadow(-20);
  a.midtone(10);
  ThueAuto h{0.2, 0.1};
  a.hue(h, 0);
  a.resetToAutoExposure();  // no analysis yet: the defaults
  EXPECT_EQ(a.highlight(), 0);
  EXPECT_EQ(a.shadow(), 0);
  EXPECT_EQ(a.midtone(), 0);
  a.resetToAutoHue();
  EXPECT_EQ(a.hue(0), ThueAuto{});

  a.highlight(30);
  a.hue(h, 2);
  a.fAnalysisType = kAnalyzeColor;  // colour only: exposure stays invalid
  a.postAnalyze();
  EXPECT_EQ(a.fAutoExposureValid, 0);
  EXPECT_EQ(a.fAutoHueValid, 1);
  a.fAnalysisType = kAnalyzeAll;
  // Takes the present controls, highlight 30 and hue (0.2, 0.1), as automatic values. Both are
  // then moved away, so the resets below have something to bring back.
  a.postAnalyze();
  a.highlight(-70);
  ThueAuto zero;
  a.hue(zero, 2);
  a.resetToAutoExposure();
  a.resetToAutoHue();
  EXPECT_EQ(a.highlight(), 30);
  EXPECT_EQ(a.hue(2), (ThueAuto{0.2, 0.1}));
  // High correction keeps no automatic value.
  a.fAutoExposureValid = 0;
  // The valid flag was cleared by hand first; otherwise the one left by the earlier postAnalyze
  // would hide the result.
  a.highCorrection(1);
  a.postAnalyze();
  EXPECT_EQ(a.fAutoExposureValid, 0);
}

// Saves photo 1, restores a photo without a record, then returns to photo 1, so the saved values
// must survive the defaults loaded in between.
TEST(AutoAnalysis, PerPhotoStateSavesRestoresAndPostsTheControls) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  m.engine.Subscribe({kIMhighlight, kIMpalHighlight, kIMshadow, kIMpalShadow, kIMmidtoneGamma,
                      kIMpalMidtone, kIMmidtoneHueX, kIMmidtoneHueY});
  a.highlight(40);
  ThueAuto h{0.3, -0.2};
  a.hue(h, 1);
  m.engine.CoPostMessage(kIMsavePhotoState);
  m.engine.Set(kIMcurrentPhoto, 2);
  // With automatic exposure on, a restore without a record also has to set the analysis type; the
  // colour type set next makes that change visible.
  m.engine.Set(kIMautoExposureEnabled, 1);
  a.fAnalysisType = kAnalyzeColor;
  // Drops what the earlier steps posted, so that the comparison covers the restore alone.
  m.engine.fHeard.clear();
  m.engine.CoPostMessage(kIMrestorePhotoState);  // photo 2 has no record
  EXPECT_EQ(a.highlight(), 0);
  EXPECT_EQ(a.hue(1), ThueAuto{});
  EXPECT_EQ(a.fAnalysisType, kAnalyzeExposure);
  const std::vector<COLLAB_MSG> eight = {kIMhighlight,   kIMpalHighlight, kIMshadow,
                                         kIMpalShadow,   kIMmidtoneGamma, kIMpalMidtone,
                                         kIMmidtoneHueX, kIMmidtoneHueY};
  // Base and derived class each post the full list, so the expected sequence is the eight messages
  // twice in the same order.
  std::vector<COLLAB_MSG> twice = eight;
  twice.insert(twice.end(), eight.begin(), eight.end());
  EXPECT_EQ(m.engine.fHeard, twice);  // the base's posts, then the positive analysis's
  // Neither automatic setting: the analysis type stays.
  m.engine.Set(kIMautoExposureEnabled, 0);
  a.fAnalysisType = kAnalyzeColor;
  m.engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(a.fAnalysisType, kAnalyzeColor);

  m.engine.Set(kIMcurrentPhoto, 1);
  m.engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(a.highlight(), 40);
  EXPECT_EQ(a.hue(1), (ThueAuto{0.3, -0.2}));
  // Both classes keep their own table, and the delete must remove the record from each.
  m.engine.CoPostMessage(kIMdeletePhotoState);
  EXPECT_FALSE(a.fPosRegions.Has(1, 1));
  EXPECT_FALSE(a.fAutoRegions.Has(1, 1));
}

TEST(ChromaticityMap, MeasuresAboveTheMinimumLevelWithBrightnessWeights) {
  TchromaticityMap map;
  ASSERT_EQ(map.init(), 0);
  map.measure(327, 40000, 40000);
  // One channel at 327 is enough to reject a colour, whichever channel it is; 328 in all three is
  // the lowest level accepted here.
  map.measure(40000, 327, 40000);
  EXPECT_EQ(map.count(64, 64) + map.count(63, 64) + map.count(64, 63), 0);
  map.measure(328, 328, 328);
  EXPECT_EQ(map.count(64, 64), 2);
  // Neutral colours share the centre cell whatever their brightness, but the weight differs: level
  // 328 added 2, full white adds 25.
  map.measure(65535, 65535, 65535);
  EXPECT_EQ(map.count(64, 64), 2 + 25);
  double red = 0, blue = 0;
  map.grayWorld(red, blue);
  EXPECT_NEAR(red, 0.915, 0.0005);
  EXPECT_NEAR(blue, 0.915, 0.0005);
  // A second init empties the map, and the grey-world result then falls back to a fixed 65.535 for
  // both ratios.
  ASSERT_EQ(map.init(), 0);
  map.grayWorld(red, blue);
  EXPECT_DOUBLE_EQ(red, 65.535);
  EXPECT_DOUBLE_EQ(blue, 65.535);
  // Red a density step below green: a row lower.
  map.measure(6553, 65535, 65535);
  // The first index follows red's density: the shift by 10 makes one row of 1024 density steps,
  // counted from the centre at 64.
  EXPECT_GT(map.count(64 + (Tdensity::m_toDensity[6553] >> 10), 64), 0);
}

// Converts hue vectors into channel levels and back for the three types: 0 sets white levels, 1
// gamma factors and 2 black levels.
TEST(PositiveAnalysis, HueVectorsToChannelsAndBack) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  for (std::int32_t type = 0; type < 3; ++type) {
    a.hueXY(type, ThueAuto{});
    EXPECT_EQ(a.hueXY(type), ThueAuto{}) << type;
  }
  // The zero vector must give the neutral levels: full white, factor 32768 and black 0.
  EXPECT_EQ(a.fWhite[0], 65535);
  EXPECT_EQ(a.fGammaFactor[1], 32768);
  EXPECT_EQ(a.fBlack[2], 0);
  a.hueXY(0, ThueAuto{1, 0});
  // A full vector along x lowers red alone, to 0.4 x 65535 = 26214.
  EXPECT_EQ(a.fWhite[0], 26214);
  EXPECT_EQ(a.fWhite[1], 65535);
  EXPECT_EQ(a.fWhite[2], 65535);
  const ThueAuto back = a.hueXY(0);
  EXPECT_NEAR(back.x, 1, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
  a.hueXY(1, ThueAuto{0.3, 0.4});
  EXPECT_NEAR(a.hueXY(1).x, 0.3, 1e-4);
  EXPECT_NEAR(a.hueXY(1).y, 0.4, 1e-4);
  a.hueXY(2, ThueAuto{-0.5, 0.5});
  // Type 2 is held to 2e-3 where the other types meet 1e-4.
  EXPECT_NEAR(a.hueXY(2).x, -0.5, 2e-3);
  EXPECT_NEAR(a.hueXY(2).y, 0.5, 2e-3);
  // An all-black measurement leaves no channel sum: the zero vector.
  a.fWhite[0] = a.fWhite[1] = a.fWhite[2] = 0;
  EXPECT_EQ(a.hueXY(0), ThueAuto{});
}

TEST(PositiveAnalysis, ControlsToLevelsAndBack) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  struct Row {
    std::int16_t highlight;
    std::int32_t whiteLevel, outputWhite;
  };
  // Each sign moves one level and leaves the other neutral. Highlight 50 lowers the white level to
  // 65535 - 24575.5, truncated to 40959; highlight -50 lowers the output white to 57343 instead.
  for (const Row& r : {Row{50, 40959, 65535}, Row{-50, 65535, 57343}, Row{0, 65535, 65535},
                       Row{100, 16384, 65535}, Row{-100, 65535, 49152}}) {
    a.highlight(r.highlight);
    a.setHighlightFromControl();
    EXPECT_EQ(a.fWhiteLevel, r.whiteLevel) << r.highlight;
    EXPECT_EQ(a.fOutputWhite, r.outputWhite) << r.highlight;
  }
  struct Shadow {
    std::int16_t shadow;
    std::int32_t blackLevel, outputBlack;
  };
  // The shadow control works the same way: negative values raise the black level up to 2184,
  // positive ones the output black up to 4369.
  for (const Shadow& r : {Shadow{-100, 2184, 0}, Shadow{100, 0, 4369}, Shadow{0, 0, 0}}) {
    a.shadow(r.shadow);
    a.setShadowFromControl();
    EXPECT_EQ(a.fBlackLevel, r.blackLevel) << r.shadow;
    EXPECT_EQ(a.fOutputBlack, r.outputBlack) << r.shadow;
  }
  // The way back needs one function for each level, since the sign of the control depends on which
  // of the two levels moved.
  EXPECT_EQ(a.setControlFromHighlight(16384), 100);
  EXPECT_EQ(a.setControlFromWhiteLevel(49152), -100);
  EXPECT_EQ(a.setControlFromShadow(2184), -100);
  EXPECT_EQ(a.setControlFromBlackLevel(0), 0);
  a.autoMatchesOriginal(0, 1);
  EXPECT_EQ(a.fShadowDivisor, 7);
  // High correction must be on before the call for the divisor 10; the call before it gave 7.
  a.highCorrection(1);
  a.autoMatchesOriginal(0, 0);
  EXPECT_EQ(a.fShadowDivisor, 10);
}

TEST(PositiveAnalysis, CurvesFollowTheControls) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  a.makeMaps();
  EXPECT_EQ(a.rTonemap()[30000], 30000);  // neutral controls: the identity
  a.highlight(50);                        // white level 40959: full output from there
  a.makeMaps();
  EXPECT_EQ(a.rTonemap()[40959], 65535);
  // 20480 is half of the white level 40959, so the straight curve reaches half of full output
  // there, about 32767.
  EXPECT_NEAR(a.gTonemap()[20480], 32767, 2);
  a.highlight(0);
  a.shadow(100);  // output black 4369
  a.makeMaps();
  EXPECT_EQ(a.bTonemap()[0], 4369);
  a.shadow(0);
  a.midtone(50);  // gamma 1.5
  a.makeMaps();
  EXPECT_GT(a.rTonemap()[16384], 16384);
  // makeMaps clears the mark once the curves are built. The next step relies on this: with the
  // mark clear, a field written directly has no effect.
  EXPECT_EQ(a.fChanged, 0);
  const std::uint16_t before = a.rTonemap()[16384];
  a.fMidtone = 0;  // no setter: not changed, so not rebuilt
  a.makeMaps();
  EXPECT_EQ(a.rTonemap()[16384], before);
}

TEST(PositiveAnalysis, TheLowCorrectionFloorAndWhatEachTypeLeaves) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  // Both patches are dark, so the search for the white level would stretch them far; the floor
  // limits that.
  m.Measure({{20000, 20000, 20000}, {8000, 8000, 8000}});
  ThueAuto h{0.2, 0.2};
  a.hue(h, 1);
  a.analyze(kAnalyzeExposure);
  // Brightest 0.5 % below 32768: the white level floor 48495.
  EXPECT_EQ(a.hue(1), (ThueAuto{0.2, 0.2}));
  // The expected control follows from the floor: 100 - 100 x (48495 - 16384) / 49151 is about
  // 34.7.
  EXPECT_EQ(a.highlight(), TautoAnalysis::convRange(48495, 16384, 65535, 100, 0));
  a.highlight(-30);
  a.midtone(20);
  // A colour analysis must leave highlight and midtone as set, just as the exposure analysis above
  // left the hue.
  a.analyze(kAnalyzeColor);
  EXPECT_EQ(a.highlight(), -30);
  EXPECT_EQ(a.midtone(), 20);
  EXPECT_EQ(a.fAutoHueValid, 1);
}

TEST(PositiveAnalysis, AnalysesFedNothingGiveTheDefaults) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  // The measurement is initialised but never fed, so empty counts reach every step of the analysis
  // and must not lead to a division by zero.
  ASSERT_EQ(a.init(), 0);
  a.analyze(kAnalyzeAll);
  EXPECT_EQ(a.highlight(), 0);
  EXPECT_EQ(a.shadow(), 0);
  EXPECT_EQ(a.midtone(), 0);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.hue(i).x, 0, 1e-9) << i;
    EXPECT_NEAR(a.hue(i).y, 0, 1e-9) << i;
  }
}

TEST(PositiveAnalysis, TheGreyWorldSearchBalancesARedCastWithinItsBounds) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  // Grey patches with red 1.2 times green and blue.
  m.Measure({{12000, 10000, 10000}, {30000, 25000, 25000}, {54000, 45000, 45000}});
  a.makeMaps();
  const double castBefore = m.CurvedMean(0) / m.CurvedMean(1);
  // Confirms that the neutral curves keep most of the 1.2 ratio; without a cast to start from, the
  // balance checked below would prove nothing.
  EXPECT_GT(castBefore, 1.15);
  double x = 0, y = 0;
  a.grayWorld(x, y, 0);
  EXPECT_LE(a.fGradients, 8);  // six attempts, two more on the way down
  EXPECT_LE(a.fLineSearches, 3);
  // The limit is 58: three evaluations for each of 8 gradients, eleven for each of 3 line
  // searches, and one more.
  EXPECT_LE(a.fEvaluations, 3 * 8 + 3 * 11 + 1);
  // The curves are those of the point found: the cast is gone.
  EXPECT_NEAR(m.CurvedMean(0) / m.CurvedMean(1), 1, 0.03);
  // The reviewed run: three gradients, three line searches, 16 evaluations.
  EXPECT_EQ(a.fGradients, 3);
  EXPECT_EQ(a.fLineSearches, 3);
  EXPECT_EQ(a.fEvaluations, 16);
  // Red is too strong, so the vector found points away from it along x.
  EXPECT_NEAR(x, -0.361609091, 1e-6);
  EXPECT_NEAR(y, 0.000670600, 1e-6);

  // The low-correction run takes a third of the search's vector.
  a.fEvaluations = a.fGradients = a.fLineSearches = 0;
  // The counters were reset, so equal numbers show that the analysis runs the same search as the
  // direct call.
  a.analyze(kAnalyzeColor);
  EXPECT_EQ(a.fGradients, 3);
  EXPECT_EQ(a.fLineSearches, 3);
  EXPECT_EQ(a.fEvaluations, 16);
  EXPECT_NEAR(a.hue(1).x, -0.139545293, 1e-6);
  EXPECT_NEAR(a.hue(1).y, 0.000387622, 1e-6);
  const double castAfter = m.CurvedMean(0) / m.CurvedMean(1);
  EXPECT_LT(castAfter, castBefore);
  // The applied hue is weaker than the one the search found: the cast shrinks but must not vanish.
  EXPECT_GT(castAfter, 1);
}

TEST(PositiveAnalysis, TheMidtoneSearchBringsTheMeanToEighteenPercentWithinItsBound) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  m.Measure({{4000, 4000, 4000}, {6000, 6000, 6000}});  // dark
  a.fEvaluations = 0;
  double midtone = 0;
  // The step argument is 8, and the bound for the bright case below is derived from it.
  a.grayAverage(midtone, 8, 0);
  EXPECT_LE(a.fEvaluations, 203);
  EXPECT_EQ(a.midtone(), 0);  // put back
  EXPECT_GT(midtone, 0);
  a.midtone(static_cast<std::int16_t>(midtone));
  a.makeMaps();
  // The target is 0.18 x 65536 = 11796.48. The wide tolerance allows for the coarse step and for
  // the midtone being cut to a whole number.
  EXPECT_NEAR(m.CurvedMean(1), 11796.48, 2500);

  // Too bright for any midtone: the search ends at its lower bound.
  Measured snow;
  snow.Measure({{60000, 60000, 60000}});
  double far = 0;
  snow.analysis.grayAverage(far, 8, 0);
  EXPECT_LE(snow.analysis.fEvaluations, 203);
  // The result must lie within two steps of 8 above the lower bound, at most -84, but stay above
  // -100 itself.
  EXPECT_LE(far, 2 * 8 - 100);
  EXPECT_GT(far, -100);
}

TEST(PositiveAnalysis, TheHighCorrectionRunKeepsNoAutomaticValues) {
  Measured m;
  TautoColorPositive& a = m.analysis;
  // Each patch has red above green above blue, the cast that the curves are expected to counter.
  m.Measure({{30000, 24000, 20000}, {12000, 9000, 8000}, {50000, 42000, 36000}});
  a.highCorrection(1);
  a.analyze(kAnalyzeAll);
  // High correction brings its own hue scales, so the vectors found are applied in different
  // strengths for each type.
  EXPECT_DOUBLE_EQ(a.fHueScale[0], 0.5);
  EXPECT_DOUBLE_EQ(a.fHueScale[2], 0.1);
  EXPECT_EQ(a.fAutoExposureValid, 0);
  EXPECT_EQ(a.fAutoHueValid, 0);
  // The faded colours are balanced: red's curve below blue's in the mid tones.
  EXPECT_LT(a.rTonemap()[24000], a.bTonemap()[24000]);
  EXPECT_GE(a.midtone(), -100);
  EXPECT_LE(a.midtone(), 100);
}

TEST(PositiveAnalysis, RefusedMemoryNeverCrashes) {
  // Each round refuses a later allocation. The loop ends once the constructor finishes without
  // meeting a refusal, so 16 is only an upper limit.
  for (int nth = 1; nth <= 16; ++nth) {
    cCollabMap board;
    // Declared after the board, so the board's own allocations are not counted.
    orv_test::RefusedAllocation refuse(nth);
    TautoColorPositive a(&board);
    if (!refuse.Refused()) break;
    // A missing histogram or map is not ready; one that is measures and analyses.
    if (a.ready() && a.init() == 0) {
      // Blue is the weakest measured channel, so a working analysis must raise its curve above
      // red's.
      for (int i = 0; i < 100; ++i) a.measure(30000, 20000, 10000);
      a.analyze(kAnalyzeAll);
      EXPECT_LT(a.rTonemap()[30000], a.bTonemap()[30000]) << nth;  // blue lifted
    } else {
      // Failure may show in two ways only: the object is not ready, or init answers 2.
      EXPECT_TRUE(!a.ready() || a.init() == 2) << nth;
    }
  }
}

using Print = orv_tone_test::MeasuredAnalysis<TautoColorPrint>;

TEST(PrintAnalysis, BrightnessAndContrastOntoTheLevelsAndBack) {
  Print p;
  TautoColorPrint& a = p.analysis;
  EXPECT_EQ(a.highlight(), 27);
  EXPECT_EQ(a.shadow(), 0);
  EXPECT_EQ(a.getBrightness(), 1);  // the highlight control is coarser
  struct Row {
    std::int32_t brightness, whiteLevel, outputWhite;
    std::int16_t highlight;
  };
  // Brightness 0 is white level 52428, which is 0.8 x 65535 and reads as highlight 27. At -25 the
  // level is 206 below full, 0.4 % of the control's range, so the highlight stays 0. The input 300
  // gives the same result as 128.
  for (const Row& r :
       {Row{128, 16384, 65535, 100}, Row{0, 52428, 65535, 27}, Row{-127, 65535, 49151, -100},
        Row{300, 16384, 65535, 100}, Row{-25, 65329, 65535, 0}}) {
    a.brightness(r.brightness);
    EXPECT_EQ(a.fWhiteLevel, r.whiteLevel) << r.brightness;
    EXPECT_EQ(a.fOutputWhite, r.outputWhite) << r.brightness;
    EXPECT_EQ(a.highlight(), r.highlight) << r.brightness;
  }
  a.brightness(128);
  EXPECT_EQ(a.getBrightness(), 128);
  a.brightness(-127);  // the highlight -100 reads back as output white 49152
  EXPECT_EQ(a.getBrightness(), -126);
  struct Contrast {
    std::int32_t contrast, blackLevel, outputBlack;
    std::int16_t shadow;
  };
  // Contrast runs against the shadow control: the lowest contrast raises the output black and
  // reads as shadow 100, the highest raises the black level and reads as -100.
  for (const Contrast& r :
       {Contrast{-127, 0, 4369, 100}, Contrast{128, 2185, 0, -100}, Contrast{0, 0, 0, 0}}) {
    a.contrast(r.contrast);
    EXPECT_EQ(a.fBlackLevel, r.blackLevel) << r.contrast;
    EXPECT_EQ(a.fOutputBlack, r.outputBlack) << r.contrast;
    EXPECT_EQ(a.shadow(), r.shadow) << r.contrast;
  }
  // Through the board, and the grey curve from the levels.
  p.engine.CoPutValue(kIMbrightness, 128);
  EXPECT_EQ(CollabInt(p.engine.CoGetValue(kIMbrightness)), 128);
  p.engine.CoPutValue(kIMcontrast, -127);
  EXPECT_EQ(CollabInt(p.engine.CoGetValue(kIMcontrast)), -126);  // 4369 lies past 2 x 65535 / 30
  a.makeMaps();
  ASSERT_NE(a.grayTonemap(), nullptr);
  // Both settings meet in the grey curve: entry 0 carries the output black from the contrast, and
  // entry 16384 is already full white from brightness 128.
  EXPECT_EQ((*a.grayTonemap())[0], 4369);
  EXPECT_EQ((*a.grayTonemap())[16384], 65535);
  a.contrast(128);  // black level 2185: the grey curve starts there
  a.makeMaps();
  // Entries on both sides of the black level 2185 are checked, 2000 below and 2400 above it.
  EXPECT_EQ((*a.grayTonemap())[2000], 0);
  EXPECT_GT((*a.grayTonemap())[2400], 0);
}

TEST(PrintAnalysis, CrudeExposureStepsSetTheControlsAndPost) {
  Print p;
  TautoColorPrint& a = p.analysis;
  p.engine.Subscribe({kIMresetExposure, kIMhighlight, kIMshadow, kIMmidtoneGamma});
  struct Row {
    std::int32_t step;
    std::int16_t midtone;
    std::vector<COLLAB_MSG> posts;
  };
  // Step 3 is the neutral middle, and the midtone moves by a third of its range for each step,
  // rounded to 33 and 67. The highlight is posted only for steps 1 and 3, the rows that set it.
  const Row rows[] = {
      {4, 33, {kIMresetExposure, kIMshadow, kIMmidtoneGamma}},
      {5, 67, {kIMresetExposure, kIMshadow, kIMmidtoneGamma}},
      {1, -67, {kIMresetExposure, kIMshadow, kIMhighlight, kIMmidtoneGamma}},
      {3, 0, {kIMresetExposure, kIMshadow, kIMhighlight, kIMmidtoneGamma}},
  };
  for (const Row& r : rows) {
    // Restored for each row, because steps 1 and 3 overwrite the highlight and the expected value
    // is computed from white level 50000.
    a.highlight(10);
    a.fWhiteLevel = 50000;
    p.engine.fHeard.clear();
    p.engine.CoPutValue(kIMcrudeExposure, r.step);
    EXPECT_EQ(a.midtone(), r.midtone) << r.step;
    EXPECT_EQ(p.engine.fHeard, r.posts) << r.step;
    EXPECT_EQ(CollabInt(p.engine.CoGetValue(kIMcrudeExposure)), r.step);
    // Step 1 uses 60000, 1.2 times the prepared level, step 3 the level itself; the other steps
    // must leave the control at 10.
    EXPECT_EQ(a.highlight(), r.step == 1   ? a.setControlFromHighlight(60000)
                             : r.step == 3 ? a.setControlFromHighlight(50000)
                                           : 10)
        << r.step;
  }
  // A step outside the range reads back as the neutral 3.
  p.engine.CoPutValue(kIMcrudeExposure, 7);
  EXPECT_EQ(CollabInt(p.engine.CoGetValue(kIMcrudeExposure)), 3);
}

TEST(PrintAnalysis, DefaultsFromTheScannerAttributesAndTheFeeder) {
  Print p;
  TautoColorPrint& a = p.analysis;
  struct Row {
    std::int32_t attribute, level;
  };
  // The attribute counts down from 2000 in thousandths: 1200 gives 0.8 x 65535 = 52428 and 1100
  // gives 58981. Values past 2000 stay at 0, values below 1000 at 65535.
  for (const Row& r :
       {Row{1200, 52428}, Row{1100, 58981}, Row{2000, 0}, Row{2500, 0}, Row{900, 65535}}) {
    p.engine.Set(kIMdefaultHighlight, r.attribute);
    p.engine.CoPostMessage(kIMdefaultHighlight);
    EXPECT_EQ(a.fHighlightDefault, r.level) << r.attribute;
  }
  // The first new default moved the untouched highlight; later ones found it moved.
  EXPECT_EQ(a.highlight(), a.setControlFromHighlight(58981));
  // The feeder with a shadow default of 0 leaves the shadow alone.
  p.engine.Set(kIMadfEnabled, 1);
  p.engine.CoPostMessage(kIMadfEnabled);
  EXPECT_EQ(a.fFeeder, 1);
  EXPECT_EQ(a.shadow(), 0);
  // Changing the feeder's default while the feeder is on must act at once, not at the next switch.
  p.engine.Set(kIMdefaultShadowADF, 900);  // 6553: past the shadow range
  p.engine.CoPostMessage(kIMdefaultShadowADF);
  EXPECT_EQ(a.fShadowDefault, 6553);
  EXPECT_EQ(a.shadow(), -100);
  // Switching the feeder off has to take its shadow away again, back to 0.
  p.engine.Set(kIMadfEnabled, 0);
  p.engine.CoPostMessage(kIMadfEnabled);
  EXPECT_EQ(a.shadow(), 0);
  a.highlight(80);
  a.midtone(20);
  a.defaultExposure();  // the last default, 900 counted as 1000: level 65535
  EXPECT_EQ(a.highlight(), 0);
  EXPECT_EQ(a.midtone(), 0);
}

TEST(PrintAnalysis, TheMediaCurvesAreSharedWhileAPrintAnalysisLives) {
  // The user count is shared by all print analyses, so the test compares against its starting
  // value and does not assume 0.
  const std::int32_t before = TautoColorPrint::fMediaUsers;
  {
    Print one;
    Print two;
    EXPECT_EQ(TautoColorPrint::fMediaUsers, before + 2);
    ASSERT_NE(one.analysis.rMediaCorrection(), nullptr);
    // Equal pointers show one common curve, not two equal copies.
    EXPECT_EQ(one.analysis.gMediaCorrection(), two.analysis.gMediaCorrection());
    EXPECT_EQ((*one.analysis.bMediaCorrection())[1234], 1234);
  }
  EXPECT_EQ(TautoColorPrint::fMediaUsers, before);
  // The curves can be expected to be gone only if no other print analysis was alive at the start.
  if (before == 0) {
    EXPECT_EQ(TautoColorPrint::fMediaCorrection[0], nullptr);
  }
}

}  // namespace
