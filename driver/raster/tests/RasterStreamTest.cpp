// The page reader's own raster stream against the raster library: the same
// headers and pixels on streams the library writes, on hand-coded rows the
// library's writer never makes, on the fuzz seeds and on damaged streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "driver/raster/ARasterStream.h"
#include "driver/raster/tests/RasterStreamCompare.h"
#include "tests/support/RasterFixtures.h"

namespace {

using orv_test::CompareWithLibrary;
using orv_test::PageSpec;
using orv_test::WriteRaster;

constexpr std::size_t kSync = 4;
constexpr std::size_t kHeader = sizeof(cups_page_header2_t);

// Pixels with runs, literal stretches and rows repeated in pairs, so that
// every kind of coded run occurs.
std::vector<unsigned char> Picture(unsigned bpl, unsigned height) {
  std::vector<unsigned char> pixels(std::size_t{bpl} * height);
  for (unsigned row = 0; row < height; ++row)
    for (unsigned x = 0; x < bpl; ++x)
      pixels[std::size_t{row} * bpl + x] = static_cast<unsigned char>(
          (x / 40) % 2 ? (x * 7 + row / 2 * 13) : (x < bpl / 3 ? 0xFF : row / 2 * 5));
  return pixels;
}

// The stream as a reader of the other byte order sees it: the sync word
// and the first header's numbers reversed, the rest as it is (the second
// page's header then reads as another, to both readers alike).
void SwapByteOrder(std::vector<unsigned char>& bytes) {
  std::reverse(bytes.begin(), bytes.begin() + kSync);
  const std::size_t words = kSync + offsetof(cups_page_header2_t, AdvanceDistance);
  for (std::size_t i = 0; i < 81; ++i)
    std::reverse(bytes.begin() + words + 4 * i, bytes.begin() + words + 4 * i + 4);
}

// A page of 8-bit colours whose rows are the hand-coded `rows`, and a
// second page after it when `nextPage`.
std::vector<unsigned char> HandCodedPage(cups_cspace_t space, unsigned bitsPerPixel, unsigned width,
                                         unsigned height, const std::vector<unsigned char>& rows,
                                         bool nextPage) {
  PageSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colorSpace = space;
  spec.bitsPerColor = 8;
  spec.bitsPerPixel = bitsPerPixel;
  std::vector<unsigned char> page = WriteRaster({spec}, true);
  page.resize(kSync + kHeader);
  page.insert(page.end(), rows.begin(), rows.end());
  if (nextPage) {
    const std::vector<unsigned char> next = WriteRaster({spec}, true);
    page.insert(page.end(), next.begin() + kSync, next.end());
  }
  return page;
}

TEST(RasterStream, SamePixelsAsTheLibraryOverLayoutsCodingsAndWidths) {
  struct Layout {
    cups_cspace_t space;
    unsigned bitsPerColor, bitsPerPixel;
  };
  const Layout layouts[] = {{CUPS_CSPACE_K, 8, 8},     {CUPS_CSPACE_W, 8, 8},
                            {CUPS_CSPACE_RGB, 8, 24},  {CUPS_CSPACE_RGB, 16, 48},
                            {CUPS_CSPACE_RGBW, 8, 32}, {CUPS_CSPACE_RGBW, 16, 64},
                            {CUPS_CSPACE_CMYK, 8, 32}, {CUPS_CSPACE_K, 1, 1}};
  for (const Layout& layout : layouts)
    for (const bool compressed : {true, false})
      for (const unsigned width : {1u, 7u, 13u, 333u})
        for (const bool swapped : {false, true}) {
          PageSpec spec;
          spec.width = width;
          spec.height = 9;
          spec.colorSpace = layout.space;
          spec.bitsPerColor = layout.bitsPerColor;
          spec.bitsPerPixel = layout.bitsPerPixel;
          spec.pixels = Picture(orv_test::BytesPerLine(spec), spec.height);
          PageSpec second = spec;
          second.height = 3;
          second.pixels = Picture(orv_test::BytesPerLine(second), second.height);
          std::vector<unsigned char> bytes = WriteRaster({spec, second}, compressed);
          if (swapped) SwapByteOrder(bytes);
          SCOPED_TRACE(testing::Message()
                       << "space " << layout.space << ", " << layout.bitsPerPixel << " bits, width "
                       << width << ", compressed " << compressed << ", swapped " << swapped);
          EXPECT_EQ(CompareWithLibrary(bytes.data(), bytes.size()), "");
          // Cut inside the first page's rows and inside the second header.
          for (const std::size_t cut : {kSync + kHeader + 5, bytes.size() - 7})
            EXPECT_EQ(CompareWithLibrary(bytes.data(), cut), "") << "cut at " << cut;
        }
}

// Coded rows the library's writer does not make: white to the end of the
// row, runs and literals past the row's end, a row repeated past the page.
// One RGB row of 40 pixels: literals of 6, 10 and 11 pixels (18, 30 and
// 33 bytes) between runs of grey and of colour, then white to the end.
std::vector<unsigned char> ShortLiterals() {
  std::vector<unsigned char> row = {0};
  auto literal = [&](unsigned pixels, unsigned char first) {
    row.push_back(static_cast<unsigned char>(257 - pixels));
    for (unsigned n = 0; n < pixels * 3; ++n) row.push_back(static_cast<unsigned char>(first + n));
  };
  literal(6, 10);
  row.insert(row.end(), {2, 90, 90, 90});  // 3 grey pixels
  literal(10, 40);
  row.insert(row.end(), {3, 1, 2, 3});  // 4 colour pixels
  literal(11, 100);
  row.push_back(128);
  return row;
}

TEST(RasterStream, HandCodedRowsReadAsTheLibraryReadsThem) {
  struct Case {
    const char* name;
    cups_cspace_t space;
    unsigned bitsPerPixel, width, height;
    std::vector<unsigned char> rows;
  };
  const Case cases[] = {
      {"white to the end, RGB", CUPS_CSPACE_RGB, 24, 5, 1, {0, 0, 1, 2, 3, 128}},
      {"white to the end, K", CUPS_CSPACE_K, 8, 5, 1, {0, 0xFF, 9, 128}},
      {"run past the end", CUPS_CSPACE_RGB, 24, 3, 2, {0, 100, 1, 2, 3, 0, 2, 4, 5, 6}},
      {"literal past the end", CUPS_CSPACE_K, 8, 3, 2, {0, 0xFB, 1, 2, 3, 4, 5, 2, 7, 8}},
      {"row repeated past the page", CUPS_CSPACE_K, 8, 2, 2, {9, 1, 0x55}},
      {"long run of wide pixels",
       CUPS_CSPACE_RGBW,
       32,
       200,
       1,
       {0, 127, 1, 2, 3, 4, 71, 5, 6, 7, 8}},
      {"short literals", CUPS_CSPACE_RGB, 24, 40, 1, ShortLiterals()},
  };
  for (const Case& c : cases) {
    // A second page follows, so that bytes left in a row show up.
    const std::vector<unsigned char> page =
        HandCodedPage(c.space, c.bitsPerPixel, c.width, c.height, c.rows, true);
    EXPECT_EQ(CompareWithLibrary(page.data(), page.size()), "") << c.name;
  }
}

// Rows read with their white flag: a row coded white from its start, and
// the copies of a repeated row that is white, are flagged and left as they
// were; every other row (white at its start, end or middle included) is
// written as the plain read writes it.
TEST(RasterStream, RowsKnownWhiteAreFlaggedAndLeftUnwritten) {
  enum Kind { kWritten, kWhiteWritten, kWhiteUntouched };
  struct Case {
    const char* name;
    cups_cspace_t space;
    unsigned bitsPerPixel;
    std::vector<unsigned char> rows;  // width 5
    std::vector<Kind> kinds;
  };
  const Case cases[] = {
      {"coded white from its start", CUPS_CSPACE_RGB, 24, {0, 128}, {kWhiteUntouched}},
      {"white runs, repeated",
       CUPS_CSPACE_RGB,
       24,
       {2, 1, 0xFF, 0xFF, 0xFF, 2, 0xFF, 0xFF, 0xFF},
       {kWhiteWritten, kWhiteUntouched, kWhiteUntouched}},
      {"K white, repeated", CUPS_CSPACE_K, 8, {1, 4, 0}, {kWhiteWritten, kWhiteUntouched}},
      {"white at the start", CUPS_CSPACE_RGB, 24, {0, 1, 0xFF, 0xFF, 0xFF, 2, 1, 2, 3}, {kWritten}},
      {"white to the end", CUPS_CSPACE_RGB, 24, {0, 0, 1, 2, 3, 128}, {kWritten}},
      {"white in the middle",
       CUPS_CSPACE_RGB,
       24,
       {0, 0, 1, 2, 3, 2, 0xFF, 0xFF, 0xFF, 0, 4, 5, 6},
       {kWritten}},
      {"white literal pixels",
       CUPS_CSPACE_RGB,
       24,
       {0, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF},
       {kWritten}},
      {"colour, repeated", CUPS_CSPACE_RGB, 24, {1, 4, 9, 9, 9}, {kWritten, kWritten}},
  };
  constexpr unsigned char kPoison = 0x5A;
  // With a page after it, the rows' code is in the read buffer at once (the
  // decoder's other road).
  for (const bool more : {false, true})
    for (const Case& c : cases) {
      const std::vector<unsigned char> page = HandCodedPage(
          c.space, c.bitsPerPixel, 5, static_cast<unsigned>(c.kinds.size()), c.rows, more);
      orv_test::MemoryBytes flaggedBytes(page), plainBytes(page);
      auto flagged = CUPS::ARasterStream::Open(orv_test::MemoryBytes::Read, &flaggedBytes);
      auto plain = CUPS::ARasterStream::Open(orv_test::MemoryBytes::Read, &plainBytes);
      ASSERT_TRUE(flagged && plain) << c.name;
      cups_page_header_t header;
      ASSERT_TRUE(flagged->ReadHeader(header) && plain->ReadHeader(header)) << c.name;
      const unsigned char white = c.space == CUPS_CSPACE_K ? 0x00 : 0xFF;
      const std::size_t bpl = header.cupsBytesPerLine;
      for (std::size_t r = 0; r < c.kinds.size(); ++r) {
        std::vector<unsigned char> row(bpl, kPoison), expected(bpl);
        bool isWhite = false;
        ASSERT_TRUE(flagged->ReadRow(row.data(), isWhite)) << c.name << " row " << r;
        ASSERT_TRUE(plain->ReadRow(expected.data())) << c.name << " row " << r;
        EXPECT_EQ(isWhite, c.kinds[r] != kWritten) << c.name << " row " << r;
        if (c.kinds[r] == kWhiteUntouched) {
          EXPECT_EQ(row, std::vector<unsigned char>(bpl, kPoison)) << c.name << " row " << r;
        } else {
          EXPECT_EQ(row, expected) << c.name << " row " << r;
        }
        if (c.kinds[r] != kWritten) {
          EXPECT_EQ(expected, std::vector<unsigned char>(bpl, white)) << c.name << " row " << r;
        }
      }
    }
}

// Rows read with their white flag over layouts, codings and odd widths: a
// plain row is flagged exactly when all its pixels are white, a coded row
// only when it is white (its code tells it); every row not
// flagged holds the pixels the plain read gives, and a flagged row holds
// white or what it held before.
TEST(RasterStream, WhiteRowsAreFlaggedOverLayoutsCodingsAndWidths) {
  struct Layout {
    cups_cspace_t space;
    unsigned bitsPerColor, bitsPerPixel;
  };
  const Layout layouts[] = {{CUPS_CSPACE_K, 8, 8},
                            {CUPS_CSPACE_W, 8, 8},
                            {CUPS_CSPACE_RGB, 8, 24},
                            {CUPS_CSPACE_RGB, 16, 48},
                            {CUPS_CSPACE_CMYK, 8, 32}};
  constexpr unsigned char kPoison = 0x5A;
  constexpr unsigned kHeight = 12;
  for (const Layout& layout : layouts)
    for (const bool compressed : {true, false})
      for (const unsigned width : {1u, 7u, 333u, 30000u})
        for (const bool swapped : {false, true}) {
          PageSpec spec;
          spec.width = width;
          spec.height = kHeight;
          spec.colorSpace = layout.space;
          spec.bitsPerColor = layout.bitsPerColor;
          spec.bitsPerPixel = layout.bitsPerPixel;
          const std::size_t bpl = orv_test::BytesPerLine(spec);
          const unsigned char white =
              layout.space == CUPS_CSPACE_K || layout.space == CUPS_CSPACE_CMYK ? 0x00 : 0xFF;
          // White rows, rows with one other byte at the start, the end or
          // the middle, and rows of picture.
          spec.pixels.assign(bpl * kHeight, white);
          std::vector<bool> allWhite(kHeight, true);
          for (unsigned r = 0; r < kHeight; ++r) {
            unsigned char* row = spec.pixels.data() + std::size_t{r} * bpl;
            const std::size_t at[] = {0, bpl - 1, bpl / 2};
            if (r % 4 == 1) row[at[r / 4]] ^= 0x01;
            if (r % 4 == 3)
              for (std::size_t x = 0; x < bpl; ++x) row[x] = static_cast<unsigned char>(x * 7 + r);
            allWhite[r] = std::all_of(row, row + bpl, [&](unsigned char b) { return b == white; });
          }
          std::vector<unsigned char> bytes = WriteRaster({spec}, compressed);
          if (swapped) SwapByteOrder(bytes);
          SCOPED_TRACE(testing::Message()
                       << "space " << layout.space << ", " << layout.bitsPerPixel << " bits, width "
                       << width << ", compressed " << compressed << ", swapped " << swapped);
          orv_test::MemoryBytes flaggedBytes(bytes), plainBytes(bytes);
          auto flagged = CUPS::ARasterStream::Open(orv_test::MemoryBytes::Read, &flaggedBytes);
          auto plain = CUPS::ARasterStream::Open(orv_test::MemoryBytes::Read, &plainBytes);
          ASSERT_TRUE(flagged && plain);
          cups_page_header_t header;
          ASSERT_TRUE(flagged->ReadHeader(header) && plain->ReadHeader(header));
          ASSERT_EQ(header.cupsBytesPerLine, bpl);
          for (unsigned r = 0; r < kHeight; ++r) {
            std::vector<unsigned char> row(bpl, kPoison), expected(bpl);
            bool isWhite = false;
            ASSERT_TRUE(flagged->ReadRow(row.data(), isWhite)) << "row " << r;
            ASSERT_TRUE(plain->ReadRow(expected.data())) << "row " << r;
            // Coded rows are flagged from their code only.
            if (compressed) {
              EXPECT_TRUE(!isWhite || allWhite[r]) << "row " << r;
            } else {
              EXPECT_EQ(isWhite, allWhite[r]) << "row " << r;
            }
            if (!isWhite) {
              EXPECT_EQ(row, expected) << "row " << r;
            } else {
              EXPECT_EQ(expected, std::vector<unsigned char>(bpl, white)) << "row " << r;
              const bool asBefore = row == std::vector<unsigned char>(bpl, kPoison);
              EXPECT_TRUE(asBefore || row == expected) << "row " << r;
            }
          }
          bool isWhite = true;
          std::vector<unsigned char> past(bpl);
          EXPECT_FALSE(flagged->ReadRow(past.data(), isWhite));
        }
}

TEST(RasterStream, FuzzSeedsTheirCutsAndDamageReadAsTheLibraryReadsThem) {
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(ORV_SOURCE_DIR "/driver/raster/tests/fuzz-corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ++seeds;
    const unsigned char* stream = bytes.data() + 1;  // after the fuzzer's flags
    const std::size_t size = bytes.size() - 1;
    EXPECT_EQ(CompareWithLibrary(stream, size), "") << entry.path();
    for (std::size_t cut = 1; cut < size; cut += 61)
      EXPECT_EQ(CompareWithLibrary(stream, cut), "") << entry.path() << " cut " << cut;
    for (std::size_t at = 0; at < size; at += 53) {
      std::vector<unsigned char> damaged(stream, stream + size);
      damaged[at] ^= 0xA5;
      EXPECT_EQ(CompareWithLibrary(damaged.data(), damaged.size()), "")
          << entry.path() << " damaged at " << at;
    }
  }
  EXPECT_GE(seeds, 7);
}

}  // namespace
