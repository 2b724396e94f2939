// The text statistics of regions and the text, drawing and junk scores.

#include "scanner/zoning/tests/ZoningFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace zoning_test;
using orv::zoning::engine::GRIDANE_PROJ;

// `n` lines of `width` full lines each, `gap` empty lines apart.
std::vector<double> Lines(int n, int width, int gap) {
  std::vector<double> f(std::size_t(gap), 0.0);
  for (int i = 0; i < n; ++i) {
    f.insert(f.end(), std::size_t(width), 0.9);
    f.insert(f.end(), std::size_t(gap), 0.0);
  }
  return f;
}

TEST(GridaneTextStatistics, ProfilesAndTheirLines) {
  struct ProfileCase {
    const char* what;
    std::int32_t dpi;
    std::vector<double> fractions;
    std::int32_t lines, mean;
    bool mixed;
  };
  std::vector<double> pair(6, 0.0);  // a line of 3 and one of 12, 6 apart
  pair.insert(pair.end(), 3, 0.9);
  pair.insert(pair.end(), 6, 0.0);
  pair.insert(pair.end(), 12, 0.9);
  pair.insert(pair.end(), 6, 0.0);
  const ProfileCase cases[] = {
      {"ten even lines", 75, Lines(10, 4, 4), 10, 4, false},
      {"one line", 75, Lines(1, 6, 5), 1, 6, false},
      {"3 and 12 at 100 dpi: one line of 16", 100, pair, 1, 16, false},
      // Below 34 dpi nothing is smoothed and no threshold is searched: the
      // floor alone finds the lines.
      {"at 30 dpi", 30, Lines(5, 4, 4), 5, 4, false},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.what);
    GridaneAnalysis engine;
    Page(10, 10).Take(engine, c.dpi);
    const std::vector<GRIDANE_PROJ> p = Profile(c.fractions);
    std::int32_t error = 0;
    const GridaneAnalysis::LineStatistics s =
        engine.LinesOfProfile(p.data(), std::int32_t(p.size()), error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(s.lines, c.lines);
    EXPECT_EQ(s.mean, c.mean);
    EXPECT_EQ(s.mixed, c.mixed);
  }
}

// Bars of ink as text lines: the region's portrait lines are the bars.
TEST(GridaneTextStatistics, ARegionsLinesAreItsRowsOfInk) {
  Page page(200, 120);
  for (int line = 0; line < 8; ++line) page.Box(20, 10 + 12 * line, 180, 14 + 12 * line);
  GridaneAnalysis engine;
  page.Take(engine);
  ASSERT_EQ(engine.GridaneThreshold(), 0);
  ASSERT_EQ(engine.GridaneGenerateThresholdAndRegionMap(), 0);
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  regions.push_back(Rectangle(15, 5, 185, 105, 200, 120));
  regions.push_back(Rectangle(15, 5, 15, 105, 200, 120));  // no width
  regions.back()->Regionmodality = 3;
  SetPolygons(engine, std::move(regions));
  ASSERT_EQ(engine.GridaneDetermineTextStatistics(0), 0);
  const RegionPolygon& r = *engine.m_polygon_regions[0];
  EXPECT_EQ(r.Nportraitlines, 8);
  EXPECT_EQ(r.Meanportraitline, 4);
  EXPECT_EQ(r.Regionmodality, 0);
  ASSERT_EQ(engine.GridaneDetermineTextStatistics(1), 0);
  EXPECT_EQ(engine.m_polygon_regions[1]->Nportraitlines, 0);
  EXPECT_EQ(engine.m_polygon_regions[1]->Regionmodality, 3);
}

struct Scores {
  double photo, drawing, junk, text, table;
};

Scores Of(const RegionPolygon& r) {
  return {r.Photoprobability, r.Drawingprobability, r.Junkprobability, r.Textprobability,
          r.Tableprobability};
}

void ExpectScores(const RegionPolygon& r, const Scores& want) {
  const Scores got = Of(r);
  EXPECT_DOUBLE_EQ(got.photo, want.photo);
  EXPECT_DOUBLE_EQ(got.drawing, want.drawing);
  EXPECT_DOUBLE_EQ(got.junk, want.junk);
  EXPECT_DOUBLE_EQ(got.text, want.text);
  EXPECT_DOUBLE_EQ(got.table, want.table);
}

TEST(GridaneClassify, TextAndDrawingScoresFromTheLines) {
  GridaneAnalysis engine;
  Page(100, 100).Take(engine);
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  for (int i = 0; i < 4; ++i)
    regions.push_back(Rectangle(10, 10 + 20 * i, 60, 25 + 20 * i, 100, 100));
  regions[0]->Nportraitlines = 1;
  regions[1]->Nportraitlines = 10;
  regions[2]->Nlandscapelines = 4;  // no portrait line: the landscape ones
  regions[3]->Regionmodality = 2;
  regions[3]->Nportraitlines = 3;
  SetPolygons(engine, std::move(regions));
  ASSERT_EQ(engine.GridaneFindText(), 0);
  ASSERT_EQ(engine.GridaneFindDrawing(), 0);
  ExpectScores(*engine.m_polygon_regions[0], {0, 0.1, 0.1, 0.2, 0.1});
  ExpectScores(*engine.m_polygon_regions[1], {0, 0.1, 0.1, 1.1, 0.1});
  ExpectScores(*engine.m_polygon_regions[2], {0, 0.1, 0.1, 0.5, 0.1});
  ExpectScores(*engine.m_polygon_regions[3], {0.1, 1.3, 0.1, 0.1, 0.1});
}

// The junk rules at 75 dpi: tiny 9, small 1125, inch 5625 pixels; thin
// 3.75; near 8 pixels.
TEST(GridaneClassify, JunkRules) {
  struct JunkCase {
    const char* what;
    std::vector<std::array<std::int32_t, 4>> boxes;  // the regions; the first is judged
    std::int32_t modality;                           // of the first
    bool drawn;                                      // its drawing score dominates before
    Scores want;
  };
  const Scores kept{0, 0.1, 0.1, 0.3, 0.1};  // the scores each region starts with
  const JunkCase cases[] = {
      {"a 3-pixel speck", {{{50, 50, 53, 51}}}, 0, false, {0, 0.3, 0.7, 0.3, 0.1}},
      {"a thin strip along the border",
       {{{0, 40, 150, 41}}},
       0,
       false,
       {0, 0.3, 0.4 + 0.1 * 3.75 / (150.0 / 151), 0.3, 0.1}},
      {"a large drawn region along the top: the junk 0.4 row",
       {{{0, 0, 200, 100}}},
       0,
       true,
       {0.2, 0.3, 0.4, 0.1, 0.1}},
      {"a rule below all content",
       {{{20, 150, 180, 152}, {20, 20, 180, 60}}},
       1,
       false,
       {0, 0.3, 0.4, 0.3, 0.1}},
      {"a rule between content keeps its scores",
       {{{20, 100, 180, 102}, {20, 20, 180, 60}, {20, 120, 180, 160}}},
       1,
       false,
       kept},
      {"a rule alone", {{{20, 100, 180, 102}}}, 1, false, {0, 0.3, 0.4, 0.3, 0.1}},
      {"a large region inside the page keeps its scores",
       {{{40, 40, 160, 160}}},
       0,
       true,
       {0, 1.0, 0.1, 0.3, 0.1}},
  };
  for (const JunkCase& c : cases) {
    SCOPED_TRACE(c.what);
    Page page(200, 200);
    for (const auto& b : c.boxes) page.Box(b[0], b[1], b[2], b[3]);
    GridaneAnalysis engine;
    page.Take(engine);
    ASSERT_EQ(engine.GridaneThreshold(), 0);
    ASSERT_EQ(engine.GridaneGenerateThresholdAndRegionMap(), 0);
    std::vector<std::unique_ptr<RegionPolygon>> regions;
    for (const auto& b : c.boxes) {
      regions.push_back(Rectangle(b[0], b[1], b[2], b[3], 200, 200));
      regions.back()->Nportraitlines = 2;
      regions.back()->Nlandscapelines = 2;
      regions.back()->Junkprobability = 0.1;
      regions.back()->Textprobability = 0.3;
      regions.back()->Drawingprobability = c.drawn ? 1.0 : 0.1;
      regions.back()->Tableprobability = 0.1;
    }
    regions[0]->Regionmodality = c.modality;
    SetPolygons(engine, std::move(regions));
    ASSERT_EQ(engine.GridaneFindJunk(), 0);
    ExpectScores(*engine.m_polygon_regions[0], c.want);
  }
}

// A region whose box has no extent at the border is not judged by a ratio
// left from another region.
TEST(GridaneClassify, ABoxWithoutExtentHasNoBorderRatio) {
  GridaneAnalysis engine;
  Page(200, 200).Take(engine);
  ASSERT_EQ(engine.GridaneThreshold(), 0);
  ASSERT_EQ(engine.GridaneGenerateThresholdAndRegionMap(), 0);
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  regions.push_back(Rectangle(0, 40, 150, 41, 200, 200));  // thin: its ratio 0.99
  regions.push_back(Rectangle(0, 60, 30, 90, 200, 200));
  regions.back()->Xmax = 0;  // the box has no extent: B = 30 - 30 = 0
  regions.back()->Ymin = regions.back()->Ymax = 60;
  for (auto& r : regions) {
    r->Textprobability = 0.3;
    r->Nportraitlines = 2;  // not sparse: only the border rules apply
  }
  SetPolygons(engine, std::move(regions));
  ASSERT_EQ(engine.GridaneFindJunk(), 0);
  EXPECT_GT(engine.m_polygon_regions[0]->Junkprobability, 0.4);
  EXPECT_DOUBLE_EQ(engine.m_polygon_regions[1]->Junkprobability, 0.0);
  EXPECT_DOUBLE_EQ(engine.m_polygon_regions[1]->Textprobability, 0.3);
}

// The distance statistics on a 20 x 20 page, one row of a region at a
// time: the left-half, middle and right-half sums of each segment, and the
// pixels on the border.
TEST(GridaneClassify, DistanceFromTheEdges) {
  struct DistanceCase {
    std::int32_t x0, y, x1;
    double mean;
    std::int32_t border;
  };
  const DistanceCase cases[] = {
      {0, 5, 4, 2.0, 1},     // (0 + 4) x 0.5 x 4 over 4, at the left edge
      {6, 5, 9, 5.0, 0},     // beyond the row's distance: 5 each
      {2, 5, 8, 4.0, 0},     // (2 + 5 - 1) x 0.5 x 3 + 5 x 3 over 6
      {8, 5, 13, 5.0, 0},    // across the middle: min(5, x, 19 - x)
      {12, 5, 16, 4.25, 0},  // right half: (5 + 3 - 1) x 0.5 x 2 + 5 x 2 over 4
      {16, 5, 20, 1.0, 1},   // at the right edge: (-1 + 3) x 0.5 x 4 over 4
      {3, 0, 7, 0.0, 4},     // the top row: all on the border
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(c.x0 * 100 + c.y);
    GridaneAnalysis engine;
    Page(20, 20).Take(engine);
    const auto r = Rectangle(c.x0, c.y, c.x1, c.y + 1, 20, 20);
    double mean = -1;
    std::int32_t border = -1;
    ASSERT_EQ(engine.GridaneComputeScanLineSegmentsDistanceFromEdgeStatistics(
                  r->Pyrange.get(), r->Xcoordinates.get(), mean, border),
              0);
    EXPECT_DOUBLE_EQ(mean, c.mean);
    EXPECT_EQ(border, c.border);
  }
}

}  // namespace

namespace {

// Rule merging at 75 dpi (thin: 3.75 pixels): collinear dashes with only
// white between them become one rule; a region crossing the band between
// them keeps them apart.
TEST(GridaneRules, CollinearDashesMergeUnlessSomethingCrossesBetween) {
  struct RuleCase {
    const char* what;
    std::vector<std::array<std::int32_t, 4>> boxes;
    std::int32_t regions;             // left after the stage
    std::int32_t first_x0, first_x1;  // the first region's extent
    std::int32_t modality;
  };
  const RuleCase cases[] = {
      {"two dashes", {{{10, 50, 60, 52}}, {{80, 50, 130, 52}}}, 1, 10, 130, 1},
      {"three dashes",
       {{{10, 50, 40, 52}}, {{50, 50, 90, 52}}, {{100, 50, 180, 52}}},
       1,
       10,
       180,
       1},
      {"a region across the band between them",
       {{{10, 50, 60, 52}}, {{80, 50, 130, 52}}, {{65, 40, 75, 60}}},
       3,
       10,
       60,
       0},
      {"one dash alone", {{{10, 50, 60, 52}}}, 1, 10, 60, 0},
      {"vertical dashes", {{{50, 5, 52, 40}}, {{50, 50, 52, 90}}}, 1, 50, 52, 1},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    GridaneAnalysis engine;
    Page(200, 100).Take(engine);
    ASSERT_EQ(engine.GridaneThreshold(), 0);
    ASSERT_EQ(engine.GridaneGenerateThresholdAndRegionMap(), 0);
    std::vector<std::unique_ptr<RegionPolygon>> regions;
    for (const auto& b : c.boxes) regions.push_back(Rectangle(b[0], b[1], b[2], b[3], 200, 100));
    SetPolygons(engine, std::move(regions));
    ASSERT_EQ(engine.GridaneFindNonsolids(), 0);
    ASSERT_EQ(engine.m_number_of_polygon_regions, c.regions);
    const RegionPolygon& r = *engine.m_polygon_regions[0];
    EXPECT_EQ(r.Xmin, c.first_x0);
    EXPECT_EQ(r.Xmax, c.first_x1);
    EXPECT_EQ(r.Regionmodality, c.modality);
    EXPECT_EQ(r.Nvertices, 5);
  }
}

}  // namespace
