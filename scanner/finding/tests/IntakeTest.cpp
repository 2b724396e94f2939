// The parameter store, the facade's run and the strip intake: the table's
// bounds and widths, bands of 100 lines from strips of any size, 16 to 8
// bits, grey widened, and the decimation to the analysis resolution.

#include "scanner/finding/RollingBuffer.h"
#include "scanner/finding/SegScaleImage.h"
#include "scanner/finding/tests/FindingTestSupport.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/ScriptedGridane.h"

#include <numeric>

namespace {

using namespace finding_test;
using orv::finding::cDataCollab;
using orv::finding::RegionTypedef;
using orv::finding::VardeenImpl;

// Checks the way from raw strips to the analysis image, first piece by piece (parameter table,
// band buffer, scaler, sample converters) and then through whole engine runs. The parameter table
// is state shared by the engines and the cDataCollab objects alike, so a test can write ids
// through one and read them through another. Order matters: size, resolution and depth go into the
// table before Init, strips follow Init, and regions are read after DoAnalysis. The later tests
// cover the edges of that order: intake before Init, surplus lines, bad indices, unsupported
// depths and refused allocations.
class IntakeTest : public FindingTest {};

TEST_F(IntakeTest, TheTableKeepsIdsZeroToNinetyNineAndIgnoresOthers) {
  cDataCollab table;
  struct Row {
    std::int32_t id;
    std::int64_t stored;
    std::int32_t value;
    std::int64_t whole;
  };
  const Row rows[] = {
      {99, 7, 7, 7},
      {0, 5, 5, 5},
      {100, 7, 0, 0},
      {-1, 7, 0, 0},
      {-100, 7, 0, 0},
      {12, -5, -5, -5},
      {13, 0x1'0000'0005LL, 5, 5},  // a value keeps its low 32 bits
  };
  for (const Row& row : rows) {
    // The put returns its argument even for an id it ignores, so its result does not tell whether
    // anything was stored; only reading back does. Id 100 given 7 returns 7 and then reads as 0.
    EXPECT_EQ(table.CoPutValue(row.id, row.stored), row.stored) << row.id;
    EXPECT_EQ(table.CoGetValue(row.id), row.value) << row.id;
    // The whole slot is read here: -5 comes back as -5, so the 32-bit value is sign-extended, and
    // 0x1'0000'0005 comes back as 5, so the high half is already gone after the put.
    EXPECT_EQ(table.CoGetPtr(row.id), row.whole) << row.id;
  }
  // Needs more than 32 bits, so a put or get that narrowed it would lose 0x7FFF'1234 and fail the
  // comparison.
  const std::int64_t wide = 0x7FFF'1234'5678'9ABCLL;
  EXPECT_EQ(table.CoPutPtr(50, wide), wide);
  EXPECT_EQ(table.CoGetPtr(50), wide);
  EXPECT_EQ(table.CoPutPtr(100, wide), wide);
  EXPECT_EQ(table.CoGetPtr(100), 0);
}

TEST_F(IntakeTest, PointerIdsTravelWholeAndValuesSignExtendedThroughTheEngine) {
  VardeenImpl engine;
  // The low half, 0x56789AB0, has its top bit clear, so a narrowed copy reads as a positive
  // number. Sign extension is therefore left to the -3 further down.
  const std::intptr_t pointer = std::intptr_t(0x7FFF'1234'5678'9AB0LL);
  // These ids carry addresses, which are useless once cut to 32 bits. The list has gaps, so it
  // must be matched id by id and not as a range.
  for (std::int32_t id : {37, 38, 39, 40, 43, 44, 68, 69, 74, 77, 78}) {
    engine.SetParameter(id, pointer);
    EXPECT_EQ(engine.GetParameter(id), pointer) << id;
  }
  // Several of these sit right beside pointer ids: 36 before 37, 41 after 40, 73 before 74, 79
  // after 78. A range check in place of the exact list would let them through whole.
  for (std::int32_t id : {1, 2, 8, 36, 41, 66, 73, 79, 99}) {
    engine.SetParameter(id, pointer);
    EXPECT_EQ(engine.GetParameter(id), std::intptr_t(std::int32_t(0x56789AB0))) << id;
    // A table object made on the spot reads what the engine stored, which shows that both work on
    // the same storage.
    EXPECT_EQ(cDataCollab().CoGetPtr(id), std::int32_t(0x56789AB0)) << id;
    engine.SetParameter(id, -3);
    EXPECT_EQ(engine.GetParameter(id), -3) << id;
  }
  for (std::int32_t id : {-1, 100, 1000}) {
    engine.SetParameter(id, 9);
    EXPECT_EQ(engine.GetParameter(id), 0) << id;
  }
  // A second engine sees what the first left.
  engine.SetParameter(66, 231);
  // Constructed after the put, so a constructor that cleared the table would fail here.
  VardeenImpl second;
  EXPECT_EQ(second.GetParameter(66), 231);
}

TEST_F(IntakeTest, ABandFillsDuringTheThirdStripOfThirtySevenLines) {
  const std::int32_t lineBytes = 4;
  orv::finding::RollingBuffer buffer(500, lineBytes, 3);
  std::vector<std::uint8_t> strip(37 * lineBytes);
  std::uint8_t* band = nullptr;
  std::int32_t lines = 0;
  std::vector<int> fullAt;
  for (int s = 0; s < 6; ++s) {
    for (std::size_t i = 0; i < strip.size(); ++i) strip[i] = std::uint8_t(s * 37 + i / lineBytes);
    buffer.FillBuffer(strip.data(), 37);
    while (buffer.BufferReadyToProcess()) {
      // Taking the band also uses it up; otherwise the loop condition would stay true and the next
      // band would not start 100 lines further on.
      buffer.GetBuffer(band, lines);
      EXPECT_EQ(lines, 100);
      // The band starts with the line after the last band's.
      EXPECT_EQ(band[0], std::uint8_t(fullAt.size() * 100));
      fullAt.push_back(s);
    }
  }
  // After strip 2 there are 111 lines: one band goes and 11 stay. Three more strips make 122 after
  // strip 5: the second band goes and 22 stay.
  EXPECT_EQ(fullAt, (std::vector<int>{2, 5}));
  buffer.GetBuffer(band, lines);
  EXPECT_EQ(lines, 6 * 37 - 200);
  EXPECT_EQ(band[0], 200);
  // Strips of one line: the band is full at its 100th line, not before.
  orv::finding::RollingBuffer single(500, lineBytes, 3);
  const std::vector<std::uint8_t> one(lineBytes, 1);
  for (int line = 1; line <= 100; ++line) {
    single.FillBuffer(one.data(), 1);
    EXPECT_EQ(single.BufferReadyToProcess(), line == 100) << line;
  }
}

TEST_F(IntakeTest, TheAnalysisGeometryFollowsTheResolution) {
  struct Row {
    std::int32_t resolution, width, height;
    std::int32_t analysis, analysisWidth, analysisHeight, scale1000;
  };
  // The scale is the analysis resolution over the scan's, and sizes are rounded down: 1200 dpi
  // gives 75 / 1200 = 0.0625, so 1000 pixels become 62, 100 lines become 6 and the scale in
  // thousandths is 62.
  const Row rows[] = {
      {300, 2550, 3508, 75, 637, 877, 250}, {1200, 1000, 100, 75, 62, 6, 62},
      {150, 1275, 1754, 75, 637, 877, 500}, {75, 640, 480, 75, 640, 480, 1000},
      {50, 425, 584, 50, 425, 584, 1000},   {72, 612, 792, 72, 612, 792, 1000},
  };
  for (const Row& row : rows) {
    cDataCollab table;
    table.CoPutValue(5, row.resolution);
    table.CoPutValue(2, row.width);
    table.CoPutValue(3, row.height);
    // Id 30 is both input and output. It goes in as the wanted 75 and Init replaces it with the
    // resolution really used, since a scan below 75 is not enlarged: the 50 dpi row reads back 50.
    table.CoPutValue(30, 75);
    orv::finding::SegScaleImage scaler;
    EXPECT_EQ(scaler.Init(), 0);
    EXPECT_EQ(table.CoGetValue(30), row.analysis) << row.resolution;
    EXPECT_EQ(table.CoGetValue(31), row.analysisWidth) << row.resolution;
    EXPECT_EQ(table.CoGetValue(32), row.analysisHeight) << row.resolution;
    EXPECT_EQ(table.CoGetValue(33), row.scale1000) << row.resolution;
  }
}

TEST_F(IntakeTest, DecimationKeepsEveryStepthLineAndPixel) {
  struct Row {
    std::int32_t resolution;
    std::int32_t step;
  };
  // The step is the resolution over 75. At 60 dpi the scan is already coarser than that, so the
  // step stays 1.
  for (const Row row : {Row{300, 4}, Row{150, 2}, Row{75, 1}, Row{60, 1}}) {
    cDataCollab table;
    const std::int32_t width = 40, lines = 20;
    table.CoPutValue(5, row.resolution);
    table.CoPutValue(2, width);
    table.CoPutValue(3, lines);
    table.CoPutValue(30, 75);
    orv::finding::SegScaleImage scaler;
    scaler.Init();
    std::vector<std::uint8_t> band(std::size_t(width) * lines * 3);
    for (std::int32_t y = 0; y < lines; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        // The first channel carries the line and the second the column, so an output pixel tells
        // which input pixel it came from.
        band[(std::size_t(y) * width + x) * 3] = std::uint8_t(y);
        band[(std::size_t(y) * width + x) * 3 + 1] = std::uint8_t(x);
      }
    }
    std::int32_t out = 0;
    // Source and target are the same buffer, which holds the scaler to writing only over pixels it
    // has already read.
    scaler.ScaleBuffer(band.data(), band.data(), out, lines);
    ASSERT_EQ(out, lines / row.step) << row.resolution;
    const std::int32_t outWidth = width / row.step;
    for (std::int32_t y = 0; y < out; ++y) {
      for (std::int32_t x = 0; x < outWidth; ++x) {
        // The step-th, 2 step-th … line and pixel (counting from 1).
        EXPECT_EQ(band[(std::size_t(y) * outWidth + x) * 3], (y + 1) * row.step - 1);
        EXPECT_EQ(band[(std::size_t(y) * outWidth + x) * 3 + 1], (x + 1) * row.step - 1);
      }
    }
  }
}

TEST_F(IntakeTest, ASecondInitTakesTheNewGeometry) {
  // The engine initialises its scaler again at the end of an intake: a run
  // after that decimates by the new step, never the first one.
  cDataCollab table;
  const std::int32_t width = 40;
  std::vector<std::uint8_t> line(std::size_t(width) * 3);
  // One scaler serves all three passes, so a step or line counter left over from the previous Init
  // would show.
  orv::finding::SegScaleImage scaler;
  for (const std::int32_t step : {4, 2, 1}) {
    table.CoPutValue(5, 75 * step);
    table.CoPutValue(2, width);
    // A page exactly one step high gives a single output line, taken from the last input line.
    table.CoPutValue(3, step);
    table.CoPutValue(30, 75);
    scaler.Init();
    std::vector<std::uint8_t> band(std::size_t(width) * std::size_t(step) * 3);
    for (std::int32_t x = 0; x < width * step; ++x) band[std::size_t(x) * 3 + 1] = std::uint8_t(x);
    std::int32_t out = 0;
    scaler.ScaleBuffer(band.data(), band.data(), out, step);
    ASSERT_EQ(out, 1) << step;
    ASSERT_EQ(scaler.outWidth(), width / step) << step;
    for (std::int32_t x = 0; x < width / step; ++x) {
      EXPECT_EQ(band[std::size_t(x) * 3 + 1], (step - 1) * width + (x + 1) * step - 1) << step;
    }
  }
}

TEST_F(IntakeTest, EveryLineHoldsExactlyTheAnalysisWidth) {
  // A marker beyond the line shows any pixel written past it.
  for (std::int32_t resolution : {72,  75,  76,  96,  100, 110, 133,  150,  200,  240,  300,
                                  333, 360, 400, 600, 720, 800, 1200, 1600, 2400, 3200, 4800}) {
    // Widths up to 64 are taken one by one, then every seventh, which keeps the remainders varied
    // for the larger widths.
    for (std::int32_t width = 1; width <= 3000; width += (width < 64 ? 1 : 7)) {
      cDataCollab table;
      table.CoPutValue(5, resolution);
      table.CoPutValue(2, width);
      table.CoPutValue(3, 1);
      table.CoPutValue(30, 75);
      orv::finding::SegScaleImage scaler;
      scaler.Init();
      // Init publishes the width in id 31, and the scaler's own stepping must come to the same
      // count, also for uneven ratios: at 100 dpi 10 pixels scale to 7.5, so 7 are due.
      const std::int32_t expected = table.CoGetValue(31);
      std::vector<std::uint8_t> in(std::size_t(width) * 3, 7);
      // Enough lines to emit one.
      const std::int32_t lines = resolution / 75 + 2;
      std::vector<std::uint8_t> source(in.size() * lines, 7);
      // Sized for one output line per input line, which is what 75 dpi makes. The 3 extra bytes
      // keep out[written] inside the vector in that case.
      std::vector<std::uint8_t> out(std::size_t(expected) * 3 * lines + 3, 0xEE);
      std::int32_t made = 0;
      scaler.ScaleBuffer(out.data(), source.data(), made, lines);
      ASSERT_GE(made, 1) << resolution << " " << width;
      const std::size_t written = std::size_t(expected) * 3 * made;
      ASSERT_EQ(out[written], 0xEE) << resolution << " dpi, width " << width;
      // A line that came out too short would leave the 0xEE fill in the middle, where a 7 is due.
      for (std::size_t i = 0; i < written; ++i) {
        ASSERT_EQ(out[i], 7) << resolution << " dpi, width " << width << " byte " << i;
      }
    }
  }
}

TEST_F(IntakeTest, SixteenBitSamplesKeepTheirHighByteAndGreyIsWidened) {
  // The low byte of 200 tells cutting from rounding: rounding 18 * 256 + 200 would give 19,
  // cutting gives 18.
  const std::uint16_t grey[2] = {std::uint16_t(18 * 256 + 200), 0xFFFF};
  std::uint16_t wide[6] = {};
  orv::finding::ConvertGray16ToColor48(wide, grey, 2, 1);
  std::uint8_t out[6] = {};
  EXPECT_EQ(orv::finding::Convert16To8(out, wide, 2, 1), 2);
  EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{18, 18, 18, 255, 255, 255}));
  // In place.
  std::uint16_t colour[3] = {0x0102, 0x0304, 0xFF05};
  auto* bytes = reinterpret_cast<std::uint8_t*>(colour);
  // Sample i sits in bytes 2i and 2i + 1 and goes to byte i, so a forward pass does not overwrite
  // a sample still to be read.
  orv::finding::Convert16To8(bytes, colour, 1, 1);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 3), (std::vector<int>{1, 3, 255}));
}

// A picture whose pixels say where they are.
orv_scan_images::Picture Coded(int width, int height, double dpi) {
  orv_scan_images::Picture p(width, height, 3, 16, dpi);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      p.at(x, y, 0) = std::uint16_t((x * 7 + y * 3) * 64);
      p.at(x, y, 1) = std::uint16_t(y * 200);
      p.at(x, y, 2) = std::uint16_t(x * 300);
    }
  }
  return p;
}

// Runs a fresh engine over the picture and returns its finished analysis image. The scan is
// described before Init because Init derives the geometry from it. Depth 8 feeds one sample per
// pixel, other depths three.
std::vector<std::uint8_t> AnalysisImage(const orv_scan_images::Picture& p, std::int32_t strip,
                                        std::int32_t depth = 24) {
  VardeenImpl engine;
  Scan scan;
  scan.width = p.width;
  scan.height = p.height;
  scan.resolution = std::int32_t(p.resolution);
  scan.depth = depth;
  Describe(engine, scan);
  engine.Init();
  Feed(engine, Samples16(p, depth), p.width, p.height, depth == 8 ? 1 : 3, strip);
  return FinishedAnalysisImage(engine);
}

TEST_F(IntakeTest, AnyStripSizeGivesTheSameAnalysisImage) {
  for (const double dpi : {150.0, 300.0, 75.0}) {
    const orv_scan_images::Picture picture = Coded(123, 450, dpi);
    const std::vector<std::uint8_t> whole = AnalysisImage(picture, 0);
    // Two empty images would compare equal, so the reference must hold something.
    ASSERT_FALSE(whole.empty());
    // Strips of 100 match the band exactly, 101 leaves one line over each time, and 1 and 37 fill
    // a band from many strips. The 450 lines also end in a part band of 50.
    for (std::int32_t strip : {1, 37, 100, 101}) {
      EXPECT_EQ(AnalysisImage(picture, strip), whole) << dpi << " dpi in strips of " << strip;
    }
  }
}

TEST_F(IntakeTest, ConvertingOnlyTheKeptPixelsGivesWhatConvertingAllGives) {
  // With the "bitmaps" switch the engine keeps the whole 8-bit input and so
  // converts every pixel before scaling; without it only the kept ones.
  for (const std::int32_t depth : {24, 8}) {
    // 150 and 300 dpi have whole steps of 2 and 4. 100 dpi has a ratio of 4 to 3, so the kept
    // pixels are unevenly spaced.
    for (const double dpi : {150.0, 300.0, 100.0}) {
      const orv_scan_images::Picture picture = Coded(157, 230, dpi);
      // Set anew on each pass, since the pass before ended with "bitmaps" on.
      SetSwitches({});
      const std::vector<std::uint8_t> kept = AnalysisImage(picture, 37, depth);
      SetSwitches({{"bitmaps", 1}});
      EXPECT_EQ(AnalysisImage(picture, 37, depth), kept) << depth << " bits at " << dpi;
    }
  }
}

TEST_F(IntakeTest, GreyInputIsWidenedAndItsRegionsAreGrey) {
  orv::finding::VardeenImpl engine;
  Scan scan;
  scan.width = 100;
  scan.height = 80;
  scan.depth = 8;
  scan.analysisMode = 3;
  Describe(engine, scan);
  engine.Init();
  // The described depth was 8. After Init id 4 reads 24, because the lines are widened to three
  // channels, and id 36 remembers that the input was grey.
  EXPECT_EQ(engine.GetParameter(4), 24);
  EXPECT_EQ(engine.GetParameter(36), 1);
  const std::vector<std::uint16_t> lines(100 * 80, 18 * 256);
  Feed(engine, lines, 100, 80, 1, 37);
  engine.DoAnalysis();
  const std::vector<RegionTypedef> regions = Regions(engine);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].uiImageType, 2);
}

TEST_F(IntakeTest, TheHeightFollowsTheLinesReceivedAndSurplusLinesAreDropped) {
  struct Row {
    std::int32_t announced, sent;
    std::int32_t rows;  // analysis rows the finder holds
  };
  // At half scale 300 lines give 150 rows. With 200 announced the finder stops at 100 rows, while
  // id 3 still reports the 300 lines received.
  for (const Row row : {Row{400, 300, 150}, Row{300, 300, 150}, Row{200, 300, 100}}) {
    orv::finding::VardeenImpl engine;
    Scan scan;
    scan.width = 60;
    scan.height = row.announced;
    scan.analysisMode = 3;
    Describe(engine, scan);
    engine.Init();
    const std::vector<std::uint16_t> samples(std::size_t(60) * row.sent * 3, 0x8000);
    Feed(engine, samples, 60, row.sent, 3, 37);
    // Ends the intake by hand so that the height and row count can be read before the analysis;
    // DoAnalysis must then cope with an intake already finished.
    engine.FinishIntake();
    EXPECT_EQ(engine.GetParameter(3), row.sent) << row.announced;
    EXPECT_EQ(engine.finder().rowsAppended(), row.rows) << row.announced;
    engine.DoAnalysis();
    const std::vector<RegionTypedef> regions = Regions(engine);
    ASSERT_EQ(regions.size(), 1u);
    // The bottom is the last row scaled back to the scan: 149 / 0.5 = 298 for 150 rows, 198 for
    // 100.
    EXPECT_EQ(regions[0].bottom, std::int32_t((row.rows - 1) / 0.5f)) << row.announced;
  }
}

TEST_F(IntakeTest, BeforeInitNothingIsTakenAndTheRegionIsLeftAlone) {
  orv::finding::VardeenImpl engine;
  const std::vector<std::uint16_t> samples(300, 1);
  // The 5 lines are reported as taken although nothing is kept, so a caller counting lines simply
  // goes on.
  EXPECT_EQ(engine.ImageStrip16(samples.data(), 5), 5);
  engine.DoAnalysis();
  RegionTypedef region;
  // 11 and 9 differ from the default region's 0 and 3, so a region that was reset rather than left
  // alone would show.
  region.left = 11;
  region.uiImageType = 9;
  engine.GetRegion(0, &region);
  EXPECT_EQ(region.left, 11);
  EXPECT_EQ(region.uiImageType, 9);
}

TEST_F(IntakeTest, OutOfRangeIndicesGiveTheDefaultRegion) {
  orv::finding::VardeenImpl engine;
  Scan scan;
  scan.width = 60;
  scan.height = 60;
  scan.analysisMode = 3;
  Describe(engine, scan);
  engine.Init();
  Feed(engine, std::vector<std::uint16_t>(60 * 60 * 3, 0x8000), 60, 60, 3, 0);
  engine.DoAnalysis();
  // With a single region index 0 is the only valid one, which makes 1 the first index past the
  // end.
  ASSERT_EQ(engine.GetParameter(9), 1);
  for (std::int32_t index : {1, -1, 7}) {
    RegionTypedef region;
    region.left = 5;
    engine.GetRegion(index, &region);
    EXPECT_EQ(region.left, 0) << index;
    EXPECT_EQ(region.right, 0) << index;
    EXPECT_EQ(region.uiImageType, 3) << index;
  }
}

TEST_F(IntakeTest, ADepthTheEngineDoesNotTakeAndRefusedBuffersGiveTheWholeBed) {
  struct Row {
    const char* name;
    std::int32_t depth;
    int refuse;  // the nth allocation at Init refused (0: none)
  };
  const Row rows[] = {{"grey as 4 bits", 4, 0},
                      {"16 bits", 16, 0},
                      {"band refused", 24, 1},
                      {"work buffer refused", 24, 2},
                      {"analysis image refused", 24, 3}};
  // The zoning answers a photo: a run that took its strips would give it.
  orv_test::GridaneScriptData photo;
  photo.answers["CropToRectangle"] = {0, {orv_test::PhotoRegion(10, 10, 60, 60)}};
  orv_test::GridaneScript script(photo);
  for (const Row& row : rows) {
    orv::finding::VardeenImpl engine;
    Scan scan;
    scan.model = "Z950";
    scan.width = 300;
    scan.height = 300;
    scan.depth = row.depth;
    Describe(engine, scan);
    {
      std::unique_ptr<orv_test::RefusedAllocation> refuse;
      // Created right before Init, so the count starts with Init's own allocations, and destroyed
      // right after, so intake and analysis allocate normally.
      if (row.refuse != 0) refuse = std::make_unique<orv_test::RefusedAllocation>(row.refuse);
      engine.Init();
      if (refuse) {
        // Had Init made fewer allocations than the row's number, nothing would have been refused
        // and the row would prove nothing.
        EXPECT_TRUE(refuse->Refused()) << row.name;
      }
    }
    const std::vector<std::uint16_t> samples(std::size_t(300) * 300 * 3, 0x4000);
    Feed(engine, samples, 300, 300, 3, 37);
    engine.DoAnalysis();
    const std::vector<RegionTypedef> regions = Regions(engine);
    ASSERT_EQ(regions.size(), 1u) << row.name;
    EXPECT_EQ(regions[0].left, 0) << row.name;
    // The 300 pixels are 150 at half scale; the last one, 149, scales back to 298.
    EXPECT_EQ(regions[0].right, std::int32_t(149 / 0.5f)) << row.name;
    EXPECT_EQ(regions[0].bottom, std::int32_t(149 / 0.5f)) << row.name;
  }
}

}  // namespace
