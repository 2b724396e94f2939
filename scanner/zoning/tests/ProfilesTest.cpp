// Projection profiles of an edge map, their strong edges, the percent
// threshold and the paring down of the edges, and a raw profile's extent.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/ZoningFixtures.h"
#include "tests/support/scan/AllocationSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using orv::zoning::engine::GRIDANE_PROJ;
using orv::zoning::engine::GridaneAnalysis;

struct Map {
  std::int32_t width, height;
  std::vector<std::uint8_t> pixels;
  Map(std::int32_t w, std::int32_t h) : width(w), height(h), pixels(std::size_t(w) * h, 0) {}
  std::uint8_t& at(std::int32_t x, std::int32_t y) { return pixels[std::size_t(y) * width + x]; }
};

// At skew 0 the landscape profile's lines are the map's columns and the
// portrait profile's its rows; tilted, every pixel of the map lies on one
// line of each family.
TEST(GridaneProfiles, ZeroSkewLinesAreTheColumnsAndRows) {
  Map map(37, 23);
  std::mt19937 random(7);
  for (auto& p : map.pixels) p = random() % 3 == 0 ? GridaneAnalysis::m_black : 0;
  GridaneAnalysis engine;
  zoning_test::At75(engine);
  for (const double t : {0.0, 0.05, -0.12}) {
    SCOPED_TRACE(t);
    for (const bool portrait : {false, true}) {
      std::int32_t edges = 0, length = 0;
      ASSERT_EQ(portrait ? engine.GridaneObtainPortraitProjArraySizes(
                               map.width, map.height, map.pixels.data(), t, edges, length, 0)
                         : engine.GridaneObtainLandscapeProjArraySizes(
                               map.width, map.height, map.pixels.data(), t, edges, length, 0),
                0);
      std::vector<GRIDANE_PROJ> profile(static_cast<std::size_t>(length));
      std::vector<double> positions(std::size_t(edges) + 1);
      std::vector<std::int32_t> indices(std::size_t(edges) + 1);
      ASSERT_EQ(portrait ? engine.GridaneObtainPortraitProjectionProfileStatistics(
                               map.width, map.height, map.pixels.data(), t, edges, positions.data(),
                               indices.data(), profile.data(), length, 0)
                         : engine.GridaneObtainLandscapeProjectionProfileStatistics(
                               map.width, map.height, map.pixels.data(), t, edges, positions.data(),
                               indices.data(), profile.data(), length, 0),
                0);
      std::int64_t pixels = 0, black = 0;
      for (const GRIDANE_PROJ& p : profile) pixels += p.Npixels, black += p.Nblack;
      EXPECT_EQ(pixels, std::int64_t(map.width) * map.height) << portrait;
      EXPECT_EQ(black, std::count(map.pixels.begin(), map.pixels.end(), 1)) << portrait;
      if (t != 0.0) continue;
      ASSERT_EQ(length, portrait ? map.height : map.width);
      for (std::int32_t k = 0; k < length; ++k) {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < (portrait ? map.width : map.height); ++i) {
          n += portrait ? map.at(i, k) : map.at(k, i);
        }
        EXPECT_EQ(profile[std::size_t(k)].Nblack, n) << portrait << " " << k;
        EXPECT_EQ(profile[std::size_t(k)].Npixels, portrait ? map.width : map.height);
        EXPECT_DOUBLE_EQ(profile[std::size_t(k)].Blackfraction,
                         double(n) / (portrait ? map.width : map.height));
      }
    }
  }
  // No image, no profile.
  std::int32_t edges = 5, length = 5;
  EXPECT_EQ(
      engine.GridaneObtainLandscapeProjArraySizes(0, 23, map.pixels.data(), 0, edges, length, 0),
      0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(edges, 0);
}

// A photo's two vertical sides are the landscape profile's strong edges,
// at their columns' positions (the line's centre); tilted sides are found
// on their tilted lines.
TEST(GridaneProfiles, APhotosSidesAreTheStrongEdges) {
  for (const double t : {0.0, 0.1}) {
    SCOPED_TRACE(t);
    Map map(60, 50);
    for (std::int32_t y = 0; y < map.height; ++y) {
      for (const std::int32_t side : {12, 40}) {
        // The column of line `side` on row y, as the landscape family runs.
        const auto x = std::int32_t(std::trunc(0.5 - t * (y + 0.5))) + side;
        if (x >= 0 && x < map.width) map.at(x, y) = GridaneAnalysis::m_black;
      }
    }
    GridaneAnalysis engine;
    zoning_test::At75(engine);
    std::int32_t edges = 0, length = 0;
    ASSERT_EQ(engine.GridaneObtainLandscapeProjArraySizes(map.width, map.height, map.pixels.data(),
                                                          t, edges, length, 0),
              0);
    ASSERT_EQ(edges, 2);
    std::vector<GRIDANE_PROJ> profile(static_cast<std::size_t>(length));
    double positions[2] = {};
    std::int32_t indices[2] = {};
    ASSERT_EQ(engine.GridaneObtainLandscapeProjectionProfileStatistics(
                  map.width, map.height, map.pixels.data(), t, edges, positions, indices,
                  profile.data(), length, 0),
              0);
    EXPECT_EQ(indices[0], 12);
    EXPECT_EQ(indices[1], 40);
    EXPECT_DOUBLE_EQ(positions[0], 12.5);
    EXPECT_DOUBLE_EQ(positions[1], 40.5);
    // Each side lies wholly on its line.
    EXPECT_EQ(profile[12].Nblack, map.height);
    EXPECT_EQ(profile[40].Nblack, map.height);
    // Another expected count writes nothing.
    positions[0] = -1;
    ASSERT_EQ(engine.GridaneObtainLandscapeProjectionProfileStatistics(
                  map.width, map.height, map.pixels.data(), t, 3, positions, indices,
                  profile.data(), length, 0),
              0);
    EXPECT_EQ(positions[0], -1);
  }
}

// Lines of `pixels` pixels with these black counts.
std::vector<GRIDANE_PROJ> Profile(const std::vector<std::int32_t>& black,
                                  std::int32_t pixels = 100) {
  std::vector<GRIDANE_PROJ> p;
  for (const std::int32_t b : black) p.push_back({pixels, b, double(b) / pixels});
  return p;
}

// How many strong edges a profile has, for a candidate index.
std::int32_t StrongEdges(const std::vector<GRIDANE_PROJ>& p, std::int32_t candidate = 0) {
  GridaneAnalysis engine;
  zoning_test::At75(engine);
  std::int32_t n = -1;
  EXPECT_EQ(engine.GridaneComputeProjectionProfileStatistics(p.data(), std::int32_t(p.size()), n,
                                                             candidate),
            0);
  return n;
}

TEST(GridaneProfiles, StrongEdgeCounts) {
  struct Case {
    const char* name;
    std::vector<GRIDANE_PROJ> profile;
    std::int32_t candidate, edges;
  };
  // Twelve peaks of every pixel black (of 50 to 61 pixels) between empty
  // lines: the later the candidate, the fewer are kept, the largest.
  std::vector<GRIDANE_PROJ> twelve;
  for (std::int32_t i = 0; i < 12; ++i) {
    twelve.push_back({50 + i, 50 + i, 1.0});
    twelve.push_back({50 + i, 0, 0.0});
  }
  std::vector<GRIDANE_PROJ> same = twelve;
  for (GRIDANE_PROJ& p : same) p.Npixels = 50, p.Nblack = p.Nblack > 0 ? 50 : 0;
  // A line under the least length (half the longest) is no peak.
  std::vector<GRIDANE_PROJ> short_lines = {{100, 0, 0}, {40, 40, 1}, {100, 0, 0}, {40, 40, 1}};
  const Case cases[] = {
      {"two lines", Profile({0, 90}), 0, 0},
      {"three lines", Profile({0, 90, 0}), 0, 1},
      {"two equal peaks side by side", Profile({0, 80, 80, 0, 0, 0}), 0, 2},
      {"no peak long enough", short_lines, 0, 0},
      {"twelve, candidate 0", twelve, 0, 10},
      {"twelve, candidate 5", twelve, 5, 10},
      {"twelve, candidate 6", twelve, 6, 9},
      {"twelve, candidate 8", twelve, 8, 8},
      {"twelve, candidate 11", twelve, 11, 7},
      {"twelve, candidate 40", twelve, 40, 2},
      {"twelve as strong, more than ten", same, 0, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(StrongEdges(c.profile, c.candidate), c.edges) << c.name;
  // Paring down keeps the largest.
  GridaneAnalysis engine;
  zoning_test::At75(engine);
  double positions[7] = {};
  std::int32_t indices[7] = {};
  ASSERT_EQ(engine.GridaneWriteProjectionProfileStrongEdgeStatistics(
                twelve.data(), std::int32_t(twelve.size()), 7, positions, indices, 10),
            0);
  for (std::int32_t j = 0; j < 7; ++j) EXPECT_EQ(indices[j], 2 * (5 + j)) << j;
}

TEST(GridaneProfiles, PercentThreshold) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> bins;  // bin, count
    std::int32_t threshold;
  };
  const Case cases[] = {
      {"five counts", {{40, 5}}, 0},
      {"six in one bin", {{10, 6}}, 10},
      // The bound stays 100 (no peak above mean + 1.96 sigma = 74): at least
      // five at or above it.
      {"seven, spread", {{5, 3}, {50, 4}}, 5},
      {"ten, spread", {{5, 4}, {50, 4}, {60, 2}}, 50},
      // The bound falls past a few high peaks to the main group's bin.
      {"a few above a group", {{10, 30}, {30, 6}}, 10},
      // A high group of 20 over a low one: the bound stays, five and more
      // from the high group's bin up.
      {"a high group", {{10, 30}, {80, 20}}, 80},
      // High with at most 14 above it: at least 15, but not under 67.
      {"ten high, twenty low", {{10, 20}, {90, 10}}, 67},
      {"ten high, twenty at 70", {{70, 20}, {90, 10}}, 70},
  };
  for (const Case& c : cases) {
    std::int32_t histogram[100] = {};
    for (const auto& [bin, count] : c.bins) histogram[bin] = count;
    std::int32_t threshold = -1;
    ASSERT_EQ(GridaneAnalysis::GridaneFindHistogramStrongEdgeThreshold(histogram, 100, threshold),
              0);
    EXPECT_EQ(threshold, c.threshold) << c.name;
  }
}

TEST(GridaneProfiles, RawProfileExtent) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> profile;
    std::int32_t start, end, low;
  };
  // 100 lines; the other dimension 200 (5 levels), near = 8 at 75 dpi.
  const auto lines = [](std::vector<std::pair<std::int32_t, std::int32_t>> runs) {
    std::vector<std::int32_t> p;
    for (const auto& [n, v] : runs) p.insert(p.end(), std::size_t(n), v);
    return p;
  };
  const Case cases[] = {
      {"three empty lines first", lines({{3, 0}, {97, 50}}), 3, 100, 2},
      {"noise on the edge, then 40 empty lines", lines({{1, 30}, {40, 0}, {59, 50}}), 41, 100, 2},
      {"noise on the third line", lines({{2, 0}, {1, 30}, {40, 0}, {57, 50}}), 43, 100, 2},
      {"the same at the end", lines({{59, 50}, {40, 0}, {1, 30}}), 0, 59, 2},
      {"noise past a tenth of an inch", lines({{1, 30}, {9, 0}, {1, 30}, {40, 0}, {49, 50}}), 0,
       100, 2},
      {"a short empty run", lines({{1, 30}, {5, 0}, {94, 50}}), 0, 100, 2},
      // The longest runs grow up to the top level: no low threshold.
      {"runs growing to the top level",
       lines({{10, 0}, {10, 50}, {20, 3}, {10, 50}, {30, 4}, {20, 50}}), 10, 100, 0},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    zoning_test::At75(engine);
    std::int32_t start = -1, end = -1, low = -1;
    ASSERT_EQ(engine.GridaneFindLowThresholdAndExtentOfRawProjProfile(
                  c.profile.data(), std::int32_t(c.profile.size()), 200, start, end, low),
              0);
    EXPECT_EQ(start, c.start) << c.name;
    EXPECT_EQ(end, c.end) << c.name;
    EXPECT_EQ(low, c.low) << c.name;
  }
}

// Each allocation of the profiles, their strong edges (twelve sides as
// strong, more than ten: the paring down scores them and keeps them all)
// and the raw extent refused in turn: -1, nothing leaked.
TEST(GridaneProfiles, RefusedAllocationsAnswerMinusOne) {
  Map map(60, 20);
  for (std::int32_t y = 0; y < map.height; ++y) {
    for (std::int32_t k = 0; k < 12; ++k) map.at(2 + 5 * k, y) = GridaneAnalysis::m_black;
  }
  const std::vector<std::int32_t> raw(50, 3);
  orv_test::ForEachRefusedAllocation(
      [&] {
        GridaneAnalysis engine;
        zoning_test::At75(engine);
        std::int32_t edges = 0, length = 0;
        std::int32_t r = engine.GridaneObtainLandscapeProjArraySizes(
            map.width, map.height, map.pixels.data(), 0.0, edges, length, 0);
        if (r != 0) return r;
        if (edges != 12) return std::int32_t(99);
        std::vector<GRIDANE_PROJ> profile(static_cast<std::size_t>(length));
        std::vector<double> positions(12);
        std::vector<std::int32_t> indices(12);
        r = engine.GridaneObtainLandscapeProjectionProfileStatistics(
            map.width, map.height, map.pixels.data(), 0.0, edges, positions.data(), indices.data(),
            profile.data(), length, 0);
        if (r != 0) return r;
        std::int32_t start = 0, end = 0, low = 0;
        return engine.GridaneFindLowThresholdAndExtentOfRawProjProfile(raw.data(), 50, 200, start,
                                                                       end, low);
      },
      {-1});
}

}  // namespace
