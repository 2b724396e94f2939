// Table finding: the profile correlation and the decision on ruled grids.

#include "scanner/zoning/tests/ZoningFixtures.h"
#include "tests/support/scan/AllocationSweep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zoning_test;
using orv::zoning::engine::GRIDANE_PROJ;

// Short profiles sample their far pairs a line apart (the step a / 3 is 0
// below 20 lines).
TEST(GridaneTable, ProfileCorrelation) {
  struct CorrelationCase {
    const char* what;
    std::vector<double> f;
    double lowest, highest;
  };
  const CorrelationCase cases[] = {
      {"flat: no far difference", std::vector<double>(10, 0.4), 0.0, 0.0},
      {"alternating: near differences dominate", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 0.0, 0.0},
      {"a ramp: neighbours agree more than far lines",
       {0, .1, .2, .3, .4, .5, .6, .7, .8, .9},
       0.3,
       0.5},
      {"two lines: no near difference", {0.2, 0.8}, 1.0, 1.0},
  };
  for (const CorrelationCase& c : cases) {
    const std::vector<GRIDANE_PROJ> p = Profile(c.f);
    double correlation = -1;
    ASSERT_EQ(GridaneAnalysis::GridaneDetermineProjectionArrayCorrelation(
                  p.data(), std::int32_t(p.size()), correlation),
              0);
    EXPECT_GE(correlation, c.lowest) << c.what;
    EXPECT_LE(correlation, c.highest) << c.what;
  }
}

// A ruled grid at `dpi`: `rows` x `columns` cells of 60 x 40 pixels from
// (20, 20), its rules `thickness` pixels thick (none across when
// `across` is false, the last along missing when `closed` is false), each cell holding two text
// lines of words (bars 6 pixels tall, 8 apart).
Page Grid(std::int32_t rows, std::int32_t columns, std::int32_t thickness, bool across, bool closed,
          std::int32_t lines) {
  Page page(40 + 60 * columns + thickness, 40 + 40 * rows + thickness);
  const std::int32_t x1 = 20 + 60 * columns + thickness, y1 = 20 + 40 * rows + thickness;
  for (std::int32_t r = 0; r <= (closed ? rows : rows - 1); ++r)
    page.Box(20, 20 + 40 * r, x1, 20 + 40 * r + thickness);
  for (std::int32_t c = 0; across && c <= columns; ++c) {
    page.Box(20 + 60 * c, 20, 20 + 60 * c + thickness, y1);
  }
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      for (std::int32_t line = 0; line < lines; ++line) {
        const std::int32_t y = 20 + 40 * r + thickness + 8 + 14 * line;
        for (std::int32_t word = 0; word < 3; ++word) {
          const std::int32_t x = 20 + 60 * c + thickness + 6 + 16 * word;
          page.Box(x, y, x + 12, y + 6);
        }
      }
    }
  }
  return page;
}

// The table stage's decision on one region around a ruled grid: a grid of
// thin rules both ways with text in its cells is a table (its score the
// largest); bars thicker than a twentieth of an inch are no rules; one rule
// over text is no table; a region filling less than 85 % of its box is
// never examined.
TEST(GridaneTable, RuledGridsAndWhatIsNoTable) {
  struct TableCase {
    const char* what;
    std::int32_t dpi, rows, columns, thickness;
    bool across, closed;
    std::int32_t lines;
    bool notched, table;
  };
  const TableCase cases[] = {
      {"a 6 x 4 grid of 2-pixel rules at 75 dpi", 75, 6, 4, 2, true, true, 2, false, true},
      {"5-pixel rules at 100 dpi (a twentieth of an inch)", 100, 6, 4, 5, true, true, 2, false,
       true},
      {"10 dense lines at 100 dpi are no rule", 100, 6, 4, 10, true, true, 2, false, false},
      {"one rule over one text band", 75, 1, 4, 2, false, false, 1, false, false},
      {"the grid's region filling 84 % of its box", 75, 6, 4, 2, true, true, 2, true, false},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Page page = Grid(c.rows, c.columns, c.thickness, c.across, c.closed, c.lines);
    GridaneAnalysis engine;
    page.Take(engine, c.dpi);
    ASSERT_EQ(engine.GridaneThreshold(), 0);
    ASSERT_EQ(engine.GridaneGenerateThresholdAndRegionMap(), 0);
    const std::int32_t x0 = 16, y0 = 16, x1 = page.width - 16, y1 = page.height - 16;
    std::vector<std::unique_ptr<RegionPolygon>> regions;
    if (c.notched) {
      // The box less its lower right corner: 16 % of the box.
      const std::int32_t nx = x1 - (x1 - x0) * 4 / 10, ny = y1 - (y1 - y0) * 4 / 10;
      regions.push_back(Outline({x0, x1, x1, nx, nx, x0, x0}, {y0, y0, ny, ny, y1, y1, y0},
                                page.width, page.height));
      const RegionPolygon& r = *regions.back();
      const double fill = double(r.Sizeinpixels) / ((r.Xmax - r.Xmin) * (r.Ymax - r.Ymin));
      ASSERT_GT(fill, 0.83);
      ASSERT_LT(fill, 0.85);
    } else {
      regions.push_back(Rectangle(x0, y0, x1, y1, page.width, page.height));
    }
    regions.back()->Textprobability = 0.3;
    SetPolygons(engine, std::move(regions));
    ASSERT_EQ(engine.GridaneFindTable(), 0);
    const RegionPolygon& r = *engine.m_polygon_regions[0];
    if (c.table) {
      EXPECT_DOUBLE_EQ(r.Photoprobability, 0.1);
      EXPECT_DOUBLE_EQ(r.Drawingprobability, 0.2);
      EXPECT_DOUBLE_EQ(r.Junkprobability, 0.05);
      EXPECT_DOUBLE_EQ(r.Textprobability, 0.25);
      EXPECT_GE(r.Tableprobability, 0.35 + 0.01 * 4);
    } else {
      EXPECT_DOUBLE_EQ(r.Tableprobability, 0.0);
      EXPECT_DOUBLE_EQ(r.Textprobability, 0.3);
    }
  }
}

// Every allocation of the table stage on a ruled grid refused in turn: the
// stage answers -1 each time (the clean run, the first, declares the
// table).
TEST(GridaneTable, EachRefusedAllocationAnswersMinusOne) {
  const Page page = Grid(6, 4, 2, true, true, 2);
  GridaneAnalysis engine;
  page.Take(engine);
  ASSERT_EQ(engine.GridaneThreshold(), 0);
  ASSERT_EQ(engine.GridaneGenerateThresholdAndRegionMap(), 0);
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  regions.push_back(Rectangle(16, 16, page.width - 16, page.height - 16, page.width, page.height));
  SetPolygons(engine, std::move(regions));
  RegionPolygon& grid = *engine.m_polygon_regions[0];
  int runs = 0;
  const int refused = orv_test::ForEachRefusedAllocation(
      [&] {
        const bool clean = runs++ == 0;
        grid.Tableprobability = 0;
        const std::int32_t r = engine.GridaneFindTable();
        if (clean) return r == 0 && grid.Tableprobability >= 0.35 ? 0 : 1;
        return r == -1 ? -1 : 1;
      },
      {-1});
  EXPECT_GT(refused, 0);
}

}  // namespace
