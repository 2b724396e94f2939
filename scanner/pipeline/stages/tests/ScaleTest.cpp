// The two resampling stages: their step tables (worked examples and sizes
// past 65536), the pixels they compute, bypass and pass-through, what they
// answer to each control, short inputs and refused memory.
#include <gtest/gtest.h>

#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/stages/ScaleSteps.h"
#include "scanner/pipeline/stages/Tgeom.h"
#include "scanner/pipeline/stages/Timtyp.h"
#include "scanner/pipeline/stages/TscaleX.h"
#include "scanner/pipeline/stages/TscaleY.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using orv_test::MakeMap;

// Build steps through the input by spanIn x 65536 / spanOut, rounded down, and carries one input
// pixel for each 65535 in the sum. For 4 over 3 the step is 87381: 87381 - 65535 leaves 21846,
// then 43692, and the third sum, 131073, carries twice. Even the identity therefore gains 1 in its
// fraction at each entry.
TEST(ScaleStepsTest, StepsCarryOver65535AndFit64Bits) {
  struct Row {
    const char* name;
    std::int64_t spanIn, spanOut;
    std::int32_t entries;
    std::vector<std::uint32_t> fraction, advance;
  };
  const Row rows[] = {
      {"5 -> 3 pixels: step 87381", 4, 3, 3, {0, 21846, 43692}, {1, 1, 2}},
      {"10 -> 4 lines: step 174762", 8, 3, 4, {0, 43692, 21849, 6}, {2, 3, 3, 2}},
      {"identity", 2, 2, 3, {0, 1, 2}, {1, 1, 1}},
      {"the carry is 65535, not 65536", 131071, 65536, 2, {0, 1}, {2, 2}},
  };
  for (const Row& row : rows) {
    ScaleSteps steps;
    ASSERT_TRUE(steps.Build(row.spanIn, row.spanOut, row.entries)) << row.name;
    EXPECT_EQ(steps.fraction, row.fraction) << row.name;
    EXPECT_EQ(steps.advance, row.advance) << row.name;
  }
  // 100000 pixels to 3: (99999 x 65536) wraps 32 bits.
  ScaleSteps wide;
  ASSERT_TRUE(wide.Build(99999, 3, 3));
  // The product 6553534464 needs 64 bits, though the step, 2184511488, fits in 32. It splits into
  // an advance of 33333 and a fraction of 33333.
  const std::uint64_t step = 99999ull * 65536 / 3;
  // Subtracting 1 before dividing keeps a sum of exactly 65535 as a fraction; the carry comes only
  // above it.
  EXPECT_EQ(wide.advance[0], (step - 1) / 65535);
  EXPECT_EQ(wide.fraction[1], step - std::uint64_t(wide.advance[0]) * 65535);
  ScaleSteps none;
  // A zero output span would be a division by zero, and Build answers false, as it does when
  // memory is refused.
  EXPECT_FALSE(none.Build(4, 0, 3));
  orv_test::RefusedAllocation refuse(1);
  EXPECT_FALSE(none.Build(4, 3, 3));
}

// Centred tables: the first input pixel, each pixel's fraction past its
// input pixel and the move to the next; the places stay within the input.
TEST(ScaleStepsTest, CentredTablesPlaceEachPixelAtItsCentre) {
  // Pixel i lies at (i + 1/2) x in / out - 1/2, and its fraction counts in 65536ths, unlike the
  // 65535 carry above. For 3 -> 6 the first pixel would lie at -1/4 and the last at 2 1/4, so both
  // are held at an edge pixel with fraction 0. The final advance is 0 because no pixel follows.
  struct Row {
    const char* name;
    std::int64_t in, out;
    std::int64_t start;
    std::vector<std::uint32_t> fraction, advance;
  };
  const Row rows[] = {
      {"5 -> 3: 1/3, 2, 3 2/3", 5, 3, 0, {21845, 0, 43690}, {2, 1, 0}},
      {"equal counts copy", 4, 4, 0, {0, 0, 0, 0}, {1, 1, 1, 0}},
      {"3 -> 6: the ends held at the edge pixels",
       3,
       6,
       0,
       {0, 16384, 49152, 16384, 49152, 0},
       {0, 0, 1, 0, 1, 0}},
      {"10 -> 1: the middle, 4 1/2", 10, 1, 4, {32768}, {0}},
      {"600 -> 450: the last pixel at 598 5/6", 600, 450, 0, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScaleSteps steps;
    ASSERT_TRUE(steps.BuildCentred(row.in, row.out));
    EXPECT_EQ(steps.start, row.start);
    EXPECT_FALSE(steps.copyLast);
    // A row with empty lists is too long to spell out, so only its last pixel is checked below.
    if (!row.fraction.empty()) {
      EXPECT_EQ(steps.fraction, row.fraction);
      EXPECT_EQ(steps.advance, row.advance);
      continue;
    }
    // Walks from the start over the advances but the last, which leads to no further pixel: 449
    // moves end at input pixel 598.
    std::int64_t at = steps.start;
    for (std::size_t i = 0; i + 1 < steps.advance.size(); ++i) at += steps.advance[i];
    EXPECT_EQ(at, 598);
    EXPECT_EQ(steps.fraction.back(), 54613u);  // 5/6 of 65536
  }
  ScaleSteps none;
  EXPECT_FALSE(none.BuildCentred(4, 0));
  EXPECT_FALSE(none.BuildCentred(0, 4));
  orv_test::RefusedAllocation refuse(1);
  EXPECT_FALSE(none.BuildCentred(4, 3));
}

// A board with the geometry stage's values, a source and the scalers.
struct ScaleRig {
  // Source and stages meet through the one board: the geometry puts the wanted output size there
  // and the source supplies the input map. Callers link the stages themselves with a Chain, so one
  // rig serves either scaler alone or both in a row.
  ScaleRig(std::int32_t inWidth, std::int32_t inHeight, std::int32_t outWidth,
           std::int32_t outHeight, IMAGE_TYPE type = kTypeRGB16, COLLAB_VALUE preview = 0,
           std::int32_t dpi = 72)
      : engine(&board),
        geom(&board),
        map(MakeMap(type, kFormat16Bit, inWidth, inHeight, dpi)),
        source(&board, map,
               orv_test::Rows16(map,
                                [](int x, int y, int c) {
                                  // The values rise evenly in x, y and channel, so an interpolated
                                  // result can be worked out by hand. In the tests that pull
                                  // pixels the widest input is 40 x 30, whose largest value,
                                  // 39803, fits 16 bits; wider inputs would wrap.
                                  return static_cast<std::uint16_t>(1000 * x + 7 * y + 300 * c);
                                })),
        scaleX(&board),
        scaleY(&board) {
    geom.fPreview = static_cast<std::uint8_t>(preview);
    geom.putWidthHeight(outWidth, outHeight);
  }
  // Declared first because the members after it are built on its address; it is therefore also
  // destroyed last.
  cCollabMap board;
  orv_test::TableParticipant engine;
  Tgeom geom;
  TransformMap map;
  orv_test::ImageSource source;
  TscaleX scaleX;
  TscaleY scaleY;
};

// Each output pixel is the input at the place of its centre: pixel i of 3
// over 5 input pixels lies at (i + 1/2) x 5 / 3 - 1/2, that is 1/3, 2 and
// 3 2/3 input pixels.
TEST(TscaleXTest, FiveToThreePixelsTakeTheInputAtTheirCentres) {
  ScaleRig rig(5, 3, 3, 3);
  orv_test::Chain chain{&rig.source, &rig.scaleX};
  const orv_test::Pulled out = orv_test::PullAll(&rig.scaleX, 2);
  ASSERT_EQ(out.result, 0);
  ASSERT_EQ(out.map.fWidth, 3);
  ASSERT_EQ(out.lines, 3);
  auto in = [](int x, int y, int c) { return 1000 * x + 7 * y + 300 * c; };
  // The difference is negative for rising values and the shift rounds it downward, so the result
  // rounds up: between 0 and 1000 at 21845 the shift gives -334 and the pixel is 334, not 333.
  auto between = [](int a, int b, int f) { return a - (((a - b) * f) >> 16); };
  for (int y = 0; y < 3; ++y) {
    const std::uint16_t* row = out.Row16(y);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(row[c], between(in(0, y, c), in(1, y, c), 21845)) << "a third past pixel 0";
      EXPECT_EQ(row[3 + c], in(2, y, c)) << "input pixel 2";
      EXPECT_EQ(row[6 + c], between(in(3, y, c), in(4, y, c), 43690)) << "two thirds past 3";
    }
  }
}

// A point is 1/72 inch, about 4.17 pixels at 300 dpi, so 4 pixels off still bypass and 5 do not.
// 8-bit input bypasses even when half the width is asked for, and unequal resolutions prevent the
// bypass even at the exact width.
TEST(TscaleXTest, BypassWithinOnePointAndForOtherFormats) {
  struct Row {
    const char* name;
    std::int32_t requested;
    IMAGE_TYPE type;
    IMAGE_FORMAT format;
    std::int32_t yres;
    bool bypass;
  };
  const Row rows[] = {
      {"exactly the input", 300, kTypeRGB16, kFormat16Bit, 300, true},
      {"four pixels off at 300 dpi: within a point", 304, kTypeRGB16, kFormat16Bit, 300, true},
      {"five pixels off: more than a point", 305, kTypeRGB16, kFormat16Bit, 300, false},
      {"8-bit input", 150, kTypeRGB8, kFormatAny, 300, true},
      {"unequal resolutions", 300, kTypeRGB16, kFormat16Bit, 600, false},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board);
    // Subscribed before init, so that fHeard records the bypass message init sends.
    engine.Subscribe({kIMscaleXBypassed, kIMscaleXUnequalResolution});
    Tgeom geom(&board);
    geom.fPreview = 0;
    geom.putWidthHeight(row.requested, 10);
    TransformMap map = MakeMap(row.type, row.format, 300, 10);
    map.fYResolution = row.yres;
    // The source has no rows: only init and term run here and no line is pulled.
    orv_test::ImageSource source(&board, map, {});
    TscaleX scale(&board);
    orv_test::Chain chain{&source, &scale};
    ASSERT_EQ(scale.init(), 0) << row.name;
    EXPECT_EQ(scale.fBypass != 0, row.bypass) << row.name;
    const bool toldBypass =
        std::count(engine.fHeard.begin(), engine.fHeard.end(), kIMscaleXBypassed) > 0;
    EXPECT_EQ(toldBypass, row.bypass) << row.name;
    EXPECT_EQ(engine.CoGetValue(kIMscaleXInputWidth), 300);
    EXPECT_EQ(engine.CoGetValue(kIMscaleXUnequalResolution), row.yres != 300 ? 1 : 0);
    scale.term();
  }
}

// Below 72 dpi a pixel is more than a point: a final one pixel or line off
// is the scanner's rounding of its extent and passes as it is; more, or a
// preview, is scaled.
TEST(ScaleTest, AFinalOnePixelOffIsNoScale) {
  struct Row {
    const char* name;
    std::int32_t dpi, off;
    COLLAB_VALUE preview;
    bool scaled;
  } rows[] = {
      {"a final one pixel more at 50 dpi", 50, 1, 0, false},
      {"a final one pixel less at 50 dpi", 50, -1, 0, false},
      {"a final two pixels more at 50 dpi", 50, 2, 0, true},
      {"a preview one pixel more at 50 dpi", 50, 1, 1, true},
      {"a final one pixel more at 72 dpi", 72, 1, 0, false},
  };
  for (const Row& row : rows) {
    ScaleRig rig(20, 20, 20 + row.off, 20 + row.off, kTypeRGB16, row.preview, row.dpi);
    orv_test::Chain chain{&rig.source, &rig.scaleX, &rig.scaleY};
    const orv_test::Pulled out = orv_test::PullAll(&rig.scaleY, 5);
    ASSERT_EQ(out.result, 0) << row.name;
    EXPECT_EQ(out.map.fWidth, row.scaled ? 20 + row.off : 20) << row.name;
    EXPECT_EQ(out.lines, row.scaled ? 20 + row.off : 20) << row.name;
  }
}

TEST(TscaleYTest, TenToFourLinesAndTheHeightOfAShortInput) {
  ScaleRig rig(3, 10, 3, 4, kTypeGray16);
  orv_test::Chain chain{&rig.source, &rig.scaleY};
  const orv_test::Pulled out = orv_test::PullAll(&rig.scaleY, 3);
  ASSERT_EQ(out.result, 0);
  ASSERT_EQ(out.lines, 4);
  // Line k at (k + 1/2) x 10 / 4 - 1/2: lines 0.75, 3.25, 5.75 and 8.25.
  const int first[] = {0, 3, 5, 8};
  const int fraction[] = {49152, 16384, 49152, 16384};
  for (int k = 0; k < 4; ++k) {
    const int c = 7 * first[k];
    const int b = 7 * (first[k] + 1);
    EXPECT_EQ(out.Row16(k)[0], c - (((c - b) * fraction[k]) >> 16)) << k;
  }

  ScaleRig shortRig(3, 10, 3, 4, kTypeGray16);
  orv_test::Chain shortChain{&shortRig.source, &shortRig.scaleY};
  // The source holds only 5 of its 10 rows.
  orv_test::ImageSource half(&shortRig.board, MakeMap(kTypeGray16, kFormat16Bit, 3, 10, 72),
                             std::vector<std::uint8_t>(6 * 5, 1));
  // Takes the place of the source that the chain connected. The new one still announces 10 lines
  // but has data for 5, so the true height is known only at the end and is read from the map after
  // term.
  shortRig.scaleY.connectInput(&half);
  const orv_test::Pulled cut = orv_test::PullAll(&shortRig.scaleY, 3);
  EXPECT_EQ(cut.termMap.fHeight, 2) << "4 x 5 / 10";
}

// Twelve lines to three: the last line lies at 9.5 and needs lines 9 and
// 10 only; line 11 is still read, so that the source sees its end.
TEST(TscaleYTest, TheInputIsReadToItsEndAfterTheLastLine) {
  // With a band of 1 the last output line is pulled on its own; with 3 the whole image comes in
  // one call. The source must be drained either way.
  for (const std::int32_t band : {1, 3}) {
    ScaleRig rig(3, 12, 3, 3, kTypeGray16);
    orv_test::Chain chain{&rig.source, &rig.scaleY};
    const orv_test::Pulled out = orv_test::PullAll(&rig.scaleY, band);
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.lines, 3);
    // Halfway between 63 and 70: the shift turns -3.5 into -4, which gives 67.
    EXPECT_EQ(out.Row16(2)[0], 7 * 9 - (((7 * 9 - 7 * 10) * 32768) >> 16));
    EXPECT_EQ(rig.source.fDelivered, 12) << band;
  }
}

// The window of input lines has to survive from one call to the next. Bands of 1 carry it over at
// each line, bands of 7 leave a short second band of 4, and 20 asks for more than the 11 lines
// there are.
TEST(ScaleTest, BandHeightsGiveTheSameImage) {
  std::vector<std::uint8_t> reference;
  for (std::int32_t band : {1, 7, 20}) {
    ScaleRig rig(40, 30, 17, 11);
    orv_test::Chain chain{&rig.source, &rig.scaleX, &rig.scaleY};
    const orv_test::Pulled out = orv_test::PullAll(&rig.scaleY, band);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.map.fWidth, 17);
    EXPECT_EQ(out.lines, 11) << band;
    // The first band height sets the reference and passes trivially; the later ones are measured
    // against it.
    if (reference.empty()) reference = out.rows;
    EXPECT_EQ(out.rows, reference) << band;
  }
}

// init answers 22 for an input under 3 pixels or lines in the stage's own direction, and 2 for
// refused memory. The vertical stage is refused twice, since its second allocation is the window
// of lines, after the tables.
TEST(ScaleTest, TinyMapsAndRefusedMemory) {
  struct Row {
    const char* name;
    std::int32_t width, height, outWidth, outHeight;
    bool xStage;
    int refuse;
    std::int16_t answer;
  };
  const Row rows[] = {
      {"x: input narrower than 3", 2, 10, 20, 10, true, 0, 22},
      {"y: input lower than 3", 10, 2, 10, 20, false, 0, 22},
      {"x: tables refused", 10, 10, 20, 10, true, 1, 2},
      {"y: tables refused", 10, 10, 10, 20, false, 1, 2},
      {"y: window refused", 10, 10, 10, 20, false, 2, 2},
  };
  for (const Row& row : rows) {
    ScaleRig rig(row.width, row.height, row.outWidth, row.outHeight);
    // The cast gives both branches of the conditional a common type; the two scalers' pointers
    // would not convert to each other.
    Transform* stage = row.xStage ? static_cast<Transform*>(&rig.scaleX) : &rig.scaleY;
    orv_test::Chain chain{&rig.source, stage};
    std::unique_ptr<orv_test::RefusedAllocation> refuse;
    // Armed after the rig and chain are built, so the count starts with what init allocates.
    if (row.refuse > 0) refuse = std::make_unique<orv_test::RefusedAllocation>(row.refuse);
    EXPECT_EQ(stage->init(), row.answer) << row.name;
    stage->term();
  }
  // A work buffer refused while pulling.
  ScaleRig rig(10, 10, 20, 10);
  orv_test::Chain chain{&rig.source, &rig.scaleX};
  ASSERT_EQ(rig.scaleX.init(), 0);
  TransformMap map = *rig.scaleX.getOutputMap();
  Tbuffer out(&map);
  ASSERT_TRUE(out.resize(4));
  // The output buffer already has its memory, so the refusal falls on the work buffer that
  // getImage asks for. The answer is 2, as from init.
  orv_test::RefusedAllocation refuse(1);
  std::int32_t count = 4;
  EXPECT_EQ(rig.scaleX.getImage(&count, &out), 2);
  rig.scaleX.term();
}

// In bypass the scalers answer 2 to each control tried. When they resample they answer 3 to the
// half control and 1 to the others.
TEST(ScaleTest, AnswersToEachControlKind) {
  struct Row {
    const char* stage;
    const char* control;
    bool bypass;
    std::int16_t answer;
  };
  // The scalers' answers before and after a geometry control made them
  // delegated, in bypass (pass-through) and not.
  const Row rows[] = {
      {"x", "half", true, 2},   {"x", "half", false, 3}, {"x", "imtyp", true, 2},
      {"x", "imtyp", false, 1}, {"x", "none", false, 1}, {"y", "half", true, 2},
      {"y", "half", false, 3},  {"y", "lut", true, 2},   {"y", "lut", false, 1},
  };
  for (const Row& row : rows) {
    ScaleRig rig(300, 300, 300, 300);
    const std::string control = row.control;
    // For "none" the pointer stays null, and delegateToHW is called with no control at all.
    std::unique_ptr<TscanControl> offer;
    if (control == "half") offer = std::make_unique<ThalfControl>();
    if (control == "imtyp") offer = std::make_unique<TimtypControl>();
    if (control == "lut") offer = std::make_unique<TlutControl>();
    std::int16_t answer;
    if (std::string(row.stage) == "x") {
      // The horizontal stage has its flag set by hand and needs no init, while the vertical one
      // gets there through a real init: 300 lines to 300 pass through, 300 to 600 do not.
      rig.scaleX.fBypass = row.bypass ? 1 : 0;
      answer = rig.scaleX.delegateToHW(offer.get());
    } else {
      orv_test::Chain chain{&rig.source, &rig.scaleY};
      // Replaces the size the rig put; it has to come before init, which decides on passing
      // through.
      rig.geom.putWidthHeight(300, row.bypass ? 300 : 600);
      ASSERT_EQ(rig.scaleY.init(), 0);
      EXPECT_EQ(rig.scaleY.passingThrough(), row.bypass);
      answer = rig.scaleY.delegateToHW(offer.get());
      rig.scaleY.term();
    }
    EXPECT_EQ(answer, row.answer) << row.stage << " " << row.control << " " << row.bypass;
  }
}

TEST(ScaleTest, TheGeometryControlAgainstTheScannersLimits) {
  struct Row {
    const char* name;
    std::int32_t requested;  // pixels over 900 units (3 inches)
    std::int32_t minRes, maxRes;
    std::vector<std::int32_t> list;
    COLLAB_VALUE optical;
    std::int32_t width;  // the control's pixel width after the answer
    bool resample;
  };
  // The width over 3 inches gives the resolution asked for. 90 pixels are 30 dpi, raised to the
  // minimum of 50, or 150 pixels; 6000 are 2000 dpi, cut to 1200, or 3600; 2700 are 900 dpi, cut
  // to the optical 600, or 1800. 1200 pixels are 400 dpi, between the listed 300 and 600: the
  // width stays and the stage resamples.
  const Row rows[] = {
      {"the scanner's own resolution", 900, 50, 1200, {150, 300, 600}, 1200, 900, false},
      {"below the minimum", 90, 50, 1200, {}, 1200, 150, true},
      {"above the maximum", 6000, 50, 1200, {}, 4800, 3600, true},
      {"between two listed resolutions", 1200, 50, 1200, {300, 600}, 1200, 1200, true},
      {"above the optical resolution", 2700, 50, 2400, {}, 600, 1800, true},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(
        &board, {{kIMpercentScale, DoubleToFix(100)}, {kIMhwOpticalResolution, row.optical}});
    Tgeom geom(&board);
    Timtyp imtyp(&board);
    geom.putResolution(300);
    geom.putWidthHeight(row.requested, 100);
    TscaleX scale(&board);
    TgeomControl control;
    control.extentX = 900;
    control.minResX = row.minRes;
    control.maxResX = row.maxRes;
    control.xResListSize = static_cast<std::int32_t>(row.list.size());
    for (std::size_t i = 0; i < row.list.size(); ++i) control.xResList[i] = row.list[i];
    EXPECT_EQ(scale.delegateToHW(&control), 2) << row.name;
    EXPECT_EQ(control.resX, 300) << row.name;
    EXPECT_EQ(control.width, row.width) << row.name;
    // No init runs here, so the flag is read straight after the geometry control was answered.
    EXPECT_EQ(scale.fBypass == 0, row.resample) << row.name;
    ThalfControl half;
    // The answer to a later control follows that decision: 3 when the stage will resample, 2 when
    // it is bypassed, as in the table of the case above.
    EXPECT_EQ(scale.delegateToHW(&half), row.resample ? 3 : 2) << row.name;
  }
}

}  // namespace
