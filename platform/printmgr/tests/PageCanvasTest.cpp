// The page being printed: where bands land, how they scale, their colours
// through the pixel map's table, the rows written in order and the
// refusals.
#include <gtest/gtest.h>

#include "platform/printmgr/PageCanvas.h"
#include "tests/support/scan/RefusedAllocation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using orv::printmgr::PageCanvas;

// A canvas whose written rows become text: one letter a pixel (W white,
// K black, R, G, B, or ? for any other colour), rows ended by '/'.
class Page {
 public:
  // The callback holds `this`, so a Page must stay where it was built: a copy's canvas would still
  // write into the first one. The default failAtRow of -1 never matches, as fRows counts up from
  // 0.
  Page(std::int32_t width, std::int32_t height, int failAtRow = -1)
      : fCanvas(width, height, [this, width, failAtRow](const std::uint8_t* row) {
          // A refused row is neither counted nor added to the text, so Rows() tells how many rows
          // were accepted before the failure.
          if (fRows == failAtRow) return false;
          ++fRows;
          for (std::int32_t x = 0; x < width; ++x) fText += Letter(row + 3 * x);
          fText += '/';
          return true;
        }) {}

  PageCanvas& canvas() { return fCanvas; }
  std::string Text() const { return fText; }
  int Rows() const { return fRows; }

 private:
  static char Letter(const std::uint8_t* p) {
    const int rgb = p[0] << 16 | p[1] << 8 | p[2];
    switch (rgb) {
      case 0xFFFFFF:
        return 'W';
      case 0:
        return 'K';
      case 0xFF0000:
        return 'R';
      case 0x00FF00:
        return 'G';
      case 0x0000FF:
        return 'B';
      default:
        return '?';
    }
  }

  // Built before fText and fRows, which its callback uses, so the callback may run only once the
  // whole Page is constructed.
  PageCanvas fCanvas;
  std::string fText;
  int fRows = 0;
};

// Direct pixels (X, R, G, B) from letters, one string a row.
struct DirectBand {
  // Needs at least one row, and rows of equal length, since the width comes from the first. A
  // copy's pm would still point into the first object's bytes.
  explicit DirectBand(const std::vector<std::string>& rows) {
    const auto width = std::int32_t(rows[0].size());
    for (const std::string& row : rows) {
      for (char c : row) {
        const std::uint8_t r = c == 'R' || c == 'W' ? 255 : 0;
        const std::uint8_t g = c == 'G' || c == 'W' ? 255 : 0;
        const std::uint8_t b = c == 'B' || c == 'W' ? 255 : 0;
        // The unused byte is neither 0 nor 255, so a canvas that took it for a colour would yield
        // '?' instead of a letter the cases expect.
        bytes.insert(bytes.end(), {0x55, r, g, b});
      }
    }
    // Set only after the last insert, because growing the vector can move its storage.
    pm.baseAddr = reinterpret_cast<Ptr>(bytes.data());
    pm.rowBytes = SInt16((width * 4) | kPixMapFlag);
    pm.bounds = Rect{0, 0, SInt16(rows.size()), SInt16(width)};
    pm.pixelType = RGBDirect;
    pm.pixelSize = 32;
  }
  std::vector<std::uint8_t> bytes;
  PixMap pm{};
};

Rect At(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

TEST(PageCanvasTest, BandsLandScaledAndClippedTopDown) {
  struct Band {
    std::vector<std::string> rows;
    Rect at;
  };
  struct Case {
    const char* name;
    std::vector<Band> bands;
    const char* page;  // 5 x 4
  };
  // Traces: at half size, columns 0 and 1 of the rectangle take source columns 0 * 4 / 2 = 0 and 1
  // * 4 / 2 = 2, and rows likewise, giving RB over BG. Three onto five takes columns 0, 0, 1, 1,
  // 2. Of the band at (-1, -1) only its pixel (1, 1), K, lands on the page. In the clipped case
  // row 1 is already out, so GG is lost, while row 2 is still open and BB replaces RR.
  const Case cases[] = {
      {"one to one at an offset", {{{"RG", "BK"}, At(1, 2, 3, 4)}}, "WWWWW/WWRGW/WWBKW/WWWWW/"},
      {"twice the size", {{{"RG", "BK"}, At(0, 0, 4, 4)}}, "RRGGW/RRGGW/BBKKW/BBKKW/"},
      {"half the size: every other pixel",
       {{{"RGBK", "KKKK", "BRGK", "KKKK"}, At(0, 1, 2, 3)}},
       "WRBWW/WBGWW/WWWWW/WWWWW/"},
      {"three onto five: pixel x * 3 / 5", {{{"RGB"}, At(0, 0, 1, 5)}}, "RRGGB/WWWWW/WWWWW/WWWWW/"},
      {"beyond the paper's edges",
       {{{"RG", "BK"}, At(-1, -1, 1, 1)}, {{"RG", "BK"}, At(3, 4, 5, 6)}},
       "KWWWW/WWWWW/WWWWW/WWWWR/"},
      {"the second band below the first",
       {{{"RG"}, At(1, 0, 2, 2)}, {{"BK"}, At(2, 0, 3, 2)}},
       "WWWWW/RGWWW/BKWWW/WWWWW/"},
      {"a band reaching above the open rows is clipped to them",
       {{{"RR"}, At(2, 0, 3, 2)}, {{"GG", "BB"}, At(1, 0, 3, 2)}},
       "WWWWW/WWWWW/BBWWW/WWWWW/"},
      {"an empty rectangle draws nothing", {{{"RG"}, At(1, 1, 1, 3)}}, "WWWWW/WWWWW/WWWWW/WWWWW/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(5, 4);
    for (const Band& b : c.bands) {
      // The band is gone before Finish, so the expected text holds only if Draw takes the pixels
      // during the call.
      DirectBand band(b.rows);
      ASSERT_EQ(page.canvas().Draw(band.pm, b.at), PageCanvas::Result::kDone);
    }
    ASSERT_EQ(page.canvas().Finish(), PageCanvas::Result::kDone);
    EXPECT_EQ(page.Text(), c.page);
  }
}

TEST(PageCanvasTest, RowsAreWrittenOnceNoLaterBandReachesThem) {
  Page page(2, 6);
  DirectBand band({"RG"});
  ASSERT_EQ(page.canvas().Draw(band.pm, At(2, 0, 3, 2)), PageCanvas::Result::kDone);
  // The rows above the band are out, the band's own row still open.
  EXPECT_EQ(page.Text(), "WW/WW/");
  // Closes rows 2 and 3; row 3 was never drawn on and still goes out white, in its place.
  ASSERT_EQ(page.canvas().Draw(band.pm, At(4, 0, 5, 2)), PageCanvas::Result::kDone);
  EXPECT_EQ(page.Text(), "WW/WW/RG/WW/");
  ASSERT_EQ(page.canvas().Finish(), PageCanvas::Result::kDone);
  EXPECT_EQ(page.Text(), "WW/WW/RG/WW/RG/WW/");
  EXPECT_EQ(page.Rows(), 6);
}

TEST(PageCanvasTest, IndexedPixelsTakeTheirTableEntry) {
  // Table: 0 white, 1 black, 2 red, 3 green; entries 4 on are not there.
  ColorTable table{};
  // ctSize is the last index, not the number of entries: 3 for four.
  table.ctSize = 3;
  table.ctTable[0] = ColorSpec{0, RGBColor{0xFFFF, 0xFFFF, 0xFFFF}};
  table.ctTable[1] = ColorSpec{1, RGBColor{0, 0, 0}};
  // The low bytes here and in entry 3 are not zero, so reading them instead of the high bytes
  // would give '?'.
  table.ctTable[2] = ColorSpec{2, RGBColor{0xFF12, 0x0034, 0x0056}};
  table.ctTable[3] = ColorSpec{3, RGBColor{0x0078, 0xFF9A, 0x00BC}};
  // pmTable is a handle, a pointer to this pointer, so both it and the table must outlive the
  // draws.
  CTabPtr pointer = &table;
  struct Case {
    const char* name;
    SInt16 bits;
    std::vector<std::uint8_t> row;
    const char* page;  // 6 x 1
  };
  // Six pixels a row. In 0b10110000 the bits 1, 0, 1, 1, 0, 0 give KWKKWW and the last two are
  // padding; the two 2-bit bytes split into 0, 1, 2, 3 and 3, 2, with four bits left over.
  const Case cases[] = {
      {"1 bit, most significant first", 1, {0b10110000}, "KWKKWW/"},
      {"2 bits", 2, {0b00011011, 0b11100000}, "WKRGGR/"},
      {"4 bits, an index beyond the table is black", 4, {0x01, 0x23, 0x9F}, "WKRGKK/"},
      {"8 bits", 8, {3, 2, 1, 0, 1, 2}, "GRKWKR/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> row = c.row;
    PixMap pm{};
    pm.baseAddr = reinterpret_cast<Ptr>(row.data());
    // The 1-bit row goes without the flag, as a plain bit map's would, yet its colours are still
    // expected from the table.
    pm.rowBytes = SInt16(row.size() | (c.bits > 1 ? kPixMapFlag : 0));
    pm.bounds = At(0, 0, 1, 6);
    pm.pixelSize = c.bits;
    pm.pmTable = &pointer;
    Page page(6, 1);
    ASSERT_EQ(page.canvas().Draw(pm, At(0, 0, 1, 6)), PageCanvas::Result::kDone);
    ASSERT_EQ(page.canvas().Finish(), PageCanvas::Result::kDone);
    EXPECT_EQ(page.Text(), c.page);
  }
  // High bytes only: entry 2 is (0xFF, 0x00, 0x00).
  std::vector<std::uint8_t> red = {2};
  std::vector<std::uint8_t> rgb;
  PageCanvas canvas(1, 1, [&rgb](const std::uint8_t* p) {
    rgb.assign(p, p + 3);
    return true;
  });
  PixMap pm{};
  pm.baseAddr = reinterpret_cast<Ptr>(red.data());
  pm.rowBytes = SInt16(1 | kPixMapFlag);
  pm.bounds = At(0, 0, 1, 1);
  pm.pixelSize = 8;
  pm.pmTable = &pointer;
  ASSERT_EQ(canvas.Draw(pm, At(0, 0, 1, 1)), PageCanvas::Result::kDone);
  ASSERT_EQ(canvas.Finish(), PageCanvas::Result::kDone);
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0xFF, 0x00, 0x00}));
}

TEST(PageCanvasTest, RefusalsLeaveThePageAsItWas) {
  struct Case {
    const char* name;
    void (*spoil)(PixMap&);
  };
  // Each entry spoils one thing in a valid band of two direct pixels. Such a row takes 2 * 4 = 8
  // bytes, so 7 is one too few.
  const Case bad[] = {
      {"no pixels", [](PixMap& pm) { pm.baseAddr = nullptr; }},
      {"rows shorter than the bounds", [](PixMap& pm) { pm.rowBytes = SInt16(7 | kPixMapFlag); }},
      {"a pixel size that is not drawn", [](PixMap& pm) { pm.pixelSize = 24; }},
      {"indexed without a table",
       [](PixMap& pm) {
         // The band was built as direct pixels with a null pmTable, so turning it into an indexed
         // one is enough to leave it without a table.
         pm.pixelType = 0;
         pm.pixelSize = 8;
       }},
      {"empty bounds", [](PixMap& pm) { pm.bounds.right = pm.bounds.left; }},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    DirectBand band({"RG"});
    c.spoil(band.pm);
    Page page(2, 1);
    EXPECT_EQ(page.canvas().Draw(band.pm, At(0, 0, 1, 2)), PageCanvas::Result::kBadPixMap);
    // The canvas stays usable after a refusal: Finish still writes the row, untouched and white.
    ASSERT_EQ(page.canvas().Finish(), PageCanvas::Result::kDone);
    EXPECT_EQ(page.Text(), "WW/");
  }
  {
    SCOPED_TRACE("the band's rows cannot be had");
    DirectBand band({"RG", "BK"});
    Page page(2, 3);
    // Declared after the band and the page, so that their own allocations are already made and
    // Draw's are the ones it meets.
    orv_test::RefusedAllocation refuse(2);
    EXPECT_EQ(page.canvas().Draw(band.pm, At(0, 0, 2, 2)), PageCanvas::Result::kNoMemory);
    EXPECT_TRUE(refuse.Refused());
  }
  {
    SCOPED_TRACE("a row that cannot be written");
    DirectBand band({"RG"});
    // Drawing at row 2 first writes out rows 0 and 1. Row 0 is accepted and row 1 refused, so Draw
    // itself reports the failure, before any Finish, and one row is counted.
    Page page(2, 3, 1);
    EXPECT_EQ(page.canvas().Draw(band.pm, At(2, 0, 3, 2)), PageCanvas::Result::kWriteFailed);
    EXPECT_EQ(page.Rows(), 1);
  }
}

}  // namespace
