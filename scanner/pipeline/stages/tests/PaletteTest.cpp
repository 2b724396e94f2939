// The fixed palettes and the completion of a partial palette.
#include <gtest/gtest.h>

#include "scanner/pipeline/stages/PaletteOps.h"
#include "scanner/pipeline/stages/Tdiffusion.h"
#include "scanner/pipeline/stages/TpalDiffusion.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <vector>

#include <set>
#include <tuple>

namespace {

// Builds the fixed and completed palettes and checks chosen entries, then gives palettes to the
// diffusion stage and checks the lookup table and the dithered bytes that follow from them. The
// last tests drive the palette stage through board values and read the palette it ends up with.
// The tests set the diffusion palette before the stage starts, because the table is ready once
// init returns. The table's cells hold an entry's own index, which need not be its place in the
// palette.
struct Colour {
  int index, red, green, blue;
};

void ExpectEntry(const ThtPalette& p, int at, Colour c) {
  const ThtPaletteEntry& e = p.entries[at];
  EXPECT_EQ(e.index, c.index) << at;
  EXPECT_EQ(e.red, c.red) << at;
  EXPECT_EQ(e.green, c.green) << at;
  EXPECT_EQ(e.blue, c.blue) << at;
}

TEST(PaletteTest, WebSystemAndGrayPalettes) {
  ThtPalette system;
  setSystemPalette(system);
  EXPECT_EQ(system.count, 256);
  // The rows sit around the joints of the table. The first 216 entries run from white to black in
  // steps of 51 with blue changing first, so entry 1 has blue 204, and other colours follow from
  // 216.
  const std::pair<int, Colour> rows[] = {
      {0, {0, 255, 255, 255}},     {1, {1, 255, 255, 204}},     {215, {215, 0, 0, 0}},
      {216, {216, 128, 128, 128}}, {223, {223, 192, 192, 192}}, {224, {224, 221, 221, 221}},
      {232, {232, 221, 0, 0}},     {255, {255, 0, 0, 34}},
  };
  for (const auto& [at, colour] : rows) ExpectEntry(system, at, colour);

  ThtPalette web;
  web.entries[230] = {230, 1, 2, 3};
  setWebPalette(web);
  EXPECT_EQ(web.count, 216);
  ExpectEntry(web, 230, {230, 1, 2, 3});

  struct Gray {
    int levels;
    int at;
    int value;
  };
  // The levels spread evenly over 0 to 255, so with 16 of them the step is 17. Two levels are a
  // case apart: entry 1 is 0 there, where even spacing would give 255.
  for (const Gray& g : {Gray{16, 1, 17}, Gray{16, 15, 255}, Gray{256, 200, 200}, Gray{2, 1, 0}}) {
    ThtPalette gray;
    setGrayPalette(gray, g.levels);
    EXPECT_EQ(gray.count, g.levels);
    ExpectEntry(gray, g.at, {g.at, g.value, g.value, g.value});
  }
}

TEST(PaletteTest, FillingCompletesWithoutRepeats) {
  ThtPalette empty;
  fillPalette(empty);
  EXPECT_EQ(empty.count, 251);
  ExpectEntry(empty, 0, {0, 0, 0, 0});
  ExpectEntry(empty, 1, {1, 255, 255, 255});
  ExpectEntry(empty, 2, {2, 192, 192, 192});
  ExpectEntry(empty, 3, {3, 238, 238, 238});
  std::set<std::tuple<int, int, int>> seen;
  for (int i = 0; i < empty.count; ++i) {
    const ThtPaletteEntry& e = empty.entries[i];
    EXPECT_TRUE(seen.emplace(e.red, e.green, e.blue).second) << "repeated at " << i;
  }

  // A palette that has some colours keeps them and gains the rest.
  ThtPalette some;
  // Filling offers black, white, 192 and 238 in that order, as the empty palette shows. White is
  // already present here, so it is passed over and 192 follows black directly.
  some.count = 2;
  some.entries[0] = {0, 255, 255, 255};
  some.entries[1] = {1, 10, 20, 30};
  fillPalette(some);
  ExpectEntry(some, 2, {2, 0, 0, 0});
  ExpectEntry(some, 3, {3, 192, 192, 192});
  EXPECT_LE(some.count, 256);

  ThtPalette full;
  setSystemPalette(full);
  fillPalette(full);
  EXPECT_EQ(full.count, 256);

  ThtPalette byIndex;
  ThtPalette shuffled;
  shuffled.count = 2;
  shuffled.entries[0] = {7, 1, 1, 1};
  shuffled.entries[1] = {3, 2, 2, 2};
  rollOutputTable(shuffled, byIndex);
  ExpectEntry(byIndex, 7, {7, 1, 1, 1});
  ExpectEntry(byIndex, 3, {3, 2, 2, 2});
}

TEST(TdiffusionTest, ATwoEntryGrayTableSplitsAtTheThreshold) {
  cCollabMap board;
  // The high byte of 0x6E00 is 0x6E, or 110, so the cells up to 109 get black's index 5 and the
  // cells from 110 get white's index 9.
  orv_test::TableParticipant engine(&board, {{kIMblackWhiteThreshold, 0x6E00}});
  Tdiffusion diffusion(&board);
  ThtPalette two;
  two.count = 2;
  two.entries[0] = {5, 0, 0, 0};
  two.entries[1] = {9, 255, 255, 255};
  diffusion.setPalette(two, kTypeIndexed8);
  const TransformMap map = orv_test::MakeMap(kTypeGray16, kFormat16Bit, 4, 1);
  orv_test::ImageSource source(&board, map, std::vector<std::uint8_t>(8, 0));
  orv_test::Chain chain{&source, &diffusion};
  // Starts the stage without pulling lines, as the table is complete after init; the test then has
  // to call term itself.
  ASSERT_EQ(diffusion.init(), 0);
  const TinverseTable& table = diffusion.inverseTable();
  EXPECT_EQ(table.cells[0], 5);
  EXPECT_EQ(table.cells[109], 5);
  EXPECT_EQ(table.cells[110], 9);
  EXPECT_EQ(table.cells[255], 9);
  diffusion.term();
}

// A row of one gray level through a black-and-white palette: the output
// pattern follows the errors, the row direction and the noise.
std::vector<std::uint8_t> Dither(std::uint8_t serpentine, COLLAB_VALUE noise, int seed) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMblackWhiteThreshold, 0x8000}, {kIMisPreview, 0}});
  Tdiffusion diffusion(&board);
  ThtPalette two;
  setGrayPalette(two, 2);
  // The two-level gray palette leaves 0 in entry 1, and white is written over it so that index 1
  // stands for white.
  two.entries[1] = {1, 255, 255, 255};
  diffusion.setPalette(two, kTypeIndexed8);
  engine.CoPutValue(kIMserpentine, serpentine);
  engine.CoPutValue(kIMditherNoise, noise);
  const TransformMap map = orv_test::MakeMap(kTypeGray16, kFormat16Bit, 9, 2);
  // Row 0 bright on the left, row 1 bright on the right.
  const std::vector<std::uint8_t> rows = orv_test::Rows16(map, [seed](int x, int y, int) {
    // Row 0 falls from 255 to 95 and row 1 rises from 0 to 160, so both cross level 128, where the
    // threshold of 0x8000 lies, and the direction of travel matters. The seed is added before the
    // shift and has to stay 0, as in the calls below: 256 << 8 no longer fits 16 bits.
    const int level = y == 0 ? 255 - 20 * x : 20 * x;
    return static_cast<std::uint16_t>((level + seed) << 8);
  });
  orv_test::ImageSource source(&board, map, rows);
  orv_test::Chain chain{&source, &diffusion};
  return orv_test::PullAll(&diffusion, 1).rows;
}

TEST(TdiffusionTest, RowsAlternateWhenSerpentineAndNoiseZeroIsDeterministic) {
  const std::vector<std::uint8_t> serpentine = Dither(1, 0, 0);
  const std::vector<std::uint8_t> straight = Dither(0, 0, 0);
  ASSERT_EQ(serpentine.size(), 18u);
  EXPECT_TRUE(std::equal(serpentine.begin(), serpentine.begin() + 9, straight.begin()))
      << "row 0 runs left to right either way";
  EXPECT_NE(serpentine, straight) << "row 1 runs the other way when serpentine";
  EXPECT_EQ(Dither(1, 0, 0), serpentine) << "no noise: the same every time";
  EXPECT_NE(Dither(1, 0xFF, 0), serpentine) << "noise changes the pattern";
}

TEST(TdiffusionTest, HalfTheErrorGoesToTheNextPixel) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMblackWhiteThreshold, 0x8000}});
  Tdiffusion diffusion(&board);
  ThtPalette two;
  setGrayPalette(two, 2);
  two.entries[1] = {1, 255, 255, 255};
  diffusion.setPalette(two, kTypeIndexed8);
  const TransformMap map = orv_test::MakeMap(kTypeGray16, kFormat16Bit, 9, 1);
  // Level 64: 64, 96, 112, 120, 124, 126, 127 stay black, 128 turns white.
  orv_test::ImageSource source(
      &board, map, orv_test::Rows16(map, [](int, int, int) { return std::uint16_t(64 << 8); }));
  orv_test::Chain chain{&source, &diffusion};
  // The white pixel leaves an error of 128 - 255, half of which pulls the ninth pixel down to
  // about 0, so it is black again.
  EXPECT_EQ(orv_test::PullAll(&diffusion, 1).rows,
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

TEST(TdiffusionTest, TheColourTableGivesEachCellItsNearestEntry) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  Tdiffusion diffusion(&board);
  const TransformMap map = orv_test::MakeMap(kTypeRGB16, kFormat16Bit, 2, 1);
  orv_test::ImageSource source(&board, map, orv_test::Rows16(map, [](int x, int, int c) {
    return static_cast<std::uint16_t>(x == 0 ? 0 : c == 0 ? 0xFFFF : 0);
  }));
  diffusion.setPalette(diffusion.palette(), kTypeIndexed8);
  orv_test::Chain chain{&source, &diffusion};
  const orv_test::Pulled out = orv_test::PullAll(&diffusion, 1);
  const TinverseTable& table = diffusion.inverseTable();
  // The table has one cell for each triple of 4-bit levels, 16 * 16 * 16 = 4096. Cell 0 is black,
  // and 15 * 256 + 15 * 16 + 15 = 4095, the last, is white.
  EXPECT_EQ(table.size, 4096);
  EXPECT_EQ(table.cells[0], 215) << "black";
  EXPECT_EQ(table.cells[15 * 256 + 15 * 16 + 15], 0) << "white";
  ASSERT_EQ(out.lines, 1);
  EXPECT_EQ(out.map.fType, kTypeIndexed8);
  EXPECT_EQ(out.rows[0], 215);
  const ThtPaletteEntry& red = diffusion.palette().entries[out.rows[1]];
  EXPECT_EQ(red.red, 255);
  EXPECT_EQ(red.green, 0);
  EXPECT_EQ(red.blue, 0);
}

// A final pass of `colours` distinct cubelets through the palette stage
// with the optimise request set; the number of optimised colours.
std::int32_t Optimise(int colours, ThtPalette* optimised) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMimageType, 4}, {kIMisPreview, 0}});
  TpalDiffusion palette(&board);
  engine.CoPutValue(kIMdoPalette, 1);
  const TransformMap map = orv_test::MakeMap(kTypeRGB16, kFormat16Bit, colours, 2);
  orv_test::ImageSource source(&board, map, orv_test::Rows16(map, [](int x, int, int c) {
    // The column number is split into three base-16 digits, one for each channel, so each column
    // gets a cubelet of its own: 299 becomes 11, 2, 1. This holds for up to 4096 columns.
    const int cell[3] = {x % 16, x / 16 % 16, x / 256};
    // The 0x800 puts the sample in the middle of its cubelet. Cubelet 0 becomes 0x0800, which is
    // level 8, hence the 8, 8, 8 expected as the first optimised colour.
    return static_cast<std::uint16_t>(cell[c] << 12 | 0x800);
  }));
  orv_test::Chain chain{&source, &palette};
  EXPECT_FALSE(palette.passingThrough());
  const orv_test::Pulled out = orv_test::PullAll(&palette, 1);
  EXPECT_EQ(out.lines, 2);
  *optimised = palette.optimizedPalette();
  return optimised->count;
}

TEST(TpalDiffusionTest, TheOptimisedPaletteHoldsAtMost240Colours) {
  ThtPalette optimised;
  EXPECT_EQ(Optimise(300, &optimised), 240) << "more than 240 cubelets: exactly 240, no filling";
  EXPECT_EQ(Optimise(10, &optimised), 256) << "ten colours, completed by filling";
  ExpectEntry(optimised, 0, {0, 8, 8, 8});
}

TEST(TpalDiffusionTest, PaletteTypesAndPhotoStates) {
  cCollabMap board;
  orv_test::TableParticipant engine(
      &board, {{kIMimageType, 3}, {kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
  TdispDiffusion display(&board);
  TpalDiffusion palette(&board);
  engine.Subscribe({kIMrebuildPalette});
  EXPECT_TRUE(palette.passingThrough());
  engine.CoPutValue(kIMpaletteType, 2);
  EXPECT_EQ(engine.Value(kIMimageType), 4) << "a palette type asks for the palette image type";
  EXPECT_FALSE(palette.passingThrough());
  EXPECT_EQ(palette.palette().count, 216) << "the web palette";
  EXPECT_TRUE(std::count(engine.fHeard.begin(), engine.fHeard.end(), kIMrebuildPalette) > 0)
      << "the display asks for a new palette when the type changes";
  engine.CoPostMessage(kIMsavePhotoState);
  // Type 1 is put between the save and the restore, so that the 2 read afterwards has to come from
  // the saved state.
  engine.CoPutValue(kIMpaletteType, 1);
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(palette.paletteType(), 2);
  // States are kept by photo. Photo 2 has none, and as the type stands at 2 at this point, the 1
  // must be the fallback and not a leftover.
  engine.Set(kIMcurrentPhoto, 2);
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(palette.paletteType(), 1) << "no saved state: palette type 1";
}

}  // namespace
