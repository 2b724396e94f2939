#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "driver/raster/formats/AFlipImageProcessor.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "driver/raster/formats/RowScanning.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/AOrvException.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

// Every count up to 160 (past two blocks of 64 bytes) at every start
// alignment, with the one differing byte at every place: the scanners agree
// with a plain loop.
TEST(Scanners, AgreeWithAPlainLoop) {
  std::vector<unsigned char> buffer(200, 0xFF);
  for (std::size_t start = 0; start < 4; ++start) {
    for (std::size_t count = 0; count < 160; ++count) {
      unsigned char* p = buffer.data() + start;
      EXPECT_FALSE(find_if_not_uint8(p, 0xFF, count));
      EXPECT_FALSE(find_if_not_uint32(p, 0xFFFFFFFFu, count / 4));
      for (std::size_t at = 0; at < count; ++at) {
        p[at] = 0xFE;
        EXPECT_TRUE(find_if_not_uint8(p, 0xFF, count)) << start << " " << count << " " << at;
        std::size_t element = at / 4, place = at % 4;
        bool inElements = element < count / 4;
        EXPECT_EQ(find_if_not_uint32(p, 0xFFFFFFFFu, count / 4), inElements);
        EXPECT_EQ(find_if_not_uint32_by_mask_0x000000FF(p, 0xFFFFFFFFu, count / 4),
                  inElements && place == 0);
        EXPECT_EQ(find_if_not_uint32_by_mask_0xFF000000(p, 0xFFFFFFFFu, count / 4),
                  inElements && place == 3);
        EXPECT_EQ(find_if_not_uint32_by_mask_0x00FFFFFF(p, 0xFFFFFFFFu, count / 4),
                  inElements && place != 3);
        EXPECT_EQ(find_if_not_uint32_by_mask_0xFFFFFF00(p, 0xFFFFFFFFu, count / 4),
                  inElements && place != 0);
        std::vector<unsigned char> other(p, p + count);
        other[at] = 0xFF;
        EXPECT_EQ(count_while_equal_uint8(p, other.data(), count), at);
        p[at] = 0xFF;
      }
    }
  }
}

TEST(Scanners, CopiesAndInvert) {
  const unsigned char four[] = {1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char three[6];
  copy_RGBA_to_RGB(three, four, 2);
  EXPECT_EQ(std::vector<unsigned char>(three, three + 6),
            (std::vector<unsigned char>{1, 2, 3, 5, 6, 7}));
  copy_ARGB_to_RGB(three, four, 2);
  EXPECT_EQ(std::vector<unsigned char>(three, three + 6),
            (std::vector<unsigned char>{2, 3, 4, 6, 7, 8}));
  unsigned char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  copy_RGB_to_ARGB(out, three, 2);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 8),
            (std::vector<unsigned char>{9, 2, 3, 4, 9, 6, 7, 8}));
  invert_uint8(out, 2);
  EXPECT_EQ(out[0], 0xF6);
  EXPECT_EQ(out[1], 0xFD);
  EXPECT_EQ(out[2], 3);
}

// Rows of white or black, with a few bytes changed at random places, at
// every start alignment of a 256-bit load and lengths over several of the
// wide paths' 128-byte blocks: the scanners, with whatever wide path the
// processor lets them take, find what the plain code finds, and nothing
// outside the row.
TEST(Scanners, WidePathsAgreeWithThePlainCode) {
  std::mt19937 random(19);
  std::vector<unsigned char> buffer(1200);
  const std::uint32_t masks[] = {0xFFFFFFFFu, 0x000000FFu, 0xFF000000u, 0x00FFFFFFu, 0xFFFFFF00u};
  bool (*const scanners[])(const void*, std::uint32_t, std::size_t) = {
      find_if_not_uint32, find_if_not_uint32_by_mask_0x000000FF,
      find_if_not_uint32_by_mask_0xFF000000, find_if_not_uint32_by_mask_0x00FFFFFF,
      find_if_not_uint32_by_mask_0xFFFFFF00};
  for (int round = 0; round < 6000; ++round) {
    const unsigned char value = round % 3 == 2 ? 0x00 : 0xFF;
    const std::size_t start = random() % 32, count = random() % 1100;
    unsigned char* p = buffer.data() + start;
    // Bytes before and after the range differ: a scanner reading them
    // finds them.
    std::fill(buffer.begin(), buffer.end(), static_cast<unsigned char>(~value));
    std::fill(p, p + count, value);
    for (unsigned changes = random() % 3; changes > 0 && count > 0; --changes) {
      // Often in the last block, where the wide paths hand over.
      const std::size_t at = random() % 2
                                 ? random() % count
                                 : count - 1 - random() % std::min<std::size_t>(count, 160);
      p[at] = static_cast<unsigned char>(random());
    }
    ASSERT_EQ(find_if_not_uint8(p, value, count), PlainFindIfNotUint8(p, value, count))
        << start << " " << count;
    const std::uint32_t word = value * 0x01010101u;
    for (int m = 0; m < 5; ++m)
      ASSERT_EQ(scanners[m](p, word, count / 4), PlainFindIfNotUint32(p, word, masks[m], count / 4))
          << std::hex << masks[m] << std::dec << " " << start << " " << count / 4;
  }
}

// Random pixels, every pixel count up to 300 at every start alignment: the
// copies give the plain code's bytes and leave every byte around the
// destination as they were.
TEST(Scanners, WideCopiesAgreeWithThePlainCode) {
  std::mt19937 random(20);
  void (*const copies[][2])(unsigned char*, const unsigned char*, std::size_t) = {
      {copy_RGBA_to_RGB, PlainCopyRGBAToRGB},
      {copy_ARGB_to_RGB, PlainCopyARGBToRGB},
      {copy_RGB_to_ARGB, PlainCopyRGBToARGB},
      {copy_RGB_to_XRGB, PlainCopyRGBToXRGB}};
  const std::size_t sizes[][2] = {{4, 3}, {4, 3}, {3, 4}, {3, 4}};
  for (int c = 0; c < 4; ++c)
    for (std::size_t pixels = 0; pixels <= 300; ++pixels)
      for (std::size_t start = 0; start < 4; ++start) {
        // The source ends with the pixels (a read past them is a sanitizer
        // error); the destination has bytes around them to keep.
        std::vector<unsigned char> source(start + pixels * sizes[c][0]),
            wide(pixels * sizes[c][1] + 40);
        for (unsigned char& b : source) b = static_cast<unsigned char>(random());
        for (unsigned char& b : wide) b = static_cast<unsigned char>(random());
        std::vector<unsigned char> plain = wide;
        copies[c][0](wide.data() + start, source.data() + start, pixels);
        copies[c][1](plain.data() + start, source.data() + start, pixels);
        ASSERT_EQ(wide, plain) << c << " " << pixels << " " << start;
      }
}

// The split decision samples every 8th row and every 16th pixel of a band
// and splits at a quarter of the sample inked: a white or text-like band
// stays on one thread, a photo-like one splits.  Bands of 64 rows of 160
// pixels: 8 sampled rows of 10 pixels, 80 in all; 20 inked is the bound.
TEST(Scanners, OnlyABandInkedEnoughIsSplit) {
  constexpr std::size_t kPixels = 160, kRows = 64;
  struct Case {
    const char* name;
    unsigned pixelSize, colour;
    std::size_t inked;  // sampled pixels inked, from the band's start
    bool flagged;       // the inked rows flagged white
    bool split;
  };
  const Case cases[] = {
      {"white", 3, 0, 0, false, false},
      {"text-like", 3, 0, 8, false, false},
      {"one below the quarter", 3, 0, 19, false, false},
      {"the quarter", 3, 0, 20, false, true},
      {"photo-like", 3, 0, 80, false, true},
      {"4-byte pixels, colour after the padding", 4, 1, 20, false, true},
      {"4-byte pixels, one below", 4, 1, 19, false, false},
      {"inked rows flagged white", 3, 0, 80, true, false},
  };
  for (const Case& c : cases) {
    const std::size_t stride = kPixels * c.pixelSize + 5;
    std::vector<unsigned char> band(stride * kRows, 0xFF);
    std::vector<unsigned char> flags(kRows, 0);
    for (std::size_t n = 0; n < c.inked; ++n) {
      const std::size_t row = 8 * (n / 10), pixel = 16 * (n % 10);
      // One colour byte off white; the padding byte of a 4-byte pixel and
      // the unsampled pixels beside it inked too, which must not count.
      band[row * stride + pixel * c.pixelSize + c.colour + n % 3] = 0x00;
      if (c.flagged) flags[row] = 0xFF;
    }
    if (c.pixelSize == 4) {
      for (std::size_t r = 0; r < kRows; ++r)
        for (std::size_t x = 0; x < kPixels; ++x) band[r * stride + 4 * x] = 0x00;
    }
    for (std::size_t r = 1; r < kRows; r += 8)
      for (std::size_t x = 0; x < kPixels * c.pixelSize; ++x) band[r * stride + x] = 0x00;
    EXPECT_EQ(InkedEnoughToSplit(band.data(), stride, kPixels, c.pixelSize, c.colour, kRows,
                                 flags.data()),
              c.split)
        << c.name;
  }
  EXPECT_FALSE(InkedEnoughToSplit(nullptr, 0, kPixels, 3, 0, kRows)) << "no plane";
}

TEST(Flip, RGBRowsBetweenTheirEnds) {
  std::vector<unsigned char> rows(2 * 24);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<unsigned char>(i);
  std::vector<unsigned char> before = rows;
  ASSERT_EQ(FlipRGB(rows.data(), 24, 0, 1, 2, 5, 1, false), 0);
  for (int r = 0; r < 2; ++r) {
    for (int j = 0; j < 8; ++j) {
      int source = (j >= 1 && j <= 5) ? 6 - j : j;
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(rows[r * 24 + j * 3 + c], before[r * 24 + source * 3 + c]) << r << " " << j;
    }
  }
  EXPECT_EQ(FlipRGB(rows.data(), 24, 0, 0, 1, 5, 3, false), 1);
  EXPECT_EQ(FlipRGB(rows.data(), 24, 0, 0, 1, 5, 0, false), 1);
  EXPECT_EQ(FlipRGB(nullptr, 24, 0, 0, 1, 0, 3, false), 0);
  EXPECT_EQ(FlipRGB(nullptr, 24, 0, 0, 1, 5, 1, false), 1);
  EXPECT_EQ(FlipRGBX(rows.data(), 3, 0, 0, 1, 5, 1, false), 1);
  std::vector<unsigned char> wide = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
  ASSERT_EQ(FlipXRGB(wide.data(), 16, 0, 0, 1, 2, 1, true), 0);
  EXPECT_EQ(wide[0], 11);
  EXPECT_EQ(wide[15], 8);
}

// One-bit reversal over every bit offset 0–7 and run lengths up to 20,
// against a bit-by-bit reference; bits outside the run keep their values.
TEST(Flip, K1ReversalMatchesABitReference) {
  for (unsigned offset = 0; offset < 8; ++offset) {
    for (unsigned long n = 0; n <= 20; ++n) {
      std::vector<unsigned char> row = {0x3C, 0xA5, 0x0F, 0x96};
      std::vector<unsigned char> before = row;
      ReverseK1(row.data(), offset, n);
      auto bit = [](const std::vector<unsigned char>& b, unsigned long i) {
        return (b[i / 8] >> (7 - i % 8)) & 1;
      };
      for (unsigned long i = 0; i < 32; ++i) {
        unsigned long source = (i >= offset && i < offset + n) ? offset + n - 1 - (i - offset) : i;
        ASSERT_EQ(bit(row, i), bit(before, source)) << offset << " " << n << " " << i;
      }
    }
  }
  std::vector<unsigned char> row = {0x1F, 0xF8};
  ASSERT_EQ(FlipK1(row.data(), 2, 0, 3, 1, 10, 1), 0);
  EXPECT_EQ(row[0], 0x1F);
  EXPECT_EQ(FlipK1(row.data(), 0, 0, 3, 1, 10, 1), 1);
}

RasterBand ColourBand(std::vector<unsigned char>& main, std::vector<unsigned char>& black) {
  RasterBand band;
  band.mainLines = band.blackLines = 1;
  band.mainWidth = band.blackWidth = 8;
  band.mainRowBytes = 24;
  band.mainBitsPerPixel = 24;
  band.mainData = main.data();
  band.blackRowBytes = 1;
  band.blackBitsPerPixel = 1;
  band.blackData = black.data();
  band.mainLeftPadding = band.blackLeftPadding = 1;
  band.mainRightPadding = band.blackRightPadding = 2;
  return band;
}

TEST(FlipImageProcessor, MirrorsBothPlanesBetweenThePaddings) {
  std::vector<unsigned char> main(24), black = {0x70};
  for (int i = 0; i < 24; ++i) main[i] = static_cast<unsigned char>(i / 3);
  RasterBand band = ColourBand(main, black);
  AFlipImageProcessor flip(CreateRasterFormatRGB24K1());
  util::ABucket bucket;
  flip.FlipBandHorizontal(&band, bucket);
  const unsigned char want[] = {0, 5, 4, 3, 2, 1, 6, 7};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(main[j * 3], want[j]) << j;
  EXPECT_EQ(black[0], 0x1C);
}

TEST(FlipImageProcessor, BlackOnlyFormatsFlipAtTheirOwnPixelSize) {
  struct Case {
    RasterFormatCreator creator;
    unsigned bits;
    std::vector<unsigned char> row, want;
  } cases[] = {
      {CreateRasterFormatK1, 1, {0xC0}, {0x03}},
      {CreateRasterFormatK2, 2, {0x1B}, {0xE4}},
      {CreateRasterFormatK8, 8, {1, 2, 3, 4}, {4, 3, 2, 1}},
  };
  for (Case& c : cases) {
    RasterBand band;
    band.mainLines = 1;
    band.mainWidth = 8 / c.bits * static_cast<unsigned>(c.row.size()) / (c.bits == 8 ? 8 : 1);
    if (c.bits == 8) band.mainWidth = 4;
    band.mainRowBytes = static_cast<std::uint32_t>(c.row.size());
    band.mainBitsPerPixel = c.bits;
    band.mainData = c.row.data();
    AFlipImageProcessor flip(c.creator());
    util::ABucket bucket;
    flip.FlipBandHorizontal(&band, bucket);
    EXPECT_EQ(c.row, c.want) << c.bits;
  }
}

}  // namespace
