// Zoning end to end with the real engine: a document preview (`orv-scan
// --preview --document`) on the simulated scanner with a composed Letter
// page at 300 dpi as its file bed, and on SANE's test backend, selects one
// box: the content's zones, found at the finder's analysis resolution (75
// dpi) and widened by 0.08 inch. Photo previews find each photo of a
// three-photo bed, and regions inside SANE's bed.

#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/SaneTestConfig.h"
#include "tests/support/scan/ScanTruth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using scan_e2e::EngineScan;
namespace si = orv_scan_images;

struct Box {
  double left, top, right, bottom;
};

// The boxes orv-scan printed, in 1/300 inch on the bed: with `photos` the
// photos the preview found ("orv-scan: photo I: L,T,R,B" after "orv-scan: N
// photos"), else the selection of each final ("... selection L,T,R,B (1/300
// in)").
std::vector<Box> PrintedBoxes(const std::string& out, bool photos) {
  std::vector<Box> boxes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    int index = 0, l = 0, t = 0, r = 0, b = 0;
    const std::size_t at = line.find(", selection ");
    if (photos
            ? std::sscanf(line.c_str(), "orv-scan: photo %d: %d,%d,%d,%d", &index, &l, &t, &r,
                          &b) == 5
            : at != std::string::npos &&
                  std::sscanf(line.c_str() + at, ", selection %d,%d,%d,%d", &l, &t, &r, &b) == 4) {
      boxes.push_back({double(l), double(t), double(r), double(b)});
    }
  }
  return boxes;
}

// The box of the page's content: every truth zone's corners but the
// specks' (the zoning hides them as junk; on a turned page one can lie
// outside the others' box), in 1/300 inch.
Box ContentBox(const si::Truth& truth) {
  Box box{1e9, 1e9, -1e9, -1e9};
  const si::Truth& zones = truth["zones"];
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (zones.at(i)["kind"].text() == "speck") continue;
    for (const si::Point& p : zones.at(i)["corners"].corners()) {
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x);
      box.bottom = std::max(box.bottom, p.y);
    }
  }
  return box;
}

// The composed page at 300 dpi, upright and turned, as the simulator's
// picture: a document preview with automatic crop selects one box, the
// content's box widened by 0.08 inch (24 in 1/300 inch) on every side,
// within two analysis pixels (8). With multi-photo it is the one photo
// found; without, the selection the final scans. Turned, the engine's zones
// are upright boxes of turned polygons and the content's box is that of the
// truth's turned corners.
TEST(DocumentZoning, APreviewOfAComposedPageSelectsItsContentWidened) {
  for (const double skew : {0.0, 2.0, -3.0}) {
    for (const bool multiPhoto : {true, false}) {
      SCOPED_TRACE(std::to_string(skew) + (multiPhoto ? " multi-photo" : " one photo"));
      EngineScan scan(ORV_SIM_ROOT);  // the installation, the script and folders
      orv_test::EnvironmentScope env;
      env.Set("HOME", scan.Folder().MakeFolder("home"));
      const std::string page = scan.PathOf("page.png");
      const converter_test::ChildRun made = converter_test::RunProgram(
          {ORV_SCANBED_TOOL, "page", page, "--resolution", "300", "--skew", std::to_string(skew)});
      ASSERT_EQ(made.status, 0) << made.err;
      const std::optional<si::Truth> truth = si::ReadTruth(page + ".truth.plist");
      ASSERT_TRUE(truth.has_value());
      scan.Script(
          "<key>image</key><dict><key>kind</key><string>file</string>"
          "<key>path</key><string>" +
          page + "</string></dict>");
      std::vector<std::string> argv = {ORV_SCAN_TOOL, "--preview", "--auto-crop", "1",
                                       "--document"};
      if (multiPhoto) {
        argv.insert(argv.end(), {"--multi-photo", "1"});
      } else {
        argv.insert(argv.end(), {"--resolution", "75", "--save", scan.PathOf("page-scan.png")});
      }
      const converter_test::ChildRun run = converter_test::RunProgram(argv);
      ASSERT_EQ(run.status, 0) << run.err;
      if (multiPhoto) {
        EXPECT_NE(run.out.find("orv-scan: 1 photos\n"), std::string::npos) << run.out;
      }
      const std::vector<Box> boxes = PrintedBoxes(run.out, multiPhoto);
      ASSERT_EQ(boxes.size(), 1u) << run.out;
      const Box content = ContentBox(*truth);
      // Turned -3 degrees the content's lowest point is the drawing's turned
      // corner, which the engine's zone there misses by a little over two
      // analysis pixels (the hidden specks no longer reach below it): the
      // turned pages are held to three.
      const double widening = 0.08 * 300, within = (skew == 0.0 ? 2 : 3) * 300.0 / 75;
      EXPECT_NEAR(boxes[0].left, content.left - widening, within);
      EXPECT_NEAR(boxes[0].top, content.top - widening, within);
      EXPECT_NEAR(boxes[0].right, content.right + widening, within);
      EXPECT_NEAR(boxes[0].bottom, content.bottom + widening, within);
    }
  }
}

// SANE's test backend, its whole bed (200 x 200 mm, in 1/300 inch).
constexpr double kSaneBed = 2362;

// A document preview of the backend's pictures through orv-scan on the
// build's root: one region, inside the bed.
TEST(DocumentZoning, ADocumentPreviewOnSanesTestBackendFindsOneRegionInsideTheBed) {
  for (const char* picture : {"Color pattern", "Grid"}) {
    SCOPED_TRACE(picture);
    const orv_sane_test::SaneConfig config(std::map<std::string, std::string>{
        {"test-picture", std::string("\"").append(picture).append("\"")}});
    EngineScan scan(ORV_BUILD_ROOT);  // the installation and folders
    orv_test::EnvironmentScope env;
    env.Set("HOME", scan.Folder().MakeFolder("home"));
    // SANE's dll layer unloads the test backend at sane_exit, stranding
    // what it kept in its statics: in the sanitizer tree the leak check
    // would lay that at an unknown module, so it is off for this child.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.Set("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
    const converter_test::ChildRun run = converter_test::RunProgram(
        {ORV_SCAN_TOOL, "--preview", "--auto-crop", "1", "--multi-photo", "1", "--document"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("orv-scan: 1 photos\n"), std::string::npos) << run.out;
    const std::vector<Box> boxes = PrintedBoxes(run.out, true);
    ASSERT_EQ(boxes.size(), 1u) << run.out;
    EXPECT_GE(boxes[0].left, 0);
    EXPECT_GE(boxes[0].top, 0);
    EXPECT_LE(boxes[0].right, kSaneBed);
    EXPECT_LE(boxes[0].bottom, kSaneBed);
    EXPECT_GT(boxes[0].right - boxes[0].left, 0);
    EXPECT_GT(boxes[0].bottom - boxes[0].top, 0);
  }
}

// Photo previews with the cropper. On the simulated Z907 (product 0x0404,
// its model text the engine's) a three-photo bed of 8 x 6 in at 150 dpi as
// the file bed: a multi-photo preview with automatic crop finds each photo,
// its box within two analysis pixels (at 75 dpi) of the truth's bounding
// box.
TEST(PhotoZoning, AMultiPhotoPreviewFindsEachPhotoOfTheBed) {
  EngineScan scan(ORV_SIM_ROOT);
  orv_test::EnvironmentScope env;
  env.Set("HOME", scan.Folder().MakeFolder("home"));
  const std::string bed = scan.PathOf("bed.png");
  const converter_test::ChildRun made = converter_test::RunProgram(
      {ORV_SCANBED_TOOL, "photos", bed, "--resolution", "150", "--size", "8,6", "--photo",
       "3.5,2.5,2,1.6,3", "--photo", "3.5,2.5,6,1.6,-7", "--photo", "4,2.5,4,4.4,0"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::optional<si::Truth> truth = si::ReadTruth(bed + ".truth.plist");
  ASSERT_TRUE(truth.has_value());
  scan.Product(0x0404);
  scan.Script(
      "<key>device-info</key><dict><key>model</key><string>Z907</string></dict>"
      "<key>image</key><dict><key>kind</key><string>file</string>"
      "<key>path</key><string>" +
      bed + "</string></dict>");
  const converter_test::ChildRun run =
      converter_test::RunProgram({ORV_SCAN_TOOL, "--preview", "--auto-crop", "1", "--multi-photo",
                                  "1", "--analysis-mode", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Box> boxes = PrintedBoxes(run.out, true);
  const si::Truth& photos = (*truth)["photos"];
  ASSERT_EQ(boxes.size(), photos.size()) << run.out;
  std::vector<Box> expected;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    Box b{1e9, 1e9, -1e9, -1e9};
    for (const si::Point& p : photos.at(i)["corners"].corners()) {
      b.left = std::min(b.left, p.x);
      b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x);
      b.bottom = std::max(b.bottom, p.y);
    }
    expected.push_back(b);
  }
  // The engine's order is its own: both from left to right.
  auto byLeft = [](const Box& a, const Box& b) { return a.left < b.left; };
  std::sort(boxes.begin(), boxes.end(), byLeft);
  std::sort(expected.begin(), expected.end(), byLeft);
  // Within two analysis pixels: their indices at 75 dpi (4 in 1/300 inch).
  auto pixel = [](double v) { return std::floor(v / 4); };
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_NEAR(pixel(boxes[i].left), pixel(expected[i].left), 2) << i;
    EXPECT_NEAR(pixel(boxes[i].top), pixel(expected[i].top), 2) << i;
    EXPECT_NEAR(pixel(boxes[i].right), pixel(expected[i].right), 2) << i;
    EXPECT_NEAR(pixel(boxes[i].bottom), pixel(expected[i].bottom), 2) << i;
  }
}

// On SANE's test backend an automatic-crop, multi-photo preview answers
// regions inside the bed, and a second preview the same.
TEST(PhotoZoning, AnAutoCropPreviewOnSanesTestBackendAnswersRegionsInsideTheBed) {
  const orv_sane_test::SaneConfig config(
      std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}});
  EngineScan scan(ORV_BUILD_ROOT);
  orv_test::EnvironmentScope env;
  env.Set("HOME", scan.Folder().MakeFolder("home"));
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.Set("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  std::vector<Box> first;
  for (int preview = 0; preview < 2; ++preview) {
    SCOPED_TRACE(preview);
    const converter_test::ChildRun run =
        converter_test::RunProgram({ORV_SCAN_TOOL, "--preview", "--auto-crop", "1", "--multi-photo",
                                    "1", "--analysis-mode", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Box> boxes = PrintedBoxes(run.out, true);
    ASSERT_FALSE(boxes.empty()) << run.out;
    for (const Box& b : boxes) {
      EXPECT_GE(b.left, 0);
      EXPECT_GE(b.top, 0);
      EXPECT_LE(b.right, kSaneBed);
      EXPECT_LE(b.bottom, kSaneBed);
      EXPECT_GT(b.right - b.left, 0);
      EXPECT_GT(b.bottom - b.top, 0);
    }
    if (preview == 0) {
      first = boxes;
      continue;
    }
    ASSERT_EQ(boxes.size(), first.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].left, first[i].left);
      EXPECT_EQ(boxes[i].top, first[i].top);
      EXPECT_EQ(boxes[i].right, first[i].right);
      EXPECT_EQ(boxes[i].bottom, first[i].bottom);
    }
  }
}

}  // namespace
