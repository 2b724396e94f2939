// The pages of a row renderer's stream: rows, skips and seeds as the
// renderer sends them, the page images the tool writes, read back through
// zlib, and the per-page lines it prints.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLPages.h"
#include "tools/pcldecode/PNGWriter.h"
#include "tools/pcldecode/tests/CompressionTestSupport.h"
#include "tools/pcldecode/tests/ToolRun.h"

namespace {

using compression_test::Bytes;

// Writes rows as the row renderer does: K by method 9 and RGB by Tamsel,
// each against the previous row, both seeds reset at a raster start and
// after a skip.
class StreamBuilder {
 public:
  // Starts with blank seeds, so rows can be encoded even before the first Start().
  explicit StreamBuilder(std::size_t width) : fWidth(width) { Reset(); }

  StreamBuilder& Raw(const std::string& text) {
    fStream.insert(fStream.end(), text.begin(), text.end());
    return *this;
  }
  StreamBuilder& Start() {
    Reset();
    return Raw("\x1b*r1A");
  }
  StreamBuilder& End() { return Raw("\x1b*rC\x0c"); }
  // The reset makes the next row encode against a blank row, as the decoder must see it after the
  // skipped rows.
  StreamBuilder& Skip(std::size_t rows) {
    Reset();
    return Raw("\x1b*b" + std::to_string(rows) + "Y");
  }
  // Both planes of a row go into one escape sequence: the lower-case "v" keeps it open, so the "w"
  // count follows the K data without a new prefix. The rows must be as long as the seeds, (width +
  // 7) / 8 bytes of K and 3 * width of RGB.
  StreamBuilder& Row(const Bytes& k, const Bytes& rgb) {
    const Bytes kData = compression_test::Mode9(k, fKSeed);
    const Bytes rgbData = compression_test::Tamsel(rgb, fRGBSeed);
    Raw("\x1b*b" + std::to_string(kData.size()) + "v");
    fStream.insert(fStream.end(), kData.begin(), kData.end());
    Raw(std::to_string(rgbData.size()) + "w");
    fStream.insert(fStream.end(), rgbData.begin(), rgbData.end());
    // The seeds change only after both planes are encoded, since each is encoded against the row
    // before.
    fKSeed = k;
    fRGBSeed = rgb;
    return *this;
  }
  const Bytes& Stream() const { return fStream; }

 private:
  void Reset() {
    // Blank is 0 bits in K but 0xFF bytes in RGB. A width of 10 needs (10 + 7) / 8 = 2 bytes of K.
    fKSeed.assign((fWidth + 7) / 8, 0x00);
    fRGBSeed.assign(fWidth * 3, 0xFF);
  }

  std::size_t fWidth;
  Bytes fStream;
  Bytes fKSeed;
  Bytes fRGBSeed;
};

// Collects copies of the pages, which the callback gets by reference. A width of 0 lets the pages
// take their width from their rows.
std::vector<pcldecode::RowPage> Pages(const Bytes& stream, std::size_t width) {
  std::vector<pcldecode::RowPage> pages;
  pcldecode::ForEachRowPage(stream.data(), stream.size(), width,
                            [&](const pcldecode::RowPage& page) { pages.push_back(page); });
  return pages;
}

Bytes White(std::size_t pixels) { return Bytes(pixels * 3, 0xFF); }

// 10 pixels: two K bytes, one RGB row with colour at pixels 1 and 8.
const Bytes kK = {0x40, 0x80};  // pixels 1 and 8
const Bytes kRGB = {0xFF, 0xFF, 0xFF, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF};

TEST(PagesTest, RowsSkipsAndPagesComeBackAsTheRendererSentThem) {
  Bytes rgb2 = kRGB;
  // A single changed byte makes the rows after the skip differ from the row before it, so a row
  // repeated from the wrong seed would show.
  rgb2[3] = 0x11;
  StreamBuilder builder(10);
  builder.Raw("\x1b*g8W\x02\x01\x02\x58\x01\x2c\x00\x02")
      .Start()
      .Row(kK, kRGB)
      .Skip(2)
      .Row({0, 0}, rgb2)
      .Row(kK, rgb2)
      .End()
      .Raw("\x1b*t300R")
      .Start()
      .Row({0, 0x40}, White(10))
      .End();
  const std::vector<pcldecode::RowPage> pages = Pages(builder.Stream(), 10);
  ASSERT_EQ(pages.size(), 2u);
  const pcldecode::RowPage& first = pages[0];
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(first.width, 10u);
  // One row, two skipped rows and two more rows make 5.
  EXPECT_EQ(first.height, 5u);
  EXPECT_EQ(first.xdpi, 600u);
  EXPECT_EQ(first.ydpi, 300u);
  const Bytes expectedK = {0x40, 0x80, 0, 0, 0, 0, 0, 0, 0x40, 0x80};
  EXPECT_EQ(first.k, expectedK);
  // Tamsel does not carry bit 0 of each third byte, so both sides are masked before they are
  // compared.
  Bytes expectedRGB = compression_test::Masked(kRGB);
  for (int i = 0; i < 2; ++i) {
    const Bytes white = compression_test::Masked(White(10));
    expectedRGB.insert(expectedRGB.end(), white.begin(), white.end());
  }
  for (int i = 0; i < 2; ++i) {
    const Bytes row = compression_test::Masked(rgb2);
    expectedRGB.insert(expectedRGB.end(), row.begin(), row.end());
  }
  EXPECT_EQ(compression_test::Masked(first.rgb), expectedRGB);
  EXPECT_EQ(pages[1].number, 2u);
  EXPECT_EQ(pages[1].height, 1u);
  // The resolution command between the two rasters holds for the second page and leaves the first
  // as it was.
  EXPECT_EQ(pages[1].xdpi, 300u);
  EXPECT_EQ(pages[1].ydpi, 300u);
  // The K row {0, 0x40} has bit 6 of its second byte set: pixel 8 + 1 = 9, with the leftmost pixel
  // in the highest bit.
  EXPECT_TRUE(pages[1].Black(9, 0));
  EXPECT_FALSE(pages[1].Black(8, 0));

  // Black covers the colour beneath it.
  Bytes composite(30);
  first.Composite(0, composite.data());
  composite = compression_test::Masked(composite);
  Bytes expected = compression_test::Masked(kRGB);
  // K has its dots on the two coloured pixels, 1 and 8, so bytes 3 to 5 and 24 to 26 turn black.
  std::fill_n(expected.begin() + 3, 3, 0);
  std::fill_n(expected.begin() + 24, 3, 0);
  EXPECT_EQ(composite, expected);
}

// An inferred width is one more than the last pixel reached: 0x20 in the second K byte is pixel 8
// + 2 = 10, so 11. A command that only writes blank bytes counts too: clearing both K bytes needs
// two bytes, and 9 is the smallest width that has them. A blank page is still 1 pixel wide.
TEST(PagesTest, WithoutAWidthThePagesAreAsWideAsTheirRowsReach) {
  struct Case {
    const char* name;
    Bytes firstK;
    Bytes k;
    Bytes rgb;  // 16 pixels
    std::size_t width;
  } const cases[] = {
      {"a black pixel", {0x00, 0x00}, {0x00, 0x20}, White(16), 11},
      {"a coloured pixel",
       {0x00, 0x00},
       {0x00, 0x00},
       [] {
         Bytes row = White(16);
         row[3 * 12] = 0;
         return row;
       }(),
       13},
      {"the last pixel", {0x00, 0x00}, {0x00, 0x01}, White(16), 16},
      // The second row clears pixel 0 with a run over both bytes.
      {"a command beyond the content", {0x80, 0x00}, {0x00, 0x00}, White(16), 9},
      {"nothing", {0x00, 0x00}, {0x00, 0x00}, White(16), 1},
  };
  for (const Case& c : cases) {
    StreamBuilder builder(16);
    builder.Start().Row(c.firstK, White(16)).Row(c.k, c.rgb).End();
    std::vector<pcldecode::RowPage> pages;
    ASSERT_NO_THROW(pages = Pages(builder.Stream(), 0)) << c.name;
    ASSERT_EQ(pages.size(), 1u) << c.name;
    EXPECT_EQ(pages[0].width, c.width) << c.name;
    EXPECT_EQ(pages[0].height, 2u) << c.name;
  }
}

// The dot at pixel 15 lies in the second K byte, while a width of 8 leaves room for one.
TEST(PagesTest, RowsThatDoNotFitTheWidthAreABadStream) {
  StreamBuilder builder(16);
  builder.Start().Row({0x00, 0x01}, White(16)).End();
  EXPECT_THROW(Pages(builder.Stream(), 8), pcldecode::DecodeError);
}

struct PNG {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t xppm = 0;  // 0: no pHYs
  std::uint32_t yppm = 0;
  Bytes rows;  // the unfiltered RGB rows
};

// Reads a big-endian number from four bytes at `p`, which the caller must know to be there. Each
// byte is widened before its shift, so a high first byte does not overflow an int.
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Reads an 8-bit RGB PNG with unfiltered rows, checking every chunk's CRC.
PNG ReadPNG(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  PNG png;
  Bytes deflated;
  EXPECT_GE(bytes.size(), 8u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8),
            (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  std::size_t pos = 8;
  std::string last;
  // A chunk is its data plus 12 bytes: length, type and CRC, 4 each. An empty chunk such as IEND
  // is exactly 12, hence the <=.
  while (pos + 12 <= bytes.size()) {
    std::uint32_t const length = Get32(&bytes[pos]);
    std::string const type(bytes.begin() + pos + 4, bytes.begin() + pos + 8);
    const std::uint8_t* data = &bytes[pos + 8];
    // The CRC covers the type and the data but not the length, so the type's CRC is carried on
    // over the data.
    EXPECT_EQ(crc32(crc32(0, &bytes[pos + 4], 4), data, length), Get32(data + length)) << type;
    if (type == "IHDR") {
      png.width = Get32(data);
      png.height = Get32(data + 4);
      // 8 bits a sample, colour type 2 (RGB), then the standard compression and filter methods and
      // no interlacing.
      EXPECT_EQ(Bytes(data + 8, data + 13), (Bytes{8, 2, 0, 0, 0}));
    } else if (type == "pHYs") {
      png.xppm = Get32(data);
      png.yppm = Get32(data + 4);
      // Unit 1 is the metre, without which the two numbers would be a mere aspect ratio.
      EXPECT_EQ(data[8], 1);
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of one zlib stream and can be inflated only once joined.
      deflated.insert(deflated.end(), data, data + length);
    }
    last = type;
    pos += 12 + length;
  }
  EXPECT_EQ(last, "IEND");
  EXPECT_EQ(pos, bytes.size());
  // Each row has a filter byte before its pixels. The one byte more than the rows need lets a
  // stream that is too long show: an image of 10x2 needs 2 * 31 = 62 bytes, and inflating 63 fails
  // the size check below.
  Bytes raw(std::size_t{png.height} * (1 + 3 * std::size_t{png.width}) + 1);
  uLongf rawSize = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &rawSize, deflated.data(), deflated.size()), Z_OK);
  EXPECT_EQ(rawSize, raw.size() - 1);
  for (std::size_t y = 0; y < png.height; ++y) {
    const std::uint8_t* line = raw.data() + y * (1 + 3 * std::size_t{png.width});
    EXPECT_EQ(line[0], 0) << "row " << y << " is filtered";
    png.rows.insert(png.rows.end(), line + 1, line + 1 + 3 * std::size_t{png.width});
  }
  return png;
}

class PNGTest : public pcldecode_test::ToolRun {
 protected:
  // Runs the tool on `stream`; its standard output is in `output`.
  int Run(const Bytes& stream, const std::string& arguments, std::string& output) {
    // The string is built from iterators, so zero bytes in the stream reach the tool.
    return ToolRun::Run(std::string(stream.begin(), stream.end()), arguments, output);
  }
};

// PNG keeps the resolution in pixels per metre: 600 / 0.0254 is 23622 rounded, 300 gives 11811 and
// 1200 gives 47244. A resolution of 0 writes no pHYs chunk, which ReadPNG gives back as 0.
TEST_F(PNGTest, AnImageReadsBackWithItsRowsAndResolution) {
  struct Case {
    std::size_t width;
    std::size_t height;
    unsigned xdpi;
    unsigned ydpi;
    std::uint32_t xppm;
    std::uint32_t yppm;
  } const cases[] = {
      {1, 1, 0, 0, 0, 0},
      {7, 3, 600, 300, 23622, 11811},
      // Deflated rows that fill several chunks.
      {3000, 40, 1200, 1200, 47244, 47244},
  };
  for (const Case& c : cases) {
    std::string const path = fDir + "/image.png";
    auto pixel = [](std::size_t x, std::size_t y, int i) {
      // Hashed, so that the deflated rows stay large.
      std::uint32_t const h =
          static_cast<std::uint32_t>((x * 3 + static_cast<std::size_t>(i)) * 2654435761u) ^
          static_cast<std::uint32_t>(y * 40503u);
      return static_cast<std::uint8_t>(h >> 13);
    };
    // The callback fills one row at a time, 3 * width bytes from `out`; the rows are compared with
    // the same formula afterwards.
    pcldecode::WritePNG(path, c.width, c.height, c.xdpi, c.ydpi,
                        [&](std::size_t y, std::uint8_t* out) {
                          for (std::size_t x = 0; x < c.width; ++x)
                            for (int i = 0; i < 3; ++i) *out++ = pixel(x, y, i);
                        });
    PNG const png = ReadPNG(path);
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    EXPECT_EQ(png.xppm, c.xppm);
    EXPECT_EQ(png.yppm, c.yppm);
    Bytes expected;
    for (std::size_t y = 0; y < c.height; ++y)
      for (std::size_t x = 0; x < c.width; ++x)
        for (int i = 0; i < 3; ++i) expected.push_back(pixel(x, y, i));
    EXPECT_EQ(png.rows, expected) << c.width << "x" << c.height;
  }
  // A file that cannot be created is an exception, not a silent return.
  EXPECT_THROW(
      pcldecode::WritePNG(fDir + "/no/such/dir.png", 1, 1, 0, 0, [](std::size_t, std::uint8_t*) {}),
      std::runtime_error);
}

TEST_F(PNGTest, TheToolWritesOnePagePerRasterAndSaysWhat) {
  StreamBuilder builder(10);
  builder.Raw("\x1b*g8W\x02\x01\x02\x58\x02\x58\x00\x02")
      .Start()
      .Row(kK, kRGB)
      .Skip(1)
      .End()
      .Start()
      .Row({0, 0}, kRGB)
      .End();
  std::string const pages = fDir + "/pages";
  std::filesystem::create_directories(pages);
  // A page left in the directory that this run does not write. The stream has two pages, so page 3
  // must be gone afterwards, or it would pass for part of this job.
  std::ofstream(pages + "/page-3.png") << "from an earlier job";
  std::string output;
  ASSERT_EQ(Run(builder.Stream(), "--png '" + pages + "'", output), 0);
  EXPECT_EQ(output, pages + "/page-1.png: 10x2 pixels, 600x600 dpi\n" + pages +
                        "/page-2.png: 10x1 pixels, 600x600 dpi\n");
  EXPECT_FALSE(std::filesystem::exists(pages + "/page-3.png"));
  PNG const first = ReadPNG(pages + "/page-1.png");
  // The image is the composite, so page 1 has black where K has dots; page 2 has an empty K row
  // and keeps its colours.
  Bytes expected = compression_test::Masked(kRGB);
  std::fill_n(expected.begin() + 3, 3, 0);
  std::fill_n(expected.begin() + 24, 3, 0);
  const Bytes white = compression_test::Masked(White(10));
  expected.insert(expected.end(), white.begin(), white.end());
  EXPECT_EQ(compression_test::Masked(first.rows), expected);
  EXPECT_EQ(first.xppm, 23622u);
  EXPECT_EQ(compression_test::Masked(ReadPNG(pages + "/page-2.png").rows),
            compression_test::Masked(kRGB));

  // A given width wins over the content: both images become 12 pixels wide, and their heights
  // stay.
  ASSERT_EQ(Run(builder.Stream(), "--png '" + pages + "' --width 12", output), 0);
  EXPECT_EQ(output, pages + "/page-1.png: 12x2 pixels, 600x600 dpi\n" + pages +
                        "/page-2.png: 12x1 pixels, 600x600 dpi\n");

  Bytes bad = builder.Stream();
  // The raster end and form feed are 5 bytes, so the other 7 come off the last RGB data, whose
  // stated count then runs past the stream.
  bad.erase(bad.end() - 12, bad.end());  // inside the last row's data
  EXPECT_EQ(Run(bad, "--png '" + pages + "'", output), 1);
  // Status 2 is a usage error, for an option the mode does not take and for a width of 0, while
  // the broken stream above gives 1.
  EXPECT_EQ(Run(builder.Stream(), "--png '" + pages + "' --height 3", output), 2);
  EXPECT_EQ(Run(builder.Stream(), "--png '" + pages + "' --width 0", output), 2);
}

}  // namespace
