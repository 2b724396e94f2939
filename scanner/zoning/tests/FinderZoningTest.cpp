// The image finder's document box with the real zoning engine: a
// composed page scanned at 150 dpi gives one region, the box of the
// engine's visible zones widened by 0.08 inch (6 analysis pixels at
// 75 dpi); for the unturned page that is the content's box widened.

#include "scanner/finding/tests/FindingTestSupport.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/ScriptedGridane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace si = orv_scan_images;

class FinderZoningTest : public finding_test::FindingTest {};

struct Box {
  std::int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
};

// The analysis image the finder hands the zoning engine, as a scripted
// engine receives it.
orv_test::GridaneRecord::Intake AnalysisImage(const si::Picture& picture,
                                              const finding_test::Scan& scan) {
  orv_test::GridaneScriptData data;
  data.answers["PerformAnalysis"] = orv_test::GridaneAnswer{0, {}};
  orv_test::GridaneScript script(data);
  finding_test::RunEngine(picture, scan);
  return orv_test::GridaneScript::Last()->fIntake;
}

// The box of the engine's visible zones of that image (inclusive).
Box VisibleZones(const orv_test::GridaneRecord::Intake& in) {
  orv::zoning::engine::GridaneAnalysis engine;
  EXPECT_EQ(engine.GridaneInternalizeScannerData(in.bitsPerPixel, in.width, in.height,
                                                 in.xResolution, in.yResolution, in.image.data()),
            0);
  EXPECT_EQ(engine.GridanePerformAnalysis(), 0);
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

TEST_F(FinderZoningTest, ADocumentIsTheVisibleZonesBoxWidened) {
  for (const double skew : {0.0, 2.0}) {
    SCOPED_TRACE(skew);
    si::BedOptions o;
    o.resolution = 150;
    o.skew = skew;
    const si::Bed bed = si::MakeBed("page", o);
    finding_test::Scan scan;
    scan.photoMode = 1;
    scan.model = "Z950";
    const orv_test::GridaneRecord::Intake in = AnalysisImage(bed.picture, scan);
    ASSERT_EQ(in.xResolution, 75);
    const Box zones = VisibleZones(in);
    ASSERT_GE(zones.right, 0);
    const std::vector<orv::finding::RegionTypedef> found =
        finding_test::RunEngine(bed.picture, scan);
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

}  // namespace
