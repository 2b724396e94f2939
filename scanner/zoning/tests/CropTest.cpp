// The cropper: its driver's preconditions and routes, region building from
// a map, the crop full-region list (adders, standard prints, costs,
// overlaps), the skew choice, the border-edge weighting, the background
// map's hue, border runs and modes.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/ZoningFixtures.h"
#include "tests/support/scan/AllocationSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;
using orv::zoning::engine::PHOTO;
using orv::zoning::engine::RegionFull;
using orv::zoning::engine::RegionPolygon;
using zoning_test::Outline;
using zoning_test::Page;

// One degree in radians (pi / 180). The skew tests state their angles in degrees and multiply by
// this, because m_Skew is compared in radians.
constexpr double kDegree = 0.017453292519943295;

// A width x height map with the boxes [x0, x1) x [y0, y1) black.
struct Map {
  // The cells are stored row by row, so pixel (x, y) is cells[y * width + x]. That is the layout
  // the engine calls take through cells.data().
  std::int32_t width, height;
  std::vector<std::uint8_t> cells;
  // One factor is widened to size_t before the product, so the size is not computed in 32 bits.
  // The map starts all 0, so a test draws just its black parts.
  Map(std::int32_t w, std::int32_t h) : width(w), height(h), cells(std::size_t(w) * h, 0) {}
  // Returns the map itself so that calls chain. Nothing is clipped: an x past the width would land
  // in the next row and a y past the height outside the vector, so callers keep boxes inside the
  // map. A box with x0 == x1 or y0 == y1 writes nothing.
  Map& Box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x) cells[std::size_t(y) * width + x] = 1;
    }
    return *this;
  }
};

// Builds a polygon region from a closed outline: five vertices, the last repeating the first. x1
// and y1 are exclusive, so (10, 10)-(30, 40) covers 20 x 30 = 600 pixels. The caller owns the
// result and can move it straight into an engine's region list.
std::unique_ptr<RegionPolygon> Rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                         std::int32_t y1, std::int32_t width, std::int32_t rows) {
  return Outline({x0, x1, x1, x0, x0}, {y0, y0, y1, y1, y0}, width, rows);
}

TEST(GridaneCrop, TheDriversPreconditions) {
  struct Case {
    const char* name;
    std::int32_t depth, xres, yres, low, high;
    // What the engine holds in m_user_background_low and m_user_background_high after the call,
    // which can differ from the low and high passed in.
    std::int32_t result, stored_low, stored_high;
  };
  // The first two ranges each have a bound of 0 and come back as (0, 0), so the caller's other
  // bound is dropped as well. Just the range with two usable bounds, (180, 255), is stored as
  // given.
  const Case cases[] = {
      {"a range (200, 0) is computed", 8, 75, 75, 200, 0, 0, 0, 0},
      {"a range (0, 255) is computed", 8, 75, 75, 0, 255, 0, 0, 0},
      {"a range (180, 255) is kept", 8, 75, 75, 180, 255, 0, 180, 255},
      {"resolutions 0", 8, 0, 0, 0, 0, -3, 0, 0},
      {"resolutions 1 and 0 round to 1", 8, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Page page(40, 30);
    GridaneAnalysis engine;
    // The intake returns 0 for the resolutions of 0 too. The refusal with -3 comes later, from the
    // crop call, which is why this is an ASSERT and the crop result is part of the table.
    ASSERT_EQ(engine.GridaneInternalizeScannerData(c.depth, page.width, page.height, c.xres, c.yres,
                                                   page.gray.data()),
              0)
        << c.name;
    double confidence = 0.5;
    EXPECT_EQ(engine.GridaneCropToRectangle(confidence, c.low, c.high), c.result) << c.name;
    EXPECT_EQ(engine.m_user_background_low, c.stored_low) << c.name;
    EXPECT_EQ(engine.m_user_background_high, c.stored_high) << c.name;
  }
}

TEST(GridaneCrop, ASixteenBitIntakeIsNothingToAnalyse) {
  // Two bytes per pixel, so the buffer is twice the pixel count: 40 * 30 * 2 = 2400 bytes. A
  // one-byte buffer would be too short for a reader of 16-bit samples.
  std::vector<std::uint8_t> px(40 * 30 * 2, 128);
  GridaneAnalysis engine;
  // The intake's own result is not asserted. The test fixes what the crop does afterwards: it
  // answers 0, adds no region and leaves the confidence at 0.5.
  engine.GridaneInternalizeScannerData(16, 40, 30, 75, 75, px.data());
  double confidence = 0.5;
  EXPECT_EQ(engine.GridaneCropToRectangle(confidence, 0, 0), 0);
  EXPECT_EQ(engine.m_number_of_full_regions, 0);
  EXPECT_EQ(engine.m_number_of_polygon_regions, 0);
  EXPECT_EQ(confidence, 0.5);
}

TEST(GridaneCrop, AWhiteBedHasNoRegion) {
  Page page(150, 120);
  GridaneAnalysis engine;
  page.Take(engine);
  // Starts at a value the crop should replace. Here 0.0 afterwards proves that the confidence was
  // written, in contrast to the 16-bit case, where the same 0.5 has to survive.
  double confidence = 0.5;
  ASSERT_EQ(engine.GridaneCropToRectangle(confidence, 0, 0), 0);
  EXPECT_EQ(engine.m_number_of_polygon_regions, 0);
  EXPECT_EQ(engine.m_number_of_full_regions, 0);
  EXPECT_EQ(engine.m_Skew, 0.0);
  EXPECT_EQ(confidence, 0.0);
}

TEST(GridaneCrop, TextOnlyIsOneRectangleAroundIt) {
  // Rings too thin to be solids, spread over part of a white page.
  Page page(300, 240);
  // Rows at y = 40, 55, ... 145 and columns at x = 50, 65, ... 215 give 8 x 12 = 96 rings. The
  // bounds checked below are these first and last positions.
  for (std::int32_t y = 40; y < 160; y += 15) {
    for (std::int32_t x = 50; x < 230; x += 15) page.Ring(x, y);
  }
  GridaneAnalysis engine;
  page.Take(engine);
  double confidence = -1;
  ASSERT_EQ(engine.GridaneCropToRectangle(confidence, 0, 0), 0);
  // An ASSERT, because the next line dereferences entry 0 of the list.
  ASSERT_EQ(engine.m_number_of_full_regions, 1);
  const RegionFull& r = *engine.m_full_regions[0];
  EXPECT_EQ(r.Regiontype, PHOTO);
  EXPECT_LE(r.Xmin, 50);
  EXPECT_GE(r.Xmax, 215);
  EXPECT_LE(r.Ymin, 40);
  EXPECT_GE(r.Ymax, 145);
  // The lower bounds alone would also be met by a rectangle over the whole 300-pixel page. A width
  // below 200 proves that it was drawn around the rings, which span 165 pixels from first to last
  // position.
  EXPECT_LT(r.Xmax - r.Xmin, 200);
}

TEST(GridaneCrop, RegionBuildingFromAMap) {
  Page page(60, 40);
  GridaneAnalysis engine;
  page.Take(engine);
  // The map has the size of the page taken in. GridaneBuildRegionsFromMap is given no dimensions,
  // so the map has to match the engine's image.
  Map map(60, 40);
  // The boxes hold 10 x 5 = 50 and 10 x 16 = 160 pixels, the two sizes expected below. They do not
  // touch, so they count as two regions.
  map.Box(2, 3, 12, 8).Box(30, 20, 40, 36);
  std::int32_t count = 0;
  // Counting comes first because the build is told how many regions to expect. It has to leave the
  // map as it was: had it cleared the boxes, the build would find nothing to trace.
  ASSERT_EQ(engine.GridaneCountMapRegions(map.cells.data(), 60, 40, count), 0);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(engine.GridaneBuildRegionsFromMap(map.cells.data(), count), 0);
  ASSERT_EQ(engine.m_number_of_polygon_regions, 2);
  const RegionPolygon& a = *engine.m_polygon_regions[0];
  const RegionPolygon& b = *engine.m_polygon_regions[1];
  EXPECT_EQ(a.Sizeinpixels, 50);
  // The maxima are exclusive, one past the last black pixel: the box [2, 12) x [3, 8) gives Xmax
  // 12 and Ymax 8, so Xmax - Xmin is the width.
  EXPECT_EQ((std::vector<std::int32_t>{a.Xmin, a.Xmax, a.Ymin, a.Ymax}),
            (std::vector<std::int32_t>{2, 12, 3, 8}));
  EXPECT_EQ(b.Sizeinpixels, 160);
  EXPECT_EQ((std::vector<std::int32_t>{b.Xmin, b.Xmax, b.Ymin, b.Ymax}),
            (std::vector<std::int32_t>{30, 40, 20, 36}));
  // Each region is cut out of the map as it is traced.
  for (std::uint8_t v : map.cells) EXPECT_EQ(v, 0);
}

// Runs intake and region building under a sweep of refused allocations. The lambda answers
// kOutOfMemory when a step reports a failure, and the build's own result otherwise.
TEST(GridaneCrop, RegionBuildingRefusedAllocations) {
  Map map(60, 40);
  map.Box(2, 3, 12, 8).Box(30, 20, 40, 36);
  Page page(60, 40);
  orv_test::ForEachRefusedAllocation([&] {
    GridaneAnalysis engine;
    // The build cuts the regions out of the map it is given, so each run needs a copy of its own.
    // On a map used before there would be no regions left and the later runs would test nothing.
    Map copy = map;
    if (engine.GridaneInternalizeScannerData(8, 60, 40, 75, 75, page.gray.data()) != 0) {
      return std::int32_t(kivra_error::kOutOfMemory);
    }
    const std::int32_t r = engine.GridaneBuildRegionsFromMap(copy.cells.data(), 2);
    // The build reports a refused allocation as -1, which is translated for the sweep. Other
    // results pass through unchanged, so an unexpected code is not mistaken for lack of memory.
    return r == -1 ? std::int32_t(kivra_error::kOutOfMemory) : r;
  });
}

TEST(GridaneCrop, TheAddersKeepOnlyRectanglesWithAnInside) {
  struct Case {
    const char* name;
    bool skewed;
    std::vector<std::int32_t> xs, ys;  // skewed: outline; else x1, x2 / y1, y2
    std::int32_t appended, size;
  };
  // The page is 60 x 40. The box half off it, x -10 to 20 and y 30 to 60, is clamped to 0-20 and
  // 30-40, leaving 20 x 10 = 200 pixels. The box from x -20 to -5 has both sides clamped to 0, so
  // no width remains and nothing is appended.
  const Case cases[] = {
      {"a box", false, {10, 30}, {5, 15}, 1, 200},
      {"a box given backwards", false, {30, 10}, {15, 5}, 1, 200},
      {"a box half off the image", false, {-10, 20}, {30, 60}, 1, 20 * 10},
      {"a box the image clamps to nothing", false, {-20, -5}, {5, 15}, 0, 0},
      {"a box of no height", false, {10, 30}, {15, 15}, 0, 0},
      {"a skewed outline", true, {10, 30, 30, 10, 10}, {5, 5, 15, 15, 5}, 1, 200},
      {"an outline of 3 vertices", true, {10, 30, 10}, {5, 5, 15}, 0, 0},
  };
  for (const Case& c : cases) {
    Page page(60, 40);
    GridaneAnalysis engine;
    page.Take(engine);
    // Both adders get cost 7.0. The skewed one takes a vertex count, the outline and an angle, the
    // other takes x1, x2, y1, y2 and no angle.
    const std::int32_t r = c.skewed
                               ? engine.GridaneAddRectangularFullRegionToList(
                                     std::int32_t(c.xs.size()), c.xs.data(), c.ys.data(), 7.0, 0.1)
                               : engine.GridaneAddNonskewedRectangularFullRegionToList(
                                     c.xs[0], c.xs[1], c.ys[0], c.ys[1], 7.0);
    // Leaving out a rectangle without an inside is not an error: the result is 0 in the rejected
    // cases too. A caller has to look at the region count to learn whether something was added.
    EXPECT_EQ(r, 0) << c.name;
    ASSERT_EQ(engine.m_number_of_full_regions, c.appended) << c.name;
    if (c.appended == 0) continue;
    const RegionFull& f = *engine.m_full_regions[0];
    EXPECT_EQ(f.Sizeinpixels, c.size) << c.name;
    EXPECT_EQ(f.Regiontype, PHOTO) << c.name;
    EXPECT_TRUE(f.Solidflag) << c.name;
    EXPECT_EQ(f.Cost, 7.0) << c.name;
    // The outline of the skewed case is upright, yet its Skew is 0.1: the angle passed in is
    // stored, not measured from the vertices. The non-skewed adder sets 0.
    EXPECT_EQ(f.Skew, c.skewed ? 0.1 : 0.0) << c.name;
  }
}

TEST(GridaneCrop, TheListGrowsByAHundredKeepingItsRegions) {
  // 300 pixels wide, so that the 250 one-pixel columns added below lie inside the image and none
  // is clamped away.
  Page page(300, 10);
  GridaneAnalysis engine;
  page.Take(engine);
  for (std::int32_t k = 0; k < 250; ++k) {
    // Column k gets both Xmin k and cost k. After the list has grown, the two values together show
    // that slot k still holds the region first put there.
    ASSERT_EQ(engine.GridaneAddNonskewedRectangularFullRegionToList(k, k + 1, 0, 10, k), 0);
  }
  ASSERT_EQ(engine.m_number_of_full_regions, 250);
  // Growing in steps of 100, the list needs three steps for 250 regions: room for 100, 200, then
  // 300.
  EXPECT_EQ(engine.m_full_region_capacity, 300);
  for (std::int32_t k = 0; k < 250; ++k) {
    EXPECT_EQ(engine.m_full_regions[k]->Xmin, k);
    EXPECT_EQ(engine.m_full_regions[k]->Cost, k);
  }
}

TEST(GridaneCrop, StandardPrintsAndCosts) {
  struct Case {
    const char* name;
    double width, height;
    bool standard, matches;
    double cost;  // density 0.5, weight 0.01, 100 edge pixels
  };
  // The base cost is 0.5 + 0.01 * 100 = 1.5. An exact print adds 5; one 1 % too long (6.06 for 6)
  // adds 0.6 * 5 = 3, so 4.5 in all; at 3 % nothing is added. Below a square inch the cost shrinks
  // with the area: 1.0 x 0.5 in gives 1.5 * 0.5 = 0.75, and an empty rectangle 0.
  const Case cases[] = {
      {"5 x 3.5 in exactly", 5.0, 3.5, true, true, 1.5 + 5},
      {"3.5 x 5 in (turned)", 3.5, 5.0, true, true, 1.5 + 5},
      {"6 x 4 in 1 % long", 6.06, 4.0, true, true, 1.5 + 0.6 * 5},
      {"5.15 x 3.605 in (3 % over, ratio 0.7)", 5.15, 3.605, false, true, 1.5},
      {"5.15 x 3.5 in (ratio 3 % off)", 5.15, 3.5, false, false, 1.5},
      {"half a square inch", 1.0, 0.5, false, false, 1.5 * 0.5},
      {"an empty rectangle", 0.0, 0.0, false, false, 0.0},
  };
  for (const Case& c : cases) {
    // No page is taken in: both calls get their sizes in inches as arguments and work on an engine
    // without an image.
    GridaneAnalysis engine;
    double cost = 0;
    bool standard = false, matches = false;
    ASSERT_EQ(engine.GridaneComputeCostForCroppedRectangularCandidate(c.width, c.height, 0.5, 0.01,
                                                                      100, cost, standard),
              0);
    // A separate test from the standard flag above. 5.15 x 3.605 in matches because its ratio is
    // 0.7, like 5 x 3.5, although it is too large to be flagged standard. 5.15 x 3.5 in has a
    // ratio of about 0.68 and fails both.
    engine.GridaneDetermineIfMatchesStandard(matches, c.width, c.height);
    EXPECT_EQ(standard, c.standard) << c.name;
    EXPECT_EQ(matches, c.matches) << c.name;
    EXPECT_NEAR(cost, c.cost, 1e-9) << c.name;
  }
}

TEST(GridaneCrop, TheOverlapOfTwoRectangles) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> a, b;  // x0, y0, x1, y1
    std::int32_t shared;
  };
  // The bounds are half-open, so boxes that meet at x = 10 share nothing. In the corner case x
  // runs from 7 to 10 and y from 8 to 10, which makes 3 * 2 = 6 shared pixels.
  const Case cases[] = {
      {"apart", {0, 0, 10, 10}, {20, 0, 30, 10}, 0},
      {"touching", {0, 0, 10, 10}, {10, 0, 20, 10}, 0},
      {"a corner", {0, 0, 10, 10}, {7, 8, 20, 20}, 3 * 2},
      {"nested", {0, 0, 30, 20}, {5, 5, 10, 9}, 5 * 4},
  };
  for (const Case& c : cases) {
    Page page(40, 30);
    GridaneAnalysis engine;
    page.Take(engine);
    auto a = Rectangle(c.a[0], c.a[1], c.a[2], c.a[3], 40, 30);
    auto b = Rectangle(c.b[0], c.b[1], c.b[2], c.b[3], 40, 30);
    // Both outputs start with values that are wrong for a result without overlap, so a call that
    // left them alone would fail.
    bool overlap = true;
    std::int32_t shared = -1;
    // The arguments are one group per rectangle in the same order: its scan lines (Pyrange and
    // Xcoordinates), then Xmin, Xmax, Ymin, Ymax. The two outputs come last.
    engine.GridaneCalculateOverlappingPixelsOfTwoRectangularRegions(
        a->Pyrange.get(), a->Xcoordinates.get(), a->Xmin, a->Xmax, a->Ymin, a->Ymax,
        b->Pyrange.get(), b->Xcoordinates.get(), b->Xmin, b->Xmax, b->Ymin, b->Ymax, overlap,
        shared);
    EXPECT_EQ(shared, c.shared) << c.name;
    EXPECT_EQ(overlap, c.shared > 0) << c.name;
  }
}

TEST(GridaneCrop, CandidatesOnTheBackgroundOrOverlappingALargerOneGo) {
  Page page(200, 100);
  GridaneAnalysis engine;
  page.Take(engine, 10);  // a square inch is 100 pixels
  // Items everywhere but two patches of background, of 100 and 110 pixels.
  Map peak(200, 100);
  // In this map 1 stands for an item and 0 for background. Filling it first lets the loop below
  // cut the two background patches out.
  peak.Box(0, 0, 200, 100);
  for (std::int32_t y = 0; y < 10; ++y) {
    for (std::int32_t x = 150; x < 160; ++x) peak.cells[std::size_t(y) * 200 + x] = 0;
    for (std::int32_t x = 170; x < 181; ++x) peak.cells[std::size_t(y) * 200 + x] = 0;
  }
  // The results are not checked one by one; the count of 6 asserted below shows that the six calls
  // each appended a region. Their order matters, since the survivors are compared by position.
  engine.GridaneAddNonskewedRectangularFullRegionToList(10, 30, 10, 30, 1);
  engine.GridaneAddNonskewedRectangularFullRegionToList(150, 160, 0, 10, 1);
  engine.GridaneAddNonskewedRectangularFullRegionToList(170, 181, 0, 10, 1);
  engine.GridaneAddNonskewedRectangularFullRegionToList(20, 40, 20, 40, 1);  // as large
  engine.GridaneAddNonskewedRectangularFullRegionToList(60, 70, 60, 70, 1);
  engine.GridaneAddNonskewedRectangularFullRegionToList(62, 66, 62, 66, 1);  // inside
  ASSERT_EQ(engine.m_number_of_full_regions, 6);
  // The patch of 100 pixels is exactly a square inch and its candidate stays; the one of 110
  // pixels is over it and its candidate goes. The boxes at 10 and 20 have 400 pixels each and
  // share 10 x 10: of two equally large ones the later goes. The 4 x 4 box lies inside a larger
  // one and goes as well.
  ASSERT_EQ(engine.GridaneDeleteRegionsThatSignificantlyOverlapBackground(peak.cells.data()), 0);
  std::vector<std::int32_t> left;
  for (std::int32_t i = 0; i < engine.m_number_of_full_regions; ++i) {
    left.push_back(engine.m_full_regions[i]->Xmin);
    // The survivors come out of the call with a grey histogram, so later steps can rely on it
    // being there.
    EXPECT_TRUE(engine.m_full_regions[i]->Grayhistogram);
  }
  // Deleting closes the gaps and keeps the order: the survivors are the first, second and fifth
  // region added.
  EXPECT_EQ(left, (std::vector<std::int32_t>{10, 150, 60}));
}

TEST(GridaneCrop, TheSkewChoice) {
  struct Case {
    const char* name;
    bool nonsolid;
    // The angle between the two estimates, the confidence of the non-solid one (cn) and that of
    // the solid one (c).
    double apart_degrees, cn, c;
    bool solid_wins;
    double confidence;
  };
  // Estimates 0.5 degree apart support each other: with 0.5 and 0.6 the confidence is 1 - 0.5 *
  // 0.4 = 0.8, above either alone. At 0.7 degree the winner's own 0.6 stays. On equal confidence
  // the non-solid estimate wins. Without one, its 0.9 is ignored.
  const Case cases[] = {
      {"no non-solid estimate", false, 0.5, 0.9, 0.6, true, 0.6},
      {"0.5 degree apart", true, 0.5, 0.5, 0.6, true, 0.8},
      {"0.7 degree apart", true, 0.7, 0.5, 0.6, true, 0.6},
      {"0.5 degree apart, equal", true, 0.5, 0.6, 0.6, false, 1 - 0.4 * 0.4},
      {"0.7 degree apart, equal", true, 0.7, 0.6, 0.6, false, 0.6},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    GridaneAnalysis::SkewChoice choice;
    // The solid estimate s is fixed at 2 degrees, and the non-solid n lies the given angle above
    // it.
    const double s = 2 * kDegree, n = s + c.apart_degrees * kDegree;
    choice.nonsolid = c.nonsolid;
    choice.n = n;
    choice.cn = c.cn;
    double confidence = -1;
    engine.ChooseCropSkew(choice, s, c.c, confidence);
    // An exact comparison: the chosen skew is one of the two inputs unchanged, not a mean of them,
    // even when they agree.
    EXPECT_EQ(engine.m_Skew, c.solid_wins ? s : n) << c.name;
    EXPECT_NEAR(confidence, c.confidence, 1e-12) << c.name;
  }
}

TEST(GridaneCrop, TheBorderEdgeWeighting) {
  // Regions [10, 20) x [10, 20) and [40, 50) x [10, 20) with costs 1000:
  // the edge map outlines the first (every run end an edge), draws one
  // column inside the second or nothing.
  struct Case {
    const char* name;
    bool outline_first, column_second, second_region;
    // The costs expected at places 0 and 1 of the list. In the lone case place 0 is the region at
    // x = 40, because the one at x = 10 is not added.
    double first, second;
  };
  // Written with 0.666667 and not 2 / 3 on purpose of precision: the factor is about 9.000018, so
  // a cost of 1000 becomes about 9000.018. With an exact 2 / 3 it would be 9000, outside the
  // tolerance of 1e-6 used below.
  const double two_thirds = 1 / ((1 - 0.666667) * (1 - 0.666667));
  // The factor is 1 / (1 - f) squared, where f is the weighted edge fraction. The cap of 0.9 keeps
  // the divisor away from 0. The second candidate of the first case has no edge pixel, and its
  // cost falls to 0.
  const Case cases[] = {
      // Fraction 1 is the largest: capped at 0.9, (1 / 0.01) = x 100.
      {"a fully edged candidate", true, false, true, 100000, 0},
      // A lone fraction of 0.3 is scaled to 0.666667.
      {"a lone weak candidate", false, true, false, 1000 * two_thirds, 0},
  };
  for (const Case& c : cases) {
    Page page(60, 30);
    GridaneAnalysis engine;
    page.Take(engine);
    Map edge(60, 30);
    if (c.outline_first) {
      // Four strips one pixel thick along the inside of [10, 20) x [10, 20): top, bottom, left and
      // right.
      edge.Box(10, 10, 20, 11).Box(10, 19, 20, 20).Box(10, 10, 11, 20).Box(19, 10, 20, 20);
    }
    const std::int32_t x0 = c.column_second ? 40 : 10;
    if (c.column_second) edge.Box(x0, 10, x0 + 1, 20);
    // The first region is left out just when the column is drawn and no second region is asked
    // for, which makes the candidate at x = 40 the lone one.
    if (c.second_region || !c.column_second) {
      engine.GridaneAddNonskewedRectangularFullRegionToList(10, 20, 10, 20, 1000);
    }
    if (c.second_region || c.column_second) {
      engine.GridaneAddNonskewedRectangularFullRegionToList(40, 50, 10, 20, 1000);
    }
    ASSERT_EQ(engine.WeighCandidatesByBorderEdges(edge.cells.data()), 0) << c.name;
    EXPECT_NEAR(engine.m_full_regions[0]->Cost, c.first, 1e-6) << c.name;
    if (c.second_region) {
      EXPECT_NEAR(engine.m_full_regions[1]->Cost, c.second, 1e-6) << c.name;
    }
  }
}

TEST(GridaneCrop, TheSingleRegionRouteNeedsItemsOfSimilarSize) {
  struct Case {
    const char* name;
    std::int32_t second_height;  // the first is 40 x 25 = 1000 pixels
    bool taken;
  };
  // The second item is 20 pixels wide, so heights of 20 and 30 give 400 and 600 pixels against the
  // first one's 1000. The route is refused at 40 % of the larger item and taken at 60 %.
  const Case cases[] = {
      {"1000 and 400 pixels", 20, false},
      {"1000 and 600 pixels", 30, true},
  };
  for (const Case& c : cases) {
    Page page(200, 100);
    GridaneAnalysis engine;
    page.Take(engine);
    // The list is filled by hand in place of the region building. The array, its entries and
    // m_number_of_polygon_regions have to agree, as the count is what tells the engine how far to
    // read.
    engine.m_polygon_regions = std::make_unique<std::unique_ptr<RegionPolygon>[]>(2);
    engine.m_polygon_regions[0] = Rectangle(10, 10, 50, 35, 200, 100);
    engine.m_polygon_regions[1] = Rectangle(100, 10, 120, 10 + c.second_height, 200, 100);
    engine.m_number_of_polygon_regions = 2;
    // Starts as the opposite of the expected answer, so the route has to write it in both cases.
    bool taken = !c.taken;
    ASSERT_EQ(engine.CropSingleRegionRoute(taken), 0) << c.name;
    EXPECT_EQ(taken, c.taken) << c.name;
    // A route that is not taken leaves the list empty, so a following route starts without
    // left-over candidates.
    EXPECT_EQ(engine.m_number_of_full_regions, c.taken ? 2 : 0) << c.name;
  }
}

TEST(GridaneCrop, TheSingleRectangleTestNeedsABorder) {
  struct Case {
    const char* name;
    std::int32_t x0, y0, x1, y1;
    bool one;
  };
  // On the 200 x 150 page a gap of 0 or 1 pixel to the border still counts as touching it. The
  // third block keeps 2 pixels on three sides (148 of 150 at the bottom) and does not.
  const Case cases[] = {
      {"a block against the top-left corner", 0, 0, 80, 60, true},
      {"a block a pixel from the left border", 1, 20, 80, 130, true},
      {"a block 2 pixels from the left, top and bottom", 2, 2, 80, 148, false},
      {"a block in the middle", 50, 40, 130, 100, false},
  };
  for (const Case& c : cases) {
    Page page(200, 150);
    GridaneAnalysis engine;
    page.Take(engine);
    std::vector<std::int32_t> rows(150), columns(200);
    // Black pixel counts per row and per column, as a solid block would give them: each row of the
    // block holds its width, each column its height, and the rest stays 0.
    for (std::int32_t y = c.y0; y < c.y1; ++y) rows[std::size_t(y)] = c.x1 - c.x0;
    for (std::int32_t x = c.x0; x < c.x1; ++x) columns[std::size_t(x)] = c.y1 - c.y0;
    // The row profile and the y bounds come before the column profile and the x bounds in their
    // pairs; the bounds are half-open.
    EXPECT_EQ(engine.IsOneRectangle(rows.data(), columns.data(), c.y0, c.y1, c.x0, c.x1), c.one)
        << c.name;
  }
}

// Checks when a region is replaced by the rectangle aligned with m_Skew and when its outline is
// left as it is. The call answers 0 either way, so the vertex count tells which happened.
TEST(GridaneShaping, TheSkewAlignedRectangleOfARegion) {
  // An L-shaped outline of 7 vertices, and a 5-vertex one.
  const std::vector<std::int32_t> lx = {10, 30, 30, 20, 20, 10, 10};
  const std::vector<std::int32_t> ly = {10, 10, 20, 20, 40, 40, 10};
  struct Case {
    const char* name;
    std::vector<std::int32_t> xs, ys;
    double skew;
    std::int32_t width;  // of the image
    // Sizes below 0 are markers: -1 means the same size as before the call, another negative value
    // means more than the 20 * 30 pixels of the upright rectangle.
    std::int32_t nvertices, size;
    std::vector<std::int32_t> box;
  };
  // The L holds 20 * 10 + 10 * 20 = 400 pixels, its bounding rectangle 600. On an image 31 pixels
  // wide the tilted rectangle does not fit, so the 7 vertices and 400 pixels stay. An outline of
  // five vertices is kept even though this one is not a true rectangle, its third corner being at
  // x = 25.
  const Case cases[] = {
      {"no skew: the bounding rectangle", lx, ly, 0.0, 100, 5, 20 * 30, {10, 30, 10, 40}},
      {"a corner would leave the image", lx, ly, 0.2, 31, 7, 20 * 10 + 10 * 20, {10, 30, 10, 40}},
      {"five vertices are left",
       {10, 30, 25, 10, 10},
       {10, 10, 40, 40, 10},
       0.0,
       100,
       5,
       -1,
       {10, 30, 10, 40}},
      {"a tilt: the rectangle grows", lx, ly, 0.1, 100, 5, -2, {}},
  };
  for (const Case& c : cases) {
    Page page(c.width, 60);
    GridaneAnalysis engine;
    page.Take(engine);
    // Set by hand, since the shaping reads the skew from the engine and not from an argument.
    engine.m_Skew = c.skew;
    auto list = std::make_unique<std::unique_ptr<RegionPolygon>[]>(1);
    list[0] = Outline(c.xs, c.ys, c.width, 60);
    // Read before the call, which may change the region in its place in the list.
    const std::int32_t before = list[0]->Sizeinpixels;
    ASSERT_EQ(engine.GridaneRectangularizeRegion(list.get(), 0), 0) << c.name;
    const RegionPolygon& r = *list[0];
    EXPECT_EQ(r.Nvertices, c.nvertices) << c.name;
    if (c.size == -1) {
      EXPECT_EQ(r.Sizeinpixels, before) << c.name;
    } else if (c.size >= 0) {
      EXPECT_EQ(r.Sizeinpixels, c.size) << c.name;
    } else {
      EXPECT_GT(r.Sizeinpixels, 20 * 30) << c.name;
    }
    if (!c.box.empty()) {
      EXPECT_EQ((std::vector<std::int32_t>{r.Xmin, r.Xmax, r.Ymin, r.Ymax}), c.box) << c.name;
    }
  }
}

// Maps as text rows, '#' the value 1 (m_black), '.' white.
std::vector<std::uint8_t> MapOf(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> map;
  for (const std::string& row : rows) {
    for (const char c : row) map.push_back(c == '#' ? 1 : 0);
  }
  return map;
}

TEST(GridaneShaping, ThinningAndFattening) {
  struct Case {
    const char* name;
    bool thin;
    std::vector<std::string> before, after;
  };
  // Thinning takes one pixel off both ends of each run, rows first: the block of five becomes 3
  // wide, then 3 high. In the column of four each row is a run of one, so the row pass already
  // clears it. The maps of a single row have no room to grow up or down, which shows the row pass
  // of fattening alone.
  const Case cases[] = {
      // A run of three keeps its middle; runs of one or two go.
      {"thin: runs of 1, 2 and 3, three rows of them",
       true,
       {"#.##.###", "#.##.###", "#.##.###"},
       {"........", "......#.", "........"}},
      {"thin: a 5 x 5 block, rows then columns",
       true,
       {"#####", "#####", "#####", "#####", "#####"},
       {".....", ".###.", ".###.", ".###.", "....."}},
      {"thin: a column of four", true, {"#", "#", "#", "#"}, {".", ".", ".", "."}},
      // Columns first: the dot grows up and down, then that column sideways.
      {"fatten: a dot, columns then rows",
       false,
       {".....", ".....", "..#..", ".....", "....."},
       {".....", ".###.", ".###.", ".###.", "....."}},
      {"fatten: a run on the border grows on the other side", false, {"##..."}, {"###.."}},
      // The pixel written after a run is not taken as a new run.
      {"fatten: two runs two apart", false, {"#...#...."}, {"##.###..."}},
      {"fatten: the last pixel", false, {"....#"}, {"...##"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t width = std::int32_t(c.before[0].size());
    const std::int32_t height = std::int32_t(c.before.size());
    std::vector<std::uint8_t> map = MapOf(c.before);
    // No page is taken in; the map and its size are passed to the call, which changes the map in
    // place.
    GridaneAnalysis engine;
    const std::int32_t result = c.thin ? engine.GridaneThinEdgeMap(map.data(), width, height, 1)
                                       : engine.GridaneFattenEdgeMap(map.data(), width, height, 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(map, MapOf(c.after));
  }
}

TEST(GridaneShaping, SlideAndNegativeOrdering) {
  struct Box {
    std::int32_t x0, y0, x1, y1;
  };
  struct Case {
    const char* name;
    bool slides;
    std::vector<Box> boxes;
    std::vector<std::int32_t> order;  // the old index at each new place
  };
  // Slides go row by row and left to right within a row, negatives column by column and top to
  // bottom. The boxes of a row or column are offset by a pixel or two, so a plain sort by the
  // upper or left edge would give another order: in the row at y = 12 and y = 10 the one at x = 40
  // comes before the one at x = 70.
  const Case cases[] = {
      {"three in a row, given right to left",
       true,
       {{70, 12, 90, 30}, {40, 11, 60, 30}, {10, 10, 30, 30}},
       {2, 1, 0}},
      // The leftmost is the topmost: alone first, then the row beside it.
      {"the leftmost also the topmost",
       true,
       {{40, 12, 60, 30}, {10, 5, 30, 30}, {70, 11, 90, 30}},
       {1, 0, 2}},
      // Alone, it does not pull both rows to its right into one.
      {"a tall leftmost and topmost beside two rows",
       true,
       {{10, 5, 30, 90}, {70, 50, 90, 70}, {40, 52, 60, 70}, {70, 10, 90, 30}, {40, 12, 60, 30}},
       {0, 4, 3, 2, 1}},
      {"two rows of two",
       true,
       {{50, 50, 70, 70}, {10, 52, 30, 70}, {52, 10, 70, 30}, {12, 11, 30, 30}},
       {3, 2, 1, 0}},
      {"two columns of two",
       false,
       {{50, 50, 70, 70}, {52, 10, 70, 30}, {10, 52, 30, 70}, {11, 12, 30, 30}},
       {3, 2, 1, 0}},
      {"one column, given bottom up",
       false,
       {{12, 70, 30, 90}, {11, 40, 30, 60}, {10, 10, 30, 30}},
       {2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(100, 100);
    GridaneAnalysis engine;
    page.Take(engine);
    const std::int32_t n = std::int32_t(c.boxes.size());
    engine.m_polygon_regions = std::make_unique<std::unique_ptr<RegionPolygon>[]>(std::size_t(n));
    engine.m_number_of_polygon_regions = n;
    for (std::int32_t i = 0; i < n; ++i) {
      const Box& b = c.boxes[std::size_t(i)];
      engine.m_polygon_regions[i] = Rectangle(b.x0, b.y0, b.x1, b.y1, 100, 100);
    }
    ASSERT_EQ(c.slides ? engine.GridaneOrganizeSlides() : engine.GridaneOrganizeNegatives(), 0);
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i < n; ++i) {
      const RegionPolygon& r = *engine.m_polygon_regions[i];
      // Finds a region's old index by its top-left corner. The corners within a case must differ;
      // two equal ones would both be pushed and make the list too long.
      for (std::int32_t k = 0; k < n; ++k) {
        const Box& b = c.boxes[std::size_t(k)];
        if (r.Xmin == b.x0 && r.Ymin == b.y0) order.push_back(k);
      }
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST(GridaneShaping, TheConvexSmearOfARegion) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> xs, ys;  // the outline; empty: no outline
    std::int32_t result;
    std::vector<std::int32_t> box;  // after
    std::int32_t size;              // of the new scan lines
  };
  // The U has two arms 4 pixels wide, joined by a bar from y = 36 to 40. Filling each row from its
  // first to its last pixel closes the gap from x = 14 to 26, and the region becomes 20 x 30.
  const Case cases[] = {
      // A U: its rows are filled across, a rectangle.
      {"a U becomes its rectangle",
       {10, 14, 14, 26, 26, 30, 30, 10, 10},
       {10, 10, 36, 36, 10, 10, 40, 40, 10},
       0,
       {10, 30, 10, 40},
       20 * 30},
      {"a rectangle stays", {10, 30, 30, 10, 10}, {10, 10, 40, 40, 10}, 0, {10, 30, 10, 40}, 600},
      {"nothing to trace", {}, {}, -1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(50, 60);
    GridaneAnalysis engine;
    page.Take(engine);
    auto list = std::make_unique<std::unique_ptr<RegionPolygon>[]>(1);
    // A default-made region has no outline; the smear answers -1 for it.
    list[0] = c.xs.empty() ? std::make_unique<RegionPolygon>() : Outline(c.xs, c.ys, 50, 60);
    ASSERT_EQ(engine.GridaneConvexSmearPolygonRegion(list.get(), 0), c.result);
    // The engine keeps the result in m_error as well, so a caller may read the failure there.
    // After success it is 0.
    EXPECT_EQ(engine.m_error, c.result);
    if (c.result != 0) continue;
    const RegionPolygon& r = *list[0];
    EXPECT_EQ((std::vector<std::int32_t>{r.Xmin, r.Xmax, r.Ymin, r.Ymax}), c.box);
    std::int32_t size = 0;
    // The size is counted again from the new scan lines and not read from the region, which proves
    // that the lines themselves were rebuilt.
    GridaneAnalysis::GridaneCalculateSizeInPixels(r.Pyrange.get(), 50, 60, r.Xcoordinates.get(),
                                                  size);
    EXPECT_EQ(size, c.size);
  }
}

TEST(GridaneShaping, TheHandOverToResultRegions) {
  struct Case {
    const char* name;
    bool polygons;  // two polygons, the second junk; else one full junk region
    std::int32_t regions;
    std::vector<bool> hidden;
  };
  // A region of photo probability 1 is shown, one of junk probability 1 is hidden. Without
  // polygons the full region already in the list is kept and gets its hidden flag in the same way.
  const Case cases[] = {
      {"the polygons become result regions", true, 2, {false, true}},
      {"without polygons the list as it stands", false, 1, {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(100, 100);
    GridaneAnalysis engine;
    page.Take(engine);
    engine.m_Skew = 0.01;
    if (c.polygons) {
      engine.m_polygon_regions = std::make_unique<std::unique_ptr<RegionPolygon>[]>(2);
      engine.m_number_of_polygon_regions = 2;
      engine.m_polygon_regions[0] = Rectangle(10, 10, 40, 40, 100, 100);
      engine.m_polygon_regions[0]->Photoprobability = 1.0;
      engine.m_polygon_regions[1] = Rectangle(60, 60, 70, 70, 100, 100);
      engine.m_polygon_regions[1]->Junkprobability = 1.0;
    } else {
      ASSERT_EQ(engine.GridaneAddNonskewedRectangularFullRegionToList(10, 40, 10, 40, 1.0), 0);
      engine.m_full_regions[0]->Junkprobability = 1.0;
      // Takes no argument, so the junk probability is set before the type is brought up to date.
      engine.m_full_regions[0]->setRegiontype();
    }
    ASSERT_EQ(engine.GridaneSlidesNegativesPerformRegionalization(), 0);
    ASSERT_EQ(engine.m_number_of_full_regions, c.regions);
    for (std::int32_t i = 0; i < c.regions; ++i) {
      const RegionFull& f = *engine.m_full_regions[i];
      EXPECT_EQ(f.Hiddenflag, c.hidden[std::size_t(i)]) << i;
      // In the other case there is no polygon list to index, and the region was added without a
      // skew.
      if (c.polygons) {
        EXPECT_EQ(f.Skew, 0.01) << i;
        EXPECT_EQ(f.Xmin, engine.m_polygon_regions[i]->Xmin) << i;
      }
    }
  }
}

TEST(GridaneShaping, TheGreyMeasuresOfARegion) {
  enum Measure { kWhite, kDeviation, kNonblack };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> rows;  // the grey of each of the region's 10 rows
    // The upper grey limit for black that is passed in; used by the non-black measure.
    Measure measure;
    std::int32_t black;
    double value, share;  // the outputs (share: the non-black one)
  };
  // Rows of 10 are black. The rest, 100, 100, 200, 200 and 100, has mean 140 and variance (3 *
  // 1600 + 2 * 3600) / 5 = 2400, a deviation of 100 * sqrt(0.24), or about 49.
  const std::vector<std::uint8_t> darkHalf = {10, 10, 10, 10, 10, 100, 100, 200, 200, 100};
  // The sum is 7 * 255 + 2 * 200 + 234 = 2419, a mean of 241.9. The row of 234 is the lowest that
  // still counts as white, the two of 200 do not.
  const std::vector<std::uint8_t> mixed = {255, 255, 255, 255, 255, 255, 255, 200, 200, 234};
  // A mean of 224 is bright enough and 223 is not, which gives 0 whatever the spread. Deviations
  // are divided by 256. If the limit of 150 were used as given, 100 would be black too: the share
  // would be 0.2 and the deviation 0.
  const Case cases[] = {
      // Mean 242: from 234 up, 8 of 10 rows.
      {"white: mean 242", mixed, kWhite, 0, 0.8, 0},
      {"white: mean 224", std::vector<std::uint8_t>(10, 224), kWhite, 0, 1.0, 0},
      {"white: mean 223 is not bright", std::vector<std::uint8_t>(10, 223), kWhite, 0, 0.0, 0},
      {"deviation: 100 and 200",
       {100, 100, 100, 100, 100, 200, 200, 200, 200, 200},
       kDeviation,
       0,
       50.0 / 256,
       0},
      {"non-black: below 30 is black", darkHalf, kNonblack, 30, std::sqrt(0.24) * 100 / 256, 0.5},
      // At most 64: 100 is not black.
      {"non-black: the limit stops at 64", darkHalf, kNonblack, 150, std::sqrt(0.24) * 100 / 256,
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(40, 30);
    for (std::int32_t y = 10; y < 20; ++y) {
      // Paints exactly the region's pixels, x 10 to 30 and y 10 to 20, so each of the ten rows
      // weighs a tenth in the measures.
      for (std::int32_t x = 10; x < 30; ++x) page.Dot(x, y, c.rows[std::size_t(y - 10)]);
    }
    GridaneAnalysis engine;
    page.Take(engine);
    engine.m_polygon_regions = std::make_unique<std::unique_ptr<RegionPolygon>[]>(1);
    engine.m_number_of_polygon_regions = 1;
    engine.m_polygon_regions[0] = Rectangle(10, 10, 30, 20, 40, 30);
    double value = -1, share = -1;
    switch (c.measure) {
      case kWhite:
        ASSERT_EQ(engine.GridaneComputePolygonRegionPctWhite(0, value), 0);
        break;
      case kDeviation:
        ASSERT_EQ(engine.GridaneComputePolygonRegionPctStd(0, value), 0);
        break;
      case kNonblack:
        ASSERT_EQ(engine.GridaneComputeNonblackPolygonRegionPctStd(0, c.black, value, share), 0);
        EXPECT_DOUBLE_EQ(share, c.share);
        break;
    }
    EXPECT_NEAR(value, c.value, 1e-12);
    // Nothing to measure: a region outside the list.
    value = -1;
    // With one region in the list, index 1 is the first one outside. The call still answers 0 and
    // writes 0.0 over the -1.
    EXPECT_EQ(engine.GridaneComputePolygonRegionPctStd(1, value), 0);
    EXPECT_EQ(value, 0.0);
  }
}

TEST(GridaneBackgroundMap, PixelHues) {
  struct Case {
    std::int32_t r, g, b, hue;
  };
  // Hues are whole degrees from the usual hexagon formula. For (100, 150, 50) green leads: 120 +
  // 60 * (50 - 100) / 100 = 90. For (200, 100, 150) the formula gives -30, which wraps to 330.
  // (130, 125, 120) would give 30, but its spread is just 10, so it gets 0. A hue of 0 therefore
  // means red or no hue.
  const Case cases[] = {
      {100, 150, 50, 90},
      {200, 100, 100, 0},
      {50, 100, 100, 180},
      {120, 120, 120, 0},
      {0, 0, 0, 0},
      {100, 50, 150, 270},
      {200, 100, 150, 330},
      // Nearly grey: too little colour for a hue.
      {130, 125, 120, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridaneAnalysis::GridanePixelHue(c.r, c.g, c.b), c.hue)
        << c.r << ", " << c.g << ", " << c.b;
  }
}

TEST(GridaneBackgroundMap, ThinBorderRunsGo) {
  // At 75 dpi on 400 x 300, D = min(15, 20, 15) = 15.
  struct Case {
    const char* name;
    std::int32_t length;
    bool kept;
  };
  const Case cases[] = {{"14 pixels", 14, false}, {"15 pixels", 15, true}};
  for (const Case& c : cases) {
    Page page(400, 300);
    GridaneAnalysis engine;
    page.Take(engine);
    Map map(400, 300);
    // The runs are one pixel thick, so what decides is how far they reach in from the border, not
    // their thickness.
    map.Box(0, 100, c.length, 101);          // from the left edge
    map.Box(400 - c.length, 200, 400, 201);  // from the right edge
    map.Box(150, 300 - c.length, 151, 300);  // from the bottom edge
    ASSERT_EQ(engine.GridaneRemoveNarrowRegionsPeakMap(map.cells.data(), 400, 300), 0);
    const std::uint8_t v = c.kept ? 1 : 0;
    // One pixel is read per run, the one on the border itself: column 0, column 399 and row 299.
    EXPECT_EQ(map.cells[100 * 400 + 0], v) << c.name;
    EXPECT_EQ(map.cells[200 * 400 + 399], v) << c.name;
    EXPECT_EQ(map.cells[299 * 400 + 150], v) << c.name;
  }
}

TEST(GridaneBackgroundMap, TheModes) {
  struct Case {
    const char* name;
    double small, total, largest;
    std::int32_t n;
    std::int32_t mode;
  };
  // A 8.5 x 11.7 in bed.
  const double bed = 8.5 * 11.7;
  // The largest item alone does not decide: one of 12 sq in gives mode 0, four of them mode 2. Two
  // of 7.5 sq in give mode 1, as does a single one of 15. The item of 96 sq in fills about 97 % of
  // the 99.45 sq in bed and gives mode 1 with or without small ones.
  const Case cases[] = {
      {"one item of 96 sq in", 0.0, 96, 96, 1, 1},
      {"one item of 96 sq in with much small", 5.0, 96, 96, 1, 1},
      {"two 4 x 6 in photos", 0.0, 48, 24, 2, 2},
      {"only small items", 0.5, 0, 0, 0, 0},
      {"a 3 x 4 in photo alone", 0.0, 12, 12, 1, 0},
      {"two 2.5 x 3 in photos", 0.0, 15, 7.5, 2, 1},
      {"four 3 x 4 in photos", 0.0, 48, 12, 4, 2},
      {"a 15 sq in item among small ones", 0.5, 15, 15, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridaneAnalysis::BackgroundMode(c.small, c.total, c.largest, c.n, bed), c.mode)
        << c.name;
  }
}

TEST(GridaneBackgroundMap, PhotosOnAGreyLid) {
  // A 200 x 150 px grey-lid bed at 15 dpi (13.3 x 10 in) with two dark
  // 4 x 6 in photos, one darker and one lighter than the lid, inside the
  // border bands: the background route.
  Page page(200, 150);
  // The lid is painted before the photos, as the fill covers the whole page.
  for (auto& v : page.gray) v = 200;
  page.Box(30, 30, 90, 120);
  for (std::int32_t y = 30; y < 120; ++y) {
    // At 250 this photo is lighter than the lid's 200, so it is found by its difference from the
    // background and not by being dark.
    for (std::int32_t x = 110; x < 170; ++x) page.Dot(x, y, 250);
  }
  GridaneAnalysis engine;
  page.Take(engine, 15);
  double confidence = 0.25;
  ASSERT_EQ(engine.GridaneCropToRectangle(confidence, 0, 0), 0);
  ASSERT_EQ(engine.m_number_of_full_regions, 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    const RegionFull& r = *engine.m_full_regions[i];
    // The second photo is the first one moved by 80 pixels. The bounds are exact: the route adds
    // no margin around the photos.
    EXPECT_EQ((std::vector<std::int32_t>{r.Xmin, r.Xmax, r.Ymin, r.Ymax}),
              (std::vector<std::int32_t>{30 + 80 * i, 90 + 80 * i, 30, 120}));
    EXPECT_EQ(r.Cost, 1000.0);
  }
  EXPECT_EQ(confidence, 0.25);  // the background route leaves it
}

TEST(GridaneCrop, EveryRefusedAllocationAnswersMinusOne) {
  // Each route: a grey lid with two dark photos (the background route),
  // small photos on white with text (the edge route), text alone.
  struct Case {
    const char* name;
    std::uint8_t lid;
    bool rings;
    std::int32_t dpi;
  };
  const Case cases[] = {
      {"the background route", 200, false, 10},
      // Photos of half a square inch: too small for the background map.
      {"the edge route", 255, true, 50},
      {"one rectangle around text", 255, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(120, 90);
    for (auto& v : page.gray) v = c.lid;
    // True for the first two cases. The text case, with lid 255 at 10 dpi, gets no photos. The
    // boxes have the same 35 x 50 pixels in both routes; the resolution alone makes them 3.5 x 5
    // in prints at 10 dpi or items a fifth as long and wide at 50.
    if (c.lid != 255 || c.dpi != 10) {
      page.Box(20, 20, 55, 70);
      page.Box(65, 20, 100, 70);
    }
    if (c.rings) {
      // Six rings at x = 20 to 95, below the photos, which end at y = 70.
      for (std::int32_t x = 20; x < 100; x += 15) page.Ring(x, 78);
    }
    orv_test::ForEachRefusedAllocation([&] {
      // A new engine for each run, so no state from a run that failed half-way reaches the next.
      // The page is built outside and its allocations are not part of the sweep.
      GridaneAnalysis engine;
      if (engine.GridaneInternalizeScannerData(8, page.width, page.height, c.dpi, c.dpi,
                                               page.gray.data()) != 0) {
        return std::int32_t(kivra_error::kOutOfMemory);
      }
      double confidence = 0;
      const std::int32_t r = engine.GridaneCropToRectangle(confidence, 0, 0);
      return r == -1 ? std::int32_t(kivra_error::kOutOfMemory) : r;
    });
  }
}

// The maps the debug writer is handed, by name.
std::vector<std::string>& WrittenMaps() {
  static std::vector<std::string> names;
  return names;
}

// Keeps the name, size and resolution of a map as one string, such as "_EdgeMap.bmp 120x90 75",
// and ignores the pixels.
void RecordMap(const char* name, const std::uint8_t*, std::int32_t width, std::int32_t height,
               std::int32_t resolution) {
  WrittenMaps().push_back(std::string(name) + " " + std::to_string(width) + "x" +
                          std::to_string(height) + " " + std::to_string(resolution));
}

TEST(GridaneCrop, TheDebugMapsGoToTheWriterSet) {
  struct Case {
    const char* name;
    std::uint8_t lid;
    std::int32_t dpi;
    std::vector<std::string> maps;
  };
  // The order is the one in which the maps are written. The edge route writes the background map
  // first and then its own, while the background route ends after one. The resolution handed over
  // is 75 in both cases, although the pages are taken in at 10 and 50 dpi.
  const Case cases[] = {
      {"the background route", 200, 10, {"_BkgndMap.bmp 120x90 75"}},
      {"the edge route", 255, 50, {"_BkgndMap.bmp 120x90 75", "_EdgeMap.bmp 120x90 75"}},
  };
  for (const Case& c : cases) {
    Page page(120, 90);
    for (auto& v : page.gray) v = c.lid;
    page.Box(20, 20, 55, 70);
    page.Box(65, 20, 100, 70);
    for (std::int32_t x = 20; x < 100; x += 15) page.Ring(x, 78);
    // The list outlives the loop, so names from the case before have to go first.
    WrittenMaps().clear();
    // Setting a writer returns the one set before, which is kept so it can be put back.
    const orv::zoning::GridaneDebugMapWriter before =
        orv::zoning::SetGridaneDebugMapWriter(&RecordMap);
    GridaneAnalysis engine;
    page.Take(engine, c.dpi);
    double confidence = 0;
    // An EXPECT and not an ASSERT: an early return here would skip the next line and leave
    // RecordMap installed for later tests.
    EXPECT_EQ(engine.GridaneCropToRectangle(confidence, 0, 0), 0) << c.name;
    orv::zoning::SetGridaneDebugMapWriter(before);
    EXPECT_EQ(WrittenMaps(), c.maps) << c.name;
  }
}

TEST(GridaneCrop, OverTwoHundredFiftyNineNonsolidsEstimateTheSkew) {
  // Small dots in rows falling 3 degrees to the right, none solid: one
  // rectangle around them, tilted by the skew of their centroids when there
  // are 260 of them, not with 259.
  struct Case {
    std::int32_t dots;
    bool estimated;
  };
  for (const Case& c : {Case{259, false}, Case{260, true}}) {
    SCOPED_TRACE(c.dots);
    Page page(600, 400);
    GridaneAnalysis engine;
    page.Take(engine);
    // The route is called directly and not through the driver, so thresholding and the region map
    // are run by hand first. The regions they found are then replaced by the dots.
    ASSERT_EQ(engine.GridaneThreshold(), 0);
    ASSERT_EQ(engine.GridaneGenerateThresholdAndRegionMap(), 0);
    engine.m_polygon_regions =
        std::make_unique<std::unique_ptr<RegionPolygon>[]>(std::size_t(c.dots));
    const double t = std::tan(3 * kDegree);
    for (std::int32_t k = 0; k < c.dots; ++k) {
      // Rows of 20 dots, 25 pixels apart, with 20 pixels between rows. Across a row y drops by
      // tan(3 degrees) * 475, about 24.9, cut to 24. 260 dots fill 13 rows, and the lowest ends at
      // y = 327, inside the page.
      const std::int32_t x = 40 + (k % 20) * 25,
                         y = 60 + (k / 20) * 20 + std::int32_t(t * (k % 20) * 25);
      engine.m_polygon_regions[k] = Rectangle(x, y, x + 3, y + 3, 600, 400);
    }
    engine.m_number_of_polygon_regions = c.dots;
    GridaneAnalysis::CropWork work;
    double confidence = -1;
    ASSERT_EQ(engine.CropStandardRoute(work, confidence), 0);
    ASSERT_EQ(engine.m_number_of_full_regions, 1);
    if (c.estimated) {
      // The dots sit on whole pixels, so their centroids follow the 3 degrees roughly; hence the
      // tolerance of a quarter degree.
      EXPECT_NEAR(engine.m_Skew, 3 * kDegree, 0.25 * kDegree);
      EXPECT_GT(confidence, 0.0);
    } else {
      // With one dot fewer no estimate is made: the skew is exactly 0 and the confidence is
      // written as 0, not left at -1.
      EXPECT_EQ(engine.m_Skew, 0.0);
      EXPECT_EQ(confidence, 0.0);
    }
  }
}

}  // namespace
