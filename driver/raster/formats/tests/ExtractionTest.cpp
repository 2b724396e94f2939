/*
 * Runs input bands through a pair of raster formats and checks the K plane, the colour plane and
 * the per-row white flags that come out. Input and Plane own the memory their bands point into,
 * and Convert wires them into one ConvertRasterFromFormat call, with index 0 for K and index 1 for
 * colour. Planes start from a preset byte, so a test can tell written bytes from untouched ones.
 * Fixed cases pin down single rules, while the random cases compute the expected result themselves
 * from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "driver/raster/formats/ARasterFormat.h"
#include "driver/raster/formats/ExtractionAlgorithms.h"

namespace util = com_orv_cups_tessel1_util_1_0;
using util::ASharedObjectPtr;

namespace {

// An input band over its own bytes.
struct Input {
  Input(unsigned long width, unsigned long rows, unsigned long components,
        std::vector<unsigned char> pixels)
      : bytes(std::move(pixels)), band(width, rows, components, 8, width * components) {
    // Short pixel lists are padded with zeros to the full size. The resize has to come before
    // AttachStorage, since it may move the buffer the band is given.
    bytes.resize(width * components * rows, 0);
    band.AttachStorage(bytes.data(), 0xFF);
  }
  std::vector<unsigned char> bytes;
  ARasterBand band;
};

// A plane view with storage and white flags, all preset to `preset`.
struct Plane {
  // The band is declared, and so built, before bytes, because its GetStorageSizeRequired sets the
  // size of that buffer. With whiteInfo false the band gets no flag storage. Flags start at 0x55,
  // which is neither the 0 nor the 0xFF the tests expect from a conversion.
  Plane(unsigned long width, unsigned long rows, unsigned long components, unsigned long bits,
        unsigned char preset = 0xAA, bool whiteInfo = true)
      : band(width, rows, components, bits, 0),
        bytes(band.GetStorageSizeRequired(), preset),
        white(rows, 0x55) {
    band.AttachStorage(bytes.data(), preset);
    if (whiteInfo) band.AttachWhiteInfoStorage(white.data());
  }
  ARasterBand band;
  std::vector<unsigned char> bytes;
  std::vector<unsigned char> white;
};

// Lists the levels in the order Convert lists its bands: K first, then colour. Level 1 keeps each
// pixel or row, level 2 keeps every second one, starting with the first.
std::vector<ARasterInfo> Infos(unsigned kH, unsigned kV, unsigned cH, unsigned cV) {
  std::vector<ARasterInfo> infos(2);
  infos[0].SetHSubsamplingLevel(kH);
  infos[0].SetVSubsamplingLevel(kV);
  infos[1].SetHSubsamplingLevel(cH);
  infos[1].SetVSubsamplingLevel(cV);
  return infos;
}

// A null plane leaves a default-constructed band in its slot, which is how a test asks for a
// conversion without that plane. The result is the row count of the conversion: 2 for two
// converted rows, 0 where no algorithm fits the pair.
unsigned Convert(RasterFormatCreator inputCreator, RasterFormatCreator outputCreator,
                 const ARasterBand& band, Plane* k, Plane* color,
                 const std::vector<ARasterInfo>& infos) {
  ASharedObjectPtr<IRasterFormat> input(inputCreator());
  ASharedObjectPtr<IRasterFormat> output(outputCreator());
  std::vector<ARasterBand> views(2), storage(2);
  if (k) views[0] = storage[0] = k->band;
  if (color) views[1] = storage[1] = color->band;
  return output->ConvertRasterFromFormat(*input, band, views, storage, infos);
}

// Zero is white in Gray8, so the first row is flagged 0xFF and its zeros still replace the 0xAA
// preset. The single 9 makes the second flag 0. Both rows count in the result.
TEST(Extraction, Gray8WhiteRowsAndCopies) {
  Input in(4, 2, 1, {0, 0, 0, 0, 0, 0, 9, 0});
  Plane k(4, 2, 1, 8);
  EXPECT_EQ(Convert(CreateRasterFormatGray8, CreateRasterFormatK8, in.band, &k, nullptr,
                    Infos(1, 1, 1, 1)),
            2u);
  EXPECT_EQ(k.white, (std::vector<unsigned char>{0xFF, 0}));
  EXPECT_EQ(k.bytes, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 9, 0}));
}

// The 255 bytes of a white row are written with or without flag storage, so the pixel data does
// not depend on the flags.
TEST(Extraction, RGB24WhiteRowWithAndWithoutFlags) {
  Input in(2, 1, 3, std::vector<unsigned char>(6, 255));
  Plane flagged(2, 1, 3, 8), plain(2, 1, 3, 8, 0xAA, false);
  Convert(CreateRasterFormatRGB24, CreateRasterFormatRGB24, in.band, nullptr, &flagged,
          Infos(1, 1, 1, 1));
  Convert(CreateRasterFormatRGB24, CreateRasterFormatRGB24, in.band, nullptr, &plain,
          Infos(1, 1, 1, 1));
  EXPECT_EQ(flagged.white[0], 0xFF);
  EXPECT_EQ(flagged.bytes, std::vector<unsigned char>(6, 255));
  EXPECT_EQ(plain.bytes, std::vector<unsigned char>(6, 255));
}

TEST(Extraction, SubsamplingLevels) {
  // Four rows of four pixels; pixel (r, j) = (10r + j, 0, 1).
  std::vector<unsigned char> pixels;
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 4; ++j)
      pixels.insert(pixels.end(), {static_cast<unsigned char>(10 * r + j), 0, 1});
  Input in(4, 4, 3, pixels);
  // Level 2 both ways keeps rows 0 and 2 and columns 0 and 2, so the first bytes of the four
  // pixels are 0, 2, 20 and 22.
  Plane half(2, 2, 3, 8);
  Convert(CreateRasterFormatRGB24, CreateRasterFormatRGB24, in.band, nullptr, &half,
          Infos(1, 1, 2, 2));
  EXPECT_EQ(half.bytes, (std::vector<unsigned char>{0, 0, 1, 2, 0, 1, 20, 0, 1, 22, 0, 1}));
  // Horizontal level 3 converts nothing: pixel bytes and flags both keep their presets.
  Plane third(2, 2, 3, 8);
  Convert(CreateRasterFormatRGB24, CreateRasterFormatRGB24, in.band, nullptr, &third,
          Infos(1, 1, 3, 1));
  EXPECT_EQ(third.bytes, std::vector<unsigned char>(12, 0xAA));
  EXPECT_EQ(third.white, std::vector<unsigned char>(2, 0x55));
  Plane xrgb(2, 2, 4, 8);
  Convert(CreateRasterFormatRGB24, CreateRasterFormatXRGB32, in.band, nullptr, &xrgb,
          Infos(1, 1, 2, 2));
  // X comes first in each 4-byte pixel, so the red bytes sit at 1 and 5 in the first row and at 9
  // in the second, which starts at byte 8.
  EXPECT_EQ(xrgb.bytes[1], 0);
  EXPECT_EQ(xrgb.bytes[5], 2);
  EXPECT_EQ(xrgb.bytes[9], 20);
}

// RGB24 into XRGB32 and RGB24, pixel by pixel: X is 0xFF, then the three
// bytes of the pixel (of every h-th pixel at level h); rows of every width
// up to 40, so that the end of a row falls on every place of a group.
TEST(Extraction, RGB24IntoColourPlanesTakesEachPixelsBytes) {
  const struct {
    RasterFormatCreator output;
    unsigned size;
  } outputs[] = {{CreateRasterFormatXRGB32, 4}, {CreateRasterFormatRGB24, 3}};
  std::mt19937 random(7);
  for (const auto& output : outputs)
    for (unsigned long h : {1ul, 2ul})
      for (unsigned long width = 1; width <= 40; ++width) {
        constexpr unsigned long kRows = 2;
        std::vector<unsigned char> bytes(width * 3 * kRows);
        for (auto& b : bytes) b = static_cast<unsigned char>(random() % 255);  // never white
        Input in(width, kRows, 3, bytes);
        // Rounded up, because the first pixel of an incomplete group still counts: width 5 at
        // level 2 gives (5 + 1) / 2 = 3 pixels, from columns 0, 2 and 4.
        const unsigned long pixels = (width + h - 1) / h;
        Plane plane(pixels, kRows, output.size, 8);
        Convert(CreateRasterFormatRGB24, output.output, in.band, nullptr, &plane,
                Infos(1, 1, h, 1));
        std::vector<unsigned char> want;
        for (unsigned long r = 0; r < kRows; ++r) {
          for (unsigned long j = 0; j < pixels; ++j) {
            if (output.size == 4) want.push_back(0xFF);
            for (unsigned c = 0; c < 3; ++c) want.push_back(bytes[(r * width + j * h) * 3 + c]);
          }
          // The storage may hold more bytes per row than the pixels need. That tail must keep the
          // preset, so the comparison also catches writes past the last pixel.
          want.resize(plane.band.GetStorageSizeRequired() / kRows * (r + 1), 0xAA);
        }
        EXPECT_EQ(plane.bytes, want)
            << output.size << " bytes, level " << h << ", " << width << " pixels";
      }
}

// The RGBW rule for one pixel, as the colour extraction then the black
// extraction leave it: (K bit, colour).
struct Rgbw {
  unsigned char r, g, b, w;
};

// W of 0 sets the K bit and keeps the colour, 255 leaves the K bit clear and keeps the colour, and
// a W between takes 255 - W off each component, stopping at 0. {200, 180, 160, 155} loses 100 and
// becomes 100, 80, 60; {50, 50, 50, 55} loses 200 and becomes 0, 0, 0.
TEST(Extraction, BlackFromRGBW) {
  const Rgbw in[] = {{0, 0, 0, 0},     {10, 20, 30, 255}, {200, 180, 160, 155}, {50, 50, 50, 55},
                     {1, 2, 3, 0},     {9, 9, 9, 254},    {255, 255, 255, 0},   {7, 8, 9, 255},
                     {100, 0, 255, 1}, {0, 0, 0, 0}};
  std::vector<unsigned char> bytes;
  for (const Rgbw& p : in) bytes.insert(bytes.end(), {p.r, p.g, p.b, p.w});
  Input band(10, 1, 4, bytes);
  for (RasterFormatCreator out : {CreateRasterFormatRGB24K1, CreateRasterFormatXRGB32K1}) {
    ASharedObjectPtr<IRasterFormat> probe(out());
    const unsigned size = probe->HasX() ? 4 : 3, skip = probe->HasX() ? 1 : 0;
    Plane k(10, 1, 1, 1, 0x00), color(10, 1, size, 8);
    Convert(CreateRasterFormatRGBX32SepGray8, out, band.band, &k, &color, Infos(1, 1, 1, 1));
    unsigned bits = 0;
    for (int j = 0; j < 10; ++j) {
      const Rgbw& p = in[j];
      // Pixel 0 is the highest of ten bits, as in a K row. W is 0 at pixels 0, 4, 6 and 9, which
      // gives 0x229.
      if (p.w == 0) bits |= 0x200u >> j;
      unsigned d = 255 - p.w;
      // d is unsigned, so the comparison has to come before the subtraction, which would wrap for
      // c below d.
      auto dark = [&](unsigned char c) { return p.w == 0 || p.w == 255 ? c : c < d ? 0 : c - d; };
      EXPECT_EQ(color.bytes[j * size + skip], dark(p.r)) << j;
      EXPECT_EQ(color.bytes[j * size + skip + 1], dark(p.g)) << j;
      EXPECT_EQ(color.bytes[j * size + skip + 2], dark(p.b)) << j;
    }
    // The ten bits spread over two bytes: 0x229 >> 2 = 0x8A holds pixels 0 to 7, and the low two
    // bits, 01, become 0x40 at the top of the second byte. The mask 0xC0 keeps the six bits past
    // the row out of the check.
    EXPECT_EQ(k.bytes[0], bits >> 2);
    EXPECT_EQ(k.bytes[1] & 0xC0, (bits & 3) << 6);
    EXPECT_EQ(k.white[0], 0);
    EXPECT_EQ(color.white[0], 0);
  }
}

// Random rows through the black extraction against the per-pixel rule:
// widths across whole and partial K bytes, both pixel levels, W drawn from
// 0, 255 and the values between, so that whole bytes mix every kind.
TEST(Extraction, BlackFromRGBWMatchesThePixelRuleOnRandomRows) {
  std::mt19937 random(14);
  for (int round = 0; round < 300; ++round) {
    const unsigned long width = 1 + random() % 70, h = 1 + random() % 2;
    const unsigned long pixels = (width + h - 1) / h;
    std::vector<unsigned char> bytes;
    const bool noBetween = random() % 4 == 0;  // some rows hold only 0 and 255
    for (unsigned long j = 0; j < width; ++j) {
      const unsigned pick = random() % 8;
      // Three picks in eight make W 0 and three make it 255. The other two keep this random byte,
      // unless noBetween turns them into 255 as well.
      unsigned char w = static_cast<unsigned char>(random());
      if (pick < 3) w = 0;
      if (pick >= 3 && (pick < 6 || noBetween)) w = 255;
      bytes.insert(bytes.end(),
                   {static_cast<unsigned char>(random()), static_cast<unsigned char>(random()),
                    static_cast<unsigned char>(random()), w});
    }
    Input band(width, 1, 4, bytes);
    const bool x = round % 2;
    const unsigned size = x ? 4 : 3, skip = x ? 1 : 0;
    // Two rows of planes for one input row: the second shows any byte
    // written past the first.
    Plane k(pixels, 2, 1, 1, 0xFF), color(pixels, 2, size, 8);
    Convert(CreateRasterFormatRGBX32SepGray8,
            x ? CreateRasterFormatXRGB32K1 : CreateRasterFormatRGB24K1, band.band, &k, &color,
            Infos(1, 1, h, 1));
    bool anyBetween = false, allWhite = true;
    // Looks at each input pixel, also those that level 2 skips: a skipped pixel with W below 255
    // is enough to keep the K flag at 0.
    for (unsigned long j = 0; j < width; ++j) allWhite &= bytes[4 * j + 3] == 255;
    for (unsigned long j = 0; j < pixels; ++j) {
      const unsigned char* p = &bytes[4 * j * h];
      const unsigned w = p[3];
      // The K plane starts at 0xFF here, so a 0 bit proves that it was cleared. Pixel 10, for
      // example, is bit 5 of byte 1.
      const bool bit = (k.bytes[j / 8] >> (7 - j % 8)) & 1;
      EXPECT_EQ(bit, w == 0) << round << " " << j;
      const bool between = w != 0 && w != 255;
      anyBetween |= between;
      const int d = 255 - static_cast<int>(w);
      for (unsigned n = 0; n < 3; ++n) {
        const unsigned want = between ? (p[n] < d ? 0 : p[n] - d) : p[n];
        EXPECT_EQ(color.bytes[j * size + skip + n], want) << round << " " << j << " " << n;
      }
    }
    EXPECT_EQ(k.white[0], allWhite ? 0xFF : 0) << round;
    // The range starts right behind the last pixel of the first row, so it covers any padding
    // there as well as the second row.
    EXPECT_EQ(std::count(color.bytes.begin() + pixels * size, color.bytes.end(), 0xAA),
              color.bytes.end() - color.bytes.begin() - static_cast<long>(pixels * size))
        << round;
    EXPECT_EQ(std::count(k.bytes.begin() + (pixels + 7) / 8, k.bytes.end(), 0xFF),
              k.bytes.end() - k.bytes.begin() - static_cast<long>((pixels + 7) / 8))
        << round;
    // Rows that are white throughout are left out because their K bytes are cleared whole, spare
    // bits included, as the next test shows.
    if (!allWhite && pixels % 8) {
      // Bits past the row's end keep their value.
      const unsigned past = 0xFFu >> (pixels % 8);
      EXPECT_EQ(k.bytes[pixels / 8] & past, past) << round;
    }
    // A W between takes at least 1 off each component, so none can be 255 and the colour row
    // cannot be white. In other rows the flag depends on the random colours, so it is not checked.
    if (anyBetween) {
      EXPECT_EQ(color.white[0], 0) << round;
    }
  }
}

TEST(Extraction, BlackFromRGBWKeepsBitsPastTheRowAndMarksWhiteRows) {
  Input ink(10, 1, 4, std::vector<unsigned char>(40, 0));
  Plane k(10, 1, 1, 1, 0x00);
  k.bytes[1] = 0x15;  // bits past the row's end
  Convert(CreateRasterFormatRGBX32SepGray8, CreateRasterFormatRGB24K1, ink.band, &k, nullptr,
          Infos(1, 1, 1, 1));
  // Without a colour plane (K1 only) the K view is walked.
  EXPECT_EQ(k.bytes[0], 0xFF);
  // Pixels 8 and 9 set the top two bits and the 0x15 below them survives, giving 0xD5.
  EXPECT_EQ(k.bytes[1], 0xC0 | 0x15);
  std::vector<unsigned char> colored;
  for (int j = 0; j < 10; ++j) colored.insert(colored.end(), {1, 2, 3, 255});
  Input none(10, 1, 4, colored);
  Plane k2(10, 1, 1, 1, 0xFF), color(10, 1, 3, 8);
  Convert(CreateRasterFormatRGBX32SepGray8, CreateRasterFormatRGB24K1, none.band, &k2, &color,
          Infos(1, 1, 1, 1));
  EXPECT_EQ(k2.white[0], 0xFF);
  EXPECT_EQ(k2.bytes[0], 0);
  // A K row without ink is cleared by whole bytes, so the six bits past its end change too, unlike
  // in the inked row above.
  EXPECT_EQ(k2.bytes[1], 0);
  // The flags are set for each plane on its own: the K row is white, but the colours 1, 2, 3 are
  // not.
  EXPECT_EQ(color.white[0], 0);
  EXPECT_EQ(color.bytes[0], 1);
}

TEST(Extraction, K1OnlyFromRGBWWritesTheKRow) {
  std::vector<unsigned char> bytes;
  for (int j = 0; j < 9; ++j)
    bytes.insert(bytes.end(), {0, 0, 0, static_cast<unsigned char>(j % 2 ? 255 : 0)});
  Input in(9, 1, 4, bytes);
  Plane k(9, 1, 1, 1, 0x00);
  Convert(CreateRasterFormatRGBX32SepGray8, CreateRasterFormatK1, in.band, &k, nullptr,
          Infos(1, 1, 1, 1));
  // W is 0 at the even pixels, so the bits run 10101010 1, with pixel 8 in the top bit of the
  // second byte.
  EXPECT_EQ(k.bytes[0], 0xAA);
  EXPECT_EQ(k.bytes[1] & 0x80, 0x80);
}

// Given the extent of each input row, an extraction converts that part of
// the row alone into planes that are white elsewhere: the same planes as
// the whole rows give, and the pixels it wrote recorded.
TEST(Extraction, AnExtentConvertsItsPartAlone) {
  // k and color choose the planes handed to Convert. colorSize is the bytes per colour pixel, 0
  // for a pair without colour output.
  struct Pair {
    RasterFormatCreator input, output;
    unsigned components;
    bool k, color;
    unsigned colorSize;
  } pairs[] = {
      {CreateRasterFormatRGBX32SepGray8, CreateRasterFormatRGB24K1, 4, true, true, 3},
      {CreateRasterFormatRGBX32SepGray8, CreateRasterFormatXRGB32K1, 4, true, true, 4},
      {CreateRasterFormatRGB24, CreateRasterFormatRGB24, 3, false, true, 3},
      {CreateRasterFormatGray8, CreateRasterFormatK8, 1, true, false, 0},
  };
  std::mt19937 random(30);
  for (const Pair& pair : pairs)
    for (int round = 0; round < 200; ++round) {
      const unsigned long width = 1 + random() % 70,
                          h = pair.components == 4 ? 1 + random() % 2 : 1;
      const unsigned long pixels = (width + h - 1) / h;
      // Gray8 has 0 for white. In RGB24 and RGBW a white pixel is 255 in each byte, W included.
      const unsigned char white = pair.components == 1 ? 0 : 0xFF;
      // The range is half open and may be empty, when from equals to, or reach up to width.
      const unsigned long from = random() % (width + 1), to = from + random() % (width - from + 1);
      std::vector<unsigned char> bytes(width * pair.components, white);
      for (unsigned long b = from * pair.components; b < to * pair.components; ++b)
        bytes[b] = static_cast<unsigned char>(random() % 3 ? random() : white);
      Input band(width, 1, pair.components, bytes);
      std::vector<unsigned char> flag(1, 0);
      band.band.AttachWhiteInfoStorage(flag.data());
      const bool k8 = pair.components == 1;
      // Converts the band into fresh planes preset to white, K to 0 and colour to 0xFF, so that
      // what an extent leaves out already equals the result of the whole row. Both planes are
      // built even if the pair uses one; the other keeps its preset and compares equal.
      auto planes = [&](bool extents, std::vector<RowExtent>& wrote) {
        std::vector<Plane> p;
        p.emplace_back(pixels, 1, 1, k8 ? 8 : 1, 0x00);
        p.emplace_back(pixels, 1, pair.colorSize ? pair.colorSize : 1, 8, 0xFF);
        std::vector<RowExtent> in(1, RowExtent{from, to});
        if (extents) {
          band.band.AttachExtents(in.data());
          for (int n = 0; n < 2; ++n) p[n].band.AttachExtents(&wrote[n]);
        }
        Convert(pair.input, pair.output, band.band, pair.k ? &p[0] : nullptr,
                pair.color ? &p[1] : nullptr, Infos(h, 1, h, 1));
        // The array `in` dies with this call while the band lives on into the next run, so its
        // pointer has to be dropped here.
        band.band.AttachExtents(nullptr);
        return p;
      };
      // A from above its to marks an extent in which nothing was recorded; the check of `written`
      // below relies on this.
      std::vector<RowExtent> unused(2), wrote(2, RowExtent{~0ul, 0});
      const std::vector<Plane> whole = planes(false, unused);
      const std::vector<Plane> part = planes(true, wrote);
      for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(part[n].bytes, whole[n].bytes) << round << " plane " << n;
        EXPECT_EQ(part[n].white, whole[n].white) << round << " plane " << n;
        // What the part leaves out is white: it lies outside the pixels
        // the input's extent maps to.
        const bool written = wrote[n].from <= wrote[n].to;
        if (written && part[n].white[0] != 0xFF) {
          // The recorded range may be wider than needed, but not narrower. At level 2 an extent
          // from 3 to 8 holds the sampled columns 4 and 6, which are output pixels 2 and 3: (3 +
          // 1) / 2 = 2 and (8 + 1) / 2 = 4.
          EXPECT_LE(wrote[n].from, (from + h - 1) / h) << round << " plane " << n;
          EXPECT_GE(wrote[n].to, std::min(pixels, (to + h - 1) / h)) << round << " plane " << n;
          EXPECT_LE(wrote[n].to, pixels) << round << " plane " << n;
        }
      }
    }
}

TEST(Extraction, FactoryRegistrations) {
  auto& factory = AExtractionAlgorithmFactory::Instance();
  // Adding or dropping a registration changes this count, so the number has to move with it.
  EXPECT_EQ(factory.size(), 22u);
  ASharedObjectPtr<IRasterFormat> rgb(CreateRasterFormatRGB24()), k1(CreateRasterFormatK1()),
      gray(CreateRasterFormatGray8()), rgbw(CreateRasterFormatRGBX32SepGray8());
  // A pair without a registration gives null rather than an exception, so callers have to check
  // the result.
  EXPECT_EQ(factory.CreateExtractionAlgorithm(*rgb, *k1, true), nullptr);
  EXPECT_EQ(factory.CreateExtractionAlgorithm(*gray, *rgb, false), nullptr);
  ASharedObjectPtr<IExtractionAlgorithm> algorithm(
      factory.CreateExtractionAlgorithm(*rgbw, *k1, true));
  ASSERT_TRUE(algorithm);
  ASharedObjectPtr<IExtractionAlgorithm> copy(algorithm->Clone());
  EXPECT_TRUE(copy);
  // Gray8 into RGB24: no colour algorithm, the plane stays as it was.
  Input in(2, 1, 1, {5, 5});
  Plane color(2, 1, 3, 8);
  EXPECT_EQ(Convert(CreateRasterFormatGray8, CreateRasterFormatRGB24, in.band, nullptr, &color,
                    Infos(1, 1, 1, 1)),
            0u);
  EXPECT_EQ(color.bytes, std::vector<unsigned char>(6, 0xAA));
}

// A band of pure black and white pixels goes to K alone, and one pixel off by a single step sends
// the whole band to colour alone. The presets 0x11 and 0xAA show that the other plane is not
// touched. K has 0 for black and 255 for white here, the reverse of the Gray8 case.
TEST(Extraction, AlternateKPrintsEachBandInOneKind) {
  Input bw(2, 1, 3, {0, 0, 0, 255, 255, 255});
  Plane k(2, 1, 1, 8, 0x11), color(2, 1, 3, 8);
  Convert(CreateRasterFormatRGB24, CreateRasterFormatRGB24AltK8, bw.band, &k, &color,
          Infos(1, 1, 1, 1));
  EXPECT_EQ(k.bytes, (std::vector<unsigned char>{0, 255}));
  EXPECT_EQ(color.bytes, std::vector<unsigned char>(6, 0xAA));
  Input colored(2, 1, 3, {0, 0, 1, 255, 255, 255});
  Plane k2(2, 1, 1, 8, 0x11), color2(2, 1, 3, 8);
  Convert(CreateRasterFormatRGB24, CreateRasterFormatRGB24AltK8, colored.band, &k2, &color2,
          Infos(1, 1, 1, 1));
  EXPECT_EQ(k2.bytes, (std::vector<unsigned char>{0x11, 0x11}));
  EXPECT_EQ(color2.bytes, (std::vector<unsigned char>{0, 0, 1, 255, 255, 255}));
}

}  // namespace
