// The negative rendering and the two linearisations.

#include "scanner/tone/TlinearizePrint.h"
#include "scanner/tone/TnegRender.h"
#include "scanner/tone/TnegScanLinearize.h"
#include "scanner/tone/TphotoTonemap2.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orv_tone_test::Pixel;

// Equal neighbours pass, because the curves under test have flat runs, such as the zeros below an
// offset. A curve with fewer than two entries passes too.
bool Monotone(const Ttonemap& curve) {
  for (std::int32_t i = 1; i < curve.size(); ++i) {
    if (curve[i] < curve[i - 1]) return false;
  }
  return true;
}

TEST(NegativeRendering, TheCharacteristicCurve) {
  struct Row {
    const char* name;
    double highlight, shadow;
  };
  for (const Row& row : {Row{"middle", 0, 0}, Row{"high", 1, 0}, Row{"low", -1, 0},
                         Row{"shadow up", 0, 1}, Row{"shadow down", 0, -1}}) {
    TphotoTonemap2 curve(65536);
    // makeMap takes the headroom as a base-10 logarithm, hence the log10 here; the calls further
    // down pass 0.392 directly. It returns 1 when it has filled the table, as on this first call
    // for a new curve.
    EXPECT_EQ(curve.makeMap(std::log10(TphotoTonemap2::getRenderHeadroom()), row.highlight,
                            row.shadow, 0),
              1)
        << row.name;
    EXPECT_EQ(curve[0], 0) << row.name;
    EXPECT_TRUE(Monotone(curve)) << row.name;
    EXPECT_EQ(curve[65535], 65535) << row.name;
  }
  // The columns: rows above 14 follow the highlight, the others the shadow.
  EXPECT_EQ(TphotoTonemap2::curve(20, 0, 0), 0.25);
  EXPECT_EQ(TphotoTonemap2::curve(20, 1, 0), 0.408);
  EXPECT_EQ(TphotoTonemap2::curve(20, -1, 0), 0.146);
  EXPECT_EQ(TphotoTonemap2::curve(20, 2, 0), 0.408);  // clamped
  // Row 3 lies on the shadow side, so 1.812 is its middle value even with the highlight at 1. The
  // next two lines move it to 2.281 and 1.423 through the shadow.
  EXPECT_EQ(TphotoTonemap2::curve(3, 1, 0), 1.812);
  EXPECT_EQ(TphotoTonemap2::curve(3, 0, 1), 2.281);
  EXPECT_EQ(TphotoTonemap2::curve(3, 0, -1), 1.423);
  EXPECT_EQ(TphotoTonemap2::curve(14, 0, -1), 0.759);
  EXPECT_EQ(TphotoTonemap2::curve(16, 1, 0), 0.642);

  // The same parameters again: nothing changes.
  TphotoTonemap2 curve(65536);
  curve.makeMap(0.392, 0.3, -0.2, 0);
  // Entry 5 gets a marker value by hand. If it survives the next makeMap, the table was not filled
  // again.
  curve.interpolate(5, 77, 5, 77, 1);
  EXPECT_EQ(curve.makeMap(0.392, 0.3, -0.2, 0), 0);
  EXPECT_EQ(curve[5], 77);
  // A last argument of 1 forces the fill even though the parameters match, so the marker is
  // overwritten.
  EXPECT_EQ(curve.makeMap(0.392, 0.3, -0.2, 1), 1);
  EXPECT_NE(curve[5], 77);
}

TEST(NegativeRendering, TheStagePublishesItsHeadroomAndFollowsTheSettings) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMhighlight, 100}, {kIMshadow, 0}});
  TnegRender stage(&board);
  // The headroom is on the board as soon as the stage is constructed, before any preInit. It is
  // the plain factor 10^0.392 in fixed point, not the logarithm that makeMap takes.
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMrenderHeadroom)), DoubleToFix(std::pow(10.0, 0.392)));
  ASSERT_EQ(stage.preInit(), 0);
  TphotoTonemap2 high(65536);
  // The board holds the highlight in hundredths: the setting 100 gives the curve made with 1, and
  // -100 further down the one made with -1.
  high.makeMap(0.392, 1, 0, 1);
  EXPECT_FALSE(*stage.fMaster != high);
  EXPECT_EQ(stage.fRebuild, 0);
  engine.Set(kIMhighlight, -100);
  // The message marks the curve as out of date through fRebuild; the preInit that follows brings
  // fMaster to the new setting. A changed setting therefore needs both the post and a preInit
  // before pixels run.
  engine.CoPostMessage(kIMhighlight);
  EXPECT_EQ(stage.fRebuild, 1);
  ASSERT_EQ(stage.preInit(), 0);
  high.makeMap(0.392, -1, 0, 1);
  EXPECT_FALSE(*stage.fMaster != high);
  const std::vector<Pixel> out = orv_tone_test::RunPixels(&board, &stage, {{0, 30000, 65535}});
  // All three channels go through the one master curve, so a single pixel checks its two ends and
  // a middle entry.
  EXPECT_EQ(out[0], (Pixel{high[0], high[30000], high[65535]}));
}

TEST(NegativeRendering, ARefusedCurveFailsThePass) {
  cCollabMap board;
  TnegRender stage(&board);
  // The refusal starts after the stage is constructed, so it falls on what preInit allocates. The
  // failure comes back as the return code 2, where success is 0.
  orv_test::RefusedAllocation refuse(1);
  EXPECT_EQ(stage.preInit(), 2);
}

// The defaults leave a channel unchanged. Index 0 is red, 1 green and 2 blue, matching the message
// arrays in Publish.
struct Coefficients {
  double gamma[3] = {1, 1, 1};
  double offset[3] = {0, 0, 0};
  double gain[3] = {1, 1, 1};
};

// Values go out in fixed point, the gains under the slope messages. Nothing is posted here, so
// call this before constructing the stage that is to read them.
void Publish(orv_test::TableParticipant& scanner, const Coefficients& c) {
  const COLLAB_MSG gammas[3] = {kIMreflGammaRed, kIMreflGammaGreen, kIMreflGammaBlue};
  const COLLAB_MSG offsets[3] = {kIMreflOffsetRed, kIMreflOffsetGreen, kIMreflOffsetBlue};
  const COLLAB_MSG gains[3] = {kIMreflSlopeRed, kIMreflSlopeGreen, kIMreflSlopeBlue};
  for (int k = 0; k < 3; ++k) {
    scanner.Set(gammas[k], DoubleToFix(c.gamma[k]));
    scanner.Set(offsets[k], DoubleToFix(c.offset[k]));
    scanner.Set(gains[k], DoubleToFix(c.gain[k]));
  }
}

TEST(PrintLinearisation, BuildsAndBypasses) {
  struct Row {
    const char* name;
    Coefficients c;
    bool newStyle;
    Pixel in, want;  // want 0 marks "above 0"
    bool bypass;
  };
  // A gain alone does not end the bypass: with offset 0 and gamma 1, an input of 1000 comes out as
  // 1000, not 2000.
  Coefficients gains;
  gains.gain[0] = 2;
  // In the new style an offset step is 256 codes, so 10 starts the curve at 2560 and the rest is
  // stretched to the full range: 2600 gives 40 x 65535 / 62975, rounded to 42.
  Coefficients red10;
  red10.offset[0] = 10;
  Coefficients big;
  big.offset[0] = 200;  // 200 x 256 = 51200: no wrap
  // 255 x 256 = 65280, so input 65279 still gives 0 while the top entry stays at 65535.
  Coefficients beyond;
  beyond.offset[0] = 300;  // counted as 255
  // The start lies at -2560, so input 0 is already 2560 codes up the line: 2560 x 65535 / 68095
  // gives 2464.
  Coefficients below;
  below.offset[0] = -10;
  const std::vector<Row> rows = {
      {"defaults bypass even with gains",
       gains,
       true,
       {1000, 1000, 1000},
       {1000, 1000, 1000},
       true},
      {"red offset 10 new style: 2560 and below give 0",
       red10,
       true,
       {2560, 2000, 2000},
       {0, 2000, 2000},
       false},
      {"red offset 10 new style: 2561 gives above 0",
       red10,
       true,
       {2600, 100, 100},
       {42, 100, 100},
       false},
      {"offset 200 does not wrap", big, true, {51200, 60000, 60000}, {0, 60000, 60000}, false},
      {"offset 200 keeps its top", big, true, {65535, 0, 0}, {65535, 0, 0}, false},
      {"an offset above 255 counts as 255", beyond, true, {65279, 0, 0}, {0, 0, 0}, false},
      {"an offset above 255 keeps the top", beyond, true, {65535, 0, 0}, {65535, 0, 0}, false},
      {"a negative offset starts below 0", below, true, {0, 0, 0}, {2464, 0, 0}, false},
      {"old style offset 10", red10, false, {2570, 2000, 2000}, {0, 2000, 2000}, false},
      {"old style offset 200 does not wrap", big, false, {51399, 7, 7}, {0, 7, 7}, false},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    // The flag picks the size of an offset step: 256 codes when 1, 257 when 0. In the old style
    // 200 x 257 = 51400, so 51399 still gives 0.
    orv_test::TableParticipant scanner(&board, {{kIMreflUseFixedAlgorithm, row.newStyle ? 1 : 0}});
    Publish(scanner, row.c);
    TlinearizePrint stage(&board);
    const std::vector<Pixel> out = orv_tone_test::RunPixels(&board, &stage, {row.in});
    EXPECT_EQ(out[0], row.want) << row.name;
    EXPECT_EQ(stage.fBypass, row.bypass ? 1 : 0) << row.name;
    // An offset that wrapped around would show as a drop in a curve. The tables are checked in the
    // bypass row as well, so they must exist there too.
    for (Ttonemap* curve : {stage.fRed, stage.fGreen, stage.fBlue, stage.fMaster}) {
      EXPECT_TRUE(Monotone(*curve)) << row.name;
    }
  }
}

TEST(PrintLinearisation, TheFadeFollowsDarkProcessing) {
  cCollabMap board;
  orv_test::TableParticipant scanner(&board, {{kIMreflUseFixedAlgorithm, 1},
                                              {kIMuseFixAlgorithm, 0},
                                              {kIMlinearizeBreakPoint, 20},
                                              {kIMlinearizeSmoothingRange, 10}});
  Coefficients c;
  // Offset 4 starts the new-style curve at 4 x 256 = 1024, the lower bound used in the convRange
  // calls. Without the fade, entry 3000 is about 2007.
  c.offset[0] = c.offset[1] = c.offset[2] = 4;
  Publish(scanner, c);
  TlinearizePrint stage(&board);
  ASSERT_EQ(stage.preInit(), 0);
  // The fade: from the offset a straight line rather than the stretched
  // identity (which is 0 up to 1024).
  const std::uint16_t fadedAt = (*stage.fRed)[3000];
  EXPECT_NE(fadedAt, Ttonemap::convRange(3000, 1024, 65535, 0, 65535));
  EXPECT_TRUE(Monotone(*stage.fRed));
  scanner.Set(kIMuseFixAlgorithm, 1);
  scanner.CoPostMessage(kIMuseFixAlgorithm);
  // The message handler clears the fade break at once, but the table is read again only after
  // another preInit.
  EXPECT_EQ(stage.fFadeBreak, 0);
  ASSERT_EQ(stage.preInit(), 0);
  EXPECT_EQ((*stage.fRed)[3000], Ttonemap::convRange(3000, 1024, 65535, 0, 65535));
  scanner.Set(kIMuseFixAlgorithm, 0);
  scanner.CoPostMessage(kIMuseFixAlgorithm);
  // Switching back restores both fade settings from the board, and the rebuilt entry equals the
  // first one, so nothing of the unfaded curve lingers.
  EXPECT_EQ(stage.fFadeBreak, 20);
  EXPECT_EQ(stage.fFadeRange, 10);
  ASSERT_EQ(stage.preInit(), 0);
  EXPECT_EQ((*stage.fRed)[3000], fadedAt);
}

TEST(PrintLinearisation, ASecondStageSubscribesToTheCurves) {
  cCollabMap board;
  orv_test::TableParticipant reader(&board);
  TlinearizePrint first(&board);
  TlinearizePrint second(&board);
  ASSERT_EQ(first.preInit(), 0);
  EXPECT_EQ(first.fPublisher, 1);
  // Constructing a stage does not make it the publisher; the first one became it by running
  // preInit.
  EXPECT_EQ(second.fPublisher, 0);
  // The board hands out the address of the first stage's own table, so that stage has to outlive
  // whoever reads it.
  EXPECT_EQ(CollabRecord<Ttonemap>(reader.CoGetValue(kIMreflLinearizeGreen)), first.fGreen);
  orv_test::RefusedAllocation refuse(2);
  EXPECT_EQ(second.preInit(), 2);
}

// The two flags choose the unit of an offset step: 16 codes for 12-bit, 256 for 8-bit and 1 for
// 16-bit. A 12-bit offset of 100 starts at 1600, so 2000 gives 400 x 65535 / 63935 = 410.
TEST(NegativeLinearisation, OffsetsByUnitAndTheOrderOfGainAndGamma) {
  struct Row {
    const char* name;
    std::int32_t twelveBit, enhanced;
    double offset, gain, gamma;
    std::uint16_t in, want;
  };
  const std::vector<Row> rows = {
      {"defaults: identity", 0, 0, 0, 1, 1, 12345, 12345},
      {"12-bit offset 4095 maps everything to 0", 1, 0, 4095, 1, 1, 65535, 0},
      {"12-bit offset 100 starts at 1600", 1, 0, 100, 1, 1, 2000, 410},
      {"8-bit offset 10", 0, 1, 10, 1, 1, 2560, 0},
      {"16-bit offset 100", 0, 0, 100, 1, 1, 100, 0},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant scanner(&board, {{kIMnegUseFixedAlgorithm, row.twelveBit},
                                                {kIMuseNextGenPipeline, row.enhanced},
                                                {kIMnegOffsetRed, DoubleToFix(row.offset)},
                                                {kIMnegSlopeRed, DoubleToFix(row.gain)},
                                                {kIMnegGammaRed, DoubleToFix(row.gamma)}});
    TnegScanLinearize stage(&board);
    const std::vector<Pixel> out = orv_tone_test::RunPixels(&board, &stage, {{row.in, 7, 7}});
    EXPECT_EQ(out[0][0], row.want) << row.name;
    // Coefficients are set for red alone, so green must pass through unchanged.
    EXPECT_EQ(out[0][1], 7) << row.name;
  }
  // Plain: the gain before the gamma; enhanced: the gamma before the gain.
  std::uint16_t plain = 0, enhanced = 0;
  // Gain and gamma are both 2 because the order would not show if either were 1. Entry 10000 is
  // low enough that doubling it does not reach the top, where clipping could hide the difference.
  for (int e : {0, 1}) {
    cCollabMap board;
    orv_test::TableParticipant scanner(&board, {{kIMuseNextGenPipeline, e},
                                                {kIMnegSlopeRed, DoubleToFix(2)},
                                                {kIMnegGammaRed, DoubleToFix(2)}});
    TnegScanLinearize stage(&board);
    ASSERT_EQ(stage.preInit(), 0);
    (e == 0 ? plain : enhanced) = (*stage.fRed)[10000];
    EXPECT_TRUE(Monotone(*stage.fRed));
  }
  EXPECT_NE(plain, enhanced);
}

}  // namespace
