// The engine's reader and writer of files: the layout readImage gives,
// failures that leave the held data, the BMP round trip, and the JPEG
// writer's factor rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/imageio/ImageIO.h"
#include "stitch/action/MacImageReader.h"
#include "stitch/action/MacImageWriter.h"
#include "stitch/action/tests/StubController.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace orv::stitch;
using orv::imageio::RGBImage;

// Gives the three samples different slopes, so exchanged colours, rows or columns show up in a
// comparison: pixel (2, 1) is 14, 5, 3. Values wrap at 256, as 63 x 7 = 441 becomes 185.
RGBImage Gradient(int w, int h) {
  RGBImage img{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.pixels.insert(img.pixels.end(),
                        {std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t(x + y)});
  return img;
}

std::string Write(const orv_test::TempFolder& dir, const std::string& name, const RGBImage& img,
                  const std::string& type) {
  const std::string path = dir.PathOf(name);
  auto d = orv::imageio::ImageDestination::CreateWithFile(path, type);
  d->AddImage(orv::imageio::ViewOf(img), {0, 0.9});
  EXPECT_TRUE(d->Finalize());
  return path;
}

// Counts the folder's direct entries, so a test can tell that no temporary file was left beside
// the expected one.
int Entries(const std::string& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.exists();
  return n;
}

TEST(MacImageReader, ReadsAnyTypeInTheEnginesLayout) {
  orv_test::TempFolder dir;
  const RGBImage img = Gradient(37, 11);  // rows of 111 bytes, padded to 112
  for (const char* type : {orv::imageio::kTypeJPEG, orv::imageio::kTypePNG, orv::imageio::kTypeTIFF,
                           orv::imageio::kTypeBMP}) {
    // One name without an ending serves all four types, so the reader has to recognise each by its
    // content.
    const std::string path = Write(dir, "picture", img, type);
    RGBImage decoded;
    // The expected pixels come from decoding the same file, not from img, because JPEG changes
    // them.
    orv::imageio::ImageSource::CreateWithFile(path)->CreateImage(decoded);
    MacImageReader reader;
    reader.setFileName(path.c_str());
    ASSERT_EQ(reader.readImage(), 0) << type;
    EXPECT_EQ(reader.getWidth(), 37);
    EXPECT_EQ(reader.getHeight(), 11);
    EXPECT_EQ(reader.getBitsPerPixel(), 24);
    EXPECT_EQ(reader.getColorPlanes(), 3);
    EXPECT_EQ(reader.getDataFormat(), 3);
    std::uint32_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(reader.getData(&size));
    ASSERT_EQ(size, 112u * 11);
    // The held rows run bottom up and each pixel is BGR: the picture's top left red sample,
    // decoded.pixels[0], is sought at data[10 x 112 + 2] = data[1122].
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 37; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(data[(10 - y) * 112 + x * 3 + c], decoded.pixels[(y * 37 + x) * 3 + (2 - c)])
              << type << " at " << x << "," << y;
    // Each stored row has 37 x 3 = 111 sample bytes, so index 111 is the first row's one filler
    // byte.
    EXPECT_EQ(data[111], 0);  // padding
    // No file of its own: the folder holds the picture alone.
    EXPECT_EQ(Entries(dir.Path()), 1);
  }
}

// Three kinds of bad input are tried after a good read: text under a picture's name, half a PNG
// and no file. The pointer, the size and the width must all survive, so readImage may replace its
// data after a full decode but not before.
TEST(MacImageReader, AFailureLeavesTheHeldData) {
  orv_test::TempFolder dir;
  const std::string good = Write(dir, "good.png", Gradient(8, 4), orv::imageio::kTypePNG);
  const std::string text = dir.Write("note.jpg", "not a picture");
  std::string cut = std::string(
      std::istreambuf_iterator<char>(std::ifstream(good, std::ios::binary).rdbuf()), {});
  const std::string truncated = dir.Write("cut.png", cut.substr(0, cut.size() / 2));
  for (const std::string& bad : {text, truncated, dir.PathOf("missing.jpg")}) {
    MacImageReader reader;
    reader.setFileName(good.c_str());
    ASSERT_EQ(reader.readImage(), 0);
    std::uint32_t size = 0;
    void* before = reader.getData(&size);
    reader.setFileName(bad.c_str());
    EXPECT_LT(reader.readImage(), 0) << bad;
    std::uint32_t after = 0;
    EXPECT_EQ(reader.getData(&after), before);
    EXPECT_EQ(after, size);
    EXPECT_EQ(reader.getWidth(), 8);
  }
}

TEST(MacImageReader, WriteImageGivesBackTheSameBytes) {
  orv_test::TempFolder dir;
  // The widths cover each padding length: 1, 2, 3 and 4 pixels give 3, 6, 9 and 12 bytes, padded
  // by 1, 2, 3 and 0.
  for (int w : {1, 2, 3, 4, 37}) {
    const std::string source = Write(dir, "in.png", Gradient(w, 5), orv::imageio::kTypePNG);
    MacImageReader reader;
    reader.setFileName(source.c_str());
    ASSERT_EQ(reader.readImage(), 0);
    std::uint32_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(reader.getData(&size));
    // A copy is needed because writeImage frees the held pixels; it includes the padding, which
    // must come back equal too.
    const std::vector<std::uint8_t> held(data, data + size);
    const std::string bmp = dir.PathOf("out.bmp");
    reader.setFileName(bmp.c_str());
    ASSERT_EQ(reader.writeImage(), 0);
    EXPECT_EQ(reader.getData(nullptr), nullptr);
    MacImageReader back;
    back.setFileName(bmp.c_str());
    ASSERT_EQ(back.readImage(), 0);
    std::uint32_t backSize = 0;
    const auto* b = static_cast<const std::uint8_t*>(back.getData(&backSize));
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + backSize), held) << w;
  }
}

TEST(MacImageReader, TheBitmapFlagChangesNothing) {
  orv_test::TempFolder dir;
  const std::string path = Write(dir, "in.png", Gradient(6, 3), orv::imageio::kTypePNG);
  MacImageReader plain, bitmap;
  bitmap.setBitmap();
  for (MacImageReader* r : {&plain, &bitmap}) {
    r->setFileName(path.c_str());
    ASSERT_EQ(r->readImage(), 0);
  }
  std::uint32_t a = 0, b = 0;
  const auto* pa = static_cast<const std::uint8_t*>(plain.getData(&a));
  const auto* pb = static_cast<const std::uint8_t*>(bitmap.getData(&b));
  EXPECT_EQ(std::vector<std::uint8_t>(pa, pa + a), std::vector<std::uint8_t>(pb, pb + b));
}

// The writer's rows: the controller's answers pick the factors tried.
struct WriterCase {
  const char* name;
  // Empty or zero leaves the choice to factor; a positive limit starts the search at 0.9.
  std::optional<std::int64_t> limit;
  std::optional<float> factor;
  int result;
  // The expected factorsTried text, one decimal each, separated by spaces.
  const char* tried;
};

TEST(MacImageWriter, FactorsFollowTheControllersAnswers) {
  const RGBImage img = Gradient(64, 48);
  // Holds the JPEG made at 0.5; its size is the limit for the "fits at 0.5" row, which expects the
  // four higher factors to give more bytes.
  std::vector<std::uint8_t> at01;
  {
    auto d = orv::imageio::ImageDestination::CreateWithData(&at01, orv::imageio::kTypeJPEG);
    d->AddImage(orv::imageio::ViewOf(img), {0, 0.5});
    d->Finalize();
  }
  // The first row offers 0.3 as well, yet expects 0.9: with a limit set, the controller's factor
  // is not used. Ten bytes is less than any JPEG of this image, so that row runs through all nine
  // factors.
  const WriterCase rows[] = {
      {"the controller's limit", 2147483647, 0.3f, 0, "0.9"},
      {"no answers", std::nullopt, std::nullopt, 0, "1.0"},
      {"a factor, no limit", std::nullopt, 0.4f, 0, "0.4"},
      {"a zero limit is none", 0, 0.6f, 0, "0.6"},
      {"fits at 0.5", std::int64_t(at01.size()), std::nullopt, 0, "0.9 0.8 0.7 0.6 0.5"},
      {"never fits", 10, std::nullopt, -1, "0.9 0.8 0.7 0.6 0.5 0.4 0.3 0.2 0.1"},
  };
  for (const WriterCase& r : rows) {
    orv_test::TempFolder dir;
    // The old content is no picture, so a source opens at this path afterwards just when the JPEG
    // replaced it.
    const std::string path = dir.Write("pano.jpg", "old");
    auto controller = std::make_shared<test::StubController>();
    controller->maxFileSize = r.limit;
    controller->factor = r.factor;
    MacImageWriter writer;
    writer.setController(controller.get());
    writer.setData(const_cast<std::uint8_t*>(img.pixels.data()), std::uint32_t(img.pixels.size()),
                   0);
    writer.setWidth(64);
    writer.setHeight(48);
    writer.setBitsPerPixel(24);
    writer.setColorPlanes(3);
    EXPECT_EQ(writer.writeImageAsJPG(path.c_str()), r.result) << r.name;
    EXPECT_EQ(writer.factorsTried(), r.tried) << r.name;
    auto written = orv::imageio::ImageSource::CreateWithFile(path);
    EXPECT_EQ(written != nullptr, r.result == 0) << r.name;
    EXPECT_EQ(Entries(dir.Path()), 1) << r.name;
  }
}

// Each writer lacks one thing: the width, the height or the pixels. All must answer -1 before
// reaching the path, so the old text is still there.
TEST(MacImageWriter, AnEmptyImageWritesNothing) {
  orv_test::TempFolder dir;
  const std::string path = dir.Write("pano.jpg", "old");
  std::uint8_t pixel[3] = {1, 2, 3};
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
    MacImageWriter writer;
    writer.setData(pixel, 3, 0);
    writer.setWidth(w);
    writer.setHeight(h);
    writer.setColorPlanes(3);
    EXPECT_EQ(writer.writeImageAsJPG(path.c_str()), -1);
  }
  MacImageWriter none;  // no pixels at all
  none.setWidth(4);
  none.setHeight(4);
  none.setColorPlanes(3);
  EXPECT_EQ(none.writeImageAsJPG(path.c_str()), -1);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  EXPECT_EQ(Entries(dir.Path()), 1);
}

TEST(MacImageWriter, ReadsAJpegOf24Bits) {
  // A 24-bit JPEG gives 24 bits per pixel and 3 planes.
  orv_test::TempFolder dir;
  // No writer object takes part: Write makes the file and MacImageReader reads it.
  const std::string path = Write(dir, "p.jpg", Gradient(16, 16), orv::imageio::kTypeJPEG);
  MacImageReader reader;
  reader.setFileName(path.c_str());
  ASSERT_EQ(reader.readImage(), 0);
  EXPECT_EQ(reader.getBitsPerPixel(), 24);
  EXPECT_EQ(reader.getColorPlanes(), 3);
}

}  // namespace
