// The histogram measurement stage: what it counts, where, and when it
// publishes.

#include "scanner/pipeline/Geometry.h"
#include "scanner/tone/ThistoTran.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using orv_tone_test::Pixel;

// Asks the board at every call, so a check sees what a reader would get at that moment and not a
// pointer kept from an earlier pass.
const std::int32_t* Published(orv_test::TableParticipant& engine, COLLAB_MSG id) {
  return CollabRecord<std::int32_t>(engine.CoGetValue(id));
}

// Used to show that no pixel fell into a bin other than the expected one.
std::int32_t Sum(const std::int32_t* bins) {
  std::int32_t total = 0;
  for (int i = 0; i < ThistoTran::kBins; ++i) total += bins[i];
  return total;
}

// A bin is the sample divided by 16: 16 falls in bin 1, 1600 in bin 100 and 65535 in bin 4095. The
// region is top, left, bottom, right with exclusive ends, so {1, 3, 3, 8} covers 2 rows x 5
// columns = 10 pixels. A region without height means the whole image, and one that reaches past
// the image is cut to it.
TEST(HistoTran, CountsTheRegionOnEveryBandHeight) {
  struct Row {
    const char* name;
    TrectBase region;
    std::int32_t counted;  // of a 9 x 4 image
  };
  const Row rows[] = {
      {"no region: the whole image", {}, 36},
      {"empty region: the whole image", {2, 3, 2, 8}, 36},
      {"rows 1 and 2, columns 3 to 7", {1, 3, 3, 8}, 10},
      {"past the edges", {-4, -4, 100, 100}, 36},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(
        &board, {{kIMwindowTrackingRect, CollabAddress(&row.region)}, {kIMcollectHistogram, 1}});
    engine.Subscribe({kIMhistogramChanged});
    ThistoTran stage(&board);
    // Drops whatever was heard while the stage was being built, since the notices are counted
    // below.
    engine.fHeard.clear();
    // Red in bin 1, green in bin 4095, blue in bin 100.
    const std::vector<Pixel> in(36, Pixel{16, 65535, 1600});
    EXPECT_EQ(orv_tone_test::RunPixels(&board, &stage, in), in) << row.name;
    // RunPixels makes three passes, yet the count is that of one: every pass starts from zero,
    // otherwise 36 would read 108.
    EXPECT_EQ(CollabInt(engine.CoGetValue(kIMautoExposeHistoPixCount)), row.counted) << row.name;
    EXPECT_EQ(Published(engine, kIMhistogramRed)[1], row.counted) << row.name;
    EXPECT_EQ(Published(engine, kIMhistogramGreen)[4095], row.counted) << row.name;
    EXPECT_EQ(Published(engine, kIMhistogramBlue)[100], row.counted) << row.name;
    EXPECT_EQ(Sum(Published(engine, kIMhistogramBlue)), row.counted) << row.name;
    EXPECT_EQ(std::count(engine.fHeard.begin(), engine.fHeard.end(), kIMhistogramChanged), 3)
        << row.name;  // once per pass, three band heights
  }
}

// The sample 160 falls in bin 10, and mirrored in 4095 - 10 = 4085. One grey sample counts in red,
// green and blue alike, hence 5 x 3 = 15 in each.
TEST(HistoTran, GreyCountsInAllThreeAndInvertMirrors) {
  struct Row {
    int invert;
    int bin;
  };
  for (const Row& row : {Row{0, 10}, Row{1, 4085}}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMinvertColors, row.invert}});
    ThistoTran stage(&board);
    const TransformMap map = orv_test::MakeMap(kTypeGray16, kFormat16Bit, 5, 3);
    const auto rows = orv_test::Rows16(
        map, [](std::int32_t, std::int32_t, std::int32_t) { return std::uint16_t(10 << 4); });
    const orv_test::Pulled out = orv_tone_test::RunBands(&board, &stage, &stage, map, rows);
    // The setting mirrors the counting and leaves the pixels that pass through as they were.
    EXPECT_EQ(out.rows, rows);
    for (COLLAB_MSG id : {kIMhistogramRed, kIMhistogramGreen, kIMhistogramBlue}) {
      EXPECT_EQ(Published(engine, id)[row.bin], 15) << row.invert;
    }
  }
}

// One id, kIMhistogramChanged, answers differently by selector: 1, the starting value, gives red,
// 2 green and 3 blue. Selector 0 gives 6, equal to the number of pixels just measured, and 4, past
// the last channel, gives 0.
TEST(HistoTran, TheSelectorPicksWhat20047Reads) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  ThistoTran stage(&board);
  orv_tone_test::RunPixels(&board, &stage, std::vector<Pixel>(6, Pixel{0, 0, 0}));
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMhistogramChannel)), 1);
  EXPECT_EQ(engine.CoGetValue(kIMhistogramChanged), engine.CoGetValue(kIMhistogramRed));
  struct Row {
    int selector;
    COLLAB_VALUE expected;
  };
  for (const Row& row : {Row{0, 6}, Row{2, engine.CoGetValue(kIMhistogramGreen)},
                         Row{3, engine.CoGetValue(kIMhistogramBlue)}, Row{4, 0}}) {
    engine.CoPutValue(kIMhistogramChannel, row.selector);
    EXPECT_EQ(engine.CoGetValue(kIMhistogramChanged), row.expected) << row.selector;
  }
}

// The first pass leaves 18 pixels in bin 10 as a baseline. The later passes use 3200, which
// belongs in bin 200, so anything they published would show up there.
TEST(HistoTran, AnInterruptedOrDisabledPassPublishesNothing) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMcollectHistogram, 1}});
  ThistoTran stage(&board);
  orv_tone_test::RunPixels(&board, &stage, std::vector<Pixel>(18, Pixel{160, 160, 160}));
  ASSERT_EQ(Published(engine, kIMhistogramRed)[10], 18);
  // A cancelled preview: the source fails half-way.
  const TransformMap map = orv_tone_test::RGBMap(9, 4);
  orv_test::ImageSource source(&board, map, orv_tone_test::RowsOf(map, {Pixel{3200, 3200, 3200}}));
  // The source fails at row 2 of 4, after the stage has already been given rows to count. Those
  // partial counts must not replace the published ones.
  source.fFailAt = 2;
  source.fError = 128;
  stage.connectInput(&source);
  const orv_test::Pulled out = orv_test::PullAll(&stage, 1);
  // The stage hands the source's own error on unchanged.
  EXPECT_EQ(out.result, 128);
  EXPECT_EQ(Published(engine, kIMhistogramRed)[10], 18);
  EXPECT_EQ(Published(engine, kIMhistogramRed)[200], 0);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMautoExposeHistoPixCount)), 18);
  // Measuring off.
  engine.CoPutValue(kIMcollectHistogram, 0);
  engine.CoPostMessage(kIMcollectHistogram);
  // Lets go of the failing source before the stage is used for another pass.
  stage.connectInput(nullptr);
  orv_tone_test::RunPixels(&board, &stage, std::vector<Pixel>(9, Pixel{3200, 3200, 3200}));
  EXPECT_EQ(Published(engine, kIMhistogramRed)[200], 0);
}

// Here the refusal is armed before the stage is built, because the histograms are allocated in the
// constructor. A constructor has no result to return, so the failure surfaces in preInit as 2. The
// engine is made earlier to keep its allocations out of the count.
TEST(HistoTran, RefusedHistogramsFailThePass) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  orv_test::RefusedAllocation refuse(4);
  ThistoTran stage(&board);
  EXPECT_TRUE(refuse.Refused());
  EXPECT_EQ(stage.preInit(), 2);
}

}  // namespace
