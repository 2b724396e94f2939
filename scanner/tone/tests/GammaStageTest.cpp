// The shadow knee, the output gamma with its flare offset, the clip marks
// and the inversion.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/tone/TapplyStandardGamma.h"
#include "scanner/tone/Tclip.h"
#include "scanner/tone/Tnegative.h"
#include "scanner/tone/TselDarkProcessing.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orv_tone_test::Pixel;

// Reads the first channel alone, which is enough where the input pixels are grey and the stage
// treats the three channels alike.
std::uint16_t Gray(const std::vector<Pixel>& out, std::size_t i) { return out[i][0]; }

// The two limits follow from geometry. In density, an arc of radius 2 that touches both the line
// out = in and the level Dmax = 3.0 has its centre at input 1 + 2 x 1.414 = 3.828, output 1. It
// meets the line at 3.828 - 1.414 = 2.414 and the level at 3.828. Changing the density or the
// radius in the table moves both limits.
TEST(DarkProcessing, TheKneeLeavesLowDensitiesAndStopsAtDmax) {
  cCollabMap board;
  orv_test::TableParticipant scanner(&board, {{kIMuseFixAlgorithm, 1},
                                              {kIMselDPMaxDensity, DoubleToFix(3.0)},
                                              {kIMselDPRadius, DoubleToFix(2.0)}});
  TselDarkProcessing stage(&board);
  // Two posts leave fRebuild at 1, so it works as a mark and not as a count. The curve is looked
  // at further down only after a pass has run.
  scanner.CoPostMessage(kIMselDPMaxDensity);
  scanner.CoPostMessage(kIMselDPRadius);
  EXPECT_EQ(stage.fRebuild, 1);
  // Inputs by density: below 2.414 unchanged, from 3.828 on 66.
  std::vector<Pixel> in;
  std::vector<std::uint16_t> want;
  for (double d : {0.0, 0.5, 1.0, 2.0, 2.4, 3.83, 4.0, 4.8}) {
    // Density to 16 bits: 1.0 gives 6554, 2.0 gives 655 and 3.0 gives 66. That is where the
    // expected Dmax level of 66 comes from.
    const auto v = static_cast<std::uint16_t>(std::lround(65535 * std::pow(10.0, -d)));
    in.push_back({v, v, v});
    // A 0 marks a density on the arc itself, for which no exact value is expected; the loop below
    // skips such an input.
    want.push_back(d < 2.414 ? v : d >= 3.828 ? 66 : 0);
  }
  const std::vector<Pixel> out = orv_tone_test::RunPixels(&board, &stage, in);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (want[i] != 0) {
      EXPECT_EQ(Gray(out, i), want[i]) << "input " << in[i][0];
    }
  }
  // Every entry: never darker than the Dmax level nor than its input.
  for (std::int32_t i = 1; i < 65536; i += 97) {
    // The floor is 66 for entry 1. From the next sampled entry, 98, the input itself is the higher
    // bound.
    EXPECT_GE((*stage.fCurve)[i], std::max(i, 66)) << i;
  }
  // Dark processing off: bypassed.
  scanner.Set(kIMuseFixAlgorithm, 0);
  // The switch was changed in the table with no message posted, so the stage has to notice it by
  // the next pass. Whole pixels are compared here, not just the first channel.
  EXPECT_EQ(orv_tone_test::RunPixels(&board, &stage, in), in);
}

// The flare is subtracted before the curve and stops at zero: 299 - 300 gives 0 instead of
// wrapping round to 65535, and 1000 - 300 gives 700. With dark processing off the same 1000 passes
// unchanged, so the offset depends on both settings.
TEST(StandardGamma, FlareOffsetThenTheMasterCurve) {
  struct Row {
    std::int32_t darkProcessing, flare;
    std::uint16_t in, wantBeforeGamma;
  };
  const std::vector<Row> rows = {
      {1, 300, 299, 0}, {1, 300, 1000, 700}, {0, 300, 1000, 1000}, {1, 0, 1000, 1000}};
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant scanner(
        &board, {{kIMuseFixAlgorithm, row.darkProcessing}, {kIMselDPFlare, row.flare}});
    TapplyStandardGamma stage(&board);
    // Must come after construction, which fills the master curve with sRGB. With the identity in
    // place the output equals wantBeforeGamma directly.
    stage.fMaster->identity();  // the flare alone
    const std::vector<Pixel> out =
        orv_tone_test::RunPixels(&board, &stage, {{row.in, row.in, row.in}});
    EXPECT_EQ(Gray(out, 0), row.wantBeforeGamma) << row.flare << " " << row.in;
  }
}

// Follows one stage through a chain of settings. The steps build on each other: the gamma in use
// decides whether choosing the older default changes the curve, and that choice in turn decides
// what the reset gives.
TEST(StandardGamma, GammaPutsAndTheOlderDefault) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMdefaultGammaMac, 0}});
  engine.Subscribe({kIMmasterCurve, kIMgamma});
  TapplyStandardGamma stage(&board);
  Ttonemap srgb(65536, kGammaFormulaPlain);
  srgb.sRGBgamma();
  EXPECT_FALSE(*stage.fMaster != srgb);  // at construction
  // Compares addresses: the board hands out the stage's own curve and not a copy of it.
  EXPECT_EQ(CollabRecord<Ttonemap>(engine.CoGetValue(kIMmasterCurve)), stage.fMaster);

  engine.fHeard.clear();
  engine.CoPutValue(kIMgamma, DoubleToFix(2.0));
  // The gamma travels over the board as a fixed-point number, hence the tolerance.
  EXPECT_NEAR(stage.fMaster->gammaValue(), 2.0, 1e-4);
  // The start of the curve is held to a slope of about 16. A pure gamma of 2.0 would send entry 1
  // to 256, while here it may reach 17 at most.
  for (std::int32_t i = 1; i < 64; ++i) EXPECT_LE((*stage.fMaster)[i], 16 * i + 1) << i;
  // The put's own notice; the stage posts nothing.
  EXPECT_EQ(engine.fHeard, std::vector<COLLAB_MSG>{kIMgamma});
  engine.fHeard.clear();

  // The older default while 2.0 is in use: the curve stays, both posted.
  const std::vector<std::uint16_t> before(stage.fMaster->entries(),
                                          stage.fMaster->entries() + 65536);
  // Set changes the table silently and the post makes the stage look at it. The entries were
  // copied beforehand because a pointer to the curve would show any change on both sides of the
  // comparison.
  engine.Set(kIMdefaultGammaMac, 1);
  engine.CoPostMessage(kIMdefaultGammaMac);
  EXPECT_EQ(std::vector<std::uint16_t>(stage.fMaster->entries(), stage.fMaster->entries() + 65536),
            before);
  // The engine hears its own post as the publisher first.
  const std::vector<COLLAB_MSG> posted = {kIMdefaultGammaMac, kIMmasterCurve, kIMgamma};
  EXPECT_EQ(engine.fHeard, posted);

  // A gamma of 2.2 gives the same table as sRGBgamma(), even while the older default is chosen.
  engine.CoPutValue(kIMgamma, DoubleToFix(2.2));
  EXPECT_FALSE(*stage.fMaster != srgb);
  // 20054 re-applies the default: 1.8 while the older default is chosen.
  engine.CoPostMessage(kIMresetGamma);
  EXPECT_NEAR(stage.fMaster->gammaValue(), 1.8, 1e-9);
}

// Photo 1 is saved with gamma 1.5 and photo 2 has no record. Restoring photo 2 therefore falls
// back to the defaults, and going back to photo 1 proves that its record survived this.
TEST(StandardGamma, ARestoreNeverSavedGivesSRGBAndPostsCurveGammaFlag) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board,
                                    {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
  TapplyStandardGamma stage(&board);
  engine.CoPutValue(kIMgamma, DoubleToFix(1.5));
  // The record is filed under kIMcurrentPhoto, which is 1 at this point.
  engine.CoPostMessage(kIMsavePhotoState);
  // Subscribed only now, so that the put and the save above leave nothing in fHeard.
  engine.Subscribe({kIMmasterCurve, kIMgamma, kIMdefaultGammaMac});
  engine.Set(kIMcurrentPhoto, 2);
  engine.CoPostMessage(kIMrestorePhotoState);
  const std::vector<COLLAB_MSG> posted = {kIMmasterCurve, kIMgamma, kIMdefaultGammaMac};
  EXPECT_EQ(engine.fHeard, posted);
  // Exact equality holds because the default does not pass through fixed point, unlike the 1.5
  // below.
  EXPECT_EQ(stage.fMaster->gammaValue(), 2.2);
  EXPECT_EQ(stage.fDefaultGammaMac, 0);
  engine.Set(kIMcurrentPhoto, 1);
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_NEAR(stage.fMaster->gammaValue(), 1.5, 1e-4);
}

// Runs one pass of a fresh clip stage. The inversion stands in the table before the stage is made,
// whereas the two alarms are put afterwards, when the stage is there to take them.
std::vector<Pixel> Clip(bool preview, std::uint8_t highlight, std::uint8_t shadow,
                        std::uint8_t invert, const std::vector<Pixel>& in) {
  cCollabMap board;
  // The board receives the address of this array, so it has to live until the pass is over. It is
  // larger than the images used, which leaves the rectangle out of play.
  const std::int32_t rect[4] = {0, 0, 100, 100};
  orv_test::TableParticipant engine(&board, {{kIMisPreview, preview ? 1 : 0},
                                             {kIMwindowTrackingRect, CollabAddress(rect)},
                                             {kIMinvertColors, invert}});
  Tclip stage(&board);
  engine.CoPutValue(kIMhighlightClipAlarm, highlight);
  engine.CoPutValue(kIMshadowClipAlarm, shadow);
  return orv_tone_test::RunPixels(&board, &stage, in);
}

// One clipped channel marks the whole pixel. The limits agree with a test of the high byte: 65279
// has 254 there and stays, 65535 has 255 and is marked, 100 has 0 and is marked, 256 has 1 and
// stays. With inverted colours the shadow alarm looks for white instead, because a white input
// ends up as black.
TEST(ClipAlarm, MarksClippedPixelsInPreviews) {
  const Pixel black = {0, 0, 0}, white = {65535, 65535, 65535};
  struct Row {
    const char* name;
    bool preview;
    std::uint8_t highlight, shadow, invert;
    Pixel in, want;
  };
  const std::vector<Row> rows = {
      {"highlight: a top channel turns black", true, 1, 0, 0, {65535, 10, 10}, black},
      {"highlight: 65279 stays", true, 1, 0, 0, {65279, 65279, 65279}, {65279, 65279, 65279}},
      {"shadow: a bottom channel turns white", true, 0, 1, 0, {100, 30000, 30000}, white},
      {"shadow: 256 stays", true, 0, 1, 0, {256, 256, 256}, {256, 256, 256}},
      {"shadow inverted: the white test", true, 0, 1, 1, {65535, 1000, 1000}, black},
      {"both: the white test wins", true, 1, 1, 0, {65535, 100, 100}, black},
      {"finals are never marked", false, 1, 1, 0, {65535, 100, 100}, {65535, 100, 100}},
      {"no alarm", true, 0, 0, 0, {65535, 100, 100}, {65535, 100, 100}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Clip(row.preview, row.highlight, row.shadow, row.invert, {row.in})[0], row.want)
        << row.name;
  }
}

TEST(ClipAlarm, OnlyWithinTheAlarmRectangle) {
  cCollabMap board;
  const std::int32_t rect[4] = {1, 2, 3, 4};  // rows 1, 2; columns 2, 3
  orv_test::TableParticipant engine(
      &board, {{kIMisPreview, 1}, {kIMwindowTrackingRect, CollabAddress(rect)}});
  Tclip stage(&board);
  engine.CoPutValue(kIMhighlightClipAlarm, 1);
  // A 6 x 6 image. Green and blue are 0 whether a pixel is marked or not, so red alone shows the
  // mark.
  const std::vector<Pixel> in(36, Pixel{65535, 0, 0});
  const std::vector<Pixel> out = orv_tone_test::RunPixels(&board, &stage, in, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The rectangle is ordered top, left, bottom, right, and its last two edges are exclusive:
      // four pixels are marked.
      const bool inside = y >= 1 && y < 3 && x >= 2 && x < 4;
      EXPECT_EQ(out[std::size_t(y * 6 + x)][0], inside ? 0 : 65535) << x << "," << y;
    }
  }
}

TEST(ClipAlarm, RefusedCurveFailsThePass) {
  cCollabMap board;
  Tclip stage(&board);
  // Armed after the stage is built, so the allocation refused is the first one made in preInit,
  // which reports it as 2.
  orv_test::RefusedAllocation refuse(1);
  EXPECT_EQ(stage.preInit(), 2);
}

// The stage inverts when the two values are equal, 0 and 0 as well as 1 and 1. An inverted sample
// is 65535 - v, which loses nothing, so a second pass brings back the input exactly.
TEST(Inversion, InvertsWhenTheSettingAndTheConventionAgree) {
  struct Row {
    std::uint8_t invert, blackIsZero;
    bool inverts;
  };
  const std::vector<Pixel> in = orv_tone_test::RandomPixels(30, 9);
  for (const Row& row : {Row{0, 0, true}, Row{1, 1, true}, Row{1, 0, false}, Row{0, 1, false}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board);
    Tnegative stage(&board);
    engine.CoPutValue(kIMinvertColors, row.invert);
    engine.CoPutValue(kIMblackIsZero, row.blackIsZero);
    const std::vector<Pixel> out = orv_tone_test::RunPixels(&board, &stage, in);
    for (std::size_t i = 0; i < in.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(out[i][std::size_t(c)],
                  row.inverts ? 65535 - in[i][std::size_t(c)] : in[i][std::size_t(c)])
            << int(row.invert) << int(row.blackIsZero);
      }
    }
    // Twice: the identity.
    EXPECT_EQ(orv_tone_test::RunPixels(&board, &stage, out), in);
  }
}

// Inversion is checked byte by byte. For 16-bit samples this equals 65535 - v, since no borrow
// crosses the bytes: 0x1234 becomes 0xEDCB. For line art it flips each packed pixel. The RGB10
// rows must come through untouched. kIMblackIsZero is not put, so its starting value has to agree
// with an invert setting of 1.
TEST(Inversion, ByTheMapsImageType) {
  struct Row {
    IMAGE_TYPE type;
    IMAGE_FORMAT format;
    bool inverts;
  };
  for (const Row& row : {Row{kTypeGray8, kFormat8Bit, true}, Row{kTypeRGB8, kFormat8Bit, true},
                         Row{kTypeGray16, kFormat16Bit, true}, Row{kTypeLineArt, kFormatAny, true},
                         Row{kTypeRGB10, kFormatAny, false}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board);
    Tnegative stage(&board);
    engine.CoPutValue(kIMinvertColors, 1);
    const TransformMap map = orv_test::MakeMap(row.type, row.format, 8, 3);
    std::vector<std::uint8_t> rows(std::size_t(map.fBytesPerRow) * 3);
    // The product wraps at 256, which gives neighbouring bytes different values.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 13);
    const orv_test::Pulled out = orv_tone_test::RunBands(&board, &stage, &stage, map, rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(out.rows[i], row.inverts ? std::uint8_t(~rows[i]) : rows[i]) << row.type;
    }
  }
}

// Saves both stages with their settings at 1, sets them to 0 and restores. The order of the posts
// depends on the order in which the two stages are constructed, so swapping those lines changes
// the expected list.
TEST(PerPhoto, RestoresPostTheirIdsInOrder) {
  struct Row {
    const char* name;
    std::vector<COLLAB_MSG> posted;
  };
  cCollabMap board;
  orv_test::TableParticipant engine(&board,
                                    {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
  Tclip clip(&board);
  Tnegative negative(&board);
  engine.CoPutValue(kIMhighlightClipAlarm, 1);
  engine.CoPutValue(kIMinvertColors, 1);
  engine.CoPostMessage(kIMsavePhotoState);
  engine.CoPutValue(kIMhighlightClipAlarm, 0);
  engine.CoPutValue(kIMinvertColors, 0);
  // Placed after the puts, so that fHeard holds the posts of the restore and nothing else.
  engine.Subscribe({kIMhighlightClipAlarm, kIMshadowClipAlarm, kIMinvertColors, kIMblackIsZero});
  engine.CoPostMessage(kIMrestorePhotoState);
  // Subscribers hear newest first: the inversion stage was made last.
  const std::vector<COLLAB_MSG> posted = {kIMinvertColors, kIMblackIsZero, kIMhighlightClipAlarm,
                                          kIMshadowClipAlarm};
  EXPECT_EQ(engine.fHeard, posted);
  EXPECT_EQ(clip.fHighlight, 1);
  EXPECT_EQ(negative.fInvert, 1);
  EXPECT_EQ(clip.fInvert, 1);  // the clip stage hears the inversion's post
  // Drops the record of the current photo, 1, from both stages; neither keeps an empty entry
  // behind.
  engine.CoPostMessage(kIMdeletePhotoState);
  EXPECT_EQ(clip.fRegions.Records(1), 0u);
  EXPECT_EQ(negative.fRegions.Records(1), 0u);
}

}  // namespace
