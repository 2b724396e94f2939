// orv-gridane on a generated page: what it prints, its scores against the
// truth, and the command lines it refuses.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"

namespace {

// Runs orv-gridane with `args`; its exit status, its output in `out`.
int Gridane(const orv_test::TempFolder& dir, const std::string& args, std::string& out) {
  // The log has one fixed name per folder, so each run replaces the last one's output.
  const std::string log = dir.PathOf("log");
  // Standard error is sent to the same log, which lets the tests find refusals as well as results
  // in out.
  const int status =
      std::system((std::string(ORV_GRIDANE) + " " + args + " >" + log + " 2>&1").c_str());
  out = orv_test::ReadFile(log);
  // A tool ended by a signal has no exit status and gives -1, which none of the expected values
  // equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GridaneTool, PrintsThePagesZonesAndTheirScores) {
  orv_test::TempFolder dir("gridane-test");
  orv_scan_images::BedOptions o;
  o.resolution = 75;
  o.skew = 2;
  const orv_scan_images::Bed bed = orv_scan_images::MakeBed("page", o);
  const std::string png = dir.PathOf("p.png"), truth = png + ".truth.plist";
  ASSERT_TRUE(orv_scan_images::WritePng(png, bed.picture));
  ASSERT_TRUE(orv_scan_images::WriteTruth(truth, bed.truth));
  std::string out;
  // No resolution is passed, because the tool's default of 75 equals the one the bed was made
  // with.
  ASSERT_EQ(Gridane(dir, png + " --truth " + truth, out), 0) << out;
  EXPECT_NE(out.find("result 0\n"), std::string::npos) << out;
  // Two degrees are 2 * pi / 180 = 0.034906585 radians, and the engine's sign is the reverse of
  // the truth's.
  EXPECT_NE(out.find("m_Skew -0.034906585"), std::string::npos) << out;  // -2 degrees
  EXPECT_NE(out.find("m_orientation 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" PHOTO box "), std::string::npos) << out;
  EXPECT_NE(out.find(" TABLE box "), std::string::npos) << out;
  EXPECT_NE(out.find("truth skew 2.0000 degrees, found 2.0000"), std::string::npos) << out;
  EXPECT_NE(out.find("photo: best "), std::string::npos) << out;
  // The slide finder on a page: no mount, no slide.
  EXPECT_EQ(Gridane(dir, png + " --entry slides", out), 0) << out;
  EXPECT_NE(out.find("result 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("regions 0\n"), std::string::npos) << out;
}

TEST(GridaneTool, TheCropperAloneFindsTheBedsPhotos) {
  orv_test::TempFolder dir("gridane-test");
  orv_scan_images::BedOptions o;
  o.resolution = 75;
  const orv_scan_images::Bed bed = orv_scan_images::MakeBed("photos", o);
  const std::string png = dir.PathOf("bed75.png");
  ASSERT_TRUE(orv_scan_images::WritePng(png, bed.picture));
  std::string out;
  ASSERT_EQ(Gridane(dir, png + " --entry crop", out), 0) << out;
  EXPECT_NE(out.find("result 0\nm_Skew"), std::string::npos) << out;
  // The count and the first region are matched across the line break, which pins their order.
  // Finding region 2 as well shows that the numbering reaches the last of the three.
  EXPECT_NE(out.find("regions 3\nregion 0 PHOTO box "), std::string::npos) << out;
  EXPECT_NE(out.find("region 2 PHOTO box "), std::string::npos) << out;
}

TEST(GridaneTool, RefusesWrongCommandLines) {
  orv_test::TempFolder dir("gridane-test");
  struct Refusal {
    const char* args;
    int status;
    const char* message;
  };
  // Status 2 stands for a refused command line and 1 for an image that cannot be read. The file
  // a.png need not exist, since those lines are refused before any image is opened. Only
  // missing.png gets as far as the reader, whose message names the file.
  const Refusal cases[] = {
      {"", 2, "one image is needed"},
      {"a.png b.png", 2, "one image is needed"},
      {"a.png --entry film", 2, "--entry is one of"},
      {"a.png --resolution 0", 2, "--resolution is a positive number"},
      {"a.png --bogus", 2, "unknown option --bogus"},
      {"missing.png", 1, "missing.png"},
  };
  for (const Refusal& c : cases) {
    std::string out;
    EXPECT_EQ(Gridane(dir, c.args, out), c.status) << c.args;
    // Only part of each message is compared, so the usage text around it may change without
    // breaking the test.
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
  }
}

}  // namespace
