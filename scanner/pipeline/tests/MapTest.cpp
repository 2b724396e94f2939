// Image maps, rectangles, line buffers and the rolling windows: the derived
// fields of every type at several widths against the layout table, the
// format's steering of every type, the stored form, the rectangle
// operations, Tbuffer's sizes and addresses, and the windows' lines for any
// request size.
#include <gtest/gtest.h>

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/Tbuf.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/TransformMap.h"
#include "tests/support/scan/RecordingStage.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The layout table of the image types.
struct Layout {
  // Types in one list share every derived field and the row formula, so each layout is written
  // down once.
  std::vector<IMAGE_TYPE> types;
  // bits counts the bits in use and bytesPerSample the room they take. Type 5 has 3 samples of 10
  // bits, 30 bits a pixel, yet takes 6 bytes because each sample fills two.
  int samples, bits, bitsPerPixel, bytesPerPixel, bytesPerSample;
  // Gives the bytes of a row for a width in pixels. The aligned types round up to a multiple of 4:
  // type 1 at width 5 needs 15 bytes and takes 16.
  std::function<int(int)> row;
};

// Covers types 0 to 27 except 10, which has no layout of its own and is checked separately. The
// table is built on the first call, and later calls return the same one.
const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {{0, 2, 6, 7}, 3, 8, 24, 3, 1, [](int w) { return 3 * w; }},
      {{1}, 3, 8, 24, 3, 1, [](int w) { return (3 * w + 3) / 4 * 4; }},
      {{3, 4}, 4, 8, 32, 4, 1, [](int w) { return 4 * w; }},
      {{5}, 3, 10, 30, 6, 2, [](int w) { return 6 * w; }},
      {{8}, 3, 12, 36, 6, 2, [](int w) { return 6 * w; }},
      {{9}, 3, 16, 48, 6, 2, [](int w) { return 6 * w; }},
      {{11}, 4, 16, 64, 8, 2, [](int w) { return 8 * w; }},
      {{12, 21, 22}, 1, 8, 8, 1, 1, [](int w) { return w; }},
      {{13, 23}, 1, 8, 8, 1, 1, [](int w) { return (w + 3) / 4 * 4; }},
      {{14}, 2, 8, 8, 1, 1, [](int w) { return w; }},
      {{15}, 1, 4, 4, 1, 1, [](int w) { return (w + 1) / 2; }},
      {{16}, 1, 4, 4, 1, 1, [](int w) { return (4 * w + 31) / 32 * 4; }},
      {{17}, 1, 10, 10, 2, 2, [](int w) { return 2 * w; }},
      {{18}, 1, 12, 12, 2, 2, [](int w) { return 2 * w; }},
      {{19}, 1, 16, 16, 2, 2, [](int w) { return 2 * w; }},
      {{20}, 2, 16, 32, 4, 2, [](int w) { return 4 * w; }},
      {{24, 26}, 1, 1, 1, 1, 1, [](int w) { return (w + 7) / 8; }},
      {{25, 27}, 1, 1, 1, 1, 1, [](int w) { return ((w + 7) / 8 + 3) / 4 * 4; }},
  };
  return layouts;
}

TEST(MapTest, DerivedFieldsOfEveryTypeFollowTheLayoutTable) {
  for (const Layout& layout : Layouts()) {
    for (IMAGE_TYPE type : layout.types) {
      // None of these widths above 1 is a multiple of 2, 4 or 8, so the rounding of packed and
      // aligned rows shows. At width 33 a one-bit row takes 5 bytes, or 8 when aligned.
      for (int w : {1, 5, 9, 33}) {
        TransformMap map;
        // This format leaves the type as given, so the checks below test the layout and not the
        // steering by format.
        map.format(kFormatAny);
        map.type(type);
        map.width(w);
        const std::string where = "type " + std::to_string(type) + " width " + std::to_string(w);
        EXPECT_EQ(map.fType, type) << where;
        EXPECT_EQ(map.fSamplesPerPixel, layout.samples) << where;
        EXPECT_EQ(map.fBitsPerSample, layout.bits) << where;
        EXPECT_EQ(map.fBitsPerPixel, layout.bitsPerPixel) << where;
        EXPECT_EQ(map.fBytesPerPixel, layout.bytesPerPixel) << where;
        EXPECT_EQ(map.fBytesPerSample, layout.bytesPerSample) << where;
        EXPECT_EQ(map.fBytesPerRow, layout.row(w)) << where;
      }
    }
  }
  // Type 10 keeps whatever fields it had.
  TransformMap map;
  map.type(kTypeRGB16);
  map.width(4);
  map.type(kTypeAsGiven);
  map.width(9);
  // Width 4 gave 4 * 6 = 24 bytes. Under type 10 the new width 9 does not lead to a new row size,
  // which would have been 54.
  EXPECT_EQ(map.fBytesPerRow, 24);
  EXPECT_EQ(map.fSamplesPerPixel, 3);
}

TEST(MapTest, EveryFormatSteersEveryType) {
  // In this list and those below, the position is the type asked for and the value is the type the
  // map ends up with. Under format 2, for example, position 12 holds 19, so type 12 becomes type
  // 19. Type 10 stays 10 in every list.
  const std::vector<IMAGE_TYPE> same = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
  const std::vector<IMAGE_TYPE> f2 = {9,  9,  9,  3,  9,  9,  9,  9,  9,  9,  10, 11, 19, 13,
                                      20, 15, 15, 19, 19, 19, 20, 19, 22, 23, 24, 24, 26, 26};
  const std::vector<IMAGE_TYPE> f3 = {4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  10, 4,  13, 13,
                                      13, 16, 16, 13, 13, 13, 13, 13, 23, 23, 25, 25, 26, 26};
  const std::vector<IMAGE_TYPE> f4 = {1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  10, 1,  13, 13,
                                      13, 16, 16, 13, 13, 13, 13, 13, 23, 23, 25, 25, 27, 27};
  const std::vector<IMAGE_TYPE> f5 = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 0,  12, 13,
                                      12, 15, 15, 12, 12, 12, 12, 12, 22, 22, 24, 24, 26, 26};
  const std::vector<IMAGE_TYPE> f8 = {9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  10, 11, 19, 13,
                                      19, 15, 15, 19, 19, 19, 19, 19, 22, 22, 24, 24, 26, 26};
  const std::vector<IMAGE_TYPE> f9 = {0,  0,  0,  0,  0,  0,  0,  0,  8, 0, 10, 0,  12, 13,
                                      12, 12, 12, 12, 12, 12, 12, 12, 0, 0, 12, 12, 12, 12};
  // The index is the format. Formats 0 and 1 change nothing, 5 to 7 share one list, and 8 and 10
  // share another.
  const std::vector<IMAGE_TYPE>* byFormat[11] = {&same, &same, &f2, &f3, &f4, &f5,
                                                 &f5,   &f5,   &f8, &f9, &f8};
  for (IMAGE_FORMAT format = 0; format <= 10; ++format) {
    for (IMAGE_TYPE type = 0; type <= 27; ++type) {
      TransformMap map;
      // The type is set while nothing steers it, so the change seen below comes from the later
      // call of format() on a type already in place.
      map.format(kFormatAny);
      map.type(type);
      map.format(format);
      EXPECT_EQ(map.fType, (*byFormat[format])[std::size_t(type)])
          << "format " << format << " type " << type;
    }
  }
}

TEST(MapTest, EdgeCasesOfMaps) {
  TransformMap map;
  EXPECT_EQ(map.fType, kTypeGray8);
  EXPECT_EQ(map.fFormat, kFormatDefault);
  EXPECT_EQ(map.fScale, 1.0);
  EXPECT_EQ(map.fBlackIsZero, 1);
  map.type(kTypeRGB8Aligned);
  map.width(5);
  EXPECT_EQ(map.fBytesPerRow, 16);
  // 5 pixels use 15 of the 16 bytes.
  EXPECT_EQ(map.endRowPadBytes(), 1);
  map.type(kTypeLineArtAligned);
  map.width(9);
  EXPECT_EQ(map.fBytesPerRow, 4);
  // 9 one-bit pixels use 2 of the 4 bytes.
  EXPECT_EQ(map.endRowPadBytes(), 2);
  map.type(kTypeGray4);
  EXPECT_EQ(map.endRowPadBytes(), 1);  // 5 bytes, 9 / 2 used
  map.type(kTypeAsGiven);
  EXPECT_EQ(map.endRowPadBytes(), 0);
  map.type(kTypeRGB16);
  map.width(20000);  // 120000 bytes: 16-bit arithmetic
  // The row size and the bytes in use are both 20000 * 6, so they differ by 0 even after both are
  // cut to 16 bits.
  EXPECT_EQ(map.endRowPadBytes(), 0);
  TransformMap turned;
  turned.width(100);
  turned.height(40);
  turned.rotationAngle(90);
  // A quarter turn swaps width and height and works out the row size again: 40 pixels of one byte
  // each.
  EXPECT_EQ(turned.fWidth, 40);
  EXPECT_EQ(turned.fBytesPerRow, 40);
  turned.rotationAngle(0);
  // Going back to angle 0 undoes the swap, and the angle is kept as 360, not 0.
  EXPECT_EQ(turned.fWidth, 100);
  EXPECT_EQ(turned.fRotation, 360);
  turned.rotationAngle(540);
  // Angles above 360 are kept as given. 540 degrees is a half turn, so the width stays.
  EXPECT_EQ(turned.fRotation, 540);
  EXPECT_EQ(turned.fWidth, 100);
}

// A map with every field set, and its stored form as written by hand.
TEST(MapTest, TheStoredFormIsNinetySixLittleEndianBytes) {
  TransformMap map;
  map.format(kFormat16Bit);
  map.type(kTypeRGB16);
  map.width(33);
  map.height(7);
  map.fXResolution = 300;
  map.fYResolution = 600;
  map.fXScale = 100;
  map.fYScale = 50;
  map.fPreview = 1;
  map.fBlackIsZero = 0;
  map.fScale = 0.5;
  map.fReserved[0] = 1;
  map.fReserved[1] = -2;
  map.fReserved[2] = 3;
  map.fReserved[3] = 4;
  map.fFlag = 5;
  map.fRotation = 270;
  ThtPalette palette;
  // The palette is set to show that its address is not stored: the expected bytes are fixed, and
  // the map read back has a null palette.
  map.fPalette = &palette;
  // There are 24 groups of 4 bytes, 96 in all, lowest byte first. 300 is 0x12c and reads 2c010000,
  // -2 reads feffffff, and the row size 33 * 6 = 198 reads c6000000. fScale is a double and takes
  // two groups: 0.5 reads 00000000 0000e03f.
  const char* golden =
      "09000000"
      "02000000"
      "03000000"
      "10000000"
      "30000000"
      "21000000"
      "07000000"
      "2c010000"
      "58020000"
      "64000000"
      "32000000"
      "06000000"
      "c6000000"
      "02000000"
      "01000000"
      "00000000"
      "0000e03f"
      "01000000"
      "feffffff"
      "03000000"
      "04000000"
      "05000000"
      "0e010000"
      "00000000";
  std::uint8_t stored[TransformMap::kStoredSize];
  map.WriteStoredForm(stored);
  std::string hex;
  for (std::uint8_t b : stored) {
    static const char digits[] = "0123456789abcdef";
    // The high half of each byte comes first, so the text shows the bytes in the order they have
    // in memory.
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  EXPECT_EQ(hex, golden);
  const TransformMap back = TransformMap::ReadStoredForm(stored);
  EXPECT_EQ(back.fPalette, nullptr);
  std::uint8_t again[TransformMap::kStoredSize];
  back.WriteStoredForm(again);
  // Writing the map that was read must give the same bytes again. This covers the stored fields
  // that have no check of their own below.
  EXPECT_EQ(std::memcmp(stored, again, sizeof stored), 0);
  EXPECT_EQ(back.fScale, 0.5);
  EXPECT_EQ(back.fReserved[1], -2);
  EXPECT_EQ(back.fBytesPerRow, 198);
  // Round trips of other maps.
  for (IMAGE_TYPE type : {kTypeGray8, kTypeLineArtAligned, kTypeGrayI16}) {
    TransformMap other;
    other.type(type);
    other.width(123);
    other.height(-4);
    // Far beyond the range of a float, so the value survives only if all 8 bytes of the double are
    // stored. The negative height checks the sign in the same way.
    other.fScale = -1e300;
    other.WriteStoredForm(stored);
    const TransformMap read = TransformMap::ReadStoredForm(stored);
    read.WriteStoredForm(again);
    EXPECT_EQ(std::memcmp(stored, again, sizeof stored), 0) << type;
    EXPECT_EQ(read.fHeight, -4);
    EXPECT_EQ(read.fScale, -1e300);
  }
}

TEST(MapTest, RectangleOperations) {
  struct Row {
    const char* name;
    // Gets a copy of start and changes it in place. The outcome must then equal result.
    std::function<void(Trect&)> act;
    Trect start;
    Trect result;
  };
  // The order is top, left, bottom, right, so this bound is 100 high and 200 wide.
  const Trect bound(0, 0, 100, 200);
  // InsetRect and OffsetRect take the horizontal amount first. An inset past the middle stops at
  // the moved top and left edges, so no side becomes negative. Mirroring gives left = 200 - 50 =
  // 150 and right = 200 - 20 = 180. Fitting 200 by 100 into 300 by 300 scales by 1.5 to 300 by
  // 150. ScaleRect keeps the top left corner, and 40000 wraps to -25536 in 16 bits. A turn by 10
  // degrees gives the box around the turned rectangle: half its height grows from 10 to 13.3, so
  // the top moves from 40 to 37.
  const Row rows[] = {
      {"inset", [](Trect& r) { r.InsetRect(5, 10); }, {0, 0, 100, 100}, {10, 5, 90, 95}},
      {"inset past the middle",
       [](Trect& r) { r.InsetRect(60, 70); },
       {0, 0, 100, 100},
       {70, 60, 70, 60}},
      {"offset", [](Trect& r) { r.OffsetRect(-3, 4); }, {1, 2, 3, 4}, {5, -1, 7, 1}},
      {"intersect",
       [](Trect& r) { r.IntersectRect(Trect(5, 5, 50, 50)); },
       {0, 10, 60, 40},
       {5, 10, 50, 40}},
      {"mirror inside",
       [&](Trect& r) { r.MirrorRect(true, bound); },
       {10, 20, 30, 50},
       {10, 150, 30, 180}},
      {"mirror outside",
       [&](Trect& r) { r.MirrorRect(true, bound); },
       {10, 20, 300, 50},
       {10, 20, 300, 50}},
      {"fit a tall rectangle",
       [](Trect& r) { r.FitRect(Trect(10, 20, 310, 320)); },
       {0, 0, 200, 100},
       {10, 20, 310, 170}},
      {"fit a wide rectangle",
       [](Trect& r) { r.FitRect(Trect(0, 0, 300, 300)); },
       {0, 0, 100, 200},
       {0, 0, 150, 300}},
      {"fit rounds to the nearest",
       [](Trect& r) { r.FitRect(Trect(0, 0, 10, 10)); },
       {0, 0, 2, 3},
       {0, 0, 7, 10}},
      {"fit an empty rectangle",
       [](Trect& r) { r.FitRect(Trect(7, 8, 50, 50)); },
       {0, 0, 0, 200},
       {7, 8, 7, 8}},
      {"scale", [](Trect& r) { r.ScaleRect(1.5); }, {10, 10, 20, 31}, {10, 10, 25, 42}},
      {"scale to 16 bits", [](Trect& r) { r.ScaleRect(2.0); }, {0, 0, 20000, 1}, {0, 0, -25536, 2}},
      {"scale to 16 bits across",
       [](Trect& r) { r.ScaleRect(2.0); },
       {0, 0, 1, 20000},
       {0, 0, 2, -25536}},
      {"match a rectangle into another frame",
       [](Trect& r) {
         // The second rectangle's place in the first frame is carried over to the third: top 10 /
         // 100 * 50 = 5, left 20 / 100 * 300 = 60, bottom 30 and right 210. The old contents of r
         // play no part.
         r.MatchRelationship(Trect(0, 0, 100, 100), Trect(10, 20, 60, 70), Trect(0, 0, 50, 300));
       },
       {0, 0, 0, 0},
       {5, 60, 30, 210}},
      {"match into a frame without height",
       [](Trect& r) {
         // The first frame has no height to divide by, so top and bottom keep their old values 1
         // and 2, while left and right are worked out as before.
         r.MatchRelationship(Trect(5, 0, 5, 100), Trect(10, 20, 60, 70), Trect(0, 0, 50, 300));
       },
       {1, 0, 2, 0},
       {1, 60, 2, 210}},
      {"centre",
       [](Trect& r) { r.CenterRect(Trect(0, 0, 100, 200)); },
       {0, 0, 11, 21},
       {44, 89, 55, 110}},
      {"rotate by a small angle",
       [&](Trect& r) { r.RotateRect(10, bound); },
       {40, 80, 60, 120},
       {37, 79, 63, 121}},
      {"rotate by 90 is no turn",
       [&](Trect& r) { r.RotateRect(90, bound); },
       {40, 80, 60, 120},
       {40, 80, 60, 120}},
      {"rotate clips to the bound",
       [&](Trect& r) { r.RotateRect(30, bound); },
       {0, 0, 100, 200},
       {0, 0, 100, 200}},
      {"rotate outside the bound",
       [&](Trect& r) { r.RotateRect(10, bound); },
       {-1, 0, 10, 10},
       {-1, 0, 10, 10}},
  };
  for (const Row& row : rows) {
    Trect r = row.start;
    row.act(r);
    EXPECT_TRUE(r.EqualRect(row.result))
        << row.name << ": " << r.top << " " << r.left << " " << r.bottom << " " << r.right;
  }
}

TEST(MapTest, BuffersSizeInSixtyFourBitsAndClampTheirAddresses) {
  TransformMap map;
  map.format(kFormat16Bit);
  map.type(kTypeRGB16);
  map.width(10);
  // The buffer keeps using this map: the widths and types set on it further down change what
  // resize() and the address methods compute. The map must therefore outlive the buffer.
  Tbuffer buffer(&map);
  // No memory is taken until resize(), and until then the address methods return null.
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.buf16(0, 0), nullptr);
  ASSERT_TRUE(buffer.resize(3, 5));
  EXPECT_EQ(buffer.capacity(), 3);
  // New memory is filled with 0xFF. A row is 10 * 6 = 60 bytes, so this is the last byte of the
  // third row.
  EXPECT_EQ(buffer.data()[3 * 60 - 1], 0xFF);
  const std::uint8_t* first = buffer.data();
  EXPECT_TRUE(buffer.resize(3));  // already that room
  EXPECT_EQ(buffer.data(), first);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(buffer.buf16(-5, 99)), buffer.data() + 2 * 60);
  // Column 99 becomes 9, the last of 10 pixels, and line -1 becomes 0.
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(buffer.buf16(99, -1)), buffer.data() + 9 * 6);
  // A negative number of lines is refused, while 0 is a valid request that gives the memory back.
  EXPECT_FALSE(buffer.resize(-1));
  EXPECT_TRUE(buffer.resize(0));
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.capacity(), 0);
  // Sizes that do not fit are refused before anything is allocated.
  map.width(0x20000000);  // 3 GiB a row
  // The size is about 6.9 * 10^18 bytes. Worked out in 32 bits it would wrap to 1 GiB and look
  // like a possible request.
  EXPECT_FALSE(buffer.resize(0x7FFFFFFF));
  EXPECT_EQ(buffer.capacity(), 0);
  map.width(10);
  // The second argument asks for bytes on top of the rows, so one row of 60 bytes already takes
  // the sum over the limit.
  EXPECT_FALSE(buffer.resize(1, Tbuffer::kMaxBytes));
  std::uint8_t outside[120] = {};
  Tbuffer external(&map, 2, outside);
  // Memory handed in by the caller is never resized, not even to fewer lines, and a refused
  // request leaves address and capacity as they were.
  EXPECT_FALSE(external.resize(1));
  EXPECT_EQ(external.data(), outside);
  EXPECT_EQ(external.capacity(), 2);
  // One-bit and four-bit pixels share bytes.
  map.type(kTypeLineArt);
  map.width(20);
  Tbuffer bits(&map);
  ASSERT_TRUE(bits.resize(2));
  // A row of 20 one-bit pixels takes 3 bytes, and pixel 17 lies in byte 17 / 8 = 2 of the second
  // row.
  EXPECT_EQ(bits.buf8(17, 1), bits.data() + 3 + 2);
  map.type(kTypeGray4);
  // The number of lines is the same, but rows grow from 3 to 10 bytes with the new type, so the
  // buffer has to be sized again before it is addressed.
  ASSERT_TRUE(bits.resize(2));
  EXPECT_EQ(bits.buf8(17, 1), bits.data() + 10 + 8);
  char text[] = "abcdef";
  // The source comes first and the destination second, unlike memcpy, and the destination is
  // returned. The two ranges overlap here, so the copy has to cope with that.
  EXPECT_EQ(TmemCopy(text + 1, text, 3), text);
  EXPECT_STREQ(text, "bcddef");
}

// A three-line window: out = (above + 2 current + below) / 4 per sample.
class Smooth3 : public Tbuf3 {
 public:
  using Tbuf3::Tbuf3;
  // A window starts out passing its input through, and processLine has an effect only once this is
  // cleared. Pull calls it before init().
  void Activate() { fPassThrough = false; }
  std::int16_t processLine(std::uint16_t* out, const std::uint16_t* above,
                           const std::uint16_t* current, const std::uint16_t* below) override {
    for (int i = 0; i < fInputMap.fWidth * fInputMap.fSamplesPerPixel; ++i) {
      // The sum is an int, so even four times 65535 does not overflow. The division drops the
      // remainder, as the reference values in the test do.
      out[i] = std::uint16_t((above[i] + 2 * current[i] + below[i]) / 4);
    }
    return 1;
  }
};

// A five-line window: out = the five lines' sum / 5.
class Smooth5 : public Tbuf5 {
 public:
  using Tbuf5::Tbuf5;
  void Activate() { fPassThrough = false; }
  std::int16_t processLine(std::uint16_t* out, const std::uint16_t* a2, const std::uint16_t* a1,
                           const std::uint16_t* c, const std::uint16_t* b1,
                           const std::uint16_t* b2) override {
    for (int i = 0; i < fInputMap.fWidth * fInputMap.fSamplesPerPixel; ++i) {
      out[i] = std::uint16_t((a2[i] + a1[i] + c[i] + b1[i] + b2[i]) / 5);
    }
    return 1;
  }
};

// The reference: the input with its first and last lines repeated beyond
// the edges.
std::uint16_t Coded(int x, int y, int height) {
  return orv_test::CodedSource::Sample(x, std::clamp(y, 0, height - 1), 0);
}

// Runs a whole pass through a window in requests of chunk lines and returns all samples in one row
// after another, with the number of lines in *total. If announced is larger than height, the
// source promises that many lines but ends after height.
template <class Window>
std::vector<std::uint16_t> Pull(int chunk, int width, int height, std::int32_t* total,
                                int announced = 0) {
  cCollabMap board;
  orv_test::CodedSource source(&board, kTypeGray16, width, std::max(height, announced));
  if (announced > height) source.fEndAfter = height;
  Window window(&board);
  window.Activate();
  window.connectInput(&source);
  EXPECT_EQ(window.init(), 0);
  Tbuffer out(window.getOutputMap());
  out.resize(chunk);
  std::vector<std::uint16_t> lines;
  *total = 0;
  // A correct window needs at most 8 calls for the 7 lines used here. The limit keeps a window
  // that never reports 0 lines from hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    std::int32_t count = chunk;
    EXPECT_EQ(window.getImage(&count, &out), 0);
    if (count == 0) break;
    const auto* samples = reinterpret_cast<const std::uint16_t*>(out.data());
    // Rows of this type have no padding, so count lines are exactly count * width samples in one
    // piece.
    lines.insert(lines.end(), samples, samples + count * width);
    *total += count;
  }
  window.term();
  return lines;
}

TEST(MapTest, WindowsGiveTheSameLinesForAnyRequestSize) {
  const int width = 5;
  const int height = 7;
  std::vector<std::uint16_t> expect3, expect5;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      expect3.push_back(std::uint16_t(
          (Coded(x, y - 1, height) + 2 * Coded(x, y, height) + Coded(x, y + 1, height)) / 4));
      int sum = 0;
      for (int d = -2; d <= 2; ++d) sum += Coded(x, y + d, height);
      expect5.push_back(std::uint16_t(sum / 5));
    }
  }
  // One line is less than either window spans, and 20 lines are more than the whole image has, so
  // the first and last lines are then handled within one request.
  for (int chunk : {1, 3, 20}) {
    std::int32_t total = 0;
    EXPECT_EQ(Pull<Smooth3>(chunk, width, height, &total), expect3) << chunk;
    EXPECT_EQ(total, height) << chunk;
    EXPECT_EQ(Pull<Smooth5>(chunk, width, height, &total), expect5) << chunk;
    EXPECT_EQ(total, height) << chunk;
    // A source that ends before the height it announced: the lines it gave,
    // its last one repeated.
    EXPECT_EQ(Pull<Smooth3>(chunk, width, height, &total, height + 3), expect3) << chunk;
    EXPECT_EQ(Pull<Smooth5>(chunk, width, height, &total, height + 3), expect5) << chunk;
  }
  // Passing through, the window hands its input on.
  cCollabMap board;
  orv_test::CodedSource source(&board, kTypeGray16, width, 2);
  // Activate() is left out on purpose here, so processLine must not touch the samples.
  Smooth3 idle(&board);
  idle.connectInput(&source);
  idle.init();
  Tbuffer out(idle.getOutputMap());
  out.resize(2);
  std::int32_t count = 2;
  EXPECT_EQ(idle.getImage(&count, &out), 0);
  EXPECT_EQ(*out.buf16(3, 1), orv_test::CodedSource::Sample(3, 1, 0));
}

}  // namespace
