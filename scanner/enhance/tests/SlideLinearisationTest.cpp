// The slide linearisation: black points, gains, the shadow knee, the grey
// type, the shadow desaturation and the curves' publication.

#include "scanner/enhance/TtransparencyLinearize.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using Pixel = std::array<std::uint16_t, 3>;

// The pixels as one line through the stage (in bands of 1, 7 and 20).
orv_test::Pulled Pull(cCollabMap* board, Transform* stage, const std::vector<Pixel>& pixels) {
  const orv_enhance_test::Picture p = orv_enhance_test::Make(
      kTypeRGB16, int(pixels.size()), 1,
      [&](int x, int, int c) { return pixels[std::size_t(x)][std::size_t(c)]; });
  return orv_enhance_test::Bands(*stage, board, p);
}

std::vector<Pixel> RunPixels(cCollabMap* board, Transform* stage,
                             const std::vector<Pixel>& pixels) {
  const orv_test::Pulled out = Pull(board, stage, pixels);
  std::vector<Pixel> got;
  if (out.lines < 1) return std::vector<Pixel>(pixels.size());
  const std::uint16_t* row = out.Row16(0);
  for (std::size_t x = 0; x < pixels.size(); ++x) {
    got.push_back({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
  }
  return got;
}

std::uint16_t From(std::int32_t v, std::int32_t black) {
  return static_cast<std::uint16_t>(Ttonemap::convRange(v, black, 65535, 0, 65535));
}

struct Value {
  COLLAB_MSG id;
  double v;
};

// The scanner's side of the board, every value a 16.16 number (20426
// switched off unless a row names it).
void Publish(orv_test::TableParticipant& scanner, const std::vector<Value>& values) {
  scanner.Set(kIMslideShadowDesaturation, 0);
  for (const Value& value : values) {
    const bool integer =
        value.id == kIMslideShadowDesaturation || value.id == kIMimageType ||
        value.id == kIMkodachromeEnabled || value.id == kIMslideUseFixedAlgorithm ||
        value.id == kIMuseFixAlgorithm || value.id == kIMslideLinearizeBreakPoint ||
        value.id == kIMslideLinearizeSmoothingRange || value.id == kIMlinearizeBreakPoint ||
        value.id == kIMlinearizeSmoothingRange || value.id == kIMuseNextGenPipeline;
    scanner.Set(value.id, integer ? static_cast<COLLAB_VALUE>(value.v) : DoubleToFix(value.v));
  }
}

TEST(SlideLinearisation, BlackPointsGainsKneesAndTheGreyType) {
  struct Row {
    const char* name;
    std::vector<Value> values;
    Pixel in, want;
  };
  const std::vector<Row> rows = {
      {"neutral coefficients: identity", {}, {1000, 30000, 65535}, {1000, 30000, 65535}},
      {"red offset 1000 in 16-bit units",
       {{kIMslideOffsetRed, 1000}},
       {2000, 1000, 1000},
       {From(2000, 1000), 1000, 1000}},
      {"the dark offset adds to every channel",
       {{kIMslideOffsetRed, 500}, {kIMdarkCalOffset, 500}},
       {2000, 2000, 2000},
       {From(2000, 1000), From(2000, 500), From(2000, 500)}},
      {"eight-bit offsets: trunc(4 + 1.5) x 256",
       {{kIMslideUseFixedAlgorithm, 1}, {kIMslideOffsetGreen, 4}, {kIMdarkCalOffset, 1.5}},
       {3000, 3000, 3000},
       {From(3000, 256), From(3000, 1280), From(3000, 256)}},
      {"red gain 2", {{kIMslideSlopeRed, 2}}, {10000, 10000, 10000}, {20000, 10000, 10000}},
      {"Kodachrome chosen: its own offsets",
       {{kIMkodachromeEnabled, 1}, {kIMslideOffsetRed, 3000}, {kIMkodachromeOffsetBlue, 1000}},
       {2000, 2000, 2000},
       {2000, 2000, From(2000, 1000)}},
      {"Kodachrome off: the normal set",
       {{kIMslideOffsetRed, 3000}, {kIMkodachromeOffsetBlue, 1000}},
       {4000, 2000, 2000},
       {From(4000, 3000), 2000, 2000}},
      {"grey type: the dark offset alone, no gain, no gamma, no desaturation",
       {{kIMimageType, 2},
        {kIMslideShadowDesaturation, 5},
        {kIMslideOffsetRed, 3000},
        {kIMslideSlopeGreen, 2},
        {kIMslideGammaBlue, 2.2},
        {kIMdarkCalOffset, 300}},
       {1000, 300, 20000},
       {From(1000, 300), 0, From(20000, 300)}},
      {"colour type: the same pixel desaturated",
       {{kIMimageType, 3}, {kIMslideShadowDesaturation, 5}, {kIMdarkCalOffset, 300}},
       {1000, 300, 300},
       {406, 98, 98}},
      {"knee from 0 to 768 over a red offset of 500",
       {{kIMslideOffsetRed, 500},
        {kIMslideLinearizeBreakPoint, 4},
        {kIMslideLinearizeSmoothingRange, 2}},
       {600, 600, 600},
       {600, 600, 600}},
      {"knee of width 0: not applied",
       {{kIMslideOffsetRed, 500},
        {kIMslideLinearizeBreakPoint, 4},
        {kIMslideLinearizeSmoothingRange, 0}},
       {600, 600, 600},
       {From(600, 500), 600, 600}},
      {"knee at position 0: not applied",
       {{kIMslideOffsetRed, 500},
        {kIMslideLinearizeBreakPoint, 0},
        {kIMslideLinearizeSmoothingRange, 2}},
       {600, 600, 600},
       {From(600, 500), 600, 600}},
      {"eight-bit knee from the black point",
       {{kIMslideUseFixedAlgorithm, 1},
        {kIMslideOffsetRed, 2},
        {kIMslideLinearizeBreakPoint, 4},
        {kIMslideLinearizeSmoothingRange, 2}},
       {896, 896, 896},
       {384, 896, 896}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant scanner(&board);
    Publish(scanner, row.values);
    TtransparencyLinearize stage(&board);
    const std::vector<Pixel> out = RunPixels(&board, &stage, {row.in});
    EXPECT_EQ(out[0], row.want) << row.name;
  }
}

TEST(SlideLinearisation, TheDarkValuesFlagTurnsTheKneeOff) {
  cCollabMap board;
  orv_test::TableParticipant scanner(&board);
  Publish(scanner, {{kIMslideOffsetRed, 500},
                    {kIMslideLinearizeBreakPoint, 4},
                    {kIMslideLinearizeSmoothingRange, 2},
                    {kIMlinearizeBreakPoint, 3},
                    {kIMlinearizeSmoothingRange, 2},
                    {kIMuseFixAlgorithm, 1}});
  TtransparencyLinearize stage(&board);
  EXPECT_EQ(stage.fKneePosition, 0);
  // A knee arriving while the flag is set is still skipped.
  scanner.CoPostMessage(kIMslideLinearizeBreakPoint);
  scanner.CoPostMessage(kIMslideLinearizeSmoothingRange);
  EXPECT_EQ(stage.fKneePosition, 4);
  ASSERT_EQ(stage.preInit(), 0);
  EXPECT_EQ((*stage.fRed)[600], From(600, 500));
  // Cleared: the alternative dark values (3, 2) give the knee.
  scanner.Set(kIMuseFixAlgorithm, 0);
  scanner.CoPostMessage(kIMuseFixAlgorithm);
  EXPECT_EQ(stage.fKneePosition, 3);
  EXPECT_EQ(stage.fKneeWidth, 2);
  ASSERT_EQ(stage.preInit(), 0);
  EXPECT_EQ((*stage.fRed)[400], 400);
}

TEST(SlideLinearisation, TheDesaturationLevel) {
  struct Row {
    const char* name;
    std::int32_t level;
    bool on;
    std::int32_t threshold;
    Pixel in, want;
  };
  const std::vector<Row> rows = {
      {"0 switches it off", 0, false, 436, {100, 0, 0}, {100, 0, 0}},
      {"1 keeps 436", 1, true, 436, {100, 0, 0}, {29, 23, 23}},
      {"10 keeps 436", 10, true, 436, {2000, 2000, 5000}, {2000, 2000, 5000}},
      {"11 gives 65535 / 11", 11, true, 5957, {2000, 2000, 5000}, {2375, 2375, 3875}},
      {"20 gives 3276", 20, true, 3276, {2000, 2000, 5000}, {2093, 2093, 4718}},
      {"black becomes grey 0", 1, true, 436, {0, 0, 0}, {0, 0, 0}},
      {"at the threshold unchanged", 1, true, 436, {436, 436, 436}, {436, 436, 436}},
      {"just below: a sixteenth of the way", 1, true, 436, {0, 800, 0}, {25, 775, 25}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant scanner(&board);
    Publish(scanner, {{kIMslideShadowDesaturation, double(row.level)}});
    TtransparencyLinearize stage(&board);
    const std::vector<Pixel> out = RunPixels(&board, &stage, {row.in});
    EXPECT_EQ(out[0], row.want) << row.name;
    EXPECT_EQ(stage.fDesaturate, row.on ? 1 : 0) << row.name;
    EXPECT_EQ(stage.fDesaturationThreshold, row.threshold) << row.name;
  }
  // 1 to 10 keep the threshold a larger level set before.
  cCollabMap board;
  orv_test::TableParticipant scanner(&board);
  Publish(scanner, {{kIMslideShadowDesaturation, 20}});
  TtransparencyLinearize stage(&board);
  RunPixels(&board, &stage, {{0, 0, 0}});
  scanner.Set(kIMslideShadowDesaturation, 5);
  RunPixels(&board, &stage, {{0, 0, 0}});
  EXPECT_EQ(stage.fDesaturationThreshold, 3276);
}

TEST(SlideLinearisation, OnlyAChangedValueRebuilds) {
  cCollabMap board;
  orv_test::TableParticipant scanner(&board);
  Publish(scanner, {{kIMslideOffsetRed, 1000},
                    {kIMslideGammaBlue, 1.5},
                    {kIMslideLinearizeBreakPoint, 4},
                    {kIMuseFixAlgorithm, 0},
                    {kIMslideUseFixedAlgorithm, 0}});
  TtransparencyLinearize stage(&board);
  EXPECT_EQ(stage.fReload, 1);
  ASSERT_EQ(stage.preInit(), 0);
  EXPECT_EQ(stage.fReload, 0);
  for (COLLAB_MSG id : {kIMslideOffsetRed, kIMslideGammaBlue, kIMslideLinearizeBreakPoint,
                        kIMuseFixAlgorithm, kIMslideUseFixedAlgorithm}) {
    scanner.CoPostMessage(id);
    EXPECT_EQ(stage.fReload, 0) << id;
  }
  scanner.Set(kIMslideOffsetRed, DoubleToFix(2000));
  scanner.CoPostMessage(kIMslideOffsetRed);
  EXPECT_EQ(stage.fReload, 1);
  // Taken at the next preInit, not before.
  EXPECT_EQ((*stage.fRed)[1500], From(1500, 1000));
  ASSERT_EQ(stage.preInit(), 0);
  EXPECT_EQ((*stage.fRed)[1500], 0);
  for (COLLAB_MSG id : {kIMkodachromeEnabled, kIMimageType}) {
    ASSERT_EQ(stage.preInit(), 0);
    scanner.CoPostMessage(id);
    EXPECT_EQ(stage.fReload, 1) << id;
  }
}

TEST(SlideLinearisation, TheKodachromeSetTakesTheNormalOneWhileNeutral) {
  for (std::int32_t enhanced : {0, 1}) {
    cCollabMap board;
    orv_test::TableParticipant scanner(&board);
    Publish(scanner, {{kIMslideOffsetGreen, 700}, {kIMuseNextGenPipeline, double(enhanced)}});
    TtransparencyLinearize stage(&board);
    ASSERT_EQ(stage.preInit(), 0);
    EXPECT_EQ(stage.fKodachrome.offset[1], enhanced != 0 ? 0.0 : 700.0) << enhanced;
  }
}

TEST(SlideLinearisation, TheGreyFlagIsKeptPerPhoto) {
  cCollabMap board;
  orv_test::TableParticipant scanner(&board);
  Publish(scanner,
          {{kIMimageType, 2}, {kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 2}});
  TtransparencyLinearize stage(&board);
  scanner.CoPostMessage(kIMsavePhotoState);
  scanner.Set(kIMimageType, 3);
  scanner.CoPostMessage(kIMimageType);
  EXPECT_EQ(stage.fImageType2, 0);
  ASSERT_EQ(stage.preInit(), 0);
  scanner.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fImageType2, 1);
  EXPECT_EQ(stage.fReload, 1);
  scanner.Set(kIMcurrentPhoto, 1);
  scanner.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fImageType2, 0);
  scanner.Set(kIMcurrentPhoto, 2);
  scanner.CoPostMessage(kIMdeletePhotoState);
  scanner.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fImageType2, 0);
}

TEST(SlideLinearisation, TheFirstStagePublishesTheCurves) {
  cCollabMap board;
  orv_test::TableParticipant reader(&board);
  TtransparencyLinearize first(&board);
  ASSERT_EQ(first.preInit(), 0);
  {
    TtransparencyLinearize second(&board);
    EXPECT_EQ(first.fPublisher, 1);
    EXPECT_EQ(second.fPublisher, 0);
    orv_test::RefusedAllocation refuse(1);
    EXPECT_EQ(second.preInit(), 2);
  }
  // The second's end leaves the first's curves published.
  EXPECT_EQ(CollabRecord<Ttonemap>(reader.CoGetValue(kIMslideLinearizeBlue)), first.fBlue);
  EXPECT_EQ(reader.CoGetValue(kIMslideLinearizeMaster), 0);
}

TEST(SlideLinearisation, AnUnknownCurveModeFails) {
  cCollabMap board;
  TtransparencyLinearize stage(&board);
  stage.fChannelMode = 2;
  EXPECT_EQ(Pull(&board, &stage, {{1, 2, 3}}).result, 22);
}

}  // namespace
