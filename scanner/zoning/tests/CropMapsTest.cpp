// The cropper's map operations: the threshold tweak, the smear length, the
// entropy map and its backfill, hollowing, short runs and touching regions.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/ZoningFixtures.h"
#include "tests/support/scan/AllocationSweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;

// A map from rows of '#' (black), '.' (white) and 'o' (interior).
std::vector<std::uint8_t> Parse(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> map;
  for (const std::string& row : rows) {
    for (const char c : row) {
      map.push_back(c == '#'   ? GridaneAnalysis::m_black
                    : c == 'o' ? GridaneAnalysis::m_interior
                               : GridaneAnalysis::m_white);
    }
  }
  return map;
}

TEST(GridaneCropMaps, TheThresholdTweak) {
  struct Case {
    const char* name;
    std::int32_t below;  // pixels of 1000 under the threshold 100, at gray 50
    std::int32_t threshold;
  };
  // Above it: 10 at 120 (the 3 % point with 2 % below), 5 in each bin to
  // 129 but 1 at 125, 100 at 130 (the 15 % point), the rest at 200.
  const Case cases[] = {
      {"2 % below: the emptiest bin from the 3 % to the 15 % point", 20, 125},
      {"3 % below: unchanged", 30, 100},
  };
  for (const Case& c : cases) {
    std::int32_t h[256] = {};
    h[50] = c.below;
    h[120] = 10;
    for (std::int32_t b = 121; b < 130; ++b) h[b] = b == 125 ? 1 : 5;
    h[130] = 100;
    h[200] = 1000 - c.below - 10 - 41 - 100;
    std::uint8_t threshold = 100;
    ASSERT_EQ(GridaneAnalysis::GridaneTweakThresholdIfNecessary(h, 256, threshold), 0);
    EXPECT_EQ(threshold, c.threshold) << c.name;
  }
}

TEST(GridaneCropMaps, TheSmearLengthOfAnEmptyMap) {
  // No runs, no gaps under n = 8 (75 dpi): e = 0.25 n + 0.5 x 0.5 n,
  // halved: 2.
  const std::vector<std::uint8_t> map(40 * 30, GridaneAnalysis::m_white);
  GridaneAnalysis engine;
  zoning_test::At75(engine);
  std::int32_t h = -1, v = -1;
  ASSERT_EQ(
      engine.GridaneDetermineCropToRectangleSmearValuesBasedOnGapsAndRuns(map.data(), 40, 30, h, v),
      0);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(v, 2);
  // Rows of single black pixels 3 apart: runs of 1, gaps of 2 (mean
  // gap over run: e = 2 + 2 + 1.5 = 5.5, halved and rounded: 3); down the
  // columns, runs of 30 are counted but not measured, and the columns
  // between them are gaps of 30.
  std::vector<std::uint8_t> dotted(40 * 30, GridaneAnalysis::m_white);
  for (std::int32_t y = 0; y < 30; ++y) {
    for (std::int32_t x = 1; x < 40; x += 3) dotted[std::size_t(y) * 40 + x] = 1;
  }
  ASSERT_EQ(engine.GridaneDetermineCropToRectangleSmearValuesBasedOnGapsAndRuns(dotted.data(), 40,
                                                                                30, h, v),
            0);
  EXPECT_EQ(h, 3);
}

TEST(GridaneCropMaps, EntropyMapAndBackfill) {
  // A uniform image: no contrast.
  zoning_test::Page page(20, 10);
  for (auto& g : page.gray) g = 120;
  page.Dot(5, 5, 20);
  GridaneAnalysis engine;
  page.Take(engine);
  std::vector<std::uint8_t> map(200, 77);
  ASSERT_EQ(engine.GridaneFillEntropyMap(map.data()), 0);
  // The dark pixel's four diagonal neighbours differ by 100 from it: 100,
  // times 7/10. Each neighbour has one such pair of four: (100 + 2) / 4 =
  // 25, times 7/10: 17.
  EXPECT_EQ(map[5 * 20 + 5], 70);
  EXPECT_EQ(map[4 * 20 + 4], 17);
  EXPECT_EQ(map[5 * 20 + 4], 0);
  EXPECT_EQ(map[0], 0);
  // A corner pixel has one neighbour.
  page.Dot(0, 0, 20);
  page.Take(engine);
  ASSERT_EQ(engine.GridaneFillEntropyMap(map.data()), 0);
  EXPECT_EQ(map[0], 70);
  EXPECT_EQ(map[1 * 20 + 1], 17);  // one of its four neighbours differs
  // An image a pixel wide: the map stays.
  zoning_test::Page thin(1, 10);
  thin.Take(engine);
  std::vector<std::uint8_t> kept(10, 77);
  ASSERT_EQ(engine.GridaneFillEntropyMap(kept.data()), 0);
  EXPECT_EQ(kept, std::vector<std::uint8_t>(10, 77));

  // The backfill: gray threshold 200 gives 9.
  struct Case {
    std::uint8_t gray, entropy;
    bool thresholded;
    std::uint8_t at8, at9;
  };
  const Case cases[] = {
      {200, 5, true, 0, 1},    // 9 over 5: below 9 white
      {200, 9, false, 8, 9},   // not over 9: unchanged
      {200, 12, false, 8, 9},  // the entropy values stay
      {50, 20, true, 0, 0},    // 32
      {220, 5, true, 1, 1},    // 8
  };
  for (const Case& c : cases) {
    page.Take(engine);
    engine.m_threshold = c.gray;
    std::vector<std::uint8_t> e(200, 0);
    e[0] = 8;
    e[1] = 9;
    ASSERT_EQ(engine.GridaneBackfillEdgeMapWithLowThreshold(e.data(), c.entropy), 0);
    EXPECT_EQ(e[0], c.at8) << int(c.gray) << " " << int(c.entropy);
    EXPECT_EQ(e[1], c.at9) << int(c.gray) << " " << int(c.entropy);
  }
}

TEST(GridaneCropMaps, TheEntropyThreshold) {
  // A uniform image: the entropy map is all 0, the valley at bin 1, the
  // threshold 8, and the map all white.
  zoning_test::Page page(20, 10);
  GridaneAnalysis engine;
  page.Take(engine);
  std::vector<std::uint8_t> map(200, 0);
  ASSERT_EQ(engine.GridaneFillEntropyMap(map.data()), 0);
  std::uint8_t threshold = 0;
  ASSERT_EQ(engine.GridaneThresholdEntropyMap(map.data(), threshold), 0);
  EXPECT_EQ(threshold, 8);
  EXPECT_EQ(map, std::vector<std::uint8_t>(200, GridaneAnalysis::m_white));
  // Edges at 40 over a background at 0..6: the valley after the first peak.
  std::vector<std::uint8_t> edges(200, 3);
  for (std::size_t i = 0; i < 200; i += 4) edges[i] = 40;
  for (std::size_t i = 1; i < 200; i += 8) edges[i] = 12;
  edges[3] = 8;  // at the threshold: an edge
  ASSERT_EQ(engine.GridaneThresholdEntropyMap(edges.data(), threshold), 0);
  EXPECT_EQ(threshold, 8);
  EXPECT_EQ(edges[0], GridaneAnalysis::m_black);
  EXPECT_EQ(edges[1], GridaneAnalysis::m_black);
  EXPECT_EQ(edges[2], GridaneAnalysis::m_white);
  EXPECT_EQ(edges[3], GridaneAnalysis::m_black);

  // Histograms: a peak at 5, falling to a valley at 20; rising to 32 with
  // no peak; and empty (its zeros tie, the valley at bin 2, raised to 8).
  std::vector<std::int32_t> valley(256, 0), rising(256, 0), empty(256, 0);
  for (std::int32_t b = 0; b <= 5; ++b) valley[std::size_t(b)] = b == 5 ? 100 : 10 * (b + 1);
  for (std::int32_t b = 6; b < 20; ++b) valley[std::size_t(b)] = 40 - 2 * (b - 6);
  valley[20] = 5;
  for (std::int32_t b = 21; b < 30; ++b) valley[std::size_t(b)] = b - 15;
  valley[30] = 60;
  for (std::int32_t b = 0; b <= 32; ++b) rising[std::size_t(b)] = b + 1;
  const std::pair<std::vector<std::int32_t>, std::int32_t> cases[] = {
      {empty, 8}, {valley, 20}, {rising, 32}};
  for (const auto& [h, expected] : cases) {
    std::int32_t t = -1;
    ASSERT_EQ(GridaneAnalysis::GridaneFind256EntropyMapThreshold(h.data(), 256, t), 0);
    EXPECT_EQ(t, expected);
  }
  // Smoothing: the window shrinks at the ends; radius 0 copies.
  const std::int32_t source[6] = {0, 3, 6, 0, 0, 9};
  std::int32_t smoothed[6] = {};
  ASSERT_EQ(GridaneAnalysis::GridaneGenerateSmoothedHistogram(source, smoothed, 6, 1), 0);
  EXPECT_EQ(std::vector<std::int32_t>(smoothed, smoothed + 6),
            (std::vector<std::int32_t>{2, 3, 3, 2, 3, 5}));
  ASSERT_EQ(GridaneAnalysis::GridaneGenerateSmoothedHistogram(source, smoothed, 6, 0), 0);
  EXPECT_EQ(std::vector<std::int32_t>(smoothed, smoothed + 6),
            std::vector<std::int32_t>(source, source + 6));
}

TEST(GridaneCropMaps, HollowingAndShortRuns) {
  std::vector<std::uint8_t> map = Parse({
      "........",
      ".#####..",
      ".#####..",
      ".#####..",
      ".#####..",
      "........",
  });
  GridaneAnalysis engine;
  ASSERT_EQ(engine.GridaneHollowOutScratchpad(map.data(), 8, 6, 0, 8, 0, 6), 0);
  EXPECT_EQ(map, Parse({
                     "........",
                     ".#####..",
                     ".#...#..",
                     ".#...#..",
                     ".#####..",
                     "........",
                 }));
  // Runs of 3 go, runs of 4 stay: a 4 x 4 block stays, one 3 wide goes
  // by its rows, one 3 high by its columns.
  std::vector<std::uint8_t> runs = Parse({
      "####.###.####.",
      "####.###.####.",
      "####.###.####.",
      "####.###......",
  });
  ASSERT_EQ(engine.GridaneRemoveShortRunsInMap(runs.data(), 14, 4, 3), 0);
  EXPECT_EQ(runs, Parse({
                      "####..........",
                      "####..........",
                      "####..........",
                      "####..........",
                  }));
}

// A region's runs, row by row, as (row, start, end).
std::vector<std::vector<std::int32_t>> Runs(const orv::zoning::engine::RegionPolygon& r,
                                            std::int32_t rows) {
  std::vector<std::vector<std::int32_t>> runs;
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::int32_t start = y == 0 ? 0 : r.Pyrange[y - 1];
    for (std::int32_t i = start; i + 1 < r.Pyrange[y]; i += 2) {
      runs.push_back({y, r.Xcoordinates[i], r.Xcoordinates[i + 1]});
    }
  }
  return runs;
}

TEST(GridaneCropMaps, MergingTwoRegionsScanLines) {
  using Rows = std::vector<std::vector<std::int32_t>>;
  GridaneAnalysis engine;
  // With itself: the same runs.
  auto a = zoning_test::Rectangle(2, 1, 6, 3, 20, 8);
  const auto same = zoning_test::Rectangle(2, 1, 6, 3, 20, 8);
  ASSERT_EQ(engine.GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
                *a, 2, 6, 1, 3, *same, 2, 6, 1, 3, 20, 8),
            0);
  EXPECT_EQ(Runs(*a, 8), (Rows{{1, 2, 6}, {2, 2, 6}}));
  EXPECT_EQ(a->Nxcoordinates, 4);
  EXPECT_EQ(a->Pyrange[7], 4);
  // Overlapping, touching and apart in one row.
  auto b = zoning_test::Rectangle(0, 0, 5, 3, 20, 8);
  const auto c = zoning_test::Rectangle(3, 2, 9, 4, 20, 8);
  ASSERT_EQ(engine.GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
                *b, 0, 5, 0, 3, *c, 3, 9, 2, 4, 20, 8),
            0);
  EXPECT_EQ(Runs(*b, 8), (Rows{{0, 0, 5}, {1, 0, 5}, {2, 0, 9}, {3, 3, 9}}));
  auto d = zoning_test::Rectangle(0, 0, 5, 1, 20, 8);
  const auto e = zoning_test::Rectangle(5, 0, 8, 1, 20, 8);
  const auto f = zoning_test::Rectangle(10, 0, 12, 1, 20, 8);
  ASSERT_EQ(engine.GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
                *d, 0, 5, 0, 1, *e, 5, 8, 0, 1, 20, 8),
            0);
  ASSERT_EQ(engine.GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
                *d, 0, 8, 0, 1, *f, 10, 12, 0, 1, 20, 8),
            0);
  EXPECT_EQ(Runs(*d, 8), (Rows{{0, 0, 8}, {0, 10, 12}}));
  std::int32_t count = 0;
  ASSERT_EQ(GridaneAnalysis::GridaneCountVerticesInRow(0, d->Pyrange.get(), d->Xcoordinates.get(),
                                                       f->Pyrange.get(), f->Xcoordinates.get(),
                                                       count, 20),
            0);
  EXPECT_EQ(count, 4);
  // Outside the image: an empty union.
  auto g = zoning_test::Rectangle(2, 1, 6, 3, 20, 8);
  EXPECT_EQ(engine.GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
                *g, 2, 6, 5, 8, *g, 2, 6, 5, 8, 20, 8),
            -1);
}

// Each allocation of the smear length, the entropy threshold and the
// merge refused in turn: -1, nothing leaked.
TEST(GridaneCropMaps, RefusedAllocationsAnswerMinusOne) {
  zoning_test::Page page(20, 10);
  page.Box(4, 2, 12, 8);
  GridaneAnalysis held;  // the image and the regions, made before the sweep
  std::vector<std::unique_ptr<orv::zoning::engine::RegionPolygon>> regions;
  regions.push_back(zoning_test::Rectangle(0, 0, 5, 3, 20, 10));
  regions.push_back(zoning_test::Rectangle(3, 2, 9, 4, 20, 10));
  page.Take(held);
  zoning_test::SetPolygons(held, std::move(regions));
  orv_test::ForEachRefusedAllocation(
      [&] {
        GridaneAnalysis& engine = held;
        std::vector<std::uint8_t> map(200, 0);
        std::int32_t h = 0, v = 0;
        std::int32_t r = engine.GridaneFillEntropyMap(map.data());
        if (r == 0) {
          r = engine.GridaneDetermineCropToRectangleSmearValuesBasedOnGapsAndRuns(map.data(), 20,
                                                                                  10, h, v);
        }
        std::uint8_t t = 0;
        if (r == 0) r = engine.GridaneThresholdEntropyMap(map.data(), t);
        if (r == 0) {
          r = engine.GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
              *held.m_polygon_regions[0], 0, 5, 0, 3, *held.m_polygon_regions[1], 3, 9, 2, 4, 20,
              10);
        }
        return r;
      },
      {-1});
}

TEST(GridaneCropMaps, TouchingRegions) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> a, b;  // boxes x0, y0, x1, y1 (exclusive)
    bool appose;
  };
  const Case cases[] = {
      {"runs ending and starting at one x", {0, 0, 10, 5}, {10, 2, 20, 4}, true},
      {"a column apart", {0, 0, 10, 5}, {11, 2, 20, 4}, false},
      {"the row just below", {0, 0, 10, 5}, {3, 5, 8, 9}, true},
      {"the row just above", {3, 5, 8, 9}, {0, 0, 10, 5}, true},
      {"the shorter one's last row above the other", {3, 1, 8, 5}, {0, 5, 10, 10}, true},
      {"two rows below", {0, 0, 10, 5}, {3, 6, 8, 9}, false},
      {"itself", {2, 2, 6, 6}, {2, 2, 6, 6}, true},
  };
  for (const Case& c : cases) {
    const auto ra = zoning_test::Rectangle(c.a[0], c.a[1], c.a[2], c.a[3], 30, 20);
    const auto rb = zoning_test::Rectangle(c.b[0], c.b[1], c.b[2], c.b[3], 30, 20);
    bool appose = !c.appose;
    ASSERT_EQ(GridaneAnalysis::GridaneDoRegionsAppose(
                  ra->Pyrange.get(), ra->Xcoordinates.get(), ra->Xmin, ra->Xmax, ra->Ymin, ra->Ymax,
                  rb->Pyrange.get(), rb->Xcoordinates.get(), rb->Xmin, rb->Xmax, rb->Ymin, rb->Ymax,
                  appose),
              0);
    EXPECT_EQ(appose, c.appose) << c.name;
    bool boxes = false;
    ASSERT_EQ(
        GridaneAnalysis::GridaneCanRegionsAppose(ra->Xmin, ra->Xmax, ra->Ymin, ra->Ymax, rb->Xmin,
                                                 rb->Xmax, rb->Ymin, rb->Ymax, boxes),
        0);
    EXPECT_TRUE(boxes || !c.appose) << c.name;
  }
}

}  // namespace
