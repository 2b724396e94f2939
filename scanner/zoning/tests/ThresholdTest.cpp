// The threshold stage and the histogram primitives, against references
// written from their formulas.

#include "scanner/zoning/GridaneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;

// The moving average straight from its definition.
std::vector<double> ReferenceSmooth(const std::vector<double>& src, int hw) {
  const int n = int(src.size());
  if (hw >= n / 2) hw = n / 2 - 1;
  std::vector<double> out(n);
  for (int j = 0; j < n; ++j) {
    const int a = std::max(0, j - hw), b = std::min(n - 1, j + hw);
    double s = 0;
    for (int i = a; i <= b; ++i) s += src[i];
    out[j] = s / (b - a + 1);
  }
  return out;
}

TEST(GridaneHistograms, SmoothingIsTheShrinkingMovingAverage) {
  std::mt19937 random(3);
  const int widths[] = {0, 1, 2, 4, 8, 127, 200};
  for (int hw : widths) {
    for (int n : {256, 255, 17, 4}) {
      std::vector<double> src(n);
      for (double& v : src) v = double(random() % 1000);
      std::vector<double> got(n);
      GridaneAnalysis::GridanePerformHistogramSmoothing(got.data(), src.data(), n, hw);
      const std::vector<double> want = ReferenceSmooth(src, hw);
      for (int j = 0; j < n; ++j) ASSERT_NEAR(got[j], want[j], 1e-9) << hw << " " << n << " " << j;
    }
  }
}

TEST(GridaneHistograms, HalfWidth200On256BinsIs127) {
  std::vector<double> src(256, 0.0);
  src[255] = 255.0;
  std::vector<double> got(256);
  GridaneAnalysis::GridanePerformHistogramSmoothing(got.data(), src.data(), 256, 200);
  // Bin 0 averages bins 0..127: the last bin is outside it.
  EXPECT_DOUBLE_EQ(got[0], 0.0);
  EXPECT_DOUBLE_EQ(got[128], 255.0 / 255.0);
  std::vector<std::int32_t> isrc(256, 1), igot(256);
  isrc[0] = 128;
  GridaneAnalysis::GridanePerformHistogramSmoothing(igot.data(), isrc.data(), 256, 200);
  EXPECT_EQ(igot[0], 2);  // (128 + 127) / 128 rounds to 2
}

TEST(GridaneHistograms, SinglePeakWindowsAndWidening) {
  std::vector<double> h(256, 0.0);
  for (int i = 240; i < 250; ++i) h[i] = 10.0 + (i < 245 ? i - 240 : 249 - i);
  int low = -1, high = -1;
  double fraction = -1;
  // The first best window starts at 202; the widening runs downhill (and
  // over the flat zeros) to that window's ends.
  GridaneAnalysis::GridaneFindSingleLargestPeakInHistogram(h.data(), 256, 64, low, high, fraction);
  EXPECT_EQ(low, 202);
  EXPECT_EQ(high, 250);
  EXPECT_DOUBLE_EQ(fraction, 1.0);
  // 220 + 48 > 256: no window fits.
  GridaneAnalysis::GridaneFindSingleLargestPeakInHistogram(h.data(), 256, 220, low, high, fraction);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
  GridaneAnalysis::GridaneFindSingleLargestPeakInHistogram(h.data(), 256, 209, low, high, fraction);
  EXPECT_EQ(high, 0);
  // 208 + 48 = 256: exactly one window.
  GridaneAnalysis::GridaneFindSingleLargestPeakInHistogram(h.data(), 256, 208, low, high, fraction);
  EXPECT_EQ(low, 208);
  EXPECT_EQ(high, 256);
  // A tiny mass gives a range but no fraction.
  std::vector<double> tiny(256, 0.0);
  tiny[100] = 0.1;
  GridaneAnalysis::GridaneFindSingleLargestPeakInHistogram(tiny.data(), 256, 64, low, high,
                                                           fraction);
  EXPECT_EQ(low, 64);
  EXPECT_EQ(high, 112);
  EXPECT_DOUBLE_EQ(fraction, 0.0);
}

TEST(GridaneHistograms, LargestPeakSearchesOnlyItsRange) {
  std::vector<std::int32_t> h(256, 0);
  h[30] = 50;
  h[200] = 90;
  int low = 0, high = 100;
  double fraction = 0;
  GridaneAnalysis::GridaneFindLargestPeakInHistogram(h.data(), 256, low, high, fraction);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 48);
  EXPECT_NEAR(fraction, 50.0 / 140.0, 1e-12);
  low = 0;
  high = 300;  // past the end: nothing
  GridaneAnalysis::GridaneFindLargestPeakInHistogram(h.data(), 256, low, high, fraction);
  EXPECT_EQ(high, 0);
}

// A gray page of the given pixel values through the threshold stage.
std::uint8_t ThresholdOf(const std::vector<std::uint8_t>& gray, int width) {
  GridaneAnalysis engine;
  EXPECT_EQ(
      engine.GridaneInternalizeScannerData(8, width, int(gray.size()) / width, 75, 75, gray.data()),
      0);
  EXPECT_EQ(engine.GridaneThreshold(), 0);
  return engine.m_threshold;
}

TEST(GridaneThreshold, AllWhiteFallsBackTo208) {
  EXPECT_EQ(ThresholdOf(std::vector<std::uint8_t>(400, 255), 20), 208);
}

TEST(GridaneThreshold, InkOnPaperFallsBetweenThem) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> page(100 * 100);
  for (std::size_t i = 0; i < page.size(); ++i) {
    const bool ink = (i % 100) < 20;
    page[i] = std::uint8_t(ink ? 40 + random() % 20 : 200 + random() % 20);
  }
  const int t = ThresholdOf(page, 100);
  EXPECT_GT(t, 60);
  EXPECT_LE(t, 200);
}

TEST(GridaneThreshold, TheMapsAreBlackStrictlyBelowTheThreshold) {
  GridaneAnalysis engine;
  const std::uint8_t gray[] = {99, 100, 101, 0};
  ASSERT_EQ(engine.GridaneInternalizeScannerData(8, 4, 1, 75, 75, gray), 0);
  engine.m_threshold = 100;
  ASSERT_EQ(engine.GridaneGenerateThresholdAndRegionMap(), 0);
  const std::uint8_t want[] = {1, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(engine.m_threshold_map[i], want[i]) << i;
    EXPECT_EQ(engine.m_region_map[i], want[i]) << i;
  }
}

}  // namespace

namespace {

// The minimum-error root: the quadratic's larger root, the linear root when
// the two classes' variances are equal (a = 0), none when b is 0 as well
// or the roots are not real.
TEST(GridaneThreshold, KittlerRootIsLinearWhenTheVariancesAreEqual) {
  struct RootCase {
    double a, b, c;
    bool found;
    double root;
  };
  const RootCase cases[] = {
      {0.0, -2.0, 240.0, true, 120.0},                               // equal variances: -c / b
      {0.0, 4.0, -40.0, true, 10.0},   {0.0, 0.0, 5.0, false, 0.0},  // no slope: no root
      {1.0, -10.0, 21.0, true, 7.0},                                 // roots 3 and 7: the larger
      {1.0, 0.0, 4.0, false, 0.0},                                   // 4ac > b^2: not real
  };
  for (const RootCase& c : cases) {
    double root = -1.0;
    EXPECT_EQ(GridaneAnalysis::GridaneKittlerRoot(c.a, c.b, c.c, root), c.found) << c.b;
    if (c.found) {
      EXPECT_DOUBLE_EQ(root, c.root) << c.b;
    }
  }
}

// Black ink on paper spread over 116 … 255: the minimum-error threshold
// lands at 14, below the lowest threshold the stage keeps.
TEST(GridaneThreshold, AKittlerResultBelow16Becomes16) {
  std::vector<std::uint8_t> page(100 * 100);
  for (int i = 0; i < 10000; ++i)
    page[i] = (i % 100) < 13 ? 0 : std::uint8_t(255 - (i * 7919) % 139);
  GridaneAnalysis engine;
  ASSERT_EQ(engine.GridaneInternalizeScannerData(8, 100, 100, 75, 75, page.data()), 0);
  ASSERT_EQ(engine.GridaneGenerateHistograms(), 0);
  std::uint8_t kittler = 0;
  ASSERT_EQ(engine.GridanePerformKittlerThreshold(kittler), 0);
  EXPECT_EQ(kittler, 14);
  ASSERT_EQ(engine.GridaneThreshold(), 0);
  EXPECT_EQ(engine.m_threshold, 16);
}

}  // namespace
