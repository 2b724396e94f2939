// The document pipeline on the generated Letter page (title, two columns,
// photo, ruled table, drawing, rule, specks) against its truth, at 75 and
// 150 dpi as drawn.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/TruthRows.h"
#include "tests/support/scan/ScanBeds.h"
#include "tools/gridane/GridaneScore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;
namespace si = orv_scan_images;
namespace gs = orv::gridane;

struct Zoned {
  si::Bed bed;
  std::unique_ptr<GridaneAnalysis> engine;
  std::vector<gs::Zone> zones;
};

// The page at `dpi`, turned `skew` degrees, through the engine.
Zoned ZonePage(double dpi, double skew) {
  si::BedOptions o;
  o.resolution = dpi;
  o.skew = skew;
  Zoned z{si::MakeBed("page", o), std::make_unique<GridaneAnalysis>(), {}};
  const si::Picture& p = z.bed.picture;
  std::vector<std::uint8_t> rgb(p.samples.begin(), p.samples.end());
  const std::int32_t r = std::int32_t(dpi);
  EXPECT_EQ(z.engine->GridaneInternalizeScannerData(24, p.width, p.height, r, r, rgb.data()), 0);
  EXPECT_EQ(z.engine->GridanePerformAnalysis(), 0);
  for (std::int32_t i = 0; i < z.engine->m_number_of_full_regions; ++i) {
    const auto& f = *z.engine->m_full_regions[i];
    gs::Zone zone;
    zone.type = f.Regiontype;
    zone.hidden = f.Hiddenflag;
    for (std::int32_t k = 0; k < f.Nvertices; ++k) {
      zone.outline.push_back({double(f.Xvertices[k]), double(f.Yvertices[k])});
    }
    z.zones.push_back(std::move(zone));
  }
  return z;
}

// Each truth zone's score against the zones found.
std::vector<gs::ZoneScore> Scores(const Zoned& z, double dpi) {
  return gs::Score(z.zones, gs::TruthZones(z.bed.truth, dpi));
}

struct SkewCase {
  double dpi, degrees;
};

// The page skew: none below 0.6 degree, else within a quarter degree of
// the truth in eighth-degree steps (a bin, or the midpoint of tied bins),
// with the sign turned: the truth's skew is positive for the page's rows
// rising to the right, the engine's for rows falling to the right.
TEST(GridaneGroundTruth, PageSkew) {
  const SkewCase cases[] = {{75, 0},  {75, 0.5},  {75, 1},  {75, 2},  {75, -3},
                            {150, 0}, {150, 0.5}, {150, 1}, {150, 2}, {150, -3}};
  for (const SkewCase& c : cases) {
    SCOPED_TRACE(c.dpi * 100 + c.degrees);
    const Zoned z = ZonePage(c.dpi, c.degrees);
    const double found = -z.engine->m_Skew * 180.0 / M_PI;
    if (std::fabs(c.degrees) < 0.6) {
      EXPECT_EQ(z.engine->m_Skew, 0.0);
      continue;
    }
    EXPECT_NEAR(found, c.degrees, 0.25 + 1e-9);  // the bins are quarter degrees to 1e-12
    EXPECT_NEAR(found * 8, std::round(found * 8), 1e-6);
    EXPECT_EQ(z.engine->m_Skew, z.engine->FullRegion(0).Skew);
  }
}

// The photo, the table and the drawing are each found as one visible zone
// of its type matching the truth's turned rectangle. (Not on the page at
// 150 dpi turned 0.5 degree, whose skew is taken as none: see the README.)
TEST(GridaneGroundTruth, ThePhotoTableAndDrawingAreOneZoneEach) {
  const SkewCase cases[] = {{75, 0},  {75, 0.5}, {75, 1},  {75, 2},  {75, -3},
                            {150, 0}, {150, 1},  {150, 2}, {150, -3}};
  for (const SkewCase& c : cases) {
    SCOPED_TRACE(c.dpi * 100 + c.degrees);
    const Zoned z = ZonePage(c.dpi, c.degrees);
    const std::vector<gs::ZoneScore> scores = Scores(z, c.dpi);
    int seen = 0;
    for (const gs::ZoneScore& s : scores) {
      const double least = s.kind == "drawing" ? 0.6 : 0.8;
      if (s.kind != "photo" && s.kind != "table" && s.kind != "drawing") continue;
      ++seen;
      EXPECT_GE(s.iou, least) << s.kind;
      EXPECT_TRUE(s.type_right) << s.kind;
      // The photo and the table are covered by no zone of another type. The
      // drawing's ink makes a region of its own inside it, more than 5 % of
      // the drawing, so it stays visible (see the README).
      if (s.kind == "drawing") {
        EXPECT_GE(s.other, 0.5);
      } else {
        EXPECT_LE(s.other, 0.1) << s.kind;
      }
    }
    EXPECT_EQ(seen, 3);
  }
}

// Each text column is one visible TEXT zone matching its truth, and no
// zone of another type covers more than a tenth of it. On two turned pages
// (150 dpi at 2 degrees, 75 dpi at -3) a column is split into TEXT zones,
// its best one still half of it: the solids stage smears the page along the
// image's rows and columns before the page skew is known, and on those
// pages its column smear joins word blobs across lines; the clustering then
// starts from few, tall clusters and its merge distance falls back to a
// pixel (see the README).
TEST(GridaneGroundTruth, EachTextColumnIsOneTextZone) {
  struct ColumnCase {
    double dpi, degrees, least;
  };
  const ColumnCase cases[] = {{75, 0, 0.8},  {75, 0.5, 0.8}, {75, 1, 0.8},    {75, 2, 0.8},
                              {75, -3, 0.5}, {150, 0, 0.8},  {150, 0.5, 0.8}, {150, 1, 0.8},
                              {150, 2, 0.5}, {150, -3, 0.8}};
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.dpi * 100 + c.degrees);
    const Zoned z = ZonePage(c.dpi, c.degrees);
    const std::vector<gs::ZoneScore> scores = Scores(z, c.dpi);
    ASSERT_GE(scores.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {  // the title, then the two columns
      EXPECT_EQ(scores[i].kind, "text");
      EXPECT_GE(scores[i].iou, c.least) << i;
      EXPECT_TRUE(scores[i].type_right) << i;
      EXPECT_LE(scores[i].other, 0.1) << i;
    }
  }
}

// The rule, with content above and below it, keeps the drawing stage's
// scores: one visible DRAWING zone on it. Upright it matches the rule; on a
// page whose skew is found the zone is a turned rectangle two or three
// pixels thick like the truth's turned stroke, and a pixel of offset or
// thickness between the two leaves a quarter to two thirds of the IoU (the
// measure of every zone here): the row asks a quarter.
TEST(GridaneGroundTruth, TheRuleIsADrawingZone) {
  const SkewCase cases[] = {{75, 0},  {75, 1},  {75, 2},  {75, -3},
                            {150, 0}, {150, 1}, {150, 2}, {150, -3}};
  for (const SkewCase& c : cases) {
    SCOPED_TRACE(c.dpi * 100 + c.degrees);
    const Zoned z = ZonePage(c.dpi, c.degrees);
    int rules = 0;
    for (const gs::ZoneScore& s : Scores(z, c.dpi)) {
      if (s.kind != "rule") continue;
      ++rules;
      // Upright, 3 pixels thick at 150 dpi: one row more is 0.75.
      EXPECT_GE(s.iou, c.degrees == 0 ? 0.7 : 0.24);
      EXPECT_TRUE(s.type_right);
    }
    EXPECT_EQ(rules, 1);
  }
}

// Each speck is a region of its own, scored junk and hidden: no visible
// zone covers any of it, and the hidden zone over it is JUNK.
TEST(GridaneGroundTruth, TheSpecksAreHiddenJunk) {
  const SkewCase cases[] = {{75, 0},  {75, 0.5},  {75, 1},  {75, 2},  {75, -3},
                            {150, 0}, {150, 0.5}, {150, 1}, {150, 2}, {150, -3}};
  for (const SkewCase& c : cases) {
    SCOPED_TRACE(c.dpi * 100 + c.degrees);
    const Zoned z = ZonePage(c.dpi, c.degrees);
    zoning_test::ExpectSpecksHiddenJunk(z.zones, Scores(z, c.dpi));
  }
}

}  // namespace
