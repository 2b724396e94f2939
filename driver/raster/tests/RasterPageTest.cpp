/*
 * Builds raster streams in memory, reads them through CUPS::ARasterPage and checks the bands,
 * geometry, error texts and dump that come out. Tests that read rows keep one order: Configure
 * with a job, Attach a stream, BeginPage, FillNextBand until a band says it is last, then EndPage.
 * BeginPage returns false when there is no page to read and throws when it refuses one, while
 * missing rows are reported only by EndPage. WholePage makes the plain job that several geometry
 * tests then alter.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "driver/raster/ARasterPage.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "platform/orvutils/AOrvException.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/RasterFixtures.h"

namespace util = com_orv_cups_tessel1_util_1_0;
using orv_test::MemoryStream;
using orv_test::PageSpec;
using orv_test::WriteRaster;
using CUPS::operator<<;

namespace {

// A job whose content is the whole raster of `width` × `height` pixels at
// 72 dpi: clip = the raster, no padding.
CUPS::ARasterPageJob WholePage(double width, double height) {
  CUPS::ARasterPageJob job;
  job.inputResolution = PMResolution{72, 72};
  // PMRect lists top, left, bottom, right, so height comes before width. At 72 dpi a point is a
  // pixel, which lets the tests give sizes in pixels.
  job.paperRect = job.pageRect = PMRect{0, 0, height, width};
  return job;
}

// Holds a stream and a page already configured for the first spec's size and attached, so that a
// test can go straight to BeginPage. The default cut, the largest size_t, leaves the stream whole.
struct Reader {
  explicit Reader(const std::vector<PageSpec>& pages, bool compressed = true,
                  std::size_t cut = static_cast<std::size_t>(-1))
      : raster(WriteRaster(pages, compressed, cut)) {
    page.Configure(WholePage(pages[0].width, pages[0].height), CreateRasterFormatRGB24());
    page.Attach(raster.get());
  }
  // Declared before page so that it is destroyed after it: page is attached to this stream and
  // must not outlive it.
  MemoryStream raster;
  CUPS::ARasterPage page;
};

// The expected positions are 0 for the first band, 1 for one in the middle, 2 for the last and 3
// for a band that is the whole page. So 300 rows give 128 + 128 + 44 at 0, 1, 2, and 129 rows give
// 128 + 1 at 0, 2.
TEST(RasterPage, BandsOfAtMost128RowsWithTheirPositions) {
  struct Case {
    unsigned height;
    std::vector<unsigned> rows, positions;
  } cases[] = {{300, {128, 128, 44}, {0, 1, 2}},
               {100, {100}, {3}},
               {128, {128}, {3}},
               {129, {128, 1}, {0, 2}}};
  for (bool compressed : {true, false}) {
    for (const Case& c : cases) {
      PageSpec spec;
      spec.height = c.height;
      Reader reader({spec}, compressed);
      ASSERT_TRUE(reader.page.BeginPage());
      EXPECT_EQ(reader.page.GetCurrentPageNo(), 1);
      EXPECT_EQ(reader.page.GetInputRasterFormat()->GetPixelFormat(), kPixelFormatRGB24);
      std::vector<unsigned char> expected = orv_test::PagePixels(spec);
      // Counts rows over the whole page, not within a band, because expected holds the page in one
      // piece. A row is 8 pixels of 3 bytes, hence the 24 below.
      unsigned row = 0;
      for (std::size_t b = 0; b < c.rows.size(); ++b) {
        ARasterBand band;
        reader.page.FillNextBand(band);
        EXPECT_EQ(band.GetHeight(), c.rows[b]);
        EXPECT_EQ(band.GetPosition(), c.positions[b]);
        for (unsigned r = 0; r < band.GetHeight(); ++r, ++row)
          ASSERT_EQ(0, std::memcmp(band.GetBytesPtr(r), expected.data() + row * 24, 24));
      }
      EXPECT_EQ(reader.page.GetLinesLeft(), 0u);
      EXPECT_NO_THROW(reader.page.EndPage());
      // The stream holds one page, so a second BeginPage reports the end by returning false,
      // without throwing.
      EXPECT_FALSE(reader.page.BeginPage());
    }
  }
}

// Turns the outcome of reading a page into text: "no page" when BeginPage returns false, "read"
// when the page ends normally, otherwise the exception's message. This lets a table of cases
// compare plain strings.
std::string BeginPageMessage(const PageSpec& spec, std::size_t cut = static_cast<std::size_t>(-1),
                             bool compressed = true) {
  Reader reader({spec}, compressed, cut);
  try {
    if (!reader.page.BeginPage()) return "no page";
    ARasterBand band;
    // A band has to be filled before IsLast can be asked, so the test stands at the end of the
    // loop.
    do {
      reader.page.FillNextBand(band);
    } while (!band.IsLast());
    reader.page.EndPage();
    return "read";
  } catch (const util::AOrvException& e) {
    return e.what();
  }
}

// All the cases but the last fail on their layout. The last has an accepted layout, 8-bit chunked
// RGB, so its message comes from the size check instead. A bytesPerLine of 0 leaves the figure to
// be worked out: 1000001 pixels × 3 bytes = 3000003, as the message shows.
TEST(RasterPage, RefusedInputs) {
  struct Case {
    const char* name;
    cups_cspace_t space;
    cups_order_t order;
    unsigned bitsPerColor, bitsPerPixel, width, bytesPerLine;
    const char* message;
  } cases[] = {
      {"K 1-bit", CUPS_CSPACE_K, CUPS_ORDER_CHUNKED, 1, 1, 16, 0,
       "Page 1: unsupported raster layout (color space CUPS_CSPACE_K, color order "
       "CUPS_ORDER_CHUNKED, 1 bits per color, 1 bits per pixel)"},
      {"K 16-bit", CUPS_CSPACE_K, CUPS_ORDER_CHUNKED, 16, 16, 8, 0,
       "Page 1: unsupported raster layout (color space CUPS_CSPACE_K, color order "
       "CUPS_ORDER_CHUNKED, 16 bits per color, 16 bits per pixel)"},
      {"planar", CUPS_CSPACE_RGB, CUPS_ORDER_PLANAR, 8, 8, 8, 0,
       "Page 1: unsupported raster layout (color space CUPS_CSPACE_RGB, color order "
       "CUPS_ORDER_PLANAR, 8 bits per color, 8 bits per pixel)"},
      {"banded", CUPS_CSPACE_RGB, CUPS_ORDER_BANDED, 8, 8, 8, 0,
       "Page 1: unsupported raster layout (color space CUPS_CSPACE_RGB, color order "
       "CUPS_ORDER_BANDED, 8 bits per color, 8 bits per pixel)"},
      {"CMYK", CUPS_CSPACE_CMYK, CUPS_ORDER_CHUNKED, 8, 32, 8, 0,
       "Page 1: unsupported raster layout (color space CUPS_CSPACE_CMYK, color order "
       "CUPS_ORDER_CHUNKED, 8 bits per color, 32 bits per pixel)"},
      {"sRGB", static_cast<cups_cspace_t>(19), CUPS_ORDER_CHUNKED, 8, 24, 8, 0,
       "Page 1: unsupported raster layout (color space CUPS_CSPACE_UNKNOWN_19, color order "
       "CUPS_ORDER_CHUNKED, 8 bits per color, 24 bits per pixel)"},
      {"AdobeRGB", static_cast<cups_cspace_t>(20), CUPS_ORDER_CHUNKED, 8, 24, 8, 0,
       "Page 1: unsupported raster layout (color space CUPS_CSPACE_UNKNOWN_20, color order "
       "CUPS_ORDER_CHUNKED, 8 bits per color, 24 bits per pixel)"},
      {"RGB 8/32", CUPS_CSPACE_RGB, CUPS_ORDER_CHUNKED, 8, 32, 8, 0,
       "Page 1: unsupported raster layout (color space CUPS_CSPACE_RGB, color order "
       "CUPS_ORDER_CHUNKED, 8 bits per color, 32 bits per pixel)"},
      {"too wide", CUPS_CSPACE_RGB, CUPS_ORDER_CHUNKED, 8, 24, 1000001, 0,
       "Page 1: raster header sizes out of range (width 1000001, height 2, 24 bits per "
       "pixel, 3000003 bytes per line)"},
  };
  for (const Case& c : cases) {
    PageSpec spec;
    spec.colorSpace = c.space;
    spec.order = c.order;
    spec.bitsPerColor = c.bitsPerColor;
    spec.bitsPerPixel = c.bitsPerPixel;
    spec.width = c.width;
    // The height appears in the "too wide" message, so the two must change together.
    spec.height = 2;
    spec.bytesPerLine = c.bytesPerLine;
    EXPECT_EQ(BeginPageMessage(spec), c.message) << c.name;
  }
}

TEST(RasterPage, LimitsAreInclusive) {
  PageSpec spec;
  spec.width = 1000;
  spec.height = 1;
  // A row is 1000 × 3 = 3000 bytes. A limit of 3000 lets it through and 2999 refuses it, while
  // width and height stay exactly at their own limits in both rounds.
  for (unsigned limit : {3000u, 2999u}) {
    CUPS::ARasterPageLimits limits;
    limits.maxBytesPerLine = limit;
    limits.maxWidth = 1000;
    limits.maxHeight = 1;
    Reader reader({spec});
    reader.page.SetLimits(limits);
    if (limit == 3000) {
      EXPECT_TRUE(reader.page.BeginPage());
    } else {
      EXPECT_THROW(reader.page.BeginPage(), util::AOrvBadParameterException);
    }
  }
}

TEST(RasterPage, WrongBytesPerLineIsRefusedByTheRasterLibrary) {
  // libcups refuses the header itself: no page is read.
  PageSpec spec;
  // The 8 RGB pixels of a row fill 24 bytes, and 25 is not a whole number of 3-byte pixels.
  spec.bytesPerLine = 25;
  // (Written uncompressed: libcups's compressing writer reads such rows
  // past their end.)
  EXPECT_EQ(BeginPageMessage(spec, static_cast<std::size_t>(-1), false), "no page");
}

TEST(RasterPage, APageCutShortDeliversItsRowsThenFails) {
  PageSpec spec;
  spec.height = 300;
  // Uncompressed rows all have the same length, so what precedes them is the total less 300 × 24
  // bytes. The Reader below must write uncompressed too, or the cut would fall elsewhere.
  std::vector<unsigned char> whole = WriteRaster({spec}, false);
  // The header and 200 rows of 24 bytes.
  const std::size_t header = whole.size() - 300 * 24;
  // The 5 extra bytes begin row 201. An incomplete row must not be counted, so the rows delivered
  // stay at 200.
  Reader reader({spec}, false, header + 200 * 24 + 5);
  ASSERT_TRUE(reader.page.BeginPage());
  unsigned rows = 0;
  ARasterBand band;
  do {
    reader.page.FillNextBand(band);
    // The bands hold 128 + 72 rows. The short one must still say it is the last, or this loop
    // would not end.
    rows += static_cast<unsigned>(band.GetHeight());
  } while (!band.IsLast());
  EXPECT_EQ(rows, 200u);
  try {
    reader.page.EndPage();
    // Reached only when EndPage does not throw.
    FAIL();
  } catch (const util::AOrvInternalException& e) {
    EXPECT_STREQ(e.what(), "Page 1: raster ended after 200 of 300 rows");
  }
}

// In this table 0xFF00 stands for a layout with no input format, for which
// ConvertCUPSInputRasterFormat must return null. Color order and depth count as well as color
// space: RGBW 8/32 is 64 when chunked and 0xFF00 when planar.
TEST(RasterPage, InputFormatTable) {
  struct Case {
    cups_cspace_t space;
    cups_order_t order;
    unsigned bpc, bpp;
    std::uint32_t format;
  } cases[] = {
      {CUPS_CSPACE_K, CUPS_ORDER_CHUNKED, 8, 8, 2},
      {CUPS_CSPACE_RGB, CUPS_ORDER_CHUNKED, 8, 24, 8},
      {CUPS_CSPACE_RGB, CUPS_ORDER_CHUNKED, 16, 48, 256},
      {CUPS_CSPACE_RGBW, CUPS_ORDER_CHUNKED, 8, 32, 64},
      {CUPS_CSPACE_RGBW, CUPS_ORDER_CHUNKED, 16, 64, 512},
      {CUPS_CSPACE_RGBW, CUPS_ORDER_PLANAR, 8, 32, 0xFF00},
      {CUPS_CSPACE_K, CUPS_ORDER_CHUNKED, 1, 1, 0xFF00},
      {CUPS_CSPACE_W, CUPS_ORDER_CHUNKED, 8, 8, 0xFF00},
  };
  for (const Case& c : cases) {
    cups_page_header_t header{};
    header.cupsColorSpace = c.space;
    header.cupsColorOrder = c.order;
    header.cupsBitsPerColor = c.bpc;
    header.cupsBitsPerPixel = c.bpp;
    EXPECT_EQ(CUPS::GetCUPSInputPixelFormat(header), c.format) << c.space << " " << c.bpp;
    IRasterFormat* format = CUPS::ConvertCUPSInputRasterFormat(header);
    EXPECT_EQ(format != nullptr, c.format != 0xFF00);
    if (format) format->Release();
  }
}

// Color spaces are global C enums, so argument-dependent lookup does not search namespace CUPS.
// The using-declaration at the top of the file brings in the operator that prints names; without
// it the number would be printed.
std::string Name(cups_cspace_t value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The values sit at the edges of the named ranges: 31 and 47 lie just outside the ICC spaces 32 to
// 46, and 48 starts the device spaces.
TEST(RasterPage, HeaderDump) {
  EXPECT_EQ(Name(static_cast<cups_cspace_t>(32)), "CUPS_CSPACE_ICC1");
  EXPECT_EQ(Name(static_cast<cups_cspace_t>(46)), "CUPS_CSPACE_ICCF");
  EXPECT_EQ(Name(static_cast<cups_cspace_t>(19)), "CUPS_CSPACE_UNKNOWN_19");
  EXPECT_EQ(Name(static_cast<cups_cspace_t>(31)), "CUPS_CSPACE_UNKNOWN_31");
  EXPECT_EQ(Name(static_cast<cups_cspace_t>(17)), "CUPS_CSPACE_RGBW");
  EXPECT_EQ(Name(static_cast<cups_cspace_t>(18)), "CUPS_CSPACE_SW");
  EXPECT_EQ(Name(static_cast<cups_cspace_t>(47)), "CUPS_CSPACE_UNKNOWN_47");
  EXPECT_EQ(Name(static_cast<cups_cspace_t>(48)), "CUPS_CSPACE_DEVICE1");
  std::ostringstream jog;
  jog << static_cast<cups_jog_t>(9);
  EXPECT_EQ(jog.str(), "CUPS_JOG_UNKNOWN_9");
  cups_page_header_t header{};
  // The two resolutions differ, so that a dump with the axes swapped would fail.
  header.HWResolution[0] = 600;
  header.HWResolution[1] = 300;
  header.Margins[0] = 1;
  header.Margins[1] = 2;
  header.cupsWidth = 10;
  header.cupsColorSpace = CUPS_CSPACE_RGB;
  header.Duplex = CUPS_TRUE;
  std::ostringstream out;
  out << header;
  const std::string text = out.str();
  // Each line is searched for by itself, so their order is not checked. The dots in the Margins
  // line are literal text.
  for (const char* line :
       {"HW Resolution:    600x300(dpi)\n", "Margins:          (1, 2) - (..., ...)\n",
        "cupsWidth:        10(pixels)\n", "cupsColorSpace:   CUPS_CSPACE_RGB\n",
        "Duplex:           CUPS_TRUE\n", "Advance Distance: 0 (pt)\n",
        "Imaging Box:      (0, 0) - (0, 0)\n", "Media Weight:     0(g/m^2)\n",
        "cupsRowStep:      0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.substr(0, 18), "Media Class:      ");
  // The count of line ends changes when a field is added to the dump or dropped from it.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 39);
}

// Returns the page so that BeginPage can be chained. The page stays attached to raster, which the
// caller must keep alive while reading.
CUPS::ARasterPage& Constrained(CUPS::ARasterPage& page, const CUPS::ARasterPageJob& job,
                               MemoryStream& raster) {
  page.Configure(job, CreateRasterFormatRGB24());
  page.Attach(raster.get());
  return page;
}

TEST(RasterPage, PageConstraints) {
  // Content 110 points wide at 72 dpi on a raster 100 pixels wide: centred,
  // clip.left −5 moves into the padding.
  PageSpec narrow;
  narrow.width = 100;
  narrow.height = 200;
  MemoryStream raster(WriteRaster({narrow}, true));
  CUPS::ARasterPageJob job = WholePage(110, 200);
  CUPS::ARasterPage page;
  ASSERT_TRUE(Constrained(page, job, raster).BeginPage());
  EXPECT_DOUBLE_EQ(page.GetClipRect().left, 0);
  EXPECT_DOUBLE_EQ(page.GetPaddingSizes().left, 5);
  EXPECT_DOUBLE_EQ(page.GetClipRect().right, 100);
  // The right edge is taken from where the content starts, −5 + 110 − 100:
  // padding and raster together stay as wide as the content.
  EXPECT_DOUBLE_EQ(page.GetPaddingSizes().right, 5);
  // 5 + 100 + 5 = 110, the width of the content.
  EXPECT_DOUBLE_EQ(page.GetPaddingSizes().left + 100 + page.GetPaddingSizes().right, 110);

  // Borderless, clipped by the margins: the overspray (0.1 inch each side,
  // 14.4 pixels in all) starts left of the raster; half of it goes to each
  // side, and the row is the content and its overspray, no wider.
  PageSpec full;
  full.width = 100;
  full.height = 200;
  MemoryStream bleed(WriteRaster({full}, true));
  CUPS::ARasterPageJob borderless = WholePage(100, 200);
  borderless.clipContentByMargins = true;
  // Given in 1/2400 inch as top, left, bottom, right: 240 / 2400 × 72 dpi = 7.2 pixels on the left
  // and on the right.
  borderless.overspraySizes = PMRect{0, 240, 0, 240};
  CUPS::ARasterPage oversprayed;
  ASSERT_TRUE(Constrained(oversprayed, borderless, bleed).BeginPage());
  EXPECT_DOUBLE_EQ(oversprayed.GetClipRect().left, 0);
  EXPECT_DOUBLE_EQ(oversprayed.GetClipRect().right, 100);
  EXPECT_DOUBLE_EQ(oversprayed.GetPaddingSizes().left, 7.2);
  EXPECT_DOUBLE_EQ(oversprayed.GetPaddingSizes().right, 7.2);

  // The back of a long-edge duplex sheet starts at the front's bottom
  // margin: 0.5 inch bottom, 0.25 inch top at 600 dpi grow the top padding
  // by 150 pixels.
  PageSpec sheet;
  sheet.width = 600;
  sheet.height = 6000;
  sheet.resolution = 600;
  sheet.duplex = 1;
  MemoryStream two(WriteRaster({sheet, sheet}, true));
  CUPS::ARasterPageJob duplex;
  duplex.inputResolution = PMResolution{600, 600};
  // 720 × 72 points are 10 × 1 inches, or 6000 × 600 pixels at 600 dpi: exactly the raster, so
  // size alone asks for no centring.
  duplex.paperRect = duplex.pageRect = PMRect{0, 0, 720, 72};
  // In points: 36 at the bottom less 18 at the top is 18 points, and 18 / 72 × 600 = 150 pixels.
  duplex.marginLimitRect = PMRect{18, 0, 36, 0};
  CUPS::ARasterPage back;
  Constrained(back, duplex, two);
  ASSERT_TRUE(back.BeginPage());
  // Kept now because GetPaddingSizes describes the current page. The front must then be read to
  // its last band and ended before BeginPage moves to the back.
  const double front = back.GetPaddingSizes().top;
  ARasterBand band;
  do {
    back.FillNextBand(band);
  } while (!band.IsLast());
  back.EndPage();
  ASSERT_TRUE(back.BeginPage());
  EXPECT_DOUBLE_EQ(back.GetPaddingSizes().top - front, 150);
}

TEST(RasterPage, PixelRectanglesRoundInward) {
  PageSpec spec;
  spec.width = 100;
  spec.height = 100;
  MemoryStream raster(WriteRaster({spec}, true));
  CUPS::ARasterPageJob job = WholePage(100, 100);
  job.clipContentByMargins = true;
  job.marginLimitRect = PMRect{10.5, 3.3, 20.2, 7.7};
  // At 72 dpi this is 10 / 2400 × 72 = 0.3 pixel at the top and 0.15 at the left.
  job.extraSkip = PMRect{10, 5, 0, 0};  // 1/2400 inch
  CUPS::ARasterPage page;
  ASSERT_TRUE(Constrained(page, job, raster).BeginPage());
  // Near edges round up and far edges down, so no pixel outside the margins gets in: 10.5 becomes
  // 11 and 3.3 becomes 4, while 100 − 20.2 = 79.8 becomes 79 and 100 − 7.7 = 92.3 becomes 92.
  PMRect clip = page.GetClippingRectInPixels(PMResolution{1, 1});
  EXPECT_DOUBLE_EQ(clip.top, 11);
  EXPECT_DOUBLE_EQ(clip.left, 4);
  EXPECT_DOUBLE_EQ(clip.bottom, 79);
  EXPECT_DOUBLE_EQ(clip.right, 92);
  // At half scale the top is 5.25, rounded up to 6, and the bottom 39.9, rounded down to 39.
  PMRect half = page.GetClippingRectInPixels(PMResolution{0.5, 0.5});
  EXPECT_DOUBLE_EQ(half.top, 6);
  EXPECT_DOUBLE_EQ(half.bottom, 39);
  PMRect padding = page.GetPaddingSizesInPixels(PMResolution{1, 1});
  EXPECT_DOUBLE_EQ(padding.top, 0);  // 0.3 rounds down
  EXPECT_DOUBLE_EQ(padding.left, 0);
}

TEST(RasterPage, RawDumpHoldsThePageBytes) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/rasterdumpXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer that getenv gave. Afterwards oldTmp only
  // tells whether the variable was set.
  std::string savedTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", folder, 1);
  setenv("ORV_DEBUG_DUMPS", "raw", 1);
  PageSpec spec;
  // 130 rows make two bands, 128 + 2, so the dump has to join them in one file.
  spec.height = 130;
  Reader reader({spec});
  CUPS::ARasterPageJob job = WholePage(spec.width, spec.height);
  job.jobId = 77;
  job.dumpRawImage = true;
  // Replaces the job the Reader set up, which has no job id and does not ask for a dump.
  reader.page.Configure(job, CreateRasterFormatRGB24());
  ASSERT_TRUE(reader.page.BeginPage());
  ARasterBand band;
  do {
    reader.page.FillNextBand(band);
  } while (!band.IsLast());
  reader.page.EndPage();
  unsetenv("ORV_DEBUG_DUMPS");
  // Later tests in this process see the same environment, so a variable that was unset is unset
  // again, not left empty.
  if (oldTmp) {
    setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  const std::string path =
      std::string(folder) + "/orv-" + std::to_string(getuid()) + "/orvrawdump/77(1)-8x130.3.raw";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  std::vector<unsigned char> dumped((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  // Equality with the bare pixels also shows that the file has no header of its own.
  EXPECT_EQ(dumped, orv_test::PagePixels(spec));
  std::filesystem::remove_all(folder);
}

// The expected values fit (slope × resolution × scale + intercept) / 100000, with results below 5
// giving 0: 1000 × 600 / 100000 = 6, an intercept of −100000 lowers that to 5, and a slope of 800
// gives 4.8 and so 0.
TEST(RasterPage, DallowThreshold) {
  struct Case {
    int slope, intercept;
    double resolution, scale;
    int threshold;
  } cases[] = {{1000, 0, 600, 1, 6},    {800, 0, 600, 1, 0},  {1000, -100000, 600, 1, 5},
               {1000, 0, 1200, 0.5, 6}, {500, 0, 1000, 1, 5}, {0, 0, 600, 1, 0}};
  for (const Case& c : cases) {
    CUPS::ARasterPageJob job;
    job.dallowSlope = c.slope;
    job.dallowIntercept = c.intercept;
    job.inputResolution = PMResolution{c.resolution, c.resolution};
    job.rgbScaling = PMResolution{c.scale, c.scale};
    CUPS::ARasterPage page;
    // The threshold depends on the job alone, so neither an output format nor a stream is given.
    page.Configure(job, nullptr);
    EXPECT_EQ(page.GetDallowThreshold(), c.threshold) << c.slope << " " << c.intercept;
  }
}

}  // namespace
