// The crop candidates organised: the limit and the thinning, near
// duplicates by skew class, clusters that make a standard print, the order
// by cost; staggered groups and the costs of candidates holding smaller
// ones; the rectangle candidates of an edge map.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/ZoningFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;
using orv::zoning::engine::RegionFull;
using zoning_test::Page;

constexpr double kDegree = 0.017453292519943295;

// An engine over a white page of width x height at `dpi`, with the
// axis-aligned candidates [x0, x1) x [y0, y1) given with their costs and
// skews.
struct Candidate {
  std::int32_t x0, x1, y0, y1;
  double cost, skew;
};

void Fill(GridaneAnalysis& engine, const Page& page, std::int32_t dpi,
          const std::vector<Candidate>& candidates) {
  page.Take(engine, dpi);
  for (const Candidate& c : candidates) {
    ASSERT_EQ(engine.GridaneAddNonskewedRectangularFullRegionToList(c.x0, c.x1, c.y0, c.y1, c.cost),
              0);
    engine.m_full_regions[engine.m_number_of_full_regions - 1]->Skew = c.skew;
  }
}

TEST(GridaneOrganizeCrop, TheCandidateLimit) {
  struct Case {
    std::int32_t candidates, skews, limit;
  };
  const Case cases[] = {{300, 1, 30}, {120, 1, 42}, {300, 5, 50}, {40, 1, 50}, {300, 4, 45}};
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    engine.m_number_of_full_regions = c.candidates;
    engine.m_number_of_skews_used = c.skews;
    EXPECT_EQ(engine.CandidateLimit(), c.limit) << c.candidates << " candidates, " << c.skews;
    engine.m_number_of_full_regions = 0;
  }
}

TEST(GridaneOrganizeCrop, SixtyCheapCandidatesAllGo) {
  // Small disjoint candidates away from the image's sides, costs 1.0 ..
  // 2.0: 2.0 / 60 < 0.05 sets the cutoff above the best.
  Page page(700, 100);
  std::vector<Candidate> candidates;
  for (std::int32_t k = 0; k < 60; ++k) {
    candidates.push_back({10 * k + 20, 10 * k + 25, 10, 15, 1.0 + k / 59.0, 0.0});
  }
  GridaneAnalysis engine;
  Fill(engine, page, 100, candidates);
  engine.m_number_of_skews_used = 5;
  ASSERT_EQ(engine.GridaneOrganizeCropToRectangleRegions(0, 60), 0);
  EXPECT_EQ(engine.m_number_of_full_regions, 0);
}

TEST(GridaneOrganizeCrop, NearDuplicates) {
  // A 100 x 100 candidate and one shifted down by 4 (96 %) or 8 (92 %)
  // rows or not at all, in one skew class or two.
  struct Case {
    const char* name;
    std::int32_t shift;
    double skew2, cost1, cost2;
    std::vector<std::int32_t> left;  // the tops of those left, by cost
  };
  const Case cases[] = {
      {"96 %, one class: the cheaper goes", 4, 0.0, 5, 6, {54}},
      {"92 %, one class: both stay", 8, 0.0, 5, 6, {58, 50}},
      {"92 %, two classes: the cheaper goes", 8, 1 * kDegree, 5, 6, {58}},
      {"96 %, one class, equal costs: the later goes", 4, 0.0, 5, 5, {50}},
      // Identical candidates share all their pixels, which is nesting, not
      // a near duplicate: the costlier holds the other, equal ones stay.
      {"identical, one class: the cheaper, held, goes", 0, 0.0, 5, 6, {50}},
      {"identical, one class, equal costs: both stay", 0, 0.0, 5, 5, {50, 50}},
  };
  for (const Case& c : cases) {
    Page page(400, 300);
    GridaneAnalysis engine;
    Fill(engine, page, 100,
         {{50, 150, 50, 150, c.cost1, 0.0},
          {50, 150, 50 + c.shift, 150 + c.shift, c.cost2, c.skew2}});
    engine.m_number_of_skews_used = 5;
    // Skewed candidates keep their axis-aligned outline: only the class
    // differs.
    GridaneAnalysis::CandidateArrays arrays;
    arrays.classes = std::make_unique<std::int32_t[]>(2);
    engine.AssignSkewClasses(arrays.classes.get());
    std::int32_t last = 2;
    ASSERT_EQ(engine.RemoveDuplicateCandidates(0, last, arrays), 0) << c.name;
    EXPECT_EQ(last, engine.m_number_of_full_regions) << c.name;
    engine.GridaneOrderRegionsByCost();
    std::vector<std::int32_t> tops;
    for (std::int32_t i = 0; i < engine.m_number_of_full_regions; ++i) {
      tops.push_back(engine.m_full_regions[i]->Ymin);
    }
    EXPECT_EQ(tops, c.left) << c.name;
  }
}

TEST(GridaneOrganizeCrop, AChainOfOverlapsMakingAStandardPrintBecomesIt) {
  // At 100 dpi three candidates chain across a 600 x 400 box (6 x 4 in):
  // A with B, B with C; costs 10, 8, 6 (the second at least half the best).
  Page page(800, 600);
  GridaneAnalysis engine;
  Fill(engine, page, 100,
       {{100, 350, 100, 500, 10, 0.0},
        {300, 550, 100, 500, 8, 0.0},
        {500, 700, 100, 500, 6, 0.0},
        {750, 790, 10, 20, 7, 0.0}});
  engine.m_number_of_skews_used = 5;
  GridaneAnalysis::CandidateArrays arrays;
  arrays.classes = std::make_unique<std::int32_t[]>(4);
  std::int32_t last = 4;
  ASSERT_EQ(engine.ClusterCandidates(0, last, false, arrays), 0);
  EXPECT_EQ(last, engine.m_number_of_full_regions);
  ASSERT_EQ(engine.m_number_of_full_regions, 1);  // the lone one went too
  const RegionFull& r = *engine.m_full_regions[0];
  EXPECT_EQ((std::vector<std::int32_t>{r.Xmin, r.Xmax, r.Ymin, r.Ymax}),
            (std::vector<std::int32_t>{100, 700, 100, 500}));
  EXPECT_EQ(r.Cost, 24);
}

TEST(GridaneOrganizeCrop, EqualCostsKeepTheirOrder) {
  // Four candidates, and forty of three costs (enough that an unstable
  // sort reorders equals).
  struct Case {
    const char* name;
    std::vector<double> costs;
  };
  std::vector<double> forty;
  for (std::int32_t k = 0; k < 40; ++k) forty.push_back(double((k * 7) % 3));
  const Case cases[] = {{"four", {1, 3, 1, 3}}, {"forty", forty}};
  for (const Case& c : cases) {
    const std::int32_t n = std::int32_t(c.costs.size());
    Page page(20 * n, 100);
    GridaneAnalysis engine;
    std::vector<Candidate> candidates;
    for (std::int32_t k = 0; k < n; ++k)
      candidates.push_back({20 * k, 20 * k + 10, 0, 10, c.costs[k], 0});
    Fill(engine, page, 100, candidates);
    ASSERT_EQ(engine.GridaneOrderRegionsByCost(), 0);
    // Expected: by descending cost, equal costs from left to right.
    std::vector<std::int32_t> expected(std::size_t(n), 0), order;
    for (std::int32_t k = 0; k < n; ++k) expected[std::size_t(k)] = 20 * k;
    std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
      return c.costs[std::size_t(a / 20)] > c.costs[std::size_t(b / 20)];
    });
    for (std::int32_t i = 0; i < n; ++i) order.push_back(engine.m_full_regions[i]->Xmin);
    EXPECT_EQ(order, expected) << c.name;
  }
}

TEST(GridaneStaggered, SpanDifferences) {
  struct Case {
    std::int32_t a, b;
    double p;
  };
  const Case cases[] = {{100, 98, 0.02}, {100, 97, 0.03}, {0, 50, 1.0}, {50, 0, 1.0}};
  for (const Case& c : cases) {
    double p = -1;
    GridaneAnalysis::GridaneFindSpanPctDifference(c.a, c.b, p);
    EXPECT_DOUBLE_EQ(p, c.p) << c.a << " / " << c.b;
  }
}

TEST(GridaneStaggered, CroppedStandardPrints) {
  // At 100 dpi.
  struct Case {
    const char* name;
    std::int32_t w, h;
    bool touches_y, high_quality, cropped;
  };
  const Case cases[] = {
      {"600 x 405", 600, 405, false, true, true},
      {"600 x 415", 600, 415, false, false, false},
      {"600 x 415 against the top or bottom", 600, 415, true, false, true},
  };
  for (const Case& c : cases) {
    Page page(800, 600);
    GridaneAnalysis engine;
    page.Take(engine, 100);
    EXPECT_EQ(engine.GridaneIsHighQuality(0, c.w, 0, c.h) == 1, c.high_quality) << c.name;
    EXPECT_EQ(engine.GridaneIsCroppedHighQuality(0, c.w, 0, c.h, false, c.touches_y), c.cropped)
        << c.name;
  }
}

TEST(GridaneStaggered, ShiftedRectanglesOfOneWidthCombine) {
  struct Case {
    const char* name;
    std::vector<Candidate> candidates;
    bool combined;
  };
  const Case cases[] = {
      // 600 x 400 offset by 20 rows (95 %), around them 600 x 420: not a
      // print, nor filled; but costs 500 and 505 are even.
      {"even costs", {{100, 700, 50, 450, 500, 0}, {100, 700, 70, 470, 505, 0}}, true},
      {"uneven costs", {{100, 700, 50, 450, 50, 0}, {100, 700, 70, 470, 80, 0}}, false},
      // 600 x 395 and 600 x 405 offset by 5 rows make 600 x 405 around them.
      {"a print around them", {{100, 700, 50, 445, 50, 0}, {100, 700, 50, 455, 80, 0}}, true},
      // Widths 600 and 580 (3 % apart) and heights 400 and 380.
      {"no shared span", {{100, 700, 50, 450, 500, 0}, {110, 690, 60, 440, 505, 0}}, false},
  };
  for (const Case& c : cases) {
    Page page(800, 600);
    GridaneAnalysis engine;
    Fill(engine, page, 100, c.candidates);
    ASSERT_EQ(engine.GridaneCombineStaggeredClusters(0, 2), 0) << c.name;
    ASSERT_EQ(engine.m_number_of_full_regions, 2) << c.name;
    // The larger (the first of equals) becomes the rectangle around both,
    // costing 1.01 times the best (again as the other seed).
    const std::int32_t larger =
        c.candidates[1].y1 - c.candidates[1].y0 > c.candidates[0].y1 - c.candidates[0].y0 ? 1 : 0;
    const RegionFull& r = *engine.m_full_regions[larger];
    const double best = std::max(c.candidates[0].cost, c.candidates[1].cost);
    EXPECT_EQ(r.Cost >= 1.01 * best, c.combined) << c.name;
    if (c.combined) {
      EXPECT_EQ((std::vector<std::int32_t>{r.Xmin, r.Xmax, r.Ymin, r.Ymax}),
                (std::vector<std::int32_t>{100, 700, 50, c.candidates[1].y1}))
          << c.name;
    }
  }
}

TEST(GridaneStaggered, ACandidateHoldingASmallerOneCostsAboveIt) {
  struct Case {
    const char* name;
    double share;  // of the smaller one's cost
    double cost;   // the larger one's after
  };
  const Case cases[] = {{"0.85 of its cost", 0.85, 1.01 * 100}, {"0.7 of its cost", 0.7, 70}};
  for (const Case& c : cases) {
    // The larger holds 99 % of the smaller, of the same width.
    Page page(800, 600);
    GridaneAnalysis engine;
    Fill(engine, page, 100, {{100, 700, 50, 450, 100 * c.share, 0}, {100, 700, 52, 450, 100, 0}});
    ASSERT_EQ(engine.GridaneAdjustCostsOfAssociatedRegions(0, 2, nullptr), 0) << c.name;
    EXPECT_DOUBLE_EQ(engine.m_full_regions[0]->Cost, c.cost) << c.name;
    EXPECT_DOUBLE_EQ(engine.m_full_regions[1]->Cost, 100) << c.name;
  }
}

TEST(GridaneStaggered, SidesOnTheBorder) {
  Page page(200, 100);
  GridaneAnalysis engine;
  Fill(engine, page, 100, {{0, 200, 0, 100, 1, 0}, {0, 50, 10, 100, 1, 0}, {10, 20, 10, 20, 1, 0}});
  std::vector<std::int32_t> sides;
  for (std::int32_t i = 0; i < 3; ++i) {
    std::int32_t n = -1;
    engine.GridaneDetermineNSidesAgainstFullRegion(i, n);
    sides.push_back(n);
  }
  EXPECT_EQ(sides, (std::vector<std::int32_t>{4, 2, 0}));
}

TEST(GridaneCropCandidates, ThePhotosOfAnEdgeMap) {
  // An edge map with the outline of one 6 x 4 in photo at 50 dpi (300 x 200
  // pixels) on an 8.5 x 6 in bed: its rectangle is among the candidates.
  Page page(425, 300);
  GridaneAnalysis engine;
  page.Take(engine, 50);
  std::vector<std::uint8_t> edge(std::size_t(425) * 300, 0);
  auto box = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x) edge[std::size_t(y) * 425 + x] = 1;
    }
  };
  box(50, 50, 350, 52);
  box(50, 248, 350, 250);
  box(50, 50, 52, 250);
  box(348, 50, 350, 250);
  const double skews[1] = {0.0};
  ASSERT_EQ(
      engine.GridanePerformIterativeProjectionProfiles(skews, skews, 1, edge.data(), 425, 300), 0);
  ASSERT_GT(engine.m_number_of_full_regions, 0);
  bool found = false;
  for (std::int32_t i = 0; i < engine.m_number_of_full_regions; ++i) {
    const RegionFull& r = *engine.m_full_regions[i];
    if (std::abs(r.Xmin - 50) <= 2 && std::abs(r.Xmax - 350) <= 2 && std::abs(r.Ymin - 50) <= 2 &&
        std::abs(r.Ymax - 250) <= 2) {
      found = true;
      EXPECT_TRUE(r.StandardSizeTag());
      EXPECT_GT(r.Cost, 1.8);
    }
  }
  EXPECT_TRUE(found);
}

TEST(GridaneCropCandidates, AnEdgeMapWithoutDistinctLinesHasNoCandidates) {
  // Every line of an all-black edge map is as strong as the strongest: no
  // line stands out as a side.
  Page page(40, 30);
  GridaneAnalysis engine;
  page.Take(engine, 10);
  const std::vector<std::uint8_t> edge(std::size_t(40) * 30, 1);
  const double skews[1] = {0.0};
  ASSERT_EQ(engine.GridanePerformIterativeProjectionProfiles(skews, skews, 1, edge.data(), 40, 30),
            0);
  EXPECT_EQ(engine.m_number_of_full_regions, 0);
}

}  // namespace
