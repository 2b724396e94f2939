#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/RasterFixtures.h"

using orv_test::MemoryStream;
using orv_test::PageSpec;

namespace {

enum Input { kRGB, kRGBW, kGray, kRGB48 };

struct Layout {
  cups_cspace_t space;
  unsigned bitsPerColor, bitsPerPixel;
};
const Layout kLayouts[] = {{CUPS_CSPACE_RGB, 8, 24},
                           {CUPS_CSPACE_RGBW, 8, 32},
                           {CUPS_CSPACE_K, 8, 8},
                           {CUPS_CSPACE_RGB, 16, 48}};

struct Case {
  Input input;
  RasterFormatCreator output;
  unsigned width = 37, height = 300;
  unsigned marginTop = 0, marginLeft = 0, marginBottom = 0, marginRight = 0;
  unsigned topPadding = 0;  // rows, through the top extra skip
  double vScale = 1.0;      // colour vertical scaling
  double kScale = 0;        // black vertical scaling; 0: as colour
  unsigned bandHeightMax = 75, multiply = 1;
  bool skipWhite = true;
  bool compressed = true;
  bool carryWhite = true;  // white carried through the data source
  bool dallow = false;     // the Dallow filter at threshold 7
  unsigned threads = 0;    // the Dallow filter's pool; 0: the job's
  std::string Name() const {
    return "input " + std::to_string(input) + " scale " + std::to_string(vScale) + " max " +
           std::to_string(bandHeightMax) + " multiply " + std::to_string(multiply) + " window " +
           std::to_string(marginTop) + "/" + std::to_string(marginLeft) + "/" +
           std::to_string(marginBottom) + "/" + std::to_string(marginRight) + " top " +
           std::to_string(topPadding);
  }
};

// Input pixels with runs of white rows (white for the input: 0xFF, or 0 for
// black), now and then a row white but for one byte of its last pixel (for
// RGBW its red, or its W alone) and, for RGBW, every kind of W.
std::vector<unsigned char> MakePixels(const Case& c) {
  const Layout& layout = kLayouts[c.input];
  const unsigned pixelBytes = layout.bitsPerPixel / 8;
  const unsigned bpl = c.width * pixelBytes;
  std::vector<unsigned char> pixels(std::size_t{bpl} * c.height);
  const unsigned char white = c.input == kGray ? 0 : 0xFF;
  for (unsigned r = 0; r < c.height; ++r) {
    unsigned char* row = pixels.data() + std::size_t{r} * bpl;
    if ((r / 7) % 3 == 0) {
      std::memset(row, white, bpl);
      if (r % 7 == 3) {
        const bool w = c.input == kRGBW && r % 2 == 0;
        row[bpl - 1 - (c.input == kRGBW && !w ? 3 : 0)] ^= w ? 0xFF : 1;
      }
      continue;
    }
    for (unsigned x = 0; x < bpl; ++x) row[x] = static_cast<unsigned char>(r * 31 + x * 7);
    if (c.input == kRGBW) {
      static const unsigned char kW[] = {0, 255, 100, 200, 1, 254};
      for (unsigned x = 0; x < c.width; ++x) row[x * 4 + 3] = kW[(x + r) % 6];
      // Black rows: white colour, full black.
      if (r % 5 == 0)
        for (unsigned x = 0; x < c.width; ++x) {
          std::memset(row + x * 4, 0xFF, 3);
          row[x * 4 + 3] = 0;
        }
    }
  }
  return pixels;
}

struct Result {
  std::vector<std::vector<unsigned char>> main, black;
  ARasterInfo colorInfo, kInfo;
  std::uint32_t step = 1, topRows = 0;
  std::vector<RasterBand> bands;
};

Result RunPage(const Case& c, const std::vector<unsigned char>& pixels) {
  const Layout& layout = kLayouts[c.input];
  PageSpec spec;
  spec.width = c.width;
  spec.height = c.height;
  spec.colorSpace = layout.space;
  spec.bitsPerColor = layout.bitsPerColor;
  spec.bitsPerPixel = layout.bitsPerPixel;
  spec.pixels = pixels;
  MemoryStream raster(orv_test::WriteRaster({spec}, c.compressed));
  CUPS::ARasterPageJob job;
  job.inputResolution = PMResolution{72, 72};
  job.paperRect = job.pageRect = PMRect{0, 0, double(c.height), double(c.width)};
  job.clipContentByMargins = true;
  job.marginLimitRect = PMRect{double(c.marginTop), double(c.marginLeft), double(c.marginBottom),
                               double(c.marginRight)};
  job.extraSkip = PMRect{c.topPadding * 2400.0 / 72, 0, 0, 0};
  job.rgbScaling = PMResolution{1.0, c.vScale};
  job.kScaling = PMResolution{1.0, c.kScale > 0 ? c.kScale : c.vScale};
  job.bandHeightMax = c.bandHeightMax;
  job.bandHeightMultiply = c.multiply;
  job.canSkipWhiteSpace = c.skipWhite;
  job.performDallow = c.dallow;
  job.dallowSlope = 10000;  // threshold 7 at 72 dpi
  CUPS::ARasterPage page;
  page.Configure(job, c.output());
  page.Attach(raster.get());
  ARasterDataSourceImplCUPS source(&page);
  source.AllowCarryingWhite(c.carryWhite);
  std::unique_ptr<com_orv_cups_tessel1_util_1_0::AWorkerPool> pool;
  if (c.threads > 0) {
    pool = std::make_unique<com_orv_cups_tessel1_util_1_0::AWorkerPool>(c.threads);
    source.SetWorkers(pool.get());
  }
  Result result;
  if (!source.BeginPage(&page)) return result;
  result.colorInfo = source.GetRGBInfo();
  result.kInfo = source.GetKInfo();
  result.step = source.GetStep();
  result.topRows = source.GetTopPaddingRows();
  // The rows of a band flagged white are not to be read (they may hold
  // what earlier rows left): they are kept empty, and Check finds their
  // expected rows white.
  while (!source.AtEOF()) {
    for (const RasterBand& band : source.GetBandRef()->bands) {
      result.bands.push_back(band);
      const bool white = band.isWhite == 0xFF;
      for (unsigned r = 0; r < band.mainLines; ++r) {
        const unsigned char* row = band.mainData + r * band.mainRowBytes;
        if (white)
          result.main.emplace_back();
        else
          result.main.emplace_back(row, row + band.mainRowBytes);
      }
      for (unsigned r = 0; r < band.blackLines; ++r) {
        const unsigned char* row = band.blackData + r * band.blackRowBytes;
        if (white)
          result.black.emplace_back();
        else
          result.black.emplace_back(row, row + band.blackRowBytes);
      }
    }
  }
  source.EndPage(false);
  return result;
}

// The expected plane row for plane row i (rows of `v` input rows each).
std::vector<unsigned char> ExpectedRow(const Case& c, const std::vector<unsigned char>& pixels,
                                       const IRasterFormat& out, bool colorPlane,
                                       const ARasterInfo& info, unsigned v, unsigned topRows,
                                       std::size_t i) {
  const unsigned bits = info.GetPixelSizeInBits();
  const unsigned char filler = colorPlane ? out.GetWhiteFillerForColor() : out.GetWhiteFillerForK();
  std::vector<unsigned char> row(info.GetRowBytes(), bits == 1 ? 0 : filler);
  const std::size_t top = topRows / v;
  const unsigned clipHeight = c.height - c.marginTop - c.marginBottom;
  if (i < top || (i - top) * v >= clipHeight) return row;
  const unsigned inputRow = c.marginTop + static_cast<unsigned>(i - top) * v;
  const unsigned pixelBytes = kLayouts[c.input].bitsPerPixel / 8;
  const unsigned char* in = pixels.data() + std::size_t{inputRow} * c.width * pixelBytes;
  const bool blackOut = out.HasK() && out.GetKBitsPerPixel() == 1 && c.input == kRGBW;
  for (unsigned x = 0; x < info.GetWidth(); ++x) {
    const unsigned char* p = in + std::size_t{c.marginLeft + x} * pixelBytes;
    const unsigned at = info.GetLeftPadding() + x;
    if (colorPlane) {
      const unsigned size = bits / 8;
      unsigned char* o = row.data() + at * size;
      if (c.input == kGray) continue;  // no colour from black
      if (c.input == kRGB48) {
        std::memcpy(o, p, 6);
        continue;
      }
      unsigned char rgb[3] = {p[0], p[1], p[2]};
      if (c.input == kRGBW && blackOut && p[3] != 0 && p[3] != 255) {
        const unsigned d = 255 - p[3];
        for (auto& b : rgb) b = static_cast<unsigned char>(b < d ? 0 : b - d);
      }
      if (size == 4) {
        o[0] = 0xFF;
        std::memcpy(o + 1, rgb, 3);
      } else {
        std::memcpy(o, rgb, 3);
      }
    } else if (bits == 1) {
      if (c.input == kRGBW && p[3] == 0)
        row[at / 8] |= static_cast<unsigned char>(0x80 >> (at % 8));
    } else {
      if (c.input == kGray) row[at] = p[0];
      if (c.input == kRGB) row[at] = p[0];
    }
  }
  return row;
}

void Check(const Case& c) {
  SCOPED_TRACE(c.Name());
  const std::vector<unsigned char> pixels = MakePixels(c);
  const Result result = RunPage(c, pixels);
  IRasterFormat* out = c.output();
  const bool color = out->HasColor();
  const ARasterInfo& mainInfo = color ? result.colorInfo : result.kInfo;
  const unsigned v = mainInfo.GetVSubsamplingLevel();
  const unsigned clipHeight = c.height - c.marginTop - c.marginBottom;
  // Every content row is delivered, and at most a multiple of steps more.
  const std::size_t contentRows = (result.topRows + clipHeight + v - 1) / v;
  ASSERT_GE(result.main.size(), contentRows);
  EXPECT_LT(result.main.size() * v, result.topRows + clipHeight + result.step * c.multiply + 1);
  // A row of a white band: its expected row is one value throughout.
  const auto same = [](const std::vector<unsigned char>& row) {
    return row == std::vector<unsigned char>(row.size(), row.empty() ? 0 : row.front());
  };
  for (std::size_t i = 0; i < result.main.size(); ++i) {
    const auto expected = ExpectedRow(c, pixels, *out, color, mainInfo, v, result.topRows, i);
    if (result.main[i].empty())
      ASSERT_TRUE(same(expected)) << "main row " << i << " is in a white band";
    else
      ASSERT_EQ(result.main[i], expected) << "main row " << i;
  }
  if (color && out->HasK()) {
    ASSERT_EQ(result.black.size() * result.kInfo.GetVSubsamplingLevel(), result.main.size() * v);
    for (std::size_t i = 0; i < result.black.size(); ++i) {
      const auto expected = ExpectedRow(c, pixels, *out, false, result.kInfo,
                                        result.kInfo.GetVSubsamplingLevel(), result.topRows, i);
      if (result.black[i].empty())
        ASSERT_TRUE(same(expected)) << "black row " << i << " is in a white band";
      else
        ASSERT_EQ(result.black[i], expected) << "black row " << i;
    }
  } else {
    EXPECT_TRUE(result.black.empty());
  }
  for (const RasterBand& band : result.bands) {
    EXPECT_LE(band.mainLines * v,
              std::max(c.bandHeightMax / result.step * result.step, result.step * c.multiply));
    EXPECT_EQ(band.mainLines * v % (result.step * c.multiply), 0u);
    if (!c.skipWhite) {
      EXPECT_EQ(band.isWhite, 0);
    }
  }
  out->Release();
}

TEST(DataSource, EveryInputIntoEveryOutputWithAnExtraction) {
  struct Pair {
    Input input;
    RasterFormatCreator output;
  } pairs[] = {
      {kRGB, CreateRasterFormatXRGB32},   {kRGB, CreateRasterFormatXRGB32K1},
      {kRGB, CreateRasterFormatRGB24},    {kRGB, CreateRasterFormatRGB24K1},
      {kRGB, CreateRasterFormatRGB24K8},  {kRGB, CreateRasterFormatK8},
      {kRGBW, CreateRasterFormatXRGB32},  {kRGBW, CreateRasterFormatXRGB32K1},
      {kRGBW, CreateRasterFormatRGB24},   {kRGBW, CreateRasterFormatRGB24K1},
      {kRGBW, CreateRasterFormatRGB24K8}, {kRGBW, CreateRasterFormatK1},
      {kGray, CreateRasterFormatK8},      {kGray, CreateRasterFormatRGB24K8},
      {kRGB48, CreateRasterFormatRGB48},
  };
  for (const Pair& pair : pairs) {
    for (bool compressed : {true, false}) {
      Case c;
      c.input = pair.input;
      c.output = pair.output;
      c.compressed = compressed;
      c.marginTop = 3;
      c.marginLeft = 2;
      c.marginBottom = 5;
      c.marginRight = 1;
      c.topPadding = 3;
      Check(c);
    }
  }
}

TEST(DataSource, PlanesOfDifferentResolutionsAndAWindowEndingEarly) {
  Case c;
  c.input = kGray;
  c.output = CreateRasterFormatRGB24K8;
  c.kScale = 0.5;
  Check(c);
  c.height = 400;
  c.marginBottom = 101;
  c.kScale = 1.0 / 3;
  Check(c);
  c.input = kRGBW;
  c.output = CreateRasterFormatXRGB32K1;
  c.vScale = 0.5;
  c.kScale = 0;
  Check(c);
}

TEST(DataSource, SlicingKeepsEveryRowForAnyBandGeometry) {
  for (unsigned max : {32u, 64u, 75u}) {
    for (unsigned multiply : {1u, 4u, 8u}) {
      for (double scale : {1.0, 0.5, 1.0 / 3}) {
        for (unsigned window : {0u, 1u}) {
          Case c;
          c.input = kRGBW;
          c.output = CreateRasterFormatXRGB32K1;
          c.bandHeightMax = max;
          c.multiply = multiply;
          c.vScale = scale;
          c.height = 301;
          if (window) {
            c.marginTop = 5;
            c.marginLeft = 3;
            c.marginBottom = 7;
            c.marginRight = 2;
            c.topPadding = 3;
          }
          Check(c);
          c.input = kRGB;
          c.output = CreateRasterFormatRGB24;
          c.skipWhite = window == 0;
          Check(c);
        }
      }
    }
  }
}

// Band lines and white flags of one 128-row page of a colour-only format.
std::vector<std::pair<unsigned, int>> Slices(unsigned max, unsigned multiply, unsigned firstInk,
                                             unsigned inkRows) {
  Case c;
  c.input = kRGB;
  c.output = CreateRasterFormatRGB24;
  c.height = 128;
  c.width = 4;
  c.bandHeightMax = max;
  c.multiply = multiply;
  std::vector<unsigned char> pixels(128 * 12, 0xFF);
  for (unsigned r = firstInk; r < firstInk + inkRows; ++r) pixels[r * 12] = 0;
  std::vector<std::pair<unsigned, int>> slices;
  for (const RasterBand& band : RunPage(c, pixels).bands)
    slices.emplace_back(band.mainLines, band.isWhite);
  return slices;
}

TEST(DataSource, WhiteRunsBecomeWhiteBands) {
  typedef std::vector<std::pair<unsigned, int>> S;
  EXPECT_EQ(Slices(75, 1, 60, 10), (S{{60, 255}, {10, 0}, {58, 255}}));
  EXPECT_EQ(Slices(32, 1, 60, 10), (S{{32, 255}, {28, 255}, {10, 0}, {32, 255}, {26, 255}}));
  // Multiply 4: the ink run is delivered in whole multiples; the two steps
  // left over take two white steps with them into a band that is not white.
  EXPECT_EQ(Slices(75, 4, 60, 10), (S{{60, 255}, {8, 0}, {4, 0}, {56, 255}}));
  // Ink ending the page: completed with white rows to the multiple.
  EXPECT_EQ(Slices(128, 4, 118, 10), (S{{116, 255}, {12, 0}}));
}

TEST(DataSource, TopPaddingIsRoundedToTheStep) {
  Case c;
  c.input = kRGB;
  c.output = CreateRasterFormatRGB24;
  c.topPadding = 37;
  c.vScale = 0.5;
  c.height = 60;
  const Result result = RunPage(c, MakePixels(c));
  EXPECT_EQ(result.step, 2u);
  EXPECT_EQ(result.topRows, 38u);
  ASSERT_GE(result.main.size(), 19u);
  for (unsigned i = 0; i < 19; ++i)
    EXPECT_EQ(result.main[i], std::vector<unsigned char>(result.main[i].size(), 0xFF));
  Check(c);
}

TEST(DataSource, BlackOnlyFormatsUseTheMainFields) {
  Case c;
  c.input = kGray;
  c.output = CreateRasterFormatK8;
  const Result result = RunPage(c, MakePixels(c));
  ASSERT_FALSE(result.bands.empty());
  for (const RasterBand& band : result.bands) {
    EXPECT_EQ(band.mainBitsPerPixel, 8u);
    EXPECT_EQ(band.blackLines, 0u);
    EXPECT_EQ(band.blackData, nullptr);
    EXPECT_EQ(band.blackWidth, 0u);
  }
}

TEST(DataSource, AlternateKBandsAreBlackOrColour) {
  for (bool bw : {true, false}) {
    Case c;
    c.input = kRGB;
    c.output = CreateRasterFormatRGB24AltK8;
    c.height = 10;
    c.width = 4;
    std::vector<unsigned char> pixels(10 * 12, bw ? 0 : 40);
    const Result result = RunPage(c, pixels);
    ASSERT_EQ(result.main.size(), 10u);
    EXPECT_EQ(result.main[0], std::vector<unsigned char>(12, bw ? 0xFF : 40));
    EXPECT_EQ(result.black[0], std::vector<unsigned char>(4, bw ? 0 : 0xFF));
  }
}

// A 600 dpi job on a small page with the Dallow filter at threshold 6.
CUPS::ARasterPageJob DallowJob() {
  CUPS::ARasterPageJob job;
  job.inputResolution = PMResolution{600, 600};
  job.paperRect = job.pageRect = PMRect{0, 0, 8 * 72 / 600.0, 16 * 72 / 600.0};
  job.performDallow = true;
  job.dallowSlope = 1000;  // threshold 6
  return job;
}

TEST(DataSource, DallowSmoothsColourRowsAndLeavesWhiteGroups) {
  PageSpec spec;
  spec.width = 16;
  spec.height = 8;
  spec.pixels.assign(16 * 8 * 3, 0xFF);
  for (unsigned r = 4; r < 8; ++r)
    for (unsigned x = 0; x < 16; ++x) {
      spec.pixels[(r * 16 + x) * 3] = static_cast<unsigned char>(100 + (x & 1));
      spec.pixels[(r * 16 + x) * 3 + 1] = 100;
      spec.pixels[(r * 16 + x) * 3 + 2] = 100;
    }
  MemoryStream raster(orv_test::WriteRaster({spec}, true));
  CUPS::ARasterPageJob job = DallowJob();
  CUPS::ARasterPage page;
  page.Configure(job, CreateRasterFormatRGB24());
  page.Attach(raster.get());
  ARasterDataSourceImplCUPS source(&page);
  ASSERT_TRUE(source.BeginPage(&page));
  EXPECT_TRUE(source.HasDallowFilter());
  std::vector<RasterBand> bands = source.GetBandRef()->bands;
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].isWhite, 0xFF);  // its rows are not to be read
  // Columns 100/101 merge into 2×2 blocks, rounding by bit 1 of the column.
  for (unsigned y = 0; y < 4; ++y)
    for (unsigned x = 0; x < 16; ++x)
      EXPECT_EQ(bands[1].mainData[y * 48 + x * 3], x % 4 < 2 ? 100 : 101) << x;
  source.EndPage(false);
}

// A white row in a group with near-white rows below it takes their average
// and is no longer white: its one-row band prints.  The white group above
// stays white.
TEST(DataSource, DallowRowMadeNonWhitePrints) {
  PageSpec spec;
  spec.width = 16;
  spec.height = 8;
  spec.pixels.assign(16 * 8 * 3, 0xFF);
  for (unsigned i = 5 * 16 * 3; i < spec.pixels.size(); i += 3) spec.pixels[i] = 250;
  MemoryStream raster(orv_test::WriteRaster({spec}, true));
  CUPS::ARasterPageJob job = DallowJob();
  job.bandHeightMax = 1;
  job.bandHeightMultiply = 1;
  CUPS::ARasterPage page;
  page.Configure(job, CreateRasterFormatRGB24());
  page.Attach(raster.get());
  ARasterDataSourceImplCUPS source(&page);
  ASSERT_TRUE(source.BeginPage(&page));
  std::vector<unsigned char> isWhite, firstRed;
  while (!source.AtEOF())
    for (const RasterBand& band : source.GetBandRef()->bands)
      for (std::uint32_t r = 0; r < band.mainLines; ++r) {
        isWhite.push_back(band.isWhite);
        if (band.isWhite != 0xFF) firstRed.push_back(band.mainData[r * band.mainRowBytes]);
      }
  source.EndPage(false);
  EXPECT_EQ(isWhite, (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_EQ(firstRed, (std::vector<unsigned char>{252, 252, 250, 250}));
}

// Rows whose content lies at the start, the end, the middle, both ends or
// all over (or nowhere), their extents changing from row to row and band to
// band, in pairs of equal rows (repeated rows of the stream); content
// pixels near white, which the Dallow filter merges with their neighbours,
// and for RGBW rows of black alone and of colour alone.
std::vector<unsigned char> WhiteRunPixels(const Case& c) {
  const Layout& layout = kLayouts[c.input];
  const unsigned size = layout.bitsPerPixel / 8, w = c.width;
  std::vector<unsigned char> pixels(std::size_t{w} * size * c.height, c.input == kGray ? 0 : 0xFF);
  for (unsigned r = 0; r < c.height; ++r) {
    const unsigned pair = r / 2;
    unsigned char* row = pixels.data() + std::size_t{r} * w * size;
    // Of the RGBW rows, every third pair is black alone (its colour white),
    // every third colour alone (W white).
    const bool blackAlone = c.input == kRGBW && pair % 3 == 0;
    const bool colourAlone = c.input == kRGBW && pair % 3 == 1;
    auto content = [&](unsigned from, unsigned to) {
      for (unsigned x = from; x < to && x < w; ++x)
        for (unsigned b = 0; b < size; ++b)
          row[x * size + b] =
              static_cast<unsigned char>(c.input == kGray ? 1 + (x + pair) % 9
                                         : b == 3     ? (colourAlone ? 255 : (x + pair) % 3 * 120)
                                         : blackAlone ? 0xFF
                                                      : 252 + (x + b + pair) % 3);
    };
    switch ((pair * 5 + pair / 40) % 7) {
      case 0:  // white
        break;
      case 1:
        content(0, w);
        break;
      case 2:
        content(w / 3, 2 * w / 3);
        break;
      case 3:
        content(0, w / 4);
        break;
      case 4:
        content(3 * w / 4, w);
        break;
      case 5:  // white in the middle
        content(0, 10);
        content(w - 10, w);
        break;
      case 6:
        content(w / 2, w / 2 + 1);
        break;
    }
  }
  return pixels;
}

// White carried through the data source, with the Dallow filter on four
// threads, gives the bands of the plain road on one: the same flags and
// heights, and the same bytes in every printed row, for rows white at their
// start, end, middle or throughout, with and without the filter, with
// printed bands that hold white rows.
TEST(DataSource, WhiteCarriedThroughGivesTheBandsOfThePlainRoad) {
  struct Pair {
    Input input;
    RasterFormatCreator output;
  } pairs[] = {
      {kRGB, CreateRasterFormatRGB24},    {kRGBW, CreateRasterFormatRGB24K1},
      {kRGB, CreateRasterFormatXRGB32K1}, {kRGBW, CreateRasterFormatXRGB32K1},
      {kRGB, CreateRasterFormatRGB24K8},  {kGray, CreateRasterFormatK8},
      {kRGB48, CreateRasterFormatRGB48},
  };
  for (const Pair& pair : pairs)
    for (const bool dallow : {false, true})
      for (const unsigned multiply : {1u, 8u}) {
        Case c;
        c.input = pair.input;
        c.output = pair.output;
        c.width = 150;
        c.height = 400;
        c.marginTop = 3;  // bands of the filter that end inside a group of four
        c.marginLeft = 3;
        c.marginRight = 2;
        c.multiply = multiply;
        c.bandHeightMax = 64;
        c.dallow = dallow;
        SCOPED_TRACE(c.Name() + (dallow ? " dallow" : ""));
        const std::vector<unsigned char> pixels = WhiteRunPixels(c);
        c.threads = 4;
        const Result carried = RunPage(c, pixels);
        c.carryWhite = false;
        c.threads = 1;
        const Result plain = RunPage(c, pixels);
        ASSERT_EQ(carried.bands.size(), plain.bands.size());
        for (std::size_t b = 0; b < plain.bands.size(); ++b) {
          EXPECT_EQ(carried.bands[b].isWhite, plain.bands[b].isWhite) << "band " << b;
          EXPECT_EQ(carried.bands[b].mainLines, plain.bands[b].mainLines) << "band " << b;
        }
        ASSERT_EQ(carried.main.size(), plain.main.size());
        for (std::size_t i = 0; i < plain.main.size(); ++i)
          ASSERT_EQ(carried.main[i], plain.main[i]) << "main row " << i;
        ASSERT_EQ(carried.black.size(), plain.black.size());
        for (std::size_t i = 0; i < plain.black.size(); ++i)
          ASSERT_EQ(carried.black[i], plain.black[i]) << "black row " << i;
      }
}

}  // namespace
