// The cropper's skew estimates: the choice from a histogram, the alias
// check, the candidates of a skew map and where their list is cut, the
// non-solid and solid estimates, and the dominant skew among candidates.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneSkewBins.h"
#include "scanner/zoning/tests/ZoningFixtures.h"
#include "tests/support/scan/AllocationSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;
using orv::zoning::engine::kRadiansPerSkewBin;
using orv::zoning::engine::RegionFull;
using orv::zoning::engine::RegionPolygon;

constexpr double kBin = kRadiansPerSkewBin;

// A histogram of 361 bins with these counts.
std::vector<std::int32_t> Histogram(std::vector<std::pair<std::int32_t, std::int32_t>> bins,
                                    std::int32_t even = 0, std::int32_t odd = 0) {
  std::vector<std::int32_t> h(361);
  for (std::size_t b = 0; b < h.size(); ++b) h[b] = b % 2 == 0 ? even : odd;
  for (const auto& [bin, count] : bins) h[std::size_t(bin)] = count;
  return h;
}

TEST(GridaneCropSkew, TheSkewOfAHistogram) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> histogram;
    double skew;
  };
  const Case cases[] = {
      {"empty", Histogram({}), 0.0},
      {"one maximum 3 bins up", Histogram({{183, 10}}), 3 * kBin},
      {"one maximum 2 bins down (0.5 degree)", Histogram({{178, 10}}), 0.0},
      {"two maxima 3 bins apart", Histogram({{185, 10}, {188, 10}, {186, 4}}), 6.5 * kBin},
      {"two maxima 5 bins apart", Histogram({{185, 10}, {190, 10}}), 0.0},
      {"two maxima 4 bins apart", Histogram({{170, 10}, {174, 10}}), -8 * kBin},
      // Bin 180 is the largest, but a significant 3-bin peak stands above
      // the rest: the zero-skew peak falls to the mean.
      {"an alias at 180", Histogram({{180, 60}, {200, 40}, {201, 50}, {202, 40}}, 9, 11),
       21 * kBin},
      // The same peak in a noisier histogram is not significant: 180 stays.
      {"no alias in noise", Histogram({{180, 60}, {200, 40}, {201, 42}, {202, 40}}, 0, 20), 0.0},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    std::vector<std::int32_t> h = c.histogram;
    double skew = -1, confidence = -1;
    ASSERT_EQ(engine.ChooseSkewFromHistogram(h.data(), skew, confidence), 0) << c.name;
    EXPECT_NEAR(skew, c.skew, 1e-12) << c.name;
    EXPECT_GE(confidence, 0.0) << c.name;
  }
  // A peak's confidence: none for no bins or a bin outside them.
  std::vector<std::int32_t> h = Histogram({{200, 50}}, 1, 1);
  double confidence = -1;
  EXPECT_EQ(GridaneAnalysis::GridaneComputePValueOfSkew(h.data(), 361, 361, confidence), -1);
  EXPECT_EQ(confidence, 0.0);
  EXPECT_EQ(GridaneAnalysis::GridaneComputePValueOfSkew(h.data(), 0, 0, confidence), -1);
  ASSERT_EQ(GridaneAnalysis::GridaneComputePValueOfSkew(h.data(), 361, 200, confidence), 0);
  EXPECT_GT(confidence, 0.99);
  ASSERT_EQ(GridaneAnalysis::GridaneComputePValueOfSkew(h.data(), 361, 100, confidence), 0);
  EXPECT_EQ(confidence, 0.0);
}

TEST(GridaneCropSkew, TheCandidateListIsCutWhereTheWeightsFall) {
  struct Case {
    std::vector<double> weights;
    std::int32_t used;
  };
  const Case cases[] = {
      {{100, 90, 30}, 2},      // 30 / 90 under 0.4
      {{100, 90, 80}, 3},      //
      {{0, 0, 0}, 1},          // no weight
      {{100, 50, 30, 29}, 2},  // a fall of 20 over three times the rest, 30 / 100 under 0.4
      {{100, 50, 45, 44}, 4},  // the falls are over three times the rest, but 45 / 100 is not
  };
  for (const Case& c : cases) {
    std::int32_t n = std::int32_t(c.weights.size());
    ASSERT_EQ(GridaneAnalysis::GridaneFindNSkewsUsed(nullptr, c.weights.data(), n), 0);
    EXPECT_EQ(n, c.used) << c.weights[1] << " " << c.weights[2];
  }
}

// A skew map of `count` pixels, three columns and one row apart (a line
// rising 18.4 degrees to the right as the image shows it, y downwards).
std::vector<std::uint8_t> Line(std::int32_t count, std::int32_t width, std::int32_t height,
                               std::int32_t dx = 3, std::int32_t dy = 1) {
  std::vector<std::uint8_t> map(std::size_t(width) * height, 0);
  for (std::int32_t i = 0; i < count; ++i) {
    map[std::size_t(i * dy) * width + i * dx] = GridaneAnalysis::m_black;
  }
  return map;
}

TEST(GridaneCropSkew, SkewMapCandidates) {
  for (const std::int32_t pixels : {19, 20}) {
    SCOPED_TRACE(pixels);
    const std::vector<std::uint8_t> map = Line(pixels, 80, 30);
    GridaneAnalysis engine;
    zoning_test::At75(engine);
    double skews[3] = {-1, -1, -1}, weights[3] = {-1, -1, -1}, confidence = -1;
    ASSERT_EQ(engine.GridaneFindSkewCandidatesFromSkewMap(skews, weights, 3, map.data(), 80, 30,
                                                          confidence),
              0);
    if (pixels == 19) {
      EXPECT_EQ(skews[0], -1);
      EXPECT_EQ(weights[0], -1);
      EXPECT_EQ(confidence, -1);
      continue;
    }
    // Every pair at least 10 apart (|dx| + |dy| = 4 per step: 3 steps)
    // votes atan(1/3): bin 180 + 74. Nothing else is left.
    EXPECT_NEAR(skews[0], 74 * kBin, 1e-12);
    EXPECT_EQ(weights[0], 190 - 19 - 18);
    EXPECT_GT(confidence, 0.99);
    EXPECT_EQ(weights[1], 0);
  }
}

TEST(GridaneCropSkew, SolidAndNonSolidEstimates) {
  // A solid's outline: 40 pixels along a slope of 1/5 (11.3 degrees, bin
  // 180 + 45); with 19 pixels nothing is estimated.
  for (const std::int32_t pixels : {19, 40}) {
    SCOPED_TRACE(pixels);
    const std::vector<std::uint8_t> map = Line(pixels, 200, 40, 5, 1);
    GridaneAnalysis engine;
    zoning_test::At75(engine);
    double skew = -1, confidence = -1;
    ASSERT_EQ(engine.GridaneFindSolidSkewEstimate(skew, map.data(), 200, 40, confidence), 0);
    EXPECT_NEAR(skew, pixels == 40 ? 45 * kBin : 0.0, 1e-12);
    if (pixels == 19) {
      EXPECT_EQ(confidence, -1);
    }
  }
  // Ten small regions along a slope of 1/10 (bin 180 + 23) and a solid one
  // elsewhere, whose centroid does not vote.
  GridaneAnalysis engine;
  zoning_test::At75(engine);
  engine.m_width = 400;
  engine.m_height = 200;
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  for (std::int32_t i = 0; i < 10; ++i) {
    regions.push_back(zoning_test::Rectangle(20 * i, 2 * i, 20 * i + 4, 2 * i + 4, 400, 200));
  }
  regions.push_back(zoning_test::Rectangle(250, 100, 310, 110, 400, 200));
  zoning_test::SetPolygons(engine, std::move(regions));
  ASSERT_EQ(engine.GridaneTagRegionsForNonSolidSkewDetection(engine.m_polygon_regions.get(), 11),
            0);
  for (std::int32_t i = 0; i < 11; ++i) EXPECT_EQ(engine.m_polygon_regions[i]->Solidflag, i == 10);
  double skew = -1, confidence = -1;
  ASSERT_EQ(
      engine.GridaneNonsolidSkewEstimate(engine.m_polygon_regions.get(), 11, skew, confidence), 0);
  EXPECT_NEAR(skew, 23 * kBin, 1e-12);
  // A small region and the solid: one centroid, no pair.
  ASSERT_EQ(
      engine.GridaneNonsolidSkewEstimate(engine.m_polygon_regions.get() + 9, 2, skew, confidence),
      0);
  EXPECT_EQ(skew, 0.0);
  // One region: no skew, the confidence untouched.
  skew = -1;
  confidence = -1;
  ASSERT_EQ(engine.GridaneNonsolidSkewEstimate(engine.m_polygon_regions.get(), 1, skew, confidence),
            0);
  EXPECT_EQ(skew, 0.0);
  EXPECT_EQ(confidence, -1);
}

TEST(GridaneCropSkew, TheDominantSkewIndex) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> regions;  // cost, skew in bins
    std::vector<std::int32_t> index;
    std::int32_t first, end, dominant;
  };
  const Case cases[] = {
      // Group 0 totals 20 over 15, but region 2 is 50 % costlier at 9
      // bins of skew (45 % asked).
      {"a costlier region 9 bins away", {{10, 0}, {10, 0}, {15, 9}}, {0, 0, 1}, 0, 3, 1},
      // At 20 bins it would need 100 %.
      {"a costlier region 20 bins away", {{10, 0}, {10, 0}, {15, 20}}, {0, 0, 1}, 0, 3, 0},
      {"the range past the list", {{10, 0}}, {3}, 0, 2, 0},
      {"an empty range", {{10, 0}, {12, 1}}, {3, 4}, 1, 1, 0},
      {"one region", {{10, 0}, {12, 1}}, {3, 4}, 1, 2, 4},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    const std::size_t n = c.regions.size();
    engine.m_full_regions = std::make_unique<std::unique_ptr<RegionFull>[]>(n);
    for (std::size_t i = 0; i < n; ++i) {
      engine.m_full_regions[i] = std::make_unique<RegionFull>();
      engine.m_full_regions[i]->Cost = c.regions[i].first;
      engine.m_full_regions[i]->Skew = c.regions[i].second * kBin;
    }
    engine.m_number_of_full_regions = std::int32_t(n);
    EXPECT_EQ(engine.GridaneComputeDominantSkewIndex(c.first, c.end, c.index.data()), c.dominant)
        << c.name;
  }
}

// A candidate's peak is cleared with its falling flanks (two bins at most
// each side), not past a rise.
TEST(GridaneCropSkew, ACandidatesPeakIsClearedWithItsFlanks) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> bins;
    std::int32_t peak;
    std::vector<std::int32_t> left;  // bins 196 to 205 after
  };
  const Case cases[] = {
      {"two equal bins at the top",
       {{198, 3}, {199, 5}, {200, 9}, {201, 9}, {202, 4}},
       200,
       {0, 0, 0, 0, 0, 9, 4, 0, 0, 0}},
      {"flanks three bins long",
       {{197, 1}, {198, 2}, {199, 3}, {200, 9}, {201, 3}, {202, 2}, {203, 1}},
       200,
       {0, 1, 0, 0, 0, 0, 0, 1, 0, 0}},
      {"a rise beside the peak",
       {{199, 9}, {200, 8}, {201, 9}},
       199,
       {0, 0, 0, 0, 0, 9, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> h = Histogram(c.bins);
    GridaneAnalysis::ClearSkewPeak(h.data(), c.peak);
    EXPECT_EQ(std::vector<std::int32_t>(h.begin() + 196, h.begin() + 206), c.left) << c.name;
  }
}

// The single region around all content: the box tilted by the page skew,
// its corners on the box's sides; the box itself under 0.6 degree and at
// 45 degrees (where no tilted rectangle fits).
TEST(GridaneCropSkew, TheSingleSkewedRegion) {
  struct Case {
    const char* name;
    double skew;
    std::vector<std::int32_t> xs, ys;
  };
  const Case cases[] = {
      {"0.005 radian", 0.005, {10, 10, 110, 110, 10}, {20, 80, 80, 20, 20}},
      // Just under 0.6 degree the tilted rectangle would move its corners
      // a pixel.
      {"0.0104 radian", 0.0104, {10, 10, 110, 110, 10}, {20, 80, 80, 20, 20}},
      {"45 degrees", M_PI / 4, {10, 10, 110, 110, 10}, {20, 80, 80, 20, 20}},
      // l = tan 0.1 = 0.1003: s = (100 - 60 l) / (1 - l^2) = 94.93, the
      // corners 10 down and 5 in.
      {"0.1 radian", 0.1, {15, 10, 105, 110, 15}, {20, 70, 80, 30, 20}},
      {"-0.1 radian", -0.1, {10, 15, 110, 105, 10}, {30, 80, 70, 20, 30}},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    engine.m_width = 120;
    engine.m_height = 100;
    engine.m_Skew = c.skew;
    std::unique_ptr<RegionPolygon> regions[1];
    ASSERT_EQ(engine.GridaneCreateSingleSkewedPolygonRegion(regions, 0, 10, 110, 20, 80, 0.0), 0)
        << c.name;
    const RegionPolygon& r = *regions[0];
    ASSERT_EQ(r.Nvertices, 5) << c.name;
    EXPECT_EQ(std::vector<std::int32_t>(r.Xvertices.get(), r.Xvertices.get() + 5), c.xs) << c.name;
    EXPECT_EQ(std::vector<std::int32_t>(r.Yvertices.get(), r.Yvertices.get() + 5), c.ys) << c.name;
    ASSERT_TRUE(r.Pyrange) << c.name;
    if (c.xs[0] == 10 && c.ys[0] == 20) {
      EXPECT_EQ(r.Sizeinpixels, 100 * 60) << c.name;
    } else {
      EXPECT_LT(r.Sizeinpixels, 100 * 60) << c.name;
      EXPECT_GT(r.Sizeinpixels, 100 * 60 * 3 / 4) << c.name;
    }
    EXPECT_EQ(r.Xmin, 10);
    EXPECT_EQ(r.Xmax, 110);
    EXPECT_EQ(r.Ymin, 20);
    EXPECT_EQ(r.Ymax, 80);
  }
}

// The background region becomes the only full region: a photo, solid.
TEST(GridaneCropSkew, TheBackgroundRegionBecomesTheOnePhoto) {
  zoning_test::Page page(100, 60);
  page.Box(10, 10, 50, 40);
  GridaneAnalysis engine;
  page.Take(engine);
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  regions.push_back(zoning_test::Rectangle(10, 10, 50, 40, 100, 60));
  zoning_test::SetPolygons(engine, std::move(regions));
  ASSERT_EQ(engine.GridaneFormCroppedRegionFromBackgroundRegion(engine.m_polygon_regions.get(), 0),
            0);
  ASSERT_EQ(engine.m_number_of_full_regions, 1);
  EXPECT_EQ(engine.m_full_region_capacity, 1);
  const RegionFull& f = *engine.m_full_regions[0];
  EXPECT_EQ(f.Regiontype, orv::zoning::engine::PHOTO);
  EXPECT_TRUE(f.Solidflag);
  EXPECT_EQ(f.Photoprobability, 1.0);
  EXPECT_EQ(f.Textprobability, 0.0);
  EXPECT_EQ(f.Sizeinpixels, 40 * 30);
  EXPECT_EQ(f.Nvertices, 5);
  EXPECT_EQ(f.Xmin, 10);
  EXPECT_EQ(f.Ymax, 40);
  ASSERT_TRUE(f.Grayhistogram);
  EXPECT_EQ(f.Grayhistogram[0], 40 * 30);
}

// Each allocation of the estimates and of the single region refused in turn: -1, nothing leaked.
TEST(GridaneCropSkew, RefusedAllocationsAnswerMinusOne) {
  const std::vector<std::uint8_t> map = Line(40, 200, 40, 5, 1);
  GridaneAnalysis held;  // the regions, made before the sweep
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  regions.push_back(zoning_test::Rectangle(0, 0, 4, 4, 200, 40));
  regions.push_back(zoning_test::Rectangle(20, 2, 24, 6, 200, 40));
  zoning_test::SetPolygons(held, std::move(regions));
  orv_test::ForEachRefusedAllocation(
      [&] {
        GridaneAnalysis engine;
        zoning_test::At75(engine);
        engine.m_width = 200;
        engine.m_height = 40;
        double skew = 0, confidence = 0, skews[2] = {}, weights[2] = {};
        std::int32_t r = engine.GridaneFindSolidSkewEstimate(skew, map.data(), 200, 40, confidence);
        if (r == 0) {
          r = engine.GridaneFindSkewCandidatesFromSkewMap(skews, weights, 2, map.data(), 200, 40,
                                                          confidence);
        }
        if (r == 0) {
          r = engine.GridaneNonsolidSkewEstimate(held.m_polygon_regions.get(), 2, skew, confidence);
        }
        std::unique_ptr<RegionPolygon> single[1];
        engine.m_Skew = 0.1;
        if (r == 0) r = engine.GridaneCreateSingleSkewedPolygonRegion(single, 0, 10, 110, 2, 30, 0);
        if (r == 0) r = engine.GridaneFormCroppedRegionFromBackgroundRegion(single, 0);
        return r;
      },
      {-1});
}

}  // namespace
