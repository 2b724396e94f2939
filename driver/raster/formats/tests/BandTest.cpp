/*
 * Checks raster bands on small buffers whose expected bytes can be worked out by hand: bit-exact
 * filling, row size checks, cropping with and without painting, and the position marks. The
 * provider tests feed ARasterBandProvider from RowSource, whose rows carry their own number and
 * whose call counter shows how far the source was read. Each test builds its own data, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver/raster/formats/ARasterBand.h"
#include "platform/orvutils/AOrvException.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

// Bit 0 is the highest bit of byte 0. Bit 10 lies in byte 1 under 0x80 >> 2, which is 0x20.
bool Bit(const std::vector<unsigned char>& bytes, unsigned long bit) {
  return bytes[bit / 8] & (0x80 >> (bit % 8));
}

// Every start bit 0–7 and every end up to three bytes on: exactly the bits
// of the range take the filler's bits, every other bit keeps its value.
TEST(FillBytesWithMasks, MatchesABitByBitReference) {
  for (unsigned start = 0; start < 8; ++start) {
    for (unsigned long len = 0; len < 4; ++len) {
      for (unsigned end = 0; end < 8; ++end) {
        // Two rows of six bytes. The longest range ends before bit 31, so bytes 4 and 5 of each
        // row must come through unchanged, which shows that the fill keeps to its row.
        std::vector<unsigned char> rows(2 * 6, 0x5A), before = rows;
        bytebit::FillBytesWithMasks(rows.data(), len, 0xC3, static_cast<unsigned char>(start),
                                    static_cast<unsigned char>(end), 6, 2);
        for (unsigned long row = 0; row < 2; ++row) {
          for (unsigned long bit = 0; bit < 48; ++bit) {
            unsigned long from = start, to = len * 8 + end;
            // Start 3, len 1, end 2 covers bits 3 to 9. With len 0 and end not above start the
            // range is empty and nothing may change.
            bool inside = bit >= from && bit < to;
            std::vector<unsigned char> one(rows.begin() + row * 6, rows.begin() + row * 6 + 6);
            std::vector<unsigned char> old(before.begin() + row * 6, before.begin() + row * 6 + 6);
            // The filler is aligned to whole bytes, not to the start of the range: bit 9 takes bit
            // 1 of 0xC3.
            bool want = inside ? (0xC3 & (0x80 >> (bit % 8))) != 0 : Bit(old, bit);
            ASSERT_EQ(Bit(one, bit), want)
                << "start " << start << " len " << len << " end " << end << " bit " << bit;
          }
        }
      }
    }
  }
}

TEST(RasterBand, RowBytesAreDerivedOrChecked) {
  // 10 pixels of one bit need 10 bits, rounded up to 2 bytes; 10 pixels of three 8-bit components
  // need 30.
  EXPECT_EQ(ARasterBand(10, 4, 1, 1, 0).GetRowBytes(), 2u);
  EXPECT_EQ(ARasterBand(10, 4, 3, 8, 0).GetRowBytes(), 30u);
  try {
    ARasterBand(10, 4, 3, 8, 29);
    FAIL();
  } catch (const util::AOrvBadParameterException& e) {
    EXPECT_STREQ(e.what(), "Row bytes does not correspond to other band characteristics");
  }
}

TEST(RasterBand, StorageGetsTheFillerInTrailingBitsAndAccessorsCheck) {
  std::vector<unsigned char> data(8, 0);
  ARasterBand band(10, 4, 1, 1, 2);
  EXPECT_THROW(band.GetBytesPtr(0), util::AOrvNotReadyException);
  band.AttachStorage(data.data(), 0xFF);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(data[2 * row], 0);
    // Ten pixels use two bits of the second byte, and the other six take the filler: 0x3F.
    EXPECT_EQ(data[2 * row + 1], 0x3F);
  }
  EXPECT_EQ(band.GetBytesPtr(3), data.data() + 6);
  EXPECT_THROW(band.GetBytesPtr(4), util::AOrvBadParameterException);
  EXPECT_THROW(band.GetWhiteInfoPtr(0), util::AOrvNotReadyException);
}

TEST(RasterBand, CroppingMovesTheViewAndPaintsWhenNegative) {
  std::vector<unsigned char> data(8, 0), white(4, 0);
  ARasterBand band(16, 4, 1, 1, 2);
  band.AttachStorage(data.data(), 0);
  band.AttachWhiteInfoStorage(white.data());
  // The copy shares the pixels but has its own view, so cropping it leaves band at offset 0.
  ARasterBand moved = band;
  EXPECT_EQ(moved.SkipLeftPixels(3, 0xFF), 3);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(moved.GetBitOffset(), 3u);
  // A negative count crops by the same amount but also paints the pixels cut off: three bits of
  // 0xFF at the left give 0xE0.
  EXPECT_EQ(band.SkipLeftPixels(-3, 0xFF), 3);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(data[2 * row], 0xE0);
  EXPECT_EQ(band.GetBitOffset(), 3u);
  EXPECT_EQ(band.GetWidth(), 13u);
  EXPECT_EQ(band.GetBytesPtr(0), data.data());
  // The view now holds bits 3 to 15. Keeping ten leaves bits 3 to 12, and the painted bits 13 to
  // 15 give 0x07.
  EXPECT_EQ(band.LimitWidth(-10, 0xFF), 10);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(data[2 * row + 1], 0x07);
  // The filler 0x00 for the row cut off stays inside the view's ten columns, so the margins
  // painted before keep 0xE0 and 0x07.
  EXPECT_EQ(band.LimitHeight(-3, 0x00), 3);
  EXPECT_EQ(data[6], 0xE0);
  EXPECT_EQ(data[7], 0x07);
  // Asking for more lines than remain takes only the three that are there.
  EXPECT_EQ(band.SkipHeadLines(10, 0x00), 3);
  EXPECT_EQ(band.GetHeight(), 0u);
  EXPECT_EQ(white[0], 0xFF);
  EXPECT_EQ(white[2], 0xFF);
  EXPECT_EQ(white[3], 0);
  EXPECT_TRUE(band.IsEmpty());
}

TEST(RasterBand, Positions) {
  struct Case {
    unsigned position, first, last;
    bool isFirst;
  } cases[] = {{0, 0, 3, true}, {1, 0, 2, false}, {2, 3, 2, false}, {3, 3, 3, true}};
  // Position 0 is first, 1 middle, 2 last and 3 both. Marking a last band as first gives 3, and so
  // does marking a first band as last.
  for (const Case& c : cases) {
    ARasterBand band;
    band.SetPosition(c.position);
    EXPECT_EQ(band.IsFirst(), c.isFirst);
    ARasterBand a = band, b = band;
    a.MarkAsFirst();
    b.MarkAsLast();
    EXPECT_EQ(a.GetPosition(), c.first) << c.position;
    EXPECT_EQ(b.GetPosition(), c.last) << c.position;
  }
}

// A source of 128-row 1-byte-wide bands over a page of `rows` rows, row r
// holding the byte r.
class RowSource : public IRasterBandProvider {
 public:
  explicit RowSource(unsigned rows, bool throws = false) : fRows(rows), fThrows(throws) {}
  void FillNextBand(ARasterBand& band) override {
    if (fThrows) throw util::AOrvInternalException("broken");
    unsigned n = std::min(128u, fRows - fNext);
    // At least one byte is kept, so that an empty band past the end of the page still gets a real
    // pointer.
    fData.assign(n ? n : 1, 0);
    for (unsigned i = 0; i < n; ++i) fData[i] = static_cast<unsigned char>(fNext + i);
    band = ARasterBand(1, n, 1, 8, 1);
    bool first = fNext == 0;
    fNext += n;
    bool last = fNext == fRows || n == 0;
    band.SetPosition(first ? (last ? 3 : 0) : (last ? 2 : 1));
    // The band points into fData, which the next call refills, so a band is valid only until then.
    band.AttachStorage(fData.data(), 0xFF);
    ++fCalls;
  }
  unsigned fCalls = 0;

 private:
  unsigned fRows, fNext = 0;
  bool fThrows;
  std::vector<unsigned char> fData;
};

TEST(RasterBandProvider, AWindowBelowTheFirstBandsMarksTheFirstDeliveredBand) {
  RowSource source(400);
  ARasterBandProvider provider(&source);
  provider.BeginPage(260, 0, 50, 1, 1);
  ARasterBand band;
  provider.FillNextBand(band);
  // Row 260 lies in the third band (rows 256 to 383), so two bands are read and passed over first.
  EXPECT_EQ(source.fCalls, 3u);
  EXPECT_TRUE(band.IsFirst());
  ASSERT_EQ(band.GetHeight(), 50u);
  // Row 260 holds 260 modulo 256, which is 4.
  EXPECT_EQ(band.GetBytesPtr(0)[0], 4);
  provider.FillNextBand(band);
  EXPECT_TRUE(band.IsEmpty());
  EXPECT_TRUE(provider.IsDone());
  // The window ended in the third band, yet the source is read to its last band, rows 384 to 399.
  EXPECT_EQ(source.fCalls, 4u);
}

TEST(RasterBandProvider, EndPageDrainsAndSwallowsErrors) {
  RowSource source(400);
  ARasterBandProvider provider(&source);
  provider.BeginPage(0, 0, 10, 1, 1);
  provider.EndPage(false);
  // No band was asked for, so EndPage itself reads all four.
  EXPECT_EQ(source.fCalls, 4u);
  RowSource broken(400, true);
  ARasterBandProvider second(&broken);
  second.BeginPage(0, 0, 10, 1, 1);
  EXPECT_NO_THROW(second.EndPage(false));
  ARasterBand band;
  // The same source error does reach the caller when it comes from FillNextBand.
  EXPECT_THROW(second.FillNextBand(band), util::AOrvInternalException);
}

}  // namespace
