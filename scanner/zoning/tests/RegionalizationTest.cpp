// Regionalization: typed full regions, junk hidden, regions that fill their
// rectangle take it; and the finder's merge into a box.

#include "scanner/zoning/tests/ZoningFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zoning_test;
using orv::zoning::engine::PHOTO;
using orv::zoning::engine::RegionFull;
using orv::zoning::engine::TABLE;
using orv::zoning::engine::TEXT;

struct Probabilities {
  double junk, text, photo, drawing, table;
};

void SetProbabilities(RegionPolygon& r, const Probabilities& p) {
  r.Junkprobability = p.junk;
  r.Textprobability = p.text;
  r.Photoprobability = p.photo;
  r.Drawingprobability = p.drawing;
  r.Tableprobability = p.table;
}

// A notched outline that fills 95 % of its 40 x 50 box: the box less a
// 10 x 10 notch at its top right.
std::unique_ptr<RegionPolygon> Notched(std::int32_t x, std::int32_t y) {
  return Outline({x, x + 30, x + 30, x + 40, x + 40, x, x},
                 {y, y, y + 10, y + 10, y + 50, y + 50, y}, 200, 200);
}

struct RegionalizationCase {
  const char* what;
  Probabilities outer;
  bool with_inner;                  // a small region inside the outer one
  std::int32_t inner_x0, inner_y0;  // its corner
  std::int32_t inner_side;
  bool outer_rectangle;  // the outer region takes its rectangle
  bool outer_hidden, inner_hidden;
};

TEST(GridaneRegionalization, WhichRegionsTakeTheirRectangle) {
  const RegionalizationCase cases[] = {
      // clang-format off
      {"a photo filling 95 % of its box, a small region inside",
       {0, 0, 1, 0, 0}, true, 60, 70, 6, true, false, true},
      {"a photo alone", {0, 0, 1, 0, 0}, false, 0, 0, 0, true, false, false},
      {"junk is hidden and keeps its outline",
       {0.3, 0.3, 0.1, 0, 0}, false, 0, 0, 0, false, true, false},
      {"a table keeps its outline", {0, 0, 0, 0, 1}, false, 0, 0, 0, false, false, false},
      {"text beside another region keeps its outline",
       {0, 1, 0, 0, 0}, true, 60, 70, 6, false, false, false},
      {"text alone takes it", {0, 1, 0, 0, 0}, false, 0, 0, 0, true, false, false},
      // Regions inside making up 5 % of the rectangle (100 of 2000 pixels)
      // are hidden by it; more forbid it.
      {"a photo over 5 % inside", {0, 0, 1, 0, 0}, true, 60, 70, 10, true, false, true},
      {"a photo over more than 5 % inside",
       {0, 0, 1, 0, 0}, true, 60, 70, 11, false, false, false},
      // A region partly outside the rectangle forbids it.
      {"a photo over a region reaching out",
       {0, 0, 1, 0, 0}, true, 86, 70, 6, false, false, false},
      // clang-format on
  };
  for (const RegionalizationCase& c : cases) {
    SCOPED_TRACE(c.what);
    GridaneAnalysis engine;
    Page(200, 200).Take(engine);
    engine.m_Skew = 0.0;
    std::vector<std::unique_ptr<RegionPolygon>> regions;
    regions.push_back(Notched(50, 50));
    SetProbabilities(*regions.back(), c.outer);
    if (c.with_inner) {
      regions.push_back(Rectangle(c.inner_x0, c.inner_y0, c.inner_x0 + c.inner_side,
                                  c.inner_y0 + c.inner_side, 200, 200));
      SetProbabilities(*regions.back(), {0, 1, 0, 0, 0});
    }
    SetPolygons(engine, std::move(regions));
    ASSERT_EQ(engine.GridanePerformRegionalization(), 0);
    ASSERT_EQ(engine.m_number_of_full_regions, c.with_inner ? 2 : 1);
    const RegionFull& outer = *engine.m_full_regions[0];
    EXPECT_EQ(outer.Nvertices == 5, c.outer_rectangle);
    EXPECT_EQ(outer.Sizeinpixels, c.outer_rectangle ? 2000 : 1900);
    EXPECT_EQ(outer.Hiddenflag, c.outer_hidden);
    EXPECT_EQ(outer.Nbins, 256);
    EXPECT_DOUBLE_EQ(outer.Junkprobability + outer.Textprobability + outer.Photoprobability +
                         outer.Drawingprobability + outer.Tableprobability,
                     1.0);
    if (c.with_inner) {
      EXPECT_EQ(engine.m_full_regions[1]->Hiddenflag, c.inner_hidden);
    }
  }
}

// Types from the largest probability, the skew of the page on every
// region; no probability at all leaves text, each at 0.2.
TEST(GridaneRegionalization, RegionsAreTypedAndCarryThePageSkew) {
  GridaneAnalysis engine;
  Page(200, 200).Take(engine);
  engine.m_Skew = 0.02;
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  const Probabilities p[] = {{0, 0, 0.2, 0, 0.6}, {0, 0, 0, 0, 0}, {0, 0.5, 0.5, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    regions.push_back(Rectangle(10 + 60 * i, 10, 50 + 60 * i, 40, 200, 200));
    SetProbabilities(*regions.back(), p[i]);
  }
  SetPolygons(engine, std::move(regions));
  ASSERT_EQ(engine.GridanePerformRegionalization(), 0);
  ASSERT_EQ(engine.m_number_of_full_regions, 3);
  EXPECT_EQ(engine.m_full_regions[0]->Regiontype, TABLE);
  EXPECT_EQ(engine.m_full_regions[1]->Regiontype, TEXT);
  EXPECT_DOUBLE_EQ(engine.m_full_regions[1]->Photoprobability, 0.2);
  EXPECT_EQ(engine.m_full_regions[2]->Regiontype, TEXT);  // the tie to the earlier type
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(engine.m_full_regions[i]->Skew, 0.02);
}

// The finder's merge: the region becomes the rectangle of the inclusive
// box it passes; its pixels are those of the box.
TEST(GridaneRegionalization, TheFindersBoxBecomesTheRegionsRectangle) {
  GridaneAnalysis engine;
  Page(200, 200).Take(engine);
  ASSERT_EQ(engine.GridanePerformAnalysis(), 0);  // a white page: no region of its own
  EXPECT_EQ(engine.m_number_of_full_regions, 0);
  std::vector<std::unique_ptr<RegionPolygon>> regions;
  regions.push_back(Notched(50, 50));
  SetProbabilities(*regions.back(), {0, 0, 1, 0, 0});
  regions.push_back(Rectangle(120, 20, 130, 30, 200, 200));
  SetProbabilities(*regions.back(), {0, 0, 0, 0, 1});
  SetPolygons(engine, std::move(regions));
  ASSERT_EQ(engine.GridanePerformRegionalization(), 0);
  ASSERT_EQ(engine.m_number_of_full_regions, 2);
  EXPECT_EQ(engine.GridaneRectangularizePolygonRegionFromBBox(1, 50, 129, 20, 99), 0);
  const RegionFull& merged = *engine.m_full_regions[1];
  EXPECT_EQ(merged.Nvertices, 5);
  EXPECT_EQ(merged.Sizeinpixels, 80 * 80);
  EXPECT_EQ(engine.GridaneRectangularizePolygonRegionFromBBox(7, 0, 1, 0, 1), -1);
}

}  // namespace
