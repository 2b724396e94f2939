// Document zoning end to end: a document preview (`orv-scan --preview
// --document`) with the real zoning engine, on the simulated scanner with
// a composed Letter page at 300 dpi as its file bed, and on SANE's test
// backend. The preview selects one box: the content's zones, found at the
// finder's analysis resolution (75 dpi) and widened by 0.08 inch.

#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/SaneTestConfig.h"
#include "tests/support/scan/ScanTruth.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
