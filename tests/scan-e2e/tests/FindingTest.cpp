// Image finding end to end: previews of a generated bed (a picture file as
// the simulated scanner's bed, its product's model "Z907") through the
// engine, the image model's page analysis and the image-finding engine,
// with the zoning engine absent or answering the bed's truth.

#include "platform/carbon/MacMemory.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/scan/GridaneOracle.h"
#include "tests/support/scan/ScanBeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using scan_e2e::EngineScan;

// The simulated scanner's bed, in 1/300 inch.
constexpr double kBedWidth = 2550, kBedHeight = 3508;

struct Rect {
  std::int32_t left, top, right, bottom;
};

// The photos the preview found (GetAllPhotos counts them), each made the
// current photo in turn: its scan rectangle in 1/300 inch.
std::vector<Rect> Photos(EngineScan& scan) {
  std::int32_t count = 0;
  tagRECT* rects = nullptr;
  EXPECT_EQ(scan.engine->GetAllPhotos(&count, &rects), S_OK);
  DisposePtr(reinterpret_cast<Ptr>(rects));
  std::vector<Rect> out(std::size_t(std::max(count, 0)));
  for (std::int32_t i = count - 1; i >= 0; --i) {
    scan.engine->put_CurrentPhoto(i);
    scan.WhileBusy();
    tagRECT r{};
    scan.engine->get_ScannerSelectionRect(&r);
    out[std::size_t(i)] = {r.left, r.top, r.right, r.bottom};
  }
  return out;
}

// A photos bed (6 × 5 inches at 150 dpi) as the product's picture.
orv_scan_images::Bed WriteBed(EngineScan& scan, const std::vector<std::string>& photos) {
  orv_scan_images::BedOptions o;
  o.resolution = 150;
  o.width = 6;
  o.height = 5;
  for (const std::string& p : photos) o.values.emplace("photo", p);
  orv_scan_images::Bed bed = orv_scan_images::MakeBed("photos", o);
  orv_scan_images::WriteBed(bed, scan.PathOf("bed.png"), o);
  scan.Script(
      "<key>device-info</key><dict><key>model</key><string>Z907</string></dict>"
      "<key>image</key><dict><key>kind</key><string>file</string>"
      "<key>path</key><string>" +
      scan.PathOf("bed.png") + "</string></dict>");
  return bed;
}

void FindPhotos(EngineScan& scan, std::int32_t mode) {
  ASSERT_NE(scan.Start(), nullptr);
  scan.engine->put_AutoCropEnabled(1);
  scan.engine->put_MultiPhotoEnabled(1);
  scan.engine->put_AnalysisMode(mode);
  scan.Preview();
}

TEST(ImageFinding, WithoutZoningAnAutoCropPreviewGivesOnePhotoTheWholeBed) {
  EngineScan scan(ORV_SIM_ROOT);
  WriteBed(scan, {"3,2,2.5,2,3"});
  FindPhotos(scan, 1);
  const std::vector<Rect> photos = Photos(scan);
  ASSERT_EQ(photos.size(), 1u);
  EXPECT_EQ(photos[0].left, 0);
  EXPECT_EQ(photos[0].top, 0);
  // The scanner's whole bed (the picture covers a part of it).
  EXPECT_NEAR(photos[0].right, kBedWidth, 8);
  EXPECT_NEAR(photos[0].bottom, kBedHeight, 8);
}

TEST(ImageFinding, WithTheTruthsZoningMultiPhotoFindsEachPhotoWithinTwoAnalysisPixels) {
  EngineScan scan(ORV_SIM_ROOT);
  const orv_scan_images::Bed bed = WriteBed(scan, {"2.5,1.5,1.6,1.2,0", "2,1.4,4.3,3.4,0"});
  orv_test::GridaneOracleScope oracle(bed.truth);
  FindPhotos(scan, 1);
  const std::vector<Rect> photos = Photos(scan);
  const std::vector<orv::zoning::RegionFull> truth = orv_test::TruthPhotoRegions(bed.truth, 300.0);
  ASSERT_EQ(photos.size(), truth.size());
  // Two analysis pixels at 75 dpi: 8 in 1/300 inch. Every photo: the
  // cache is cropped to the first, the others still count from the bed.
  for (std::size_t i = 0; i < truth.size(); ++i) {
    EXPECT_NEAR(photos[i].left, truth[i].Xmin, 8) << i;
    EXPECT_NEAR(photos[i].top, truth[i].Ymin, 8) << i;
    EXPECT_NEAR(photos[i].right, truth[i].Xmax, 8) << i;
    EXPECT_NEAR(photos[i].bottom, truth[i].Ymax, 8) << i;
  }
}

}  // namespace
