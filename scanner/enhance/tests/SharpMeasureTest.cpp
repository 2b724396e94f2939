// The sharpness measurement: its filters, its sampling of the image, the
// result's fall-backs and when it measures at all.

#include "scanner/enhance/IIRfilt.h"
#include "scanner/enhance/TsharpMeasure.h"
#include "scanner/enhance/sharpMeasure.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/CollabMessages.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using orv_enhance_test::Bands;
using orv_enhance_test::Make;
using orv_enhance_test::Picture;
using orv_test::TableParticipant;

// A board on which an automatic sharpening stage at level 2 is present.
struct Board {
  Board()
      : values(&map, {{kIMautoSharpenPresent, 1},
                      {kIMsharpenLevel, 2},
                      {kIMcopyScanEnabled, 0},
                      {kIMadfEnabled, 0},
                      {kIMimageType, 3}}) {}
  cCollabMap map;
  TableParticipant values;
};

// The measured sharpness of a picture, after its last line.
float Measured(const Picture& p, Board& board, bool* complete = nullptr) {
  TsharpMeasure stage(&board.map);
  orv_test::ImageSource source(&board.map, p.map, p.rows);
  stage.connectInput(&source);
  EXPECT_EQ(stage.init(), 0);
  Tbuffer buffer(stage.getOutputMap());
  EXPECT_TRUE(buffer.resize(13));
  std::vector<std::uint8_t> rows;
  for (;;) {
    std::int32_t count = 13;
    EXPECT_EQ(stage.getImage(&count, &buffer), 0);
    if (count <= 0) break;
    rows.insert(rows.end(), buffer.data(), buffer.data() + count * p.map.fBytesPerRow);
  }
  EXPECT_EQ(rows, p.rows);  // the lines pass unchanged
  const float result = stage.fResult;
  if (complete != nullptr) *complete = stage.fComplete;
  EXPECT_EQ(stage.term(), 0);
  EXPECT_EQ(stage.fResult, TsharpMeasure::kUnmeasured);
  stage.connectInput(nullptr);
  return result;
}

// A checkerboard of `period`-pixel squares whose edges rise over `ramp`
// pixels.
Picture Edges(IMAGE_TYPE type, int size, int period, int ramp) {
  return Make(type, size, size, [=](int x, int y, int c) {
    auto level = [&](int v) {
      const int phase = v % (2 * period);
      if (phase < ramp) return phase * 1000 / ramp;
      if (phase < period) return 1000;
      if (phase < period + ramp) return 1000 - (phase - period) * 1000 / ramp;
      return 0;
    };
    return 8000 + 50 * level(x) * level(y) / 1000 + 500 * c;
  });
}

TEST(IIRfiltTest, PrimingFeedsTheLowPassOnlyTheLastThreeDifferences) {
  IIRfilt f;
  // The only step lies in the first difference: the low-pass never sees it.
  f.init(0, 60000, 60000, 60000, 60000, 60000, 60000);
  EXPECT_EQ(f.lowPass[0], 0.0f);
  EXPECT_EQ(f.lowPass[1], 0.0f);
  EXPECT_EQ(f.lowPass[2], 0.0f);
  EXPECT_NE(f.bandPass[2], 0.0f);
  EXPECT_EQ(f.previous, 60000.0f);
  EXPECT_EQ(f.countAll, 0);
  // A step in the last difference reaches both.
  IIRfilt g;
  g.init(0, 0, 0, 0, 0, 0, 60000);
  EXPECT_NE(g.lowPass[2], 0.0f);
  EXPECT_EQ(g.differences[2], -60000.0f);
}

TEST(IIRfiltTest, StatisticsCountStrongContrastAndCapTheRatio) {
  IIRfilt flat;
  flat.init(500, 500, 500, 500, 500, 500, 500);
  for (int i = 0; i < 20; ++i) flat.accumulate(500);
  EXPECT_EQ(flat.countAll, 20);
  EXPECT_EQ(flat.countAbove, 0);
  EXPECT_EQ(flat.total, 0.0f);
  // A large step: the low-pass passes the threshold for some samples; each
  // counts its squared ratio, at most 2.
  IIRfilt step;
  step.init(0, 0, 0, 0, 0, 0, 0);
  float band = 0;
  float low = 0;
  int above = 0;
  float total = 0;
  IIRfilt shadow = step;
  for (int i = 0; i < 30; ++i) {
    const std::uint16_t x = i < 5 ? 0 : 65535;
    shadow.next(float(x), band, low);
    if (low > 2560.0f) {
      ++above;
      total += band < low * IIRfilt::kRatioLimit ? band * band / (low * low) : 2.0f;
    }
    step.accumulate(x);
  }
  EXPECT_GT(above, 0);
  EXPECT_EQ(step.countAbove, above);
  EXPECT_EQ(step.total, total);
  EXPECT_LE(step.total, 2.0f * float(above));
}

TEST(SharpMeasureTest, SamplingFollowsTheCentralPartsSize) {
  const struct {
    int width, height, rowStep, columnFilters;
  } cases[] = {
      {600, 600, 2, 199},     // small: about 256 samples a side
      {3000, 3000, 8, 249},   // still below 2560 central pixels
      {6000, 6000, 10, 399},  // large: every tenth
      {6000, 900, 3, 1332},   // short: the height decides
      {35, 35, 1, 24},       {6, 40, 1, 3},
      {1, 40, 1, 0},  // fewer than two sampled columns: no column filters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    sharpMeasure m(8);
    const TransformMap map = orv_test::MakeMap(kTypeGray16, kFormat16Bit, c.width, c.height);
    ASSERT_EQ(m.init(map), 0);
    EXPECT_EQ(m.fRowStep, c.rowStep);
    EXPECT_EQ(m.fColumnFilters, c.columnFilters);
    EXPECT_EQ(m.fColumns != nullptr, c.columnFilters > 0);
  }
  sharpMeasure refused(1);
  orv_test::RefusedAllocation refuse(1);
  EXPECT_EQ(refused.init(orv_test::MakeMap(kTypeGray16, kFormat16Bit, 600, 600)), 2);
  EXPECT_EQ(refused.fColumnFilters, 0);
}

TEST(SharpMeasureTest, ResultFallsBackFromFineToCoarseToTheLeast) {
  const struct {
    std::int32_t above, all;
    float total;
    int spacing;
    float result;
  } cases[] = {
      {101, 1000, 50.5f, 1, 0.5f},  {100, 1000, 50.0f, 1, 0.0f},   {101, 50500, 50.5f, 1, 0.0f},
      {101, 50499, 50.5f, 1, 0.5f}, {200, 1000, 64.0f, 8, 0.005f},
  };
  for (const auto& c : cases) {
    sharpMeasure m(c.spacing);
    m.fCountAbove = c.above;
    m.fCountAll = c.all;
    m.fTotal = c.total;
    EXPECT_FLOAT_EQ(TsharpMeasure::ResultOf(m), c.result) << c.above << " " << c.all;
  }
  // A flat image has nothing above the threshold.
  Board board;
  bool complete = false;
  const Picture flat = Make(kTypeRGB16, 80, 60, [](int, int, int c) { return 30000 + c; });
  EXPECT_EQ(Measured(flat, board, &complete), TsharpMeasure::kLeast);
  EXPECT_TRUE(complete);
}

TEST(SharpMeasureTest, SharperEdgesMeasureSharperAndTheLastLineIsNeverMeasured) {
  Board board;
  const float sharp = Measured(Edges(kTypeRGB16, 300, 20, 1), board);
  const float soft = Measured(Edges(kTypeRGB16, 300, 20, 8), board);
  EXPECT_GT(sharp, TsharpMeasure::kLeast);
  EXPECT_GT(soft, TsharpMeasure::kLeast);
  EXPECT_GT(sharp, 2 * soft);
  // Gray and colour alike: a gray picture of the colours' luminance.
  const Picture colour = Edges(kTypeRGB16, 300, 20, 2);
  const Picture gray = Make(kTypeGray16, 300, 300, [&](int x, int y, int) {
    const auto* p =
        reinterpret_cast<const std::uint16_t*>(colour.rows.data() + y * colour.map.fBytesPerRow) +
        3 * x;
    return (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8;
  });
  EXPECT_EQ(Measured(gray, board), Measured(colour, board));
  // The last line closes the statistics: whatever it holds does not count.
  Picture last = Edges(kTypeGray16, 300, 20, 1);
  const float before = Measured(last, board);
  auto* row = reinterpret_cast<std::uint16_t*>(last.rows.data() + 299 * last.map.fBytesPerRow);
  std::mt19937 random(4);
  for (int x = 0; x < 300; ++x) row[x] = static_cast<std::uint16_t>(random());
  EXPECT_EQ(Measured(last, board), before);
}

TEST(SharpMeasureTest, WhatIsNotMeasuredPassesThrough) {
  const struct {
    const char* name;
    std::function<void(Board&)> setUp;
    IMAGE_TYPE type;
    int width, height;
  } cases[] = {
      {"no automatic sharpening on the board",
       [](Board& b) { b.values.Set(kIMautoSharpenPresent, 0); }, kTypeRGB16, 60, 60},
      {"copy scan", [](Board& b) { b.values.Set(kIMcopyScanEnabled, 1); }, kTypeRGB16, 60, 60},
      {"feeder", [](Board& b) { b.values.Set(kIMadfEnabled, 1); }, kTypeRGB16, 60, 60},
      {"image type 4", [](Board& b) { b.values.Set(kIMimageType, 4); }, kTypeRGB16, 60, 60},
      {"level 0", [](Board& b) { b.values.Set(kIMsharpenLevel, 0); }, kTypeRGB16, 60, 60},
      {"two samples", [](Board&) {}, kTypeGrayI16, 60, 60},
      {"four samples", [](Board&) {}, kTypeRGBI16, 60, 60},
      {"34 pixels wide", [](Board&) {}, kTypeRGB16, 34, 60},
      {"34 lines high", [](Board&) {}, kTypeGray16, 60, 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    c.setUp(board);
    TsharpMeasure stage(&board.map);
    std::mt19937 random(3);
    const Picture p =
        Make(c.type, c.width, c.height, [&](int, int, int) { return int(random() % 65536); });
    const orv_test::Pulled out = Bands(stage, &board.map, p);
    EXPECT_EQ(out.rows, p.rows);
    EXPECT_EQ(stage.fBypass, 1);
    EXPECT_FALSE(stage.fComplete);
  }
  // The smallest measured image: 35 x 35.
  Board board;
  bool complete = false;
  Measured(Make(kTypeGray16, 35, 35, [](int x, int, int) { return x * 1800; }), board, &complete);
  EXPECT_TRUE(complete);
}

}  // namespace
