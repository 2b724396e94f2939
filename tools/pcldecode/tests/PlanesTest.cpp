// Halftoned streams decoded into their planes (hand-made streams in the
// framing of the halftoned planes), the statistics of pages, and the tool's
// --planes and --stats modes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLPlanes.h"
#include "tools/pcldecode/PCLStatistics.h"
#include "tools/pcldecode/tests/ToolRun.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using namespace std::string_literals;

// Two pages of four planes (K, C, M, Y) of 16 pixels.  Page 1: a band of
// two rows whose M plane goes uncompressed and Y compressed again, three
// blank rows, a band of one row; page 2: two blank rows only.
std::string const kBand1 =
    "\x1b*r1A\x1b*b2M"
    "3v\x01\xf0\x0f"            // K: a literal of 2
    "0v"                        // C: empty
    "\x1b*b0M\x1b*b2v\xaa\x55"  // M: as it is
    "\x1b*b2M\x1b*b2W\x00\xff"  // Y: FF, the zero byte after it not carried
    "3v\x01\x00\x80"
    "0v0v0W"
    "\x1b*rC"s;
std::string const kStream = std::string("\x1b*o4W\x0d\x03\x00\x00", 9) +  // data with digits
                            "\x1b*r1A\x1b*b2M" + kBand1 + "\x1b*p+3Y" +
                            "\x1b*r1A\x1b*b2M"
                            "2v\xff\xff"  // K: FF repeated twice
                            "0v0v0W\x1b*rC"
                            "\x1b*rC\x0c"
                            "\x1b*r1A\x1b*b2M\x1b*p+2Y\x1b*rC\x0c"s;

std::vector<pcldecode::PlanePage> Pages(const std::string& stream, std::size_t width) {
  std::vector<pcldecode::PlanePage> pages;
  pcldecode::ForEachPlanePage(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(),
                              width,
                              [&](const pcldecode::PlanePage& page) { pages.push_back(page); });
  return pages;
}

TEST(PlanesTest, TheFramingGivesEachPageItsPlanes) {
  const std::vector<pcldecode::PlanePage> pages = Pages(kStream, 16);
  ASSERT_EQ(pages.size(), 2u);
  const pcldecode::PlanePage& first = pages[0];
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(first.height, 6u);
  EXPECT_EQ(first.planeBytes, (std::vector<std::size_t>{2, 2, 2, 2}));
  ASSERT_EQ(first.planes.size(), 4u);
  EXPECT_EQ(first.planes[0], (Bytes{0xF0, 0x0F, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(first.planes[1], Bytes(12, 0));
  EXPECT_EQ(first.planes[2], (Bytes{0xAA, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(first.planes[3], (Bytes{0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(first.Dot(0, 3, 0));
  EXPECT_FALSE(first.Dot(0, 4, 0));
  EXPECT_EQ(pages[1].number, 2u);
  EXPECT_EQ(pages[1].height, 2u);
  EXPECT_TRUE(pages[1].planes.empty());

  // Without a width each plane is as long as its longest row.
  const std::vector<pcldecode::PlanePage> inferred = Pages(kStream, 0);
  ASSERT_EQ(inferred.size(), 2u);
  EXPECT_EQ(inferred[0].planeBytes, (std::vector<std::size_t>{2, 0, 2, 1}));
  EXPECT_EQ(inferred[0].planes[3], (Bytes{0xFF, 0, 0, 0, 0, 0}));
}

TEST(PlanesTest, BadStreamsAndWhatIsNoPlane) {
  struct Case {
    const char* name;
    std::string stream;
    std::size_t pages;  // when it decodes
    const char* error;  // else a part of the message
  } const cases[] = {
      {"a count outside a raster is text",
       "\x1b*b2M"
       "3v\x01\xf0\x0f\x0c",
       0, nullptr},
      {"a count after text is text", "\x1b*r1A\x1b*b2Mx3v\x01\xf0\x0f\x1b*rC\x0c", 1, nullptr},
      {"compression 3",
       "\x1b*r1A\x1b*b3M"
       "0W\x0c",
       0, "compression 3"},
      {"a plane longer than the width", "\x1b*r1A\x1b*b0M\x1b*b3W\x01\x02\x03\x0c", 0,
       "longer than 2"},
      {"method 2 data cut short",
       "\x1b*r1A\x1b*b2M"
       "2W\x05\x01\x0c",
       0, "method 2"},
      {"a move by no rows", "\x1b*r1A\x1b*p+Y\x0c", 0, "vertical move"},
  };
  for (const Case& c : cases) {
    try {
      const std::vector<pcldecode::PlanePage> pages = Pages(c.stream, 16);
      EXPECT_EQ(c.error, nullptr) << c.name;
      EXPECT_EQ(pages.size(), c.pages) << c.name;
      for (const auto& page : pages) EXPECT_TRUE(page.planes.empty()) << c.name;
    } catch (const pcldecode::DecodeError& error) {
      ASSERT_NE(c.error, nullptr) << c.name << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

// An 8 × 4 plane of bits and a 4 × 2 reference white except at (0, 0):
// the reference pixel (0, 0) covers plane pixels x 0-1, y 0-1.
TEST(StatisticsTest, DensityPerTileAndDotsOnWhite) {
  const Bytes plane = {0xC0, 0x80, 0x0F, 0x01};  // rows: 11000000 10000000 00001111 00000001
  pcldecode::InkPlane p;
  p.name = "K";
  p.width = 8;
  p.height = 4;
  p.data = plane.data();
  p.rowBytes = 1;
  pcldecode::WhiteReference reference{4, 2, std::vector<bool>(8, true)};
  reference.white[0] = false;

  pcldecode::PlaneStatistics const s = pcldecode::Measure(p, 4, &reference);
  EXPECT_EQ(s.columns, 2u);
  EXPECT_EQ(s.rows, 1u);
  EXPECT_EQ(s.density, (std::vector<double>{3.0 / 16, 5.0 / 16}));
  EXPECT_DOUBLE_EQ(s.mean, 8.0 / 32);
  EXPECT_EQ(s.whitePixels, 28u);
  EXPECT_EQ(s.dotsOnWhite, 5u);  // all but the three dots at x 0-1, y 0-1

  // A narrower last tile counts its own pixels; a contone channel counts ink.
  pcldecode::PlaneStatistics const narrow = pcldecode::Measure(p, 3);
  EXPECT_EQ(narrow.columns, 3u);
  EXPECT_EQ(narrow.rows, 2u);
  EXPECT_DOUBLE_EQ(narrow.density[2], 2.0 / 6);  // x 6-7, y 0-2: two dots
  EXPECT_DOUBLE_EQ(narrow.density[5], 1.0 / 2);  // x 6-7, y 3: one of two
  EXPECT_FALSE(narrow.whiteChecked);

  const Bytes pixels = {0xFF, 0x00, 0xFE, 0x7F, 0xFF, 0xFF};  // 2 RGB pixels
  pcldecode::InkPlane c{"B", 2, 1, pcldecode::InkPlane::kChannel, pixels.data(), 6, 3, 2, 1};
  EXPECT_DOUBLE_EQ(pcldecode::Measure(c, 64).mean, 0.0);  // FE: the bit not carried
  c.offset = 0;
  c.orMask = 0;
  EXPECT_DOUBLE_EQ(pcldecode::Measure(c, 64).mean, 128.0 / 510);

  // A row renderer's page: K, then R, G, B as ink.
  pcldecode::RowPage page;
  page.width = 2;
  page.height = 1;
  page.k = {0x40};
  page.rgb = pixels;
  std::vector<double> means;
  for (const pcldecode::InkPlane& plane : pcldecode::InkPlanes(page)) {
    means.push_back(pcldecode::Measure(plane, 64).mean);
  }
  EXPECT_EQ(means, (std::vector<double>{0.5, 128.0 / 510, 255.0 / 510, 0.0}));
}

using PlanesToolTest = pcldecode_test::ToolRun;

TEST_F(PlanesToolTest, PlanesGoToBitmapsAndStatisticsCheckTheWhite) {
  std::string output;
  ASSERT_EQ(Run(kStream, "--planes '" + fDir + "/planes' --width 16", output), 0);
  std::string expected;
  for (int p = 1; p <= 4; ++p) {
    expected += fDir + "/planes/page-1-plane-" + std::to_string(p) + ".pbm: 16x6 pixels\n";
  }
  EXPECT_EQ(output, expected);
  std::ifstream bitmap(fDir + "/planes/page-1-plane-1.pbm", std::ios::binary);
  std::string const k((std::istreambuf_iterator<char>(bitmap)), std::istreambuf_iterator<char>());
  EXPECT_EQ(k, std::string("P4\n16 6\n\xf0\x0f\x00\x80\0\0\0\0\0\0\xff\xff", 20));

  // Without the width each plane is as wide as its longest row; C has no
  // dot, so no width.
  ASSERT_EQ(Run(kStream, "--planes '" + fDir + "/planes'", output), 0);
  std::string const planes = fDir + "/planes/page-1-plane-";
  EXPECT_EQ(output, planes + "1.pbm: 16x6 pixels\n" + planes +
                        "2.pbm: empty, no dots sent (6 rows of 0 pixels)\n" + planes +
                        "3.pbm: 16x6 pixels\n" + planes + "4.pbm: 8x6 pixels\n");

  // A reference of 8 × 3 (half the resolution) white but for the left half
  // of its top row, which covers plane rows 0-1 and pixels 0-7: of K's 25
  // dots the 4 there are not on white, of M's 8 the 4 there.
  std::string pgm = "P5\n# reference\n8 3\n255\n";
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) pgm += (x < 4 && y < 1) ? '\x80' : '\xff';
  std::ofstream(fDir + "/white.pgm", std::ios::binary) << pgm;
  ASSERT_EQ(Run(kStream, "--stats --halftoned --width 16 --tile 8 --white '" + fDir + "/white.pgm'",
                output),
            3);
  EXPECT_EQ(output,
            "page 1 plane 1 size 16x6 tile 8 tiles 2x1 density 0.2604\n"
            "  row 0: 0.2500 0.2708\n"
            "page 1 plane 1 white 80 dots-on-white 21\n"
            "page 1 plane 2 size 16x6 tile 8 tiles 2x1 density 0.0000\n"
            "  row 0: 0.0000 0.0000\n"
            "page 1 plane 2 white 80 dots-on-white 0\n"
            "page 1 plane 3 size 16x6 tile 8 tiles 2x1 density 0.0833\n"
            "  row 0: 0.0833 0.0833\n"
            "page 1 plane 3 white 80 dots-on-white 4\n"
            "page 1 plane 4 size 16x6 tile 8 tiles 2x1 density 0.0833\n"
            "  row 0: 0.1667 0.0000\n"
            "page 1 plane 4 white 80 dots-on-white 0\n");

  // Without dots on white the status is 0; a bad reference is an error.
  std::string const clean =
      "\x1b*r1A\x1b*b2M"
      "2W\x00\x80\x1b*rC\x0c"s;
  EXPECT_EQ(Run(clean, "--stats --halftoned --width 16 --white '" + fDir + "/white.pgm'", output),
            0);
  std::ofstream(fDir + "/bad.pgm") << "P2\n1 1\n255\n0\n";
  EXPECT_EQ(Run(clean, "--stats --halftoned --white '" + fDir + "/bad.pgm'", output), 1);
  EXPECT_EQ(Run(clean, "--stats --tile 0", output), 2);
}

}  // namespace
