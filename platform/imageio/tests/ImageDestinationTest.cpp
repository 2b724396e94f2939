// Destinations (round trips, the orientation they record, whole or not at
// all), the EXIF reader's bounds, and the orientation and scale transforms.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace orv::imageio;
using Bytes = std::vector<std::uint8_t>;

// Pixel i gets red i, green 3i and blue 200 - i, each wrapped to a byte. For images of up to 256
// pixels the red value alone tells which pixel it was, which the orientation test relies on.
RGBImage Numbered(int w, int h) {
  RGBImage img{w, h, {}};
  for (int i = 0; i < w * h; ++i)
    img.pixels.insert(img.pixels.end(),
                      {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                       static_cast<std::uint8_t>(200 - i)});
  return img;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ImageDestination, RoundTripsEachTypeWithItsOrientation) {
  // Nine pixels make rows of 27 bytes, which BMP has to pad to 28, so the round trip covers row
  // padding too.
  const RGBImage img = Numbered(9, 5);
  for (const std::string& type : TypeIdentifiers()) {
    // Orientation 0 has to come back as 0 and not turn into 1. The pixels come back as they were
    // handed in, unturned, since CreateImage gets no options here.
    for (int orientation : {0, 1, 6, 8}) {
      Bytes b;
      auto d = ImageDestination::CreateWithData(&b, type);
      ASSERT_NE(d, nullptr) << type;
      d->AddImage(ViewOf(img), {orientation, 1.0});
      ASSERT_TRUE(d->Finalize()) << type;
      std::string why;
      auto s = ImageSource::CreateWithData(b, &why);
      ASSERT_NE(s, nullptr) << type << ": " << why;
      EXPECT_EQ(s->Type(), type);
      // BMP records no orientation.
      EXPECT_EQ(s->Properties().orientation, type == kTypeBMP ? 0 : orientation) << type;
      RGBImage back;
      ASSERT_TRUE(s->CreateImage(back));
      ASSERT_EQ(back.width, 9);
      // JPEG is lossy, so only its size is compared; the other types must return the exact bytes.
      if (type != kTypeJPEG) {
        EXPECT_EQ(back.pixels, img.pixels) << type;
      }
    }
  }
  Bytes b;
  EXPECT_EQ(ImageDestination::CreateWithData(&b, "public.gif"), nullptr);
}

TEST(ImageDestination, JpegQualityIsTheFactorTimesAHundred) {
  // 0.855 must give 86, so the product is rounded and not cut. The ends are clamped: 0.0 is raised
  // to 1 and 1.5 is held at 100.
  const struct {
    double factor;
    int quality;
  } rows[] = {{0.9, 90}, {0.75, 75}, {0.855, 86}, {1.0, 100}, {0.0, 1}, {1.5, 100}};
  for (const auto& r : rows) EXPECT_EQ(JpegQuality(r.factor), r.quality) << r.factor;
  RGBImage img = Numbered(64, 64);
  Bytes low, high;
  // The same pixels are written at two factors; the sizes differ only if the factor reaches the
  // encoder.
  for (auto [out, f] : {std::pair{&low, 0.3}, std::pair{&high, 0.95}}) {
    auto d = ImageDestination::CreateWithData(out, kTypeJPEG);
    d->AddImage(ViewOf(img), {0, f});
    ASSERT_TRUE(d->Finalize());
  }
  EXPECT_LT(low.size(), high.size());
}

TEST(ImageDestination, WritesWholeOrNotAtAll) {
  orv_test::TempFolder dir;
  const std::string path = dir.Write("pano.jpg", "old content");
  // An empty image cannot be written: the file stays as it was, with no
  // temporary beside it.
  RGBImage empty{0, 4, {}};
  // The view points at a real byte but has width 0, so the refusal comes from the size and not
  // from a null pointer.
  std::uint8_t byte = 0;
  auto d = ImageDestination::CreateWithFile(path, kTypeJPEG);
  d->AddImage({&byte, 0, 4, 0});
  std::string why;
  EXPECT_FALSE(d->Finalize(&why));
  EXPECT_EQ(ReadAll(path), "old content");
  // A folder that does not exist.
  const RGBImage img = Numbered(4, 4);
  // Creation succeeds even here; the failure shows at Finalize, and its message has to name the
  // path.
  auto missing = ImageDestination::CreateWithFile(dir.PathOf("no/pano.png"), kTypePNG);
  missing->AddImage(ViewOf(img));
  EXPECT_FALSE(missing->Finalize(&why));
  EXPECT_NE(why.find("no/pano.png"), std::string::npos);
  // A good write replaces the file.
  auto good = ImageDestination::CreateWithFile(path, kTypePNG);
  good->AddImage(ViewOf(img));
  ASSERT_TRUE(good->Finalize(&why)) << why;
  // The path still ends in .jpg, yet the content is PNG: the type passed in decides what is
  // written, and the bytes decide what is read.
  EXPECT_EQ(ImageSource::CreateWithFile(path)->Type(), kTypePNG);
  // It gets the mode a plain create gives a picture, not the temporary's 0600.
  for (const mode_t mask : {022, 077, 002}) {
    const mode_t was = ::umask(mask);
    auto again = ImageDestination::CreateWithFile(path, kTypePNG);
    again->AddImage(ViewOf(img));
    ASSERT_TRUE(again->Finalize(&why)) << why;
    ::umask(was);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 0644 with mask 022 stays 0644, with 077 becomes 0600, and with 002 stays 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask) << std::oct << mask;
  }
  // After the failed write and the good ones the folder holds just the picture, so no temporary
  // was left behind.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.exists();
  EXPECT_EQ(entries, 1);
  // Padded rows: the padding is skipped.
  Bytes padded(2 * 8, 0xEE);
  // Each 8-byte row holds 6 pixel bytes and 2 bytes of 0xEE. The pixel bytes run from 0 to 11 over
  // both rows, so a padding byte that slipped through would show in the final comparison.
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 6; ++i) padded[y * 8 + i] = static_cast<std::uint8_t>(y * 6 + i);
  Bytes out;
  auto p = ImageDestination::CreateWithData(&out, kTypeBMP);
  p->AddImage({padded.data(), 2, 2, 8});
  ASSERT_TRUE(p->Finalize());
  RGBImage back;
  ASSERT_TRUE(ImageSource::CreateWithData(out)->CreateImage(back));
  EXPECT_EQ(back.pixels, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// A JPEG whose APP1 "Exif" block is cut or points outside itself.
Bytes JpegWithExif(const Bytes& tiff) {
  RGBImage img = Numbered(8, 8);
  Bytes plain;
  auto d = ImageDestination::CreateWithData(&plain, kTypeJPEG);
  d->AddImage(ViewOf(img));
  d->Finalize();
  Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // The segment length counts its own two bytes but not the marker's two: a 26-byte TIFF block
  // makes 36 bytes here and a length of 34, stored high byte first.
  const std::size_t len = app1.size() - 2;
  app1[2] = static_cast<std::uint8_t>(len >> 8);
  app1[3] = static_cast<std::uint8_t>(len);
  // The block goes right after the two-byte start-of-image marker, ahead of the segments the
  // encoder wrote.
  plain.insert(plain.begin() + 2, app1.begin(), app1.end());
  return plain;
}

TEST(ExifReader, ReadsIfd0WithinItsBytes) {
  // IFD0 sits at offset 8 with one entry: tag 0x0112 at bytes 10-11, type 3 (SHORT) at 12-13,
  // count 1 at 14-17 and the value 6 at 18-19. The patched copies below change single bytes of
  // this layout.
  const Bytes good = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 18, 0,
                      3,   0,   0, 0,  1, 0, 6, 0, 0, 0, 0, 0,  0};
  // The same layout in the other byte order, with value 3.
  const Bytes little = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 18, 1, 3,
                        0,   1,   0,  0, 0, 3, 0, 0, 0, 0, 0,  0, 0};
  Bytes far = good;
  far[7] = 200;  // IFD0 past the end
  Bytes manyEntries = good;
  manyEntries[9] = 50;  // entries past the end before the tag
  // The one real entry now has tag 0x0111, so a reader looking for the orientation has to go on to
  // the 49 entries that are not there.
  manyEntries[11] = 17;
  // 19 bytes end between the two bytes of the value.
  Bytes cut(good.begin(), good.begin() + 19);
  Bytes wrongType = good;
  wrongType[13] = 4;  // LONG
  Bytes outOfRange = good;
  // The value 9 lies just above the valid 1 to 8.
  outOfRange[19] = 9;
  const struct {
    const char* name;
    Bytes tiff;
    int orientation;
  } rows[] = {{"big-endian", good, 6},        {"little-endian", little, 3},
              {"ifd past end", far, 0},       {"entries past end", manyEntries, 0},
              {"cut value", cut, 0},          {"wrong type", wrongType, 0},
              {"out of range", outOfRange, 0}};
  for (const auto& r : rows) {
    std::string why;
    // Broken EXIF must not cost the picture: the source still opens and reports orientation 0.
    auto s = ImageSource::CreateWithData(JpegWithExif(r.tiff), &why);
    ASSERT_NE(s, nullptr) << r.name << ": " << why;
    EXPECT_EQ(s->Properties().orientation, r.orientation) << r.name;
  }
}

TEST(Transforms, OrientationsTurnUprightAndBack) {
  // Stored 3 x 2:  a b c / d e f. Upright, as each orientation shows it.
  const RGBImage stored = Numbered(3, 2);
  // Reads the red byte, which Numbered set to the stored index, so it compares directly with the
  // table.
  auto px = [](const RGBImage& img, int x, int y) { return img.pixels[(y * img.width + x) * 3]; };
  const struct {
    int orientation;
    int w, h;
    std::vector<int> upright;  // the stored index at each upright pixel
  } rows[] = {
      {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
      {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
      {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  for (const auto& r : rows) {
    const RGBImage up = Orient(stored, r.orientation);
    ASSERT_EQ(up.width, r.w) << r.orientation;
    ASSERT_EQ(up.height, r.h) << r.orientation;
    for (int i = 0; i < r.w * r.h; ++i)
      EXPECT_EQ(px(up, i % r.w, i / r.w), r.upright[i]) << r.orientation << " at " << i;
    // For 5 to 8 the upright image is 2 x 3, so the way back has to swap the sides again.
    EXPECT_EQ(Unorient(up, r.orientation).pixels, stored.pixels) << r.orientation;
  }
}

TEST(Transforms, ScaleBringsTheLongerSideToTheSize) {
  RGBImage img{8, 4, Bytes(8 * 4 * 3, 0)};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      img.pixels[(y * 8 + x) * 3] = static_cast<std::uint8_t>(x < 4 ? 10 : 30);
  // Factor 0.5 makes each output pixel the mean of a 2 x 2 block. The edge between 10 and 30 lies
  // at column 4, between two blocks, so no value is mixed.
  const RGBImage half = ScaleToFit(img, 4);
  EXPECT_EQ(half.width, 4);
  EXPECT_EQ(half.height, 2);
  EXPECT_EQ(half.pixels[0], 10);
  EXPECT_EQ(half.pixels[3 * 3], 30);
  EXPECT_EQ(ScaleToFit(img, 0).width, 8);
  EXPECT_EQ(ScaleToFit(img, 20).width, 8);  // never enlarged
  // The height 4 * 0.375 = 1.5 rounds to 2. The middle column averages source columns 2 to 4,
  // which hold both values, so only the outer two are checked.
  const RGBImage odd = ScaleToFit(img, 3);
  EXPECT_EQ(odd.width, 3);
  EXPECT_EQ(odd.pixels[0], 10);
  EXPECT_EQ(odd.pixels[2 * 3], 30);
}

}  // namespace
