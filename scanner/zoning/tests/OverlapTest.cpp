// Rounding, box and pixel overlap, and centroids.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using orv::zoning::engine::GridaneAnalysis;
using orv::zoning::engine::ScanLines;

// Halves are the telling cases: 2.5 gives 3, where rounding to even would give 2, and -0.5 gives
// -1, where adding a half and taking the floor would give 0.
TEST(GridaneOverlap, RoundingTakesHalvesAwayFromZero) {
  const std::pair<double, std::int32_t> cases[] = {{2.5, 3},  {-2.5, -3}, {0.0, 0}, {-0.5, -1},
                                                   {0.49, 0}, {-0.49, 0}, {1.5, 2}};
  for (const auto& [x, want] : cases) EXPECT_EQ(GridaneAnalysis::GridaneRoundedValue(x), want) << x;
}

// Each box is passed as x0, x1, y0, y1 with its end excluded, so 0 to 10 and 10 to 20 have no
// column in common, while a start at 9 shares column 9.
TEST(GridaneOverlap, BoxesThatOnlyTouchDoNotOverlap) {
  EXPECT_FALSE(GridaneAnalysis::GridaneCanRegionsOverlap(0, 10, 0, 10, 10, 20, 0, 10));
  EXPECT_TRUE(GridaneAnalysis::GridaneCanRegionsOverlap(0, 10, 0, 10, 9, 20, 0, 10));
  EXPECT_FALSE(GridaneAnalysis::GridaneCanRegionsOverlap(0, 10, 0, 10, 0, 10, 10, 12));
  EXPECT_TRUE(GridaneAnalysis::GridaneCanRegionsOverlap(0, 10, 0, 10, 0, 10, 9, 12));
}

// Builds the scan lines of [x0, x1) x [y0, y1) from a closed outline of five points. The rows
// argument must cover y1.
ScanLines Rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               std::int32_t rows) {
  const std::int32_t xs[] = {x0, x1, x1, x0, x0}, ys[] = {y0, y0, y1, y1, y0};
  ScanLines lines;
  EXPECT_EQ(orv::zoning::engine::BuildScanLines(xs, ys, 5, rows, lines), 0);
  return lines;
}

// Both rectangles are given as x0, y0, x1, y1, unlike the argument order of the calls under test.
struct OverlapCase {
  std::int32_t a[4], b[4];
  std::int32_t count;
};

TEST(GridaneOverlap, CommonPixelsOfScanLineSegments) {
  const OverlapCase cases[] = {
      {{0, 0, 4, 4}, {2, 2, 6, 6}, 4},   // a 2 x 2 corner
      {{0, 0, 4, 4}, {4, 0, 8, 4}, 0},   // side by side
      {{0, 0, 4, 4}, {0, 0, 4, 4}, 16},  // the same
      {{0, 0, 8, 2}, {3, 1, 4, 2}, 1},   // a pixel inside
      {{1, 1, 3, 3}, {0, 0, 8, 8}, 4},   // wholly inside
  };
  for (const OverlapCase& c : cases) {
    const ScanLines a = Rect(c.a[0], c.a[1], c.a[2], c.a[3], 10);
    const ScanLines b = Rect(c.b[0], c.b[1], c.b[2], c.b[3], 10);
    bool overlap = false;
    std::int32_t count = -1;
    // The corners are reordered here: the function takes both x limits before both y limits.
    ASSERT_EQ(
        GridaneAnalysis::GridaneDoScanLineSegmentedRegionsOverlap(
            a.pyrange.get(), a.xcoordinates.get(), c.a[0], c.a[2], c.a[1], c.a[3], b.pyrange.get(),
            b.xcoordinates.get(), c.b[0], c.b[2], c.b[1], c.b[3], overlap, count),
        0);
    EXPECT_EQ(count, c.count) << c.a[0] << "," << c.a[1] << " with " << c.b[0] << "," << c.b[1];
    EXPECT_EQ(overlap, c.count > 0);
  }
}

// A rectangle in the gap between a U's arms shares no pixel with it,
// though it lies within the U's row extents.
TEST(GridaneOverlap, AGapBetweenSegmentsIsNotShared) {
  // Row 0 is the U's base; rows 1 and 2 hold two segments each, x 0 to 1 and x 4 to 5. The gap's 3
  // x 2 pixels lie between them, so comparing only the outer limits of a row would count all six.
  const std::int32_t ux[] = {0, 5, 5, 4, 4, 1, 1, 0, 0}, uy[] = {0, 0, 3, 3, 1, 1, 3, 3, 0};
  ScanLines u;
  ASSERT_EQ(orv::zoning::engine::BuildScanLines(ux, uy, 9, 4, u), 0);
  const ScanLines gap = Rect(1, 1, 4, 3, 4);
  // Starts true, so the call has to clear it.
  bool overlap = true;
  std::int32_t count = -1;
  ASSERT_EQ(GridaneAnalysis::GridaneDoScanLineSegmentedRegionsOverlap(
                u.pyrange.get(), u.xcoordinates.get(), 0, 5, 0, 3, gap.pyrange.get(),
                gap.xcoordinates.get(), 1, 4, 1, 3, overlap, count),
            0);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(overlap);
}

TEST(GridaneOverlap, CentroidIsTheMeanPixelCentre) {
  const ScanLines r = Rect(2, 1, 6, 3, 5);  // pixels x 2..5, y 1..2
  double cx = 0, cy = 0;
  GridaneAnalysis::GridaneFindCentroidOfRegion(r.pyrange.get(), 5, r.xcoordinates.get(), 1, 3, cx,
                                               cy);
  // The centres of columns 2 to 5 lie at 2.5 to 5.5, a mean of 4.0; those of rows 1 and 2 at 1.5
  // and 2.5, a mean of 2.0.
  EXPECT_DOUBLE_EQ(cx, 4.0);
  EXPECT_DOUBLE_EQ(cy, 2.0);
  // Rows 3 and 4 hold no pixels. The answer is then (0, 0) instead of a division by zero, and it
  // must overwrite the 4 and 2 left from the first call.
  GridaneAnalysis::GridaneFindCentroidOfRegion(r.pyrange.get(), 5, r.xcoordinates.get(), 3, 5, cx,
                                               cy);
  EXPECT_DOUBLE_EQ(cx, 0.0);
  EXPECT_DOUBLE_EQ(cy, 0.0);
}

}  // namespace
