// The solids stage, the page skew from the non-solids and the solids'
// rectangles.

#include "scanner/zoning/tests/ZoningFixtures.h"
#include "tests/support/scan/AllocationSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace zoning_test;

constexpr double kBin = 0.004363323129986111;  // a quarter degree

// The top of the smoothed histogram: its one highest bin; tied bins at
// most 4 apart give their midpoint, further apart no skew; a top below 1
// none.
TEST(GridaneSkew, TheHistogramsTopGivesTheSkew) {
  struct TopCase {
    std::vector<std::pair<int, double>> bins;
    double skew;
  };
  const TopCase cases[] = {
      {{{184, 3.0}, {183, 2.0}}, 4 * kBin},
      {{{170, 3.0}}, -10 * kBin},
      {{{180, 3.0}, {184, 3.0}}, 2 * kBin},  // 4 bins apart: the midpoint
      {{{180, 3.0}, {185, 3.0}}, 0.0},       // 5 apart: ambiguous
      {{{176, 2.0}, {177, 2.0}, {178, 2.0}}, -3 * kBin},
      {{{190, 0.9}}, 0.0},  // below 1
  };
  for (const TopCase& c : cases) {
    std::vector<double> h(361, 0.0);
    for (const auto& [bin, value] : c.bins) h[std::size_t(bin)] = value;
    EXPECT_DOUBLE_EQ(GridaneAnalysis::GridaneSkewFromSmoothedHistogram(h.data(), 361), c.skew)
        << c.bins.front().first;
  }
}

// One row of thin rings, falling `degrees` to the right.
Page RingRow(int rings, double degrees) {
  Page page(40 + 15 * rings, 80);
  const double t = std::tan(degrees * M_PI / 180.0);
  for (int i = 0; i < rings; ++i) {
    const int x = 20 + 15 * i;
    page.Ring(x, int(std::lround(30 + x * t)));
  }
  return page;
}

// One column of thin rings as a page turned `degrees` clockwise stands it:
// going down, it drifts to the left.
Page RingColumn(int rings, double degrees) {
  Page page(80, 40 + 15 * rings);
  const double t = std::tan(degrees * M_PI / 180.0);
  for (int i = 0; i < rings; ++i) {
    const int y = 20 + 15 * i;
    page.Ring(int(std::lround(50 - y * t)), y);
  }
  return page;
}

// Fewer than 20 word blobs: no skew; 20 tilted by 2 degrees: that tilt, in
// quarter-degree bins, positive for rows falling to the right.
TEST(GridaneSkew, TwentyBlobsAreNeededForASkew) {
  struct RowCase {
    int rings;
    double degrees;
    double lowest, highest;  // the skew found, in bins
    bool column = false;     // the rings stacked, not side by side
  };
  const RowCase cases[] = {{19, 2.0, 0, 0},       {20, 2.0, 7, 9},
                           {30, -3.0, -13, -11},  {30, 0.5, 0, 0},  // below 0.6 degree: none
                           {30, 2.0, 7, 9, true}, {30, -3.0, -13, -11, true}};
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.rings * 100 + c.degrees);
    GridaneAnalysis engine;
    (c.column ? RingColumn(c.rings, c.degrees) : RingRow(c.rings, c.degrees)).Take(engine);
    ASSERT_EQ(engine.GridanePerformAnalysis(), 0);
    const double bins = engine.m_Skew / kBin;
    EXPECT_NEAR(bins * 2, std::round(bins * 2), 1e-9);  // whole or half bins
    EXPECT_GE(bins, c.lowest - 1e-9);
    EXPECT_LE(bins, c.highest + 1e-9);
    for (std::int32_t i = 0; i < engine.m_number_of_polygon_regions; ++i) {
      EXPECT_FALSE(engine.m_polygon_regions[i]->Solidflag) << i;
    }
  }
}

// A filled box is a solid, thin rings are not; the solid becomes the
// rectangle of its ink aligned with the page (here unskewed).
TEST(GridaneSolids, FilledBoxesAreSolidAndBecomeRectangles) {
  Page page(200, 200);
  page.Box(100, 40, 180, 160);  // 80 x 120 pixels, over an inch square at 75 dpi
  page.Ring(20, 20);
  page.Ring(20, 100);
  GridaneAnalysis engine;
  page.Take(engine);
  ASSERT_EQ(engine.GridaneThreshold(), 0);
  ASSERT_EQ(engine.GridaneFindSolids(), 0);
  EXPECT_EQ(engine.m_horizontal_smear, 3);
  ASSERT_EQ(engine.m_number_of_polygon_regions, 3);
  int solids = 0;
  for (std::int32_t i = 0; i < 3; ++i) {
    const RegionPolygon& r = *engine.m_polygon_regions[i];
    EXPECT_EQ(r.Solidflag, r.Xmin == 100) << i;
    solids += r.Solidflag;
  }
  EXPECT_EQ(solids, 1);
  ASSERT_EQ(engine.GridaneSkewDetect(), 0);
  for (std::int32_t i = 0; i < 3; ++i) {
    const RegionPolygon& r = *engine.m_polygon_regions[i];
    if (!r.Solidflag) continue;
    EXPECT_EQ(r.Nvertices, 5);
    EXPECT_EQ(r.Sizeinpixels, 80 * 120);
  }
  // The skew map holds the page without its solid.
  EXPECT_EQ(engine.m_region_map[std::size_t(50) * 200 + 120], GridaneAnalysis::m_white);
  EXPECT_EQ(engine.m_region_map[std::size_t(20) * 200 + 20], GridaneAnalysis::m_black);
}

// A solid keeps its traced outline when its rectangle would take a single
// pixel of another region, and takes it when the neighbour only touches.
TEST(GridaneSolids, ARectangleThatWouldCoverANeighbourIsRefused) {
  struct NeighbourCase {
    std::int32_t x0, y0, x1, y1;
    bool rectangle;
  };
  // The solid: an L of 40 x 40 with a 20 x 20 notch at the top right.
  const NeighbourCase cases[] = {{39, 0, 45, 1, false},   // one pixel inside the box
                                 {40, 0, 45, 5, true},    // beside it
                                 {25, 5, 30, 10, false},  // in the notch
                                 {60, 60, 70, 70, true}};
  for (const NeighbourCase& c : cases) {
    SCOPED_TRACE(c.x0 * 100 + c.y0);
    GridaneAnalysis engine;
    Page(100, 100).Take(engine);
    std::vector<std::unique_ptr<RegionPolygon>> regions;
    regions.push_back(Outline({0, 20, 20, 40, 40, 0, 0}, {0, 0, 20, 20, 40, 40, 0}, 100, 100));
    regions.back()->Solidflag = true;
    regions.push_back(Rectangle(c.x0, c.y0, c.x1, c.y1, 100, 100));
    SetPolygons(engine, std::move(regions));
    ASSERT_EQ(engine.GridaneRectangularizeSolidRegions(), 0);
    const RegionPolygon& solid = *engine.m_polygon_regions[0];
    EXPECT_EQ(solid.Nvertices == 5, c.rectangle);
    EXPECT_EQ(solid.Sizeinpixels, c.rectangle ? 1600 : 1200);
    EXPECT_EQ(solid.Xmax, 40);
    EXPECT_EQ(solid.Ymin, 0);
  }
}

}  // namespace

namespace {

// Every allocation of the solids, skew and regionalization stages refused
// in turn: the analysis answers -1 and holds nothing afterwards.
TEST(GridaneSolids, EachRefusedAllocationAnswersMinusOne) {
  Page page = RingRow(20, 2.0);
  page.Box(40, 50, 130, 75);
  orv_test::ForEachRefusedAllocation(
      [&] {
        GridaneAnalysis engine;
        std::int32_t r = engine.GridaneInternalizeScannerData(8, page.width, page.height, 75, 75,
                                                              page.gray.data());
        if (r == 0) r = engine.GridanePerformAnalysis();
        if (r == 0 && (engine.m_Skew == 0.0 || engine.m_number_of_full_regions < 21)) r = 1;
        return r;
      },
      {-1});
}

}  // namespace

namespace {

// A page of one colour, dark or white: the analysis answers 0 and no
// region is visible (the whole dark page is one border-touching junk
// region, hidden), so the finder answers the whole bed.
TEST(GridaneSolids, AOneColourPageHasNoVisibleRegion) {
  for (const std::uint8_t grey : {std::uint8_t(0), std::uint8_t(128), std::uint8_t(255)}) {
    SCOPED_TRACE(int(grey));
    Page page(150, 200);
    std::fill(page.gray.begin(), page.gray.end(), grey);
    GridaneAnalysis engine;
    page.Take(engine);
    ASSERT_EQ(engine.GridanePerformAnalysis(), 0);
    for (std::int32_t i = 0; i < engine.NumberOfFullRegions(); ++i) {
      EXPECT_TRUE(engine.FullRegion(i).Hiddenflag) << i;
    }
  }
}

}  // namespace
