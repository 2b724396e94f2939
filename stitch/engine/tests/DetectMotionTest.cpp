// The direction detector: the block-averaging factor, the four directions
// (and their turn for the bottom-up formats), ties, the 5 % rule, the
// callers' padded rows given back, and refused copies. The counting
// buffer is checked after every call.
#include "stitch/engine/DetectMotion.h"
#include "stitch/engine/DetectMotiontpl.h"
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

template <typename T>
class Detect : public ::testing::Test {};
TYPED_TEST_SUITE(Detect, SampleTypes);

TYPED_TEST(Detect, TheFactorHalvesTheSmallestSideToNinetyOrLess) {
  using T = TypeParam;
  struct Row {
    int w1, h1, w2, h2;
    int factor, cw, ch;  // the first image's coarse copy
  };
  const std::vector<Row> rows = {
      {1000, 700, 1000, 700, 8, 125, 87},
      {90, 200, 120, 200, 1, 90, 200},
      {91, 200, 120, 200, 2, 45, 100},
      {203, 190, 203, 190, 4, 50, 47},  // 203 = 4 x 50 + 3: three columns dropped
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w1 << "x" << r.h1);
    std::vector<T> a(static_cast<std::size_t>(r.w1) * r.h1 * 3, T(10));
    std::vector<T> b(static_cast<std::size_t>(r.w2) * r.h2 * 3, T(10));
    CountingBuffer buffers;
    CDetectMotiontpl<T> d(4, 0, &buffers);
    int direction = 0;
    double overlap = -1;
    ASSERT_EQ(d.Detect(a.data(), r.w1, r.h1, b.data(), r.w2, r.h2, 3, direction, overlap), 0);
    EXPECT_EQ(d.factor(), r.factor);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    int cw = 0, ch = 0;
    T* coarse = d.DownSamplingFactor(a.data(), r.w1, r.h1, cw, ch, 3, r.factor);
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(cw, r.cw);
    EXPECT_EQ(ch, r.ch);
    buffers.mosaic_delete(coarse);
  }
}

TYPED_TEST(Detect, BlocksAreRoundedMeansStartingAtTheirSourceRow) {
  using T = TypeParam;
  // 5 x 2, one channel, factor 2: blocks {1 2 6 7}, {3 4 8 9}; column 4
  // dropped. (16 + 2) >> 2 = 4, (24 + 2) >> 2 = 6.
  const T img[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  CountingBuffer buffers;
  CDetectMotiontpl<T> d(4, 0, &buffers);
  int w = 0, h = 0;
  T* c = d.DownSamplingFactor(img, 5, 2, w, h, 1, 2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(c[0], T(4));
  EXPECT_EQ(c[1], T(6));
  buffers.mosaic_delete(c);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Detect, TheSecondPhotographsSideAndOverlapAreFound) {
  using T = TypeParam;
  const int w = 240, h = 180;
  const test::Scene scene = test::MakeScene(3 * w, 3 * h, 3, 101, 4);
  struct Row {
    const char* name;
    int format;
    int dx, dy;  // the second's top-left against the first's, as displayed
    int direction;
    double overlap;
  };
  const std::vector<Row> rows = {
      {"right", 4, 168, 0, kDirectionRight, 0.3},
      {"left", 4, -144, 6, kDirectionLeft, 0.4},
      {"below", 4, 4, 108, kDirectionBelow, 0.4},
      {"above", 4, 0, -126, kDirectionAbove, 0.3},
      // Bottom row first: the search works in stored order, the result is
      // as displayed.
      {"below, format 3", 3, 0, 108, kDirectionBelow, 0.4},
      {"above, format 3", 3, 0, -126, kDirectionAbove, 0.3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Image<T> a = test::Crop<T>(scene, w, h, w, h);
    const Image<T> b = test::Crop<T>(scene, w + r.dx, h + r.dy, w, h);
    std::vector<T> fa = test::ToFormat(a, r.format), fb = test::ToFormat(b, r.format);
    CountingBuffer buffers;
    CDetectMotion d(r.format, 0, Bits(sizeof(T)), &buffers);
    int direction = 0;
    double overlap = 0;
    ASSERT_EQ(d.Detect(fa.data(), w, h, fb.data(), w, h, 3, direction, overlap), 0);
    EXPECT_EQ(direction, r.direction);
    EXPECT_NEAR(overlap, r.overlap, 0.03);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Detect, EqualCostsKeepTheEarlierDirection) {
  using T = TypeParam;
  // Flat photographs: every search costs 0; the first (right) stays.
  std::vector<T> a(static_cast<std::size_t>(100) * 80 * 3, T(30)), b = a;
  CountingBuffer buffers;
  CDetectMotiontpl<T> d(4, 0, &buffers);
  int direction = 0;
  double overlap = 0;
  ASSERT_EQ(d.Detect(a.data(), 100, 80, b.data(), 100, 80, 3, direction, overlap), 0);
  EXPECT_EQ(direction, kDirectionRight);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Detect, AnOverlapBelowFivePercentOfBothIsNeverScored) {
  using T = TypeParam;
  // 100 x 100 against 100 x 100: 500 pixels is 5 %.
  std::vector<T> a(100 * 100, T(0)), b(100 * 100, T(9));
  CountingBuffer buffers;
  CDetectMotiontpl<T> d(2, 0, &buffers);
  struct Row {
    int dx, dy;
    int result;
  };
  const std::vector<Row> rows = {{95, 0, kStitchOK},  // 5 x 100 = 500
                                 {96, 0, kStitchOverlapTooSmall},
                                 {0, -95, kStitchOK},
                                 {95, 90, kStitchOverlapTooSmall}};
  for (const Row& r : rows) {
    int bx = -7, by = -7;
    unsigned long best = 0xFFFFFFFFul;
    EXPECT_EQ(d.EstimateTranslateLoop(a.data(), 100, 100, b.data(), 100, 100, r.dy, r.dx, bx, by, 1,
                                      best),
              r.result)
        << r.dx << "," << r.dy;
    EXPECT_EQ(best == 0xFFFFFFFFul, r.result != kStitchOK);
  }
  // 5 % of one of them is enough: 2 x 40 columns of a 40 x 40 second.
  std::vector<T> small(40 * 40, T(9));
  int bx = 0, by = 0;
  unsigned long best = 0xFFFFFFFFul;
  EXPECT_EQ(
      d.EstimateTranslateLoop(a.data(), 100, 100, small.data(), 40, 40, 0, 99, bx, by, 1, best),
      kStitchOverlapTooSmall);
  EXPECT_EQ(
      d.EstimateTranslateLoop(a.data(), 100, 100, small.data(), 40, 40, 0, 98, bx, by, 1, best),
      kStitchOK);
  EXPECT_EQ(bx, 98);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Detect, PaddedRowsComeBackPaddedAndRefusalsWriteNothing) {
  using T = TypeParam;
  const int w = 101, h = 60;
  const test::Scene scene = test::MakeScene(2 * w, h, 3, 103, 4);
  const Image<T> a = test::Crop<T>(scene, 0, 0, w, h), b = test::Crop<T>(scene, 60, 0, w, h);
  for (int format : {13, 3}) {
    SCOPED_TRACE(format);
    std::vector<T> fa = test::ToFormat(a, format), fb = test::ToFormat(b, format);
    // The padding samples are not the image's: give them a mark.
    const long row = static_cast<long>(w) * 3, padded = (row + 3) / 4 * 4;
    for (int y = 0; y < h; ++y)
      for (long i = row; i < padded; ++i) fa[y * padded + i] = fb[y * padded + i] = T(77);
    const std::vector<T> ca = fa, cb = fb;
    CountingBuffer buffers;
    CDetectMotiontpl<T> d(format, 0, &buffers);
    int direction = 0;
    double overlap = 0;
    ASSERT_EQ(d.Detect(fa.data(), w, h, fb.data(), w, h, 3, direction, overlap), 0);
    EXPECT_EQ(direction, kDirectionRight);
    // Rows of the image as they were; the padding may hold anything.
    for (int y = 0; y < h; ++y)
      for (long i = 0; i < row; ++i) {
        ASSERT_EQ(fa[y * padded + i], ca[y * padded + i]) << y << "," << i;
        ASSERT_EQ(fb[y * padded + i], cb[y * padded + i]) << y << "," << i;
      }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    // A refused copy writes neither output and still gives the rows back.
    for (long n : {1, 2}) {
      buffers.RefuseRequest(n);
      direction = 42;
      overlap = 4.2;
      EXPECT_EQ(d.Detect(fa.data(), w, h, fb.data(), w, h, 3, direction, overlap), kStitchNoMemory);
      EXPECT_EQ(direction, 42);
      EXPECT_EQ(overlap, 4.2);
      EXPECT_EQ(buffers.liveBlocks(), 0u);
      for (int y = 0; y < h; ++y)
        for (long i = 0; i < row; ++i) ASSERT_EQ(fa[y * padded + i], ca[y * padded + i]);
    }
  }
}

}  // namespace
}  // namespace orv::stitch
