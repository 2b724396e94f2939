// The image utilities: orientation, whether a re-save is needed, the
// upright re-save in the source's type, size-limited images, the version
// test.

#include <gtest/gtest.h>

#include "stitch/action/OrvImageUtils.h"
#include "tests/support/TempFolder.h"

namespace {

using orv::imageio::RGBImage;
using orv::stitch::OrvImageUtils;

// Pixel i holds (13i, 7i + 3, 255 - i), each wrapped to a byte, so pixel 20 is (4, 143, 235).
// Neighbours differ in each channel, so a turned or mirrored picture can't pass a pixel comparison
// as the upright one.
RGBImage Pattern(int w, int h) {
  RGBImage img{w, h, {}};
  for (int i = 0; i < w * h; ++i)
    img.pixels.insert(img.pixels.end(),
                      {std::uint8_t(i * 13), std::uint8_t(i * 7 + 3), std::uint8_t(255 - i)});
  return img;
}

// Turns the upright picture back with Unorient and tags the result with the same orientation, so a
// reader that applies the tag should get `upright` again. The finish is checked with EXPECT_TRUE
// because gtest's fatal ASSERT macros don't compile in a function that returns a value.
std::string Stored(const orv_test::TempFolder& dir, const std::string& name,
                   const RGBImage& upright, int orientation, const std::string& type) {
  const std::string path = dir.PathOf(name);
  const RGBImage stored = orv::imageio::Unorient(upright, orientation);
  auto d = orv::imageio::ImageDestination::CreateWithFile(path, type);
  d->AddImage(orv::imageio::ViewOf(stored), {orientation, 1.0});
  EXPECT_TRUE(d->Finalize());
  return path;
}

TEST(OrvImageUtils, OrientationAndTheNeedToResave) {
  orv_test::TempFolder dir;
  const RGBImage img = Pattern(6, 4);
  const struct {
    int written;
    int read;
    bool resave;
  } rows[] = {{0, 0, false}, {1, 1, false}, {3, 3, true}, {6, 6, true}, {8, 8, true}};
  for (const auto& r : rows) {
    const std::string path = Stored(dir, "p.png", img, r.written, orv::imageio::kTypePNG);
    EXPECT_EQ(OrvImageUtils::orientation(path), r.read) << r.written;
    EXPECT_EQ(OrvImageUtils::requiresResaveWithNormalOrientation(path), r.resave) << r.written;
  }
  // A file that is no picture reads as 0, the same answer as a picture written with orientation 0,
  // so 0 alone doesn't tell a caller which it has.
  EXPECT_EQ(OrvImageUtils::orientation(dir.Write("x.jpg", "text")), 0);
  EXPECT_TRUE(OrvImageUtils::IsTigerOrAbove());
  EXPECT_FALSE(OrvImageUtils::IsTigerOrAbove(0x103F));
  EXPECT_TRUE(OrvImageUtils::IsTigerOrAbove(0x1040));
}

TEST(OrvImageUtils, ResaveWritesTheSourcesTypeUpright) {
  orv_test::TempFolder dir;
  const RGBImage img = Pattern(7, 3);
  // Both types are lossless, which is what lets the pixels be compared for equality below.
  for (const char* type : {orv::imageio::kTypePNG, orv::imageio::kTypeTIFF}) {
    for (int o = 1; o <= 8; ++o) {
      // Neither name has an extension, so the type can't be taken from the path. For orientations
      // 5 to 8 the stored picture is 3 x 7, since those swap the sides.
      const std::string from = Stored(dir, "from", img, o, type);
      const std::string to = dir.PathOf("to");
      ASSERT_TRUE(OrvImageUtils::resaveFile(from, to)) << type << " " << o;
      auto s = orv::imageio::ImageSource::CreateWithFile(to);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->Type(), type);
      EXPECT_EQ(s->Properties().orientation, 1);
      RGBImage back;
      ASSERT_TRUE(s->CreateImage(back));
      // Size 0 keeps the full size.
      EXPECT_EQ(back.width, 7);
      EXPECT_EQ(back.pixels, img.pixels) << type << " " << o;
    }
  }
  EXPECT_FALSE(OrvImageUtils::resaveFile(dir.Write("t.txt", "text"), dir.PathOf("t2")));
}

// A JPEG whose EXIF block carries orientation 6 in IFD0 and a 4 x 2
// thumbnail in IFD1.
std::vector<std::uint8_t> JpegWithThumbnail(const RGBImage& img) {
  auto encode = [](const RGBImage& i) {
    std::vector<std::uint8_t> b;
    auto d = orv::imageio::ImageDestination::CreateWithData(&b, orv::imageio::kTypeJPEG);
    d->AddImage(orv::imageio::ViewOf(i), {0, 0.95});
    d->Finalize();
    return b;
  };
  const std::vector<std::uint8_t> thumb = encode(Pattern(4, 2));
  std::vector<std::uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0,  8, 0, 1, 1, 18, 0, 3, 0, 0, 0, 1, 0,
                                    6,   0,   0, 0,  0, 0, 26, 0, 2, 2, 1, 0,  4, 0, 0, 0, 1, 0, 0,
                                    0,   56,  2, 2,  0, 4, 0,  0, 0, 1, 0, 0,  0, 0, 0, 0, 0, 0};
  // The thumbnail's length is patched in high byte first, in two bytes, so it must stay below
  // 65536. The thumbnail itself follows the table directly.
  tiff[52] = static_cast<std::uint8_t>(thumb.size() >> 8);
  tiff[53] = static_cast<std::uint8_t>(thumb.size());
  tiff.insert(tiff.end(), thumb.begin(), thumb.end());
  std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // A JPEG segment's length counts its own two bytes but not the two marker bytes, hence the 2
  // taken off. It can be filled in only once the whole payload is appended.
  app1[2] = static_cast<std::uint8_t>((app1.size() - 2) >> 8);
  app1[3] = static_cast<std::uint8_t>(app1.size() - 2);
  std::vector<std::uint8_t> jpeg = encode(img);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

TEST(OrvImageUtils, ResaveIsFromTheFullImageNotItsThumbnail) {
  orv_test::TempFolder dir;
  const std::vector<std::uint8_t> bytes = JpegWithThumbnail(Pattern(48, 32));
  const std::string from = dir.Write("thumb.jpg", std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(OrvImageUtils::orientation(from), 6);
  ASSERT_TRUE(OrvImageUtils::resaveFile(from, dir.PathOf("up.jpg")));
  RGBImage up;
  ASSERT_TRUE(orv::imageio::ImageSource::CreateWithFile(dir.PathOf("up.jpg"))->CreateImage(up));
  // The 48 x 32 picture turned by orientation 6 is 32 x 48; one made from the thumbnail would be 2
  // x 4.
  EXPECT_EQ(up.width, 32);
  EXPECT_EQ(up.height, 48);
}

TEST(OrvImageUtils, SizeLimitsTheLongerSide) {
  orv_test::TempFolder dir;
  const std::string path = Stored(dir, "p.png", Pattern(40, 20), 6, orv::imageio::kTypePNG);
  // The limit applies to the upright picture: it is 40 x 20 though stored as 20 x 40, and 40 to 10
  // is a quarter, which leaves 10 x 5.
  ASSERT_TRUE(OrvImageUtils::resaveFile(path, dir.PathOf("small.png"), 10));
  RGBImage small;
  orv::imageio::ImageSource::CreateWithFile(dir.PathOf("small.png"))->CreateImage(small);
  EXPECT_EQ(small.width, 10);
  EXPECT_EQ(small.height, 5);
  auto image = OrvImageUtils::NSImageForFile(path, 0);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 40);
  auto limited = OrvImageUtils::NSImageForFile(path, 8);
  ASSERT_TRUE(limited.has_value());
  EXPECT_EQ(limited->width, 8);
  EXPECT_EQ(limited->height, 4);
  EXPECT_FALSE(OrvImageUtils::NSImageForFile(dir.PathOf("none"), 0).has_value());
}

}  // namespace
