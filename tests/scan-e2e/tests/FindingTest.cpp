// Image finding end to end: previews of a generated bed (a picture file as
// the simulated scanner's bed) through the engine, the image model's page
// analysis and the image-finding engine, with the zoning engine absent or
// answering the bed's truth. The script names the device record's model
// "Z907"; the engine's model text comes from the root's device definitions
// ("Sim 0401"), so no lid removal runs here.

#include "platform/carbon/MacMemory.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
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

// The photos the preview found (GetAllPhotos counts them, its rectangles
// in preview-window pixels into `window`), each made the current photo in
// turn: its scan rectangle in 1/300 inch.
std::vector<Rect> Photos(EngineScan& scan, std::vector<Rect>* window = nullptr) {
  std::int32_t count = 0;
  tagRECT* rects = nullptr;
  EXPECT_EQ(scan.engine->GetAllPhotos(&count, &rects), S_OK);
  for (std::int32_t i = 0; window != nullptr && i < count; ++i) {
    window->push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
  }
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

// A photos bed (6 × 5 inches at 150 dpi unless given) as the product's
// picture.
orv_scan_images::Bed WriteBed(EngineScan& scan, const std::vector<std::string>& photos,
                              double width = 6, double height = 5) {
  orv_scan_images::BedOptions o;
  o.resolution = 150;
  o.width = width;
  o.height = height;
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
  std::vector<Rect> window;
  const std::vector<Rect> photos = Photos(scan, &window);
  const std::vector<orv::zoning::RegionFull> truth = orv_test::TruthPhotoRegions(bed.truth, 300.0);
  ASSERT_EQ(photos.size(), truth.size());
  ASSERT_EQ(window.size(), truth.size());
  // GetAllPhotos answers the window the preview laid the whole bed on
  // (254 x 350 pixels): every photo there within a window pixel and two
  // analysis pixels of its truth.
  const double sx = kBedWidth / 254, sy = kBedHeight / 350;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    EXPECT_NEAR(window[i].left * sx, truth[i].Xmin, sx + 8) << i;
    EXPECT_NEAR(window[i].top * sy, truth[i].Ymin, sy + 8) << i;
    EXPECT_NEAR(window[i].right * sx, truth[i].Xmax, sx + 8) << i;
    EXPECT_NEAR(window[i].bottom * sy, truth[i].Ymax, sy + 8) << i;
  }
  // Two analysis pixels at 75 dpi: 8 in 1/300 inch. Every photo: the
  // cache is cropped to the first, the others still count from the bed.
  for (std::size_t i = 0; i < truth.size(); ++i) {
    EXPECT_NEAR(photos[i].left, truth[i].Xmin, 8) << i;
    EXPECT_NEAR(photos[i].top, truth[i].Ymin, 8) << i;
    EXPECT_NEAR(photos[i].right, truth[i].Xmax, 8) << i;
    EXPECT_NEAR(photos[i].bottom, truth[i].Ymax, 8) << i;
  }
}

// The bed's lid (240, a little darker at its corners) or white: all three
// samples bright.
bool LidOrWhite(const converter_test::Decoded& d, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t(y) * d.width + x) * d.channels;
  for (std::uint32_t c = 0; c < d.channels; ++c) {
    if (d.samples[at + c] < 225) return false;
  }
  return true;
}

TEST(ImageFinding, ASkewedPhotoIsSavedStraightAndCroppedToItsSize) {
  EngineScan scan(ORV_SIM_ROOT);
  // 6 × 4 inches turned by 3 degrees, its centre at (4, 3) inches.
  const orv_scan_images::Bed bed = WriteBed(scan, {"6,4,4,3,3"}, 8, 6);
  orv_test::GridaneOracleScope oracle(bed.truth);
  ASSERT_NE(scan.Start(), nullptr);
  scan.engine->put_AutoCropEnabled(1);
  scan.engine->put_AutoStraightenEnabled(1);
  scan.engine->put_MultiPhotoEnabled(0);
  scan.engine->put_AnalysisMode(0);
  scan.Preview();
  scan.engine->put_FinalResolution(100);
  ASSERT_EQ(scan.Save(0, scan.PathOf("photo.tif")), S_OK);
  const converter_test::Decoded d = converter_test::ReadTiff(scan.PathOf("photo.tif"));
  ASSERT_EQ(d.error, "");
  ASSERT_EQ(d.channels, 3u);
  // 6 × 4 inches at 100 dpi within 2 %.
  EXPECT_NEAR(double(d.width), 600.0, 12.0);
  EXPECT_NEAR(double(d.height), 400.0, 8.0);
  // The outer 1 % of each side: at most 5 % of it lid or white (a crop
  // left crooked or too wide shows the lid in wedges along the edges).
  const std::uint32_t fx = std::max(1u, d.width / 100), fy = std::max(1u, d.height / 100);
  std::size_t frame = 0, bright = 0;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    for (std::uint32_t x = 0; x < d.width; ++x) {
      if (x >= fx && x < d.width - fx && y >= fy && y < d.height - fy) continue;
      ++frame;
      bright += LidOrWhite(d, x, y) ? 1 : 0;
    }
  }
  ASSERT_GT(frame, 0u);
  EXPECT_LE(double(bright), 0.05 * double(frame)) << bright << " of " << frame;
}

}  // namespace
