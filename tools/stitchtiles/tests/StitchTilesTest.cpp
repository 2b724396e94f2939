// orv-stitchtiles: tiles that are the scene's crops, turned tiles whose
// EXIF orientation (read back by exiv2) rights them, the grey and broken
// files, the ground truth, and its refusals.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/imageio/ImageIO.h"
#include "stitch/action/OrvImageUtils.h"
#include "tests/support/TempFolder.h"
#include "tests/support/stitchfront/PanoramaReference.h"

namespace {

namespace io = orv::imageio;

// Runs a command line; its exit status, its output in `out`.
int Shell(const std::string& command, std::string* out = nullptr) {
  // The redirection folds standard error into the pipe, so a usage text reaches `out` whichever
  // stream it was written to.
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
  // Closed after fread has met the end of the output, since a child still writing would lose its
  // pipe. An end by signal gives -1, which no exit status equals.
  const int status = ::pclose(p);
  if (out != nullptr) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reports no failure: a file that cannot be opened gives a default image, so the callers' checks
// of size and PSNR have to catch it.
io::RGBImage Decode(const std::string& path) {
  io::RGBImage img;
  auto s = io::ImageSource::CreateWithFile(path);
  if (s) s->CreateImage(img);
  return img;
}

// The rectangle must lie inside the scene, as nothing is clipped. A pixel is three samples, so in
// a scene 100 wide, row 0 of a crop at (5, 2) starts at sample (200 + 5) * 3 = 615.
io::RGBImage SceneCrop(const io::RGBImage& scene, int x, int y, int w, int h) {
  io::RGBImage crop{w, h, {}};
  for (int r = 0; r < h; ++r) {
    const auto* row = &scene.pixels[(std::size_t(y + r) * scene.width + x) * 3];
    crop.pixels.insert(crop.pixels.end(), row, row + std::size_t(w) * 3);
  }
  return crop;
}

struct FormatCase {
  const char* format;
  const char* extension;
  double psnr;  // at least, against the scene's crop (infinite: equal)
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.format; }

class StitchTiles : public ::testing::TestWithParam<FormatCase> {};

TEST_P(StitchTiles, TurnedTilesAreRightedByTheirOrientation) {
  const FormatCase& c = GetParam();
  orv_test::TempFolder dir;
  std::string log;
  ASSERT_EQ(Shell(std::string(ORV_STITCHTILES) + " --out " + dir.Path() +
                      " --cols 2 --width 72 --height 40 --seed 5 --orientations --grey --broken" +
                      " --format " + c.format,
                  &log),
            0)
      << log;
  const io::RGBImage scene = Decode(dir.PathOf("scene.png"));
  std::ifstream truth(dir.PathOf("truth.plist"));
  const std::string plist{std::istreambuf_iterator<char>(truth), {}};
  // Tile 0's corner in the scene, from its truth (integer: no roll).
  auto first = [&plist](const std::string& key) {
    // Takes the key's first occurrence in the file, and stod stops at the closing tag. Rounding
    // rather than truncating keeps a 12 stored as 11.9999 from becoming 11.
    const std::string tag = "<key>" + key + "</key><real>";
    return static_cast<int>(std::lround(std::stod(plist.substr(plist.find(tag) + tag.size()))));
  };
  const io::RGBImage crop = SceneCrop(scene, first("x"), first("y"), 72, 40);
  const std::string ext = c.extension;
  const io::RGBImage tile = Decode(dir.PathOf("tile_00." + ext));
  EXPECT_GE(orv::stitch::test::Psnr(tile, crop), c.psnr);
  // Orientations 5 to 8 exchange width and height, so a resave that ignored them would fail the 72
  // x 40 checks; 2 to 4 keep the size and are left to the PSNR to catch.
  for (int o = 1; o <= 8; ++o) {
    const std::string turned = dir.PathOf("turned_" + std::to_string(o) + "." + ext);
    std::string value;
    // The stoi below throws on text that is not a number, so the command's success is asserted
    // first.
    ASSERT_EQ(Shell("exiv2 -g Exif.Image.Orientation -Pv " + turned, &value), 0) << value;
    EXPECT_EQ(std::stoi(value), o) << turned;
    EXPECT_EQ(orv::stitch::OrvImageUtils::orientation(turned), o);
    const std::string upright = dir.PathOf("upright." + ext);
    ASSERT_TRUE(orv::stitch::OrvImageUtils::resaveFile(turned, upright)) << o;
    const io::RGBImage back = Decode(upright);
    ASSERT_EQ(back.width, 72) << o;
    ASSERT_EQ(back.height, 40) << o;
    EXPECT_GE(orv::stitch::test::Psnr(back, crop), c.psnr) << o;
  }
  const io::RGBImage grey = Decode(dir.PathOf("grey." + ext));
  ASSERT_EQ(grey.width, 72);
  for (std::size_t i = 0; i < grey.pixels.size(); i += 3) {
    ASSERT_EQ(grey.pixels[i], grey.pixels[i + 1]);
    ASSERT_EQ(grey.pixels[i], grey.pixels[i + 2]);
  }
  // A broken file may be refused on opening or on decoding; either counts.
  auto broken = io::ImageSource::CreateWithFile(dir.PathOf("broken." + ext));
  io::RGBImage none;
  EXPECT_TRUE(broken == nullptr || !broken->CreateImage(none));
  EXPECT_NE(plist.find("<string>tile_01." + ext + "</string>"), std::string::npos);
  // The text searches above would also pass on a malformed plist, so a real parser reads the file
  // through.
  EXPECT_EQ(Shell("plistutil -i " + dir.PathOf("truth.plist") + " -o /dev/null"), 0);
}

// JPEG is lossy: 34 dB with a peak of 255 allows a mean squared error of about 26, some 5 levels a
// sample.
INSTANTIATE_TEST_SUITE_P(Formats, StitchTiles,
                         ::testing::Values(FormatCase{"png", "png", INFINITY},
                                           FormatCase{"tiff", "tif", INFINITY},
                                           FormatCase{"jpeg", "jpg", 34.0}),
                         [](const auto& info) { return std::string(info.param.format); });

TEST(StitchTilesCommandLine, RefusesWrongWords) {
  orv_test::TempFolder dir;
  // From the third row on --out is given, so that the refusal must come from the words after it.
  const char* rows[] = {"",
                        "--cols 3",
                        "--out X --format gif",
                        "--out X --cols 0",
                        "--out X --gain-low 1.2 --gain-high 1.1",
                        "--out X --bogus",
                        "--out X --rows 2 --height 40 --jitter-y 20"};
  for (const char* r : rows) {
    std::string out;
    EXPECT_EQ(Shell(std::string(ORV_STITCHTILES) + " " + r, &out), 2) << r;
    EXPECT_NE(out.find("usage: orv-stitchtiles"), std::string::npos) << r;
  }
}

}  // namespace
