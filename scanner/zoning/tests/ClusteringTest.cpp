// Text clustering: line heights, the convex smear, the orientation and
// fragments merged into one region.

#include "scanner/zoning/tests/ZoningFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zoning_test;

TEST(GridaneClustering, LineHeightsWithinFortyPercentFit) {
  struct HeightCase {
    std::int32_t a, b;
    bool fit;
  };
  const HeightCase cases[] = {{10, 17, false}, {10, 16, true}, {16, 10, true},
                              {0, 0, true},    {0, 5, false},  {6, 10, true}};
  for (const HeightCase& c : cases) {
    EXPECT_EQ(GridaneAnalysis::GridaneLineHeightsCompatible(c.a, c.b), c.fit) << c.a << " " << c.b;
  }
}

// A U: the rows fill its opening between the arms, the columns then close
// nothing more.
TEST(GridaneClustering, TheConvexSmearFillsAUsOpening) {
  const char* const u[] = {"X...X", "X...X", "XXXXX", "....."};
  const char* const want[] = {"XoooX", "XoooX", "XXXXX", "....."};
  std::vector<std::uint8_t> pad;
  for (const char* row : u) {
    for (const char* p = row; *p; ++p) pad.push_back(*p == 'X' ? 1 : 0);
  }
  GridaneAnalysis engine;
  engine.GridaneConvexSmearScratchpad(pad.data(), 5, 4, 2, 0, 5, 0, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const char w = want[y][x];
      EXPECT_EQ(pad[std::size_t(y * 5 + x)], w == 'X' ? 1 : (w == 'o' ? 2 : 0)) << x << "," << y;
    }
  }
}

TEST(GridaneClustering, LandscapeTextOfMoreSizeAndLinesTurnsThePage) {
  struct OrientationCase {
    std::int32_t portrait_size, portrait_lines, landscape_size, landscape_lines, orientation;
  };
  const OrientationCase cases[] = {
      {100, 3, 200, 5, 90}, {100, 3, 200, 2, 0}, {300, 3, 200, 5, 0}, {100, 3, 100, 5, 0}};
  for (const OrientationCase& c : cases) {
    GridaneAnalysis engine;
    Page(100, 100).Take(engine);
    std::vector<std::unique_ptr<RegionPolygon>> regions;
    regions.push_back(Rectangle(10, 10, 40, 40, 100, 100));
    regions.back()->Sizeinpixels = c.portrait_size;
    regions.back()->Nportraitlines = c.portrait_lines;
    regions.push_back(Rectangle(50, 10, 90, 40, 100, 100));
    regions.back()->Sizeinpixels = c.landscape_size;
    regions.back()->Nlandscapelines = c.landscape_lines;
    regions.push_back(Rectangle(50, 50, 90, 90, 100, 100));  // both: counts for neither
    regions.back()->Sizeinpixels = 5000;
    regions.back()->Nportraitlines = regions.back()->Nlandscapelines = 9;
    SetPolygons(engine, std::move(regions));
    engine.GridaneDetermineOverallOrientation();
    EXPECT_EQ(engine.m_orientation, c.orientation) << c.landscape_lines;
  }
}

// Lines of words: the pipeline clusters them into one region per block; a
// block of much larger letters stays apart.
TEST(GridaneClustering, WordsOfABlockBecomeOneRectangle) {
  Page page(300, 200);
  for (int line = 0; line < 6; ++line) {
    for (int word = 0; word < 5; ++word) {
      const int x = 20 + 45 * word + (line % 3) * 15, y = 20 + 11 * line;  // staggered
      for (int letter = 0; letter < 6; ++letter)
        page.Box(x + 6 * letter, y, x + 6 * letter + 4, y + 6);
    }
  }
  page.Box(20, 150, 60, 180);  // a heading: one big letter block
  page.Box(70, 150, 110, 180);
  GridaneAnalysis engine;
  page.Take(engine);
  ASSERT_EQ(engine.GridanePerformAnalysis(), 0);
  std::int32_t blocks = 0;
  for (std::int32_t i = 0; i < engine.m_number_of_full_regions; ++i) {
    const auto& f = *engine.m_full_regions[i];
    if (f.Hiddenflag || f.Ymin >= 140) continue;
    ++blocks;
    EXPECT_EQ(f.Nvertices, 5);
    EXPECT_EQ(f.Regiontype, orv::zoning::engine::TEXT);
    EXPECT_LE(f.Xmin, 20);
    EXPECT_GE(f.Xmax, 244);
    EXPECT_LE(f.Ymin, 20);
    EXPECT_GE(f.Ymax, 81);
  }
  EXPECT_EQ(blocks, 1);
}

}  // namespace

// The merge distance along the columns: a stack of k blocks 14 high with
// gaps of `gap`, on 75 dpi (19 gap bins). Under 10 clusters it is left as
// given; with too few gaps below the bins for a valley it falls back to the
// radius; a column of 12 blocks finds a distance that bridges its gaps.
TEST(GridaneClustering, TheMergeDistanceNeedsTenClustersAndEnoughGaps) {
  struct SpaceCase {
    std::int32_t k, gap, radius, given, low, high;
  };
  const SpaceCase cases[] = {
      {9, 6, 1, 0, 0, 0},    // too few clusters: unchanged
      {9, 6, 1, 7, 7, 7},    //   whatever was given
      {12, 30, 3, 0, 3, 3},  // every gap beyond the bins: the radius
      {12, 6, 1, 0, 6, 19},  // one column: at least its gap, at most the bins
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(c.k * 100 + c.gap);
    GridaneAnalysis engine;
    Page(100, 100).Take(engine, 75);
    GridaneAnalysis::Clusters clusters;
    ASSERT_TRUE(clusters.Allocate(c.k));
    clusters.k = c.k;
    for (std::int32_t i = 0; i < c.k; ++i) {
      const std::int32_t top = i * (14 + c.gap);
      clusters.box[i] = {10, 60, top, top + 14};
    }
    std::int32_t space = c.given;
    ASSERT_EQ(engine.GridaneDetermineOptimalSearchSpaceOnClusters(c.radius, true, clusters, space),
              0);
    EXPECT_GE(space, c.low);
    EXPECT_LE(space, c.high);
    std::int32_t across = c.given;  // no two blocks side by side along x
    ASSERT_EQ(
        engine.GridaneDetermineOptimalSearchSpaceOnClusters(c.radius, false, clusters, across), 0);
    EXPECT_EQ(across, c.k < 10 ? c.given : c.radius);
  }
}
