// The image finder's document box with the real zoning engine: a
// composed page scanned at 150 dpi gives one region, the box of the
// engine's visible zones widened by 0.08 inch (6 analysis pixels at
// 75 dpi); for the unturned page that is the content's box widened.

#include "scanner/finding/DebugLog.h"
#include "scanner/finding/VardeenImpl.h"
#include "scanner/finding/cDataCollab.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/TruthRows.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/ScriptedGridane.h"
#include "tools/gridane/GridaneScore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace si = orv_scan_images;

// The finder's folders (support, temporary, preferences) in a private
// folder of the process, empty: no configuration, no lid file.
class FinderZoningTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static orv_test::TempFolder root{"zoning-finder-test"};
    root.MakeFolder("root/Library/Application Support/Orvane/Scanwise/Support");
    root.MakeFolder("tmp");
    root.MakeFolder("prefs");
    ::setenv("ORV_ROOT", root.PathOf("root").c_str(), 1);
    ::setenv("TMPDIR", root.PathOf("tmp").c_str(), 1);
    ::setenv("ORV_PREFS_ROOT", root.PathOf("prefs").c_str(), 1);
  }
  void SetUp() override {
    orv::finding::ResetParameterStoreForTests();
    orv::finding::ResetDiagnosticsForTests();
  }
};

// A document preview of the picture through a new finder (model Z950, 24
// bits, one strip of 37 lines after another): its regions.
std::vector<orv::finding::RegionTypedef> FindDocument(const si::Picture& p) {
  orv::finding::VardeenImpl engine;
  const std::string model = "Z950", xpa = "Unknown";
  engine.SetParameter(2, p.width);
  engine.SetParameter(3, p.height);
  engine.SetParameter(4, 24);
  engine.SetParameter(5, std::int32_t(p.resolution));
  engine.SetParameter(1, 1);  // document
  engine.SetParameter(66, 240);
  engine.SetParameter(68, reinterpret_cast<std::intptr_t>(model.c_str()));
  engine.SetParameter(69, reinterpret_cast<std::intptr_t>(xpa.c_str()));
  engine.Init();
  std::vector<std::uint16_t> samples;
  samples.reserve(std::size_t(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      for (int c = 0; c < 3; ++c) samples.push_back(std::uint16_t(p.at(x, y, c) * 257));
    }
  }
  const std::size_t line = std::size_t(p.width) * 3;
  for (int y = 0; y < p.height; y += 37) {
    engine.ImageStrip16(samples.data() + std::size_t(y) * line, std::min(37, p.height - y));
  }
  engine.DoAnalysis();
  std::vector<orv::finding::RegionTypedef> regions(std::size_t(engine.GetParameter(9)));
  for (std::size_t i = 0; i < regions.size(); ++i) engine.GetRegion(std::int32_t(i), &regions[i]);
  return regions;
}

struct Box {
  std::int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
};

// The analysis image the finder hands the zoning engine, as a scripted
// engine receives it.
orv_test::GridaneRecord::Intake AnalysisImage(const si::Picture& picture) {
  orv_test::GridaneScriptData data;
  data.answers["PerformAnalysis"] = orv_test::GridaneAnswer{0, {}};
  orv_test::GridaneScript script(data);
  FindDocument(picture);
  return orv_test::GridaneScript::Last()->fIntake;
}

// The engine's document analysis of that image.
std::unique_ptr<orv::zoning::engine::GridaneAnalysis> Analysed(
    const orv_test::GridaneRecord::Intake& in) {
  auto engine = std::make_unique<orv::zoning::engine::GridaneAnalysis>();
  EXPECT_EQ(engine->GridaneInternalizeScannerData(in.bitsPerPixel, in.width, in.height,
                                                  in.xResolution, in.yResolution, in.image.data()),
            0);
  EXPECT_EQ(engine->GridanePerformAnalysis(), 0);
  return engine;
}

// The box of the engine's visible zones of that image (inclusive).
Box VisibleZones(const orv_test::GridaneRecord::Intake& in) {
  const auto analysed = Analysed(in);
  orv::zoning::engine::GridaneAnalysis& engine = *analysed;
  Box box;
  for (std::int32_t i = 0; i < engine.NumberOfFullRegions(); ++i) {
    const orv::zoning::RegionFull& z = engine.FullRegion(i);
    if (z.Hiddenflag) continue;
    box.left = std::min<std::int64_t>(box.left, z.Xmin);
    box.top = std::min<std::int64_t>(box.top, z.Ymin);
    box.right = std::max<std::int64_t>(box.right, z.Xmax);
    box.bottom = std::max<std::int64_t>(box.bottom, z.Ymax);
  }
  return box;
}

// The composed page scanned at 150 dpi, turned `skew` degrees, and the
// analysis image the finder makes of it.
struct FindersPage {
  si::Bed bed;
  orv_test::GridaneRecord::Intake in;
};
FindersPage ThroughTheFinder(double skew) {
  si::BedOptions o;
  o.resolution = 150;
  o.skew = skew;
  FindersPage page{si::MakeBed("page", o), {}};
  page.in = AnalysisImage(page.bed.picture);
  return page;
}

TEST_F(FinderZoningTest, ADocumentIsTheVisibleZonesBoxWidened) {
  for (const double skew : {0.0, 2.0}) {
    SCOPED_TRACE(skew);
    const FindersPage page = ThroughTheFinder(skew);
    const si::Bed& bed = page.bed;
    const orv_test::GridaneRecord::Intake& in = page.in;
    ASSERT_EQ(in.xResolution, 75);
    const Box zones = VisibleZones(in);
    ASSERT_GE(zones.right, 0);
    const std::vector<orv::finding::RegionTypedef> found = FindDocument(bed.picture);
    ASSERT_EQ(found.size(), 1u);
    const orv::finding::RegionTypedef& r = found[0];
    EXPECT_EQ(r.skew, 0.0);
    // Input pixels are half analysis pixels.
    EXPECT_EQ(r.left, 2 * std::max<std::int64_t>(zones.left - 6, 0));
    EXPECT_EQ(r.top, 2 * std::max<std::int64_t>(zones.top - 6, 0));
    EXPECT_EQ(r.right, 2 * std::min<std::int64_t>(zones.right + 6, in.width - 1));
    EXPECT_EQ(r.bottom, 2 * std::min<std::int64_t>(zones.bottom + 6, in.height - 1));
    if (skew != 0.0) continue;
    // Unturned, that is the content's box (every zone but the specks, which
    // lie inside it) widened, within 2 analysis pixels.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    const si::Truth& truth = bed.truth["zones"];
    for (std::size_t i = 0; i < truth.size(); ++i) {
      if (truth.at(i)["kind"].text() == "speck") continue;
      for (const si::Point& p : truth.at(i)["corners"].corners()) {
        x0 = std::min(x0, p.x * 0.25);
        y0 = std::min(y0, p.y * 0.25);
        x1 = std::max(x1, p.x * 0.25);
        y1 = std::max(y1, p.y * 0.25);
      }
    }
    EXPECT_NEAR(r.left / 2.0, x0 - 6, 2.0);
    EXPECT_NEAR(r.top / 2.0, y0 - 6, 2.0);
    EXPECT_NEAR(r.right / 2.0, x1 + 6, 2.0);
    EXPECT_NEAR(r.bottom / 2.0, y1 + 6, 2.0);
  }
}

// The composed page scanned at 150 dpi and zoned as the finder hands it
// over (75 dpi, through its intake, tone map and brightening) against its
// truth: the page skew (none below 0.6 degree, else within a quarter
// degree in eighth-degree steps); each text column, the photo and the
// table one visible zone of its type with an IoU of 0.8, no visible zone
// of another type over a tenth of it (not the table turned 0.5 degree,
// whose skew is taken as none: its cells' zone covers it); the drawing a
// DRAWING zone with an IoU of 0.6 but at 2 degrees (see the README); no
// speck under a visible zone, each one hidden JUNK or, shrunk by the
// finder's tone map below the least region, no region at all.
TEST_F(FinderZoningTest, TheFindersAnalysisImageZonesAsItsTruth) {
  for (const double skew : {0.0, 0.5, 1.0, 2.0, -3.0}) {
    SCOPED_TRACE(skew);
    const FindersPage page = ThroughTheFinder(skew);
    const si::Bed& bed = page.bed;
    const orv_test::GridaneRecord::Intake& in = page.in;
    ASSERT_EQ(in.xResolution, 75);
    const auto analysed = Analysed(in);
    orv::zoning::engine::GridaneAnalysis& engine = *analysed;
    const double found = -engine.m_Skew * 180.0 / M_PI;
    if (std::fabs(skew) < 0.6) {
      EXPECT_EQ(engine.m_Skew, 0.0);
    } else {
      EXPECT_NEAR(found, skew, 0.25 + 1e-9);
      EXPECT_NEAR(found * 8, std::round(found * 8), 1e-6);
    }
    std::vector<orv::gridane::Zone> zones;
    for (std::int32_t i = 0; i < engine.NumberOfFullRegions(); ++i) {
      const orv::zoning::RegionFull& f = engine.FullRegion(i);
      orv::gridane::Zone zone;
      zone.type = f.Regiontype;
      zone.hidden = f.Hiddenflag;
      for (std::size_t k = 0; k < f.Xvertices.size(); ++k) {
        zone.outline.push_back({double(f.Xvertices[k]), double(f.Yvertices[k])});
      }
      zones.push_back(std::move(zone));
    }
    const std::vector<orv::gridane::ZoneScore> scores =
        orv::gridane::Score(zones, orv::gridane::TruthZones(bed.truth, 75));
    int seen = 0;
    for (const orv::gridane::ZoneScore& s : scores) {
      const bool column = s.kind == "text" && &s != &scores.front();  // the first is the title
      if (column || s.kind == "photo" || s.kind == "table") {
        ++seen;
        EXPECT_GE(s.iou, 0.8) << s.kind;
        EXPECT_TRUE(s.type_right) << s.kind;
        if (s.kind != "table" || skew != 0.5) {
          EXPECT_LE(s.other, 0.1) << s.kind;
        }
      } else if (s.kind == "drawing" && skew != 2.0) {
        ++seen;
        EXPECT_GE(s.iou, 0.6) << s.kind;
        EXPECT_TRUE(s.type_right) << s.kind;
      }
    }
    EXPECT_EQ(seen, skew != 2.0 ? 5 : 4);
    zoning_test::ExpectSpecksHiddenJunk(zones, scores, zoning_test::kSpecksMayBeDropped);
  }
}

}  // namespace
