// Image finding end to end: previews of a generated bed (a picture file as
// the simulated scanner's bed) through the engine, the image model's page
// analysis and the image-finding engine, with the zoning engine absent,
// scripted or answering the bed's truth. The product is the simulated root's
// "Z907" (the definition's model number is the engine's model text), so the
// legacy lid removal runs, against the lid bitmap and configuration the
// build puts into the root's support folder for an 8 x 6 inch photos bed of
// seed 1: every bed here is of that size and seed (the same lid).

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/CollabMessages.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/scan/GridaneOracle.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/ScriptedGridane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace {

using scan_e2e::EngineScan;

// The simulated root's products named "Z907" and "Z909" (their definitions'
// model numbers, the engine's model texts).
constexpr std::int32_t kZ907 = 0x0404, kZ909 = 0x0403;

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

// The product's script: the Z907 scanning `path` as its bed.
void ScanPicture(EngineScan& scan, const std::string& path) {
  scan.Product(kZ907);
  scan.Script(
      "<key>device-info</key><dict><key>model</key><string>Z907</string></dict>"
      "<key>image</key><dict><key>kind</key><string>file</string>"
      "<key>path</key><string>" +
      path + "</string></dict>");
}

// The bed the build wrote (one 6 × 4 in photo turned by 3°, its centre at
// (4, 3) inches) as the product's picture; its truth, none when unread.
std::optional<orv_scan_images::Truth> ScanTheBuildsBed(EngineScan& scan) {
  ScanPicture(scan, ORV_FINDING_BED);
  return orv_scan_images::ReadTruth(std::string(ORV_FINDING_BED) + ".truth.plist");
}

// A photos bed of 8 × 6 inches at 150 dpi, seed 1 (the lid the build wrote
// the lid bitmap of), as the product's picture; its truth.
orv_scan_images::Truth WriteBed(EngineScan& scan, const std::vector<std::string>& photos) {
  orv_scan_images::BedOptions o;
  o.resolution = 150;
  o.width = 8;
  o.height = 6;
  for (const std::string& p : photos) o.values.emplace("photo", p);
  orv_scan_images::Bed bed = orv_scan_images::MakeBed("photos", o);
  orv_scan_images::WriteBed(bed, scan.PathOf("bed.png"), o);
  ScanPicture(scan, scan.PathOf("bed.png"));
  return bed.truth;
}

void FindPhotos(EngineScan& scan, std::int32_t mode) {
  ASSERT_NE(scan.Start(), nullptr);
  scan.engine->put_AutoCropEnabled(1);
  scan.engine->put_MultiPhotoEnabled(1);
  scan.engine->put_AnalysisMode(mode);
  scan.Preview();
}

// No zoning engine for the scope's life (the real one is linked).
struct NoZoningScope {
  orv::zoning::GridaneMaker previous = orv::zoning::SetGridaneMaker(nullptr);
  ~NoZoningScope() { orv::zoning::SetGridaneMaker(previous); }
};

TEST(ImageFinding, WithoutZoningAnAutoCropPreviewGivesOnePhotoTheWholeBed) {
  NoZoningScope none;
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

void FindsEachPhotoWithinTwoAnalysisPixels(bool real);

// With the zoning answering the bed's truth, and with the real engine.
TEST(ImageFinding, WithTheTruthsZoningMultiPhotoFindsEachPhotoWithinTwoAnalysisPixels) {
  for (const bool real : {false, true}) {
    SCOPED_TRACE(real ? "the real zoning engine" : "the truth's zoning");
    FindsEachPhotoWithinTwoAnalysisPixels(real);
  }
}

void FindsEachPhotoWithinTwoAnalysisPixels(bool real) {
  EngineScan scan(ORV_SIM_ROOT);
  // The real engine on two photos the background map separates (two small
  // ones, 6.5 square inches in all, it does not find apart yet).
  const orv_scan_images::Truth bedTruth =
      real ? WriteBed(scan, {"3.5,5,2,3,0", "3.5,5,5.95,3,2"})
           : WriteBed(scan, {"2.5,1.5,1.6,1.2,0", "2,1.4,4.3,3.4,0"});
  std::optional<orv_test::GridaneOracleScope> oracle;
  if (!real) oracle.emplace(bedTruth);
  FindPhotos(scan, 1);
  std::vector<Rect> window;
  std::vector<Rect> photos = Photos(scan, &window);
  std::vector<orv::zoning::RegionFull> truth = orv_test::TruthPhotoRegions(bedTruth, 300.0);
  ASSERT_EQ(photos.size(), truth.size());
  ASSERT_EQ(window.size(), truth.size());
  if (real) {
    // The engine's order is its own: both from left to right.
    auto byLeft = [](const Rect& a, const Rect& b) { return a.left < b.left; };
    std::sort(photos.begin(), photos.end(), byLeft);
    std::sort(window.begin(), window.end(), byLeft);
    std::sort(truth.begin(), truth.end(),
              [](const auto& a, const auto& b) { return a.Xmin < b.Xmin; });
  }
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

// A multi-photo preview (analysis mode 1) with a scripted zoning engine:
// the analysis image it was handed, 24-bit RGB with every byte present (an
// empty intake when no engine was made or its image is not that).
orv_test::GridaneRecord::Intake ScriptedZoningIntake(EngineScan& scan) {
  orv_test::GridaneScript zoning;
  FindPhotos(scan, 1);
  const orv_test::GridaneRecord* record = orv_test::GridaneScript::Last();
  if (record == nullptr) {
    ADD_FAILURE() << "no zoning engine was made";
    return {};
  }
  const orv_test::GridaneRecord::Intake& in = record->fIntake;
  if (in.bitsPerPixel != 24 ||
      in.image.size() != std::size_t(in.width) * std::size_t(in.height) * 3) {
    ADD_FAILURE() << "intake of " << in.bitsPerPixel << " bits, " << in.width << " x " << in.height
                  << ", " << in.image.size() << " bytes";
    return {};
  }
  return in;
}

// The product's profile (orvsvZ907t) has two margin areas, along the bed's
// bottom (3460 to 3508) and its right edge (2400 to 2550), both beyond the
// picture: the zoning engine is handed the analysis image with them at the
// fill level, the profile's lid colour 240 under the 2.2 curve (223), which
// the finder's tone map (the 1 / 2.2 curve) brings back to the lid level;
// the white of the bed beside them stays white.
TEST(ImageFinding, TheProfilesMarginAreasReachTheZoningIntakeAtTheFillLevel) {
  EngineScan scan(ORV_SIM_ROOT);
  WriteBed(scan, {"3,2,2.5,2,3"});
  const orv_test::GridaneRecord::Intake in = ScriptedZoningIntake(scan);
  ASSERT_GT(in.xResolution, 0);
  const std::int32_t r = in.xResolution;
  const int fill = int(255.0 * std::pow(240.0 / 255.0, 2.2) + 0.5);
  ASSERT_EQ(fill, 223);
  const std::uint8_t level = std::uint8_t(int(255.0 * std::pow(fill / 255.0, 1 / 2.2) + 0.5));
  ASSERT_EQ(level, 240);
  // Analysis pixels from 1/300 inch, truncated; the bottom area blanks the
  // lines from its top on, the right one the pixels from its left edge to
  // its right one.
  const std::int32_t bottomFrom = r * 3460 / 300;
  const std::int32_t rightWidth = r * 2550 / 300 - r * 2400 / 300 + 1;
  ASSERT_LT(bottomFrom, in.height);
  ASSERT_LT(rightWidth, in.width);
  std::size_t filled = 0, wrong = 0, whiteBeside = 0;
  for (std::int32_t y = 0; y < in.height; ++y) {
    for (std::int32_t x = 0; x < in.width; ++x) {
      const std::uint8_t* p = &in.image[(std::size_t(y) * std::size_t(in.width) + x) * 3];
      const bool inArea = y + 1 >= bottomFrom || x >= in.width - rightWidth;
      const bool isFill = p[0] == level && p[1] == level && p[2] == level;
      if (inArea) {
        ++filled;
        wrong += isFill ? 0 : 1;
      } else if (y + 2 == bottomFrom && x + rightWidth + 2 < in.width) {
        // The line just above the bottom area: the bed's white.
        whiteBeside += p[0] == 255 && p[1] == 255 && p[2] == 255 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(filled, 0u);
  EXPECT_EQ(wrong, 0u) << "of " << filled;
  EXPECT_EQ(whiteBeside, std::size_t(in.width - rightWidth - 2));
}

// The Z907's legacy lid removal on the build's bed, against the lid bitmap
// the build wrote for it: of the picture's lid pixels at least 2 analysis
// pixels from the photo, at least 99 % reach the zoning intake at the lid
// level 240 (the lid itself, 246 to 248 through the tone map, stays
// otherwise), and the photo's pixels 2 pixels inside its edge mostly keep
// their own levels.
TEST(ImageFinding, TheZ907sLidIsRemovedAgainstTheLidBitmapOfItsSupportFolder) {
  EngineScan scan(ORV_SIM_ROOT);
  const std::optional<orv_scan_images::Truth> truth = ScanTheBuildsBed(scan);
  ASSERT_TRUE(truth.has_value());
  const orv_test::GridaneRecord::Intake in = ScriptedZoningIntake(scan);
  ASSERT_EQ(in.xResolution, 75);
  const orv_scan_images::Quad photo = (*truth)["photos"].at(0)["corners"].corners();
  // The picture: 8 x 6 inches, 600 x 450 analysis pixels.
  std::size_t lid = 0, lidLevel = 0, inside = 0, insideKept = 0;
  for (std::int32_t y = 0; y < std::min(in.height, 450); ++y) {
    for (std::int32_t x = 0; x < std::min(in.width, 600); ++x) {
      const orv_scan_images::Point centre{(x + 0.5) * 4.0, (y + 0.5) * 4.0};
      const std::uint8_t* p = &in.image[(std::size_t(y) * std::size_t(in.width) + x) * 3];
      const bool atLevel = p[0] == 240 && p[1] == 240 && p[2] == 240;
      if (orv_scan_images::Contains(orv_scan_images::Inset(photo, 8.0), centre)) {
        ++inside;
        insideKept += atLevel ? 0 : 1;
      } else if (!orv_scan_images::Contains(orv_scan_images::Inset(photo, -8.0), centre)) {
        ++lid;
        lidLevel += atLevel ? 1 : 0;
      }
    }
  }
  ASSERT_GT(lid, 10000u);
  ASSERT_GT(inside, 10000u);
  EXPECT_GE(double(lidLevel), 0.99 * double(lid)) << lidLevel << " of " << lid;
  EXPECT_GE(double(insideKept), 0.9 * double(inside)) << insideKept << " of " << inside;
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

void SavesTheSkewedPhotoStraight(bool real);

// With the zoning answering the bed's truth, and with the real engine.
TEST(ImageFinding, ASkewedPhotoIsSavedStraightAndCroppedToItsSize) {
  for (const bool real : {false, true}) {
    SCOPED_TRACE(real ? "the real zoning engine" : "the truth's zoning");
    SavesTheSkewedPhotoStraight(real);
  }
}

void SavesTheSkewedPhotoStraight(bool real) {
  EngineScan scan(ORV_SIM_ROOT);
  const std::optional<orv_scan_images::Truth> truth = ScanTheBuildsBed(scan);
  ASSERT_TRUE(truth.has_value());
  std::optional<orv_test::GridaneOracleScope> oracle;
  if (!real) oracle.emplace(*truth);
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

// The adapter "K4" of the Z907 (of the Z909 for film on the lid's media,
// types 4 and 5: its configuration section holds the lid-media record)
// holding the transparency template `type` (a 150 dpi xpa bed) as its
// image, its extents the template's, and a photos bed on the flatbed (a
// preview that scans the flatbed instead finds photos, not film); the
// template's bed.
orv_scan_images::Bed ScanTheTemplate(EngineScan& scan, int type, bool negative = false) {
  orv_scan_images::BedOptions o;
  o.resolution = 150;
  o.values.emplace("template", std::to_string(type));
  if (negative) o.values.emplace("negative", "");
  orv_scan_images::Bed bed = orv_scan_images::MakeBed("xpa", o);
  orv_scan_images::WriteBed(bed, scan.PathOf("xpa.png"), o);
  orv_scan_images::BedOptions p;
  p.resolution = 150;
  p.width = 8;
  p.height = 6;
  orv_scan_images::WriteBed(orv_scan_images::MakeBed("photos", p), scan.PathOf("bed.png"), p);
  const auto& g = orv_scan_images::TransparencyGeometry();
  const bool lidMedia = type == 4 || type == 5;
  scan.Product(lidMedia ? kZ909 : kZ907);
  scan.Script(
      std::string("<key>device-info</key><dict><key>model</key><string>") +
          (lidMedia ? "Z909" : "Z907") +
          "</string></dict>"
          "<key>image</key><dict><key>kind</key><string>file</string><key>path</key><string>" +
          scan.PathOf("bed.png") + "</string></dict>",
      "",
      "<key>adapter</key><dict><key>adapter-image</key><dict><key>kind</key><string>file</string>"
      "<key>path</key><string>" +
          scan.PathOf("xpa.png") +
          "</string></dict><key>info</key><dict><key>model</key><string>K4</string>"
          "<key>maxExtentX</key><integer>" +
          std::to_string(int(g.width * 300)) + "</integer><key>maxExtentY</key><integer>" +
          std::to_string(int(g.height * 300)) + "</integer></dict></dict>");
  return bed;
}

// A multi-photo preview (analysis mode 1) on the adapter, of negatives when
// asked: the photos found (the scanner rectangles, the window's into
// `window`).
std::vector<Rect> PreviewTheAdapter(EngineScan& scan, bool negative, std::vector<Rect>& window) {
  if (scan.Start() == nullptr) {
    ADD_FAILURE() << "the engine did not start";
    return {};
  }
  scan.engine->put_XPAScanEnabled(1);
  if (negative) scan.engine->put_PhotoNegativeEnabled(1);
  scan.WhileBusy();
  scan.engine->put_AutoCropEnabled(1);
  scan.engine->put_MultiPhotoEnabled(1);
  scan.engine->put_AnalysisMode(1);
  scan.Preview();
  return Photos(scan, &window);
}

// The preview lays the adapter's 1650 x 2100 on 165 x 210 window pixels:
// every region there within a window pixel and two analysis pixels (8 in
// 1/300 inch) of its truth.
void ExpectInTheWindow(const std::vector<Rect>& window, const orv_scan_images::Truth& regions) {
  ASSERT_EQ(window.size(), regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const orv_scan_images::Quad q = regions.at(i)["corners"].corners();
    EXPECT_NEAR(window[i].left * 10, q[0].x, 18) << i;
    EXPECT_NEAR(window[i].top * 10, q[0].y, 18) << i;
    EXPECT_NEAR(window[i].right * 10, q[2].x, 18) << i;
    EXPECT_NEAR(window[i].bottom * 10, q[2].y, 18) << i;
  }
}

// Each found photo (1/300 inch) at IoU `least` or more with the truth's
// region of the same place, as many of each.
void ExpectEachAsItsTruth(const std::vector<Rect>& photos, const orv_scan_images::Truth& regions,
                          double least) {
  ASSERT_EQ(photos.size(), regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const orv_scan_images::Quad q = regions.at(i)["corners"].corners();
    const double ix =
        std::min<double>(photos[i].right, q[2].x) - std::max<double>(photos[i].left, q[0].x);
    const double iy =
        std::min<double>(photos[i].bottom, q[2].y) - std::max<double>(photos[i].top, q[0].y);
    const double inter = std::max(0.0, ix) * std::max(0.0, iy);
    const double found =
        double(photos[i].right - photos[i].left) * (photos[i].bottom - photos[i].top);
    const double truth = (q[2].x - q[0].x) * (q[2].y - q[0].y);
    EXPECT_GE(inter / (found + truth - inter), least) << i;
  }
}

TEST(ImageFinding, AnAdapterPreviewOfTheSlideTemplateFindsItsFourSlides) {
  EngineScan scan(ORV_SIM_ROOT);
  const orv_scan_images::Bed bed = ScanTheTemplate(scan, 1);
  std::vector<Rect> window;
  const std::vector<Rect> photos = PreviewTheAdapter(scan, false, window);
  // Six slots, two empty: the four slides in slot order.
  const orv_scan_images::Truth& regions = bed.truth["regions"];
  ASSERT_EQ(photos.size(), regions.size());
  ExpectInTheWindow(window, regions);
  EXPECT_EQ(scan.engine->CoGetValue(kIManalysisDone), 1);
  // As a selection, every slide within two analysis pixels at its left and
  // top, three at its right and
  // bottom (the slide finder puts a far side on its last bright column, an
  // analysis pixel inside the film).
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const orv_scan_images::Quad q = regions.at(i)["corners"].corners();
    EXPECT_NEAR(photos[i].left, q[0].x, 8) << i;
    EXPECT_NEAR(photos[i].top, q[0].y, 8) << i;
    EXPECT_NEAR(photos[i].right, q[2].x, 12) << i;
    EXPECT_NEAR(photos[i].bottom, q[2].y, 12) << i;
  }
}

TEST(ImageFinding, AnAdapterPreviewOfNegativeStripsFindsTheTwelveFramesAndTheirGapColours) {
  EngineScan scan(ORV_SIM_ROOT);
  // The zoning engine's negative finder on each strip window of the
  // preview, each frame's top and bottom snapped onto the film's edges:
  // the twelve frames strip by strip, each at IoU 0.85 or more.
  const orv_scan_images::Bed bed = ScanTheTemplate(scan, 2);
  std::vector<Rect> window;
  const std::vector<Rect> photos = PreviewTheAdapter(scan, true, window);
  ExpectInTheWindow(window, bed.truth["regions"]);
  ExpectEachAsItsTruth(photos, bed.truth["regions"], 0.85);
  // Each frame, made the current photo, answers its strip's gap colour
  // (8 bits) as (0, red, green, blue); the frames come strip by strip.
  const orv_scan_images::Truth& strips = bed.truth["strips"];
  ASSERT_EQ(photos.size(), 4 * strips.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE(i);
    scan.engine->put_CurrentPhoto(std::int32_t(i));
    scan.WhileBusy();
    const auto* gap = CollabRecord<std::uint16_t>(scan.engine->CoGetValue(kIMinterframeGapColor));
    ASSERT_NE(gap, nullptr);
    const orv_scan_images::Truth& colour = strips.at(i / 4)["gapColour"];
    EXPECT_EQ(gap[0], 0);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(gap[c + 1], colour.at(c).number(), 3) << c;
  }
}

TEST(ImageFinding, AnAdapterPreviewOfFreeSlidesFindsEachAsItsTruth) {
  // Slides lying free on the adapter (no template): the slide finder of
  // the zoning engine on the tone-mapped preview, every slide snapped, at
  // IoU 0.8 or more with its truth.
  EngineScan scan(ORV_SIM_ROOT);
  const orv_scan_images::Bed bed = ScanTheTemplate(scan, 0);
  std::vector<Rect> window;
  const std::vector<Rect> photos = PreviewTheAdapter(scan, false, window);
  ExpectEachAsItsTruth(photos, bed.truth["regions"], 0.8);
}

TEST(ImageFinding, AnAdapterPreviewOfFreeNegativeStripsFindsEachFrameAsItsTruth) {
  // Negative strips in the holder of an adapter without a template: the
  // zoning engine's negative finder on the tone-mapped preview, every
  // frame snapped, at IoU 0.8 or more with its truth.
  EngineScan scan(ORV_SIM_ROOT);
  const orv_scan_images::Bed bed = ScanTheTemplate(scan, 0, true);
  std::vector<Rect> window;
  const std::vector<Rect> photos = PreviewTheAdapter(scan, true, window);
  EXPECT_EQ(scan.engine->CoGetValue(kIManalysisDone), 0);
  ExpectEachAsItsTruth(photos, bed.truth["regions"], 0.8);
}

TEST(ImageFinding, AnAdapterPreviewAnswersTheTemplateItIdentified) {
  // The slide, strip and large-format templates, slides on the lid's light
  // and strips on its grey media, and film lying free (no template): the
  // board's analysis answer is the template's type.
  for (const int type : {1, 2, 3, 4, 5, 0}) {
    SCOPED_TRACE(type);
    EngineScan scan(ORV_SIM_ROOT);
    ScanTheTemplate(scan, type);
    std::vector<Rect> window;
    PreviewTheAdapter(scan, false, window);
    EXPECT_EQ(scan.engine->CoGetValue(kIManalysisDone), type);
  }
}
}  // namespace
