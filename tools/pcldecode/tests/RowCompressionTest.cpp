// The driver's row encoders, checked through our decoders: exact bytes where
// the format fixes them, round trips over adversarial and random rows, and
// the stated worst case with a guard byte.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "tools/pcldecode/PCLRowDecoders.h"
#include "tools/pcldecode/tests/CompressionTestSupport.h"
#include "tools/pcldecode/tests/ReferenceEncoders.h"

namespace {

using namespace compression_test;

// The row starts as a copy of the seed because the encoder sends nothing for bytes that equal it;
// an empty encoding must give the seed back.
Bytes DecodeMode9(const Bytes& data, const Bytes& seed) {
  Bytes row = seed;
  pcldecode::DecodeMode9(data.data(), data.size(), row);
  return row;
}

// The encoded bytes do not tell the row's width, since trailing zeros are dropped. The caller
// gives it, and the row starts as that many zeros.
Bytes DecodeMode2(const Bytes& data, std::size_t width) {
  Bytes row(width);
  pcldecode::DecodeMode2(data.data(), data.size(), row);
  return row;
}

// Unlike the two helpers above, this one starts from an empty row and hands the seed over
// separately.
Bytes DecodeTamsel(const Bytes& data, const Bytes& seed) {
  Bytes row;
  pcldecode::DecodeTamsel(data.data(), data.size(), seed, row);
  return row;
}

void ExpectMode9RoundTrip(const Bytes& row, const Bytes& seed, const std::string& name) {
  EXPECT_EQ(DecodeMode9(Mode9(row, seed), seed), row) << name;
}

void ExpectMode2RoundTrip(const Bytes& row, const std::string& name) {
  EXPECT_EQ(DecodeMode2(Mode2(row), row.size()), row) << name;
}

// Both sides are masked because the encoding drops bit 0 of each pixel's third byte, so an
// unmasked comparison would fail on rows that have it set.
void ExpectTamselRoundTrip(const Bytes& row, const Bytes& seed, const std::string& name) {
  EXPECT_EQ(Masked(DecodeTamsel(Tamsel(row, seed), seed)), Masked(row)) << name;
}

// --- exact bytes

TEST(Mode9Test, GivesTheFormatsBytes) {
  // Long enough to supply a zero seed for the longest row below, which has 271 bytes.
  const Bytes zeros(300, 0);
  // Builds a zero row and changes a few bytes, so that on the zero seed exactly those bytes have
  // to be sent.
  auto with = [&](std::size_t length, std::function<void(Bytes&)> change) {
    Bytes row(length, 0);
    change(row);
    return row;
  };
  // The lengths sit on both sides of each field's limit. A literal command holds the offset in
  // bits 6 to 3, so offset 14 gives 14 << 3 = 0x70, while 15 fills the field (0x78) and adds a
  // byte of 0. Offset 270 is 15 + 255 + 0. A run command holds count - 2 in 5 bits, so 33 bytes
  // give 0x9F and 0, and 40 bytes give 0x9F and 7.
  struct Case {
    const char* name;
    Bytes row;
    Bytes expected;
  } const cases[] = {
      {"equal to the seed", Bytes(20, 0), {}},
      {"first byte", with(20, [](Bytes& r) { r[0] = 7; }), {0x00, 7}},
      {"offset 14", with(15, [](Bytes& r) { r[14] = 7; }), {0x70, 7}},
      {"offset 15", with(16, [](Bytes& r) { r[15] = 7; }), {0x78, 0, 7}},
      {"offset 16", with(17, [](Bytes& r) { r[16] = 7; }), {0x78, 1, 7}},
      {"offset 270", with(271, [](Bytes& r) { r[270] = 7; }), {0x78, 255, 0, 7}},
      {"run of 40 0xFF", Bytes(40, 0xFF), {0x9F, 7, 0xFF}},
      {"run of 2", Bytes(2, 0xFF), {0x80, 0xFF}},
      {"run of 33", Bytes(33, 0x80), {0x9F, 0, 0x80}},
      {"run at offset 3", with(6, [](Bytes& r) { r[3] = r[4] = r[5] = 9; }), {0xE1, 0, 9}},
      {"literal of 7", {1, 2, 3, 4, 5, 6, 7}, {0x06, 1, 2, 3, 4, 5, 6, 7}},
      {"literal of 8", {1, 2, 3, 4, 5, 6, 7, 8}, {0x07, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      // The literal gives its last byte back to the run that follows.
      {"literal then run", {1, 2, 2}, {0x00, 1, 0x80, 2}},
      {"stops at a seed byte", {1, 0, 3}, {0x00, 1, 0x08, 3}},
  };
  for (const Case& c : cases) {
    const Bytes seed(zeros.begin(), zeros.begin() + static_cast<long>(c.row.size()));
    EXPECT_EQ(Mode9(c.row, seed), c.expected) << c.name;
  }
}

// Both ends are included. Neighbouring values differ, so the result has no run; values above 255
// would wrap.
Bytes Counting(std::size_t from, std::size_t to) {
  Bytes b;
  for (std::size_t v = from; v <= to; ++v) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}

// Lets an expected encoding be put together from control bytes and long stretches of data.
Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(Mode2Test, GivesTheFormatsBytes) {
  // A repeat of k bytes has the control byte 1 - k, so 2 gives 0xFF, 3 gives 0xFE and 128 gives
  // 0x81. Rows of 130 pass the 128-byte limit: the repeat leaves 2 bytes for a second repeat, and
  // the literal splits into 127 plus 128 bytes and 1 plus 2 bytes. A pair is sent as a repeat only
  // where no literal is open.
  struct Case {
    const char* name;
    Bytes row;
    Bytes expected;
  } const cases[] = {
      {"all zero", Bytes(16, 0), {}},
      {"trailing zeros dropped", {5, 6, 0, 0, 0}, {1, 5, 6}},
      {"a pair stays in the literal", {1, 2, 3, 3, 4}, {4, 1, 2, 3, 3, 4}},
      {"three end the literal", {1, 2, 3, 3, 3, 4}, {1, 1, 2, 0xFE, 3, 0, 4}},
      {"a pair at the start repeats", {3, 3, 4}, {0xFF, 3, 0, 4}},
      {"a pair after a repeat repeats", {3, 3, 3, 4, 4}, {0xFE, 3, 0xFF, 4}},
      {"repeat of 128", Bytes(128, 9), {0x81, 9}},
      {"repeat of 130", Bytes(130, 9), {0x81, 9, 0xFF, 9}},
      {"literal of 130", Counting(1, 130), Joined({{127}, Counting(1, 128), {1, 129, 130}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mode2(c.row), c.expected) << c.name;
  }
}

TEST(Mode2Test, CompressRowReportsAnEmptyRowAndKeepsItsBuffer) {
  AMode2Compressor compressor;
  Bytes zero(64, 0);
  // Starts with a pointer and a size of 1, so the checks below show that CompressRow itself clears
  // both for a row without output.
  com_orv_cups_tessel1_util_1_0::ABufferRef out(zero.data(), 1);
  EXPECT_FALSE(compressor.CompressRow({zero.data(), zero.size()}, out));
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.size, 0u);

  Bytes row = {1, 2, 3, 3, 3, 4};
  ASSERT_TRUE(compressor.CompressRow({row.data(), row.size()}, out));
  EXPECT_EQ(Bytes(out.data, out.data + out.size), (Bytes{1, 1, 2, 0xFE, 3, 0, 4}));
  // A shorter row reuses the buffer of the longer one.
  unsigned char* const first = out.data;
  Bytes one = {7};
  ASSERT_TRUE(compressor.CompressRow({one.data(), one.size()}, out));
  EXPECT_EQ(out.data, first);
  EXPECT_EQ(Bytes(out.data, out.data + out.size), (Bytes{0, 7}));
}

// Pixels as bytes b0 b1 b2.
Bytes Pixels(std::initializer_list<std::uint32_t> colours) {
  // The top byte of each 24-bit value becomes b0 and the lowest byte b2, so bit 0 of the constant
  // is the bit that the mask drops.
  Bytes row;
  for (std::uint32_t c : colours) {
    row.push_back(static_cast<std::uint8_t>(c >> 16));
    row.push_back(static_cast<std::uint8_t>(c >> 8));
    row.push_back(static_cast<std::uint8_t>(c));
  }
  return row;
}

Bytes Repeat(std::uint32_t colour, std::size_t n) {
  Bytes row;
  for (std::size_t i = 0; i < n; ++i) {
    const Bytes p = Pixels({colour});
    row.insert(row.end(), p.begin(), p.end());
  }
  return row;
}

TEST(TamselTest, GivesTheFormatsBytes) {
  const Bytes black8 = Repeat(0x000000, 8);
  Bytes literal8;
  // The first byte climbs by 20 from 40 to 180, so no two neighbours are equal. Against a black
  // seed each pixel is too far off for the two-byte difference and takes 3 bytes.
  for (std::uint32_t i = 0; i < 8; ++i) {
    const Bytes p = Pixels({(40 + 20 * i) << 16 | 0x3200 | 100});
    literal8.insert(literal8.end(), p.begin(), p.end());
  }
  Bytes seed10 = Repeat(0x000000, 10);
  Bytes row10 = literal8;
  // Two black pixels follow the eight. An open literal takes in the last pixel even when the seed
  // holds it, so with one black pixel the literal would have 9 pixels; with two it ends at the
  // first of them.
  row10.resize(30, 0);
  Bytes row9(literal8.begin(), literal8.begin() + 21);
  row9.resize(27, 0);
  const Bytes literal8Bytes = Tamsel(row10, seed10);
  // One command byte, eight colours of 3 bytes and a count byte of 8 - 8 = 0, which stands at the
  // very end because it follows the eighth colour. Seven pixels fit the 3-bit field and need no
  // count byte.
  ASSERT_EQ(literal8Bytes.size(), 1u + 8 * 3 + 1);
  EXPECT_EQ(literal8Bytes.front(), 0x07);
  EXPECT_EQ(literal8Bytes.back(), 0x00);
  const Bytes literal7Bytes = Tamsel(row9, Repeat(0, 9));
  ASSERT_EQ(literal7Bytes.size(), 1u + 7 * 3);
  EXPECT_EQ(literal7Bytes.front(), 0x06);

  // A command is the run bit, two bits of colour source, two of offset and three of count. The
  // white run is 0x80 | 3 << 5 | (4 - 2) = 0xE2, and the last pixel after two equal ones is 2 << 3
  // = 0x10. A run of 9 fills its count field with 7 and adds a byte of 0 after the colour.
  struct Case {
    const char* name;
    Bytes row;
    Bytes seed;
    Bytes expected;
  } const cases[] = {
      {"equal to the seed", black8, black8, {}},
      {"white on white", Repeat(0xFFFFFF, 13), Repeat(0xFFFFFF, 13), {}},
      {"white on white, bit 0 of b2 differs", Repeat(0xFFFFFE, 5), Repeat(0xFFFFFF, 5), {}},
      {"only bit 0 of b2 differs", Pixels({0x102031, 0x405061}), Pixels({0x102030, 0x405060}), {}},
      // A pixel one step from the seed: the two-byte difference 0x8000 |
      // 1 << 10 | 1 << 5 | 1 (db 2).
      {"one pixel", Pixels({0x010102}), Pixels({0x000000}), {0x00, 0x84, 0x21}},
      {"last pixel only", Pixels({0, 0, 0x808080}), Pixels({0, 0, 0}), {0x10, 0x40, 0x40, 0x40}},
      // A run of the cached white: no colour bytes.
      {"white run", Repeat(0xFFFFFE, 4), Repeat(0x000000, 4), {0xE2}},
      {"run of 9", Repeat(0x808080, 9), Repeat(0, 9), {0x87, 0x40, 0x40, 0x40, 0x00}},
      // The literal stops before the pixel that the seed holds to its
      // right; that pixel starts a literal with the north-east colour.
      {"north-east",
       Pixels({0x808080, 0x404040, 0x202020, 0x101010}),
       Pixels({0, 0, 0x404040, 0}),
       {0x00, 0x40, 0x40, 0x40, 0x42, 0x10, 0x10, 0x10, 0x08, 0x08, 0x08}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tamsel(c.row, c.seed), c.expected) << c.name;
  }
}

TEST(TamselTest, RowsOfNoOrOnePixelAreLeftUnchanged) {
  com_orv_cups_tessel1_util_1_0::ABuffer out(4);
  // Two bytes hold no whole pixel, so nothing is written.
  Bytes row = {1, 2};
  EXPECT_EQ(TamselCompress(row.data(), com_orv_cups_tessel1_util_1_0::ABuffer(2), out, 2, 3), 0u);
  EXPECT_EQ(row, (Bytes{1, 2}));
  // The two pixels differ in the masked bit alone and count as equal. Against black the same pixel
  // takes a command byte and a full colour of 3 bytes.
  EXPECT_EQ(Tamsel(Pixels({0x123457}), Pixels({0x123456})), Bytes{});
  EXPECT_EQ(Tamsel(Pixels({0x123457}), Pixels({0x000000})).size(), 4u);
}

// --- round trips of chosen rows

struct NamedRow {
  std::string name;
  Bytes row;
  Bytes seed;
};

// Rows that put offsets, literals and runs at the limits of the command fields. The generator has
// a fixed start value, so each call yields the same rows and a failing name can be found again.
std::vector<NamedRow> AdversarialByteRows() {
  std::vector<NamedRow> rows;
  std::mt19937 random(7);
  auto noise = [&](std::size_t n) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(random());
    return b;
  };
  // The seed must be at least as long as the longest row built below, 310 bytes, because fromSeed
  // does not check its length.
  const Bytes seed = noise(600);
  auto fromSeed = [&](std::size_t n) { return Bytes(seed.begin(), seed.begin() + long(n)); };
  auto add = [&](std::string name, Bytes row) {
    rows.push_back({std::move(name), row, fromSeed(row.size())});
  };
  add("equal to the seed", fromSeed(300));
  // One changed byte at either end: the first has no offset, and the last leaves nothing to send
  // after it.
  for (std::size_t at : {std::size_t{0}, std::size_t{299}}) {
    Bytes r = fromSeed(300);
    r[at] ^= 0x55;
    add("differs at " + std::to_string(at), r);
  }
  // Flipping all bits makes each byte from here on differ from the seed, so the first offset is
  // exact. The 4-bit field is full at 15, and 270 needs the extension 255, 0.
  for (std::size_t offset : {14, 15, 16, 270}) {
    Bytes r = fromSeed(offset + 40);
    for (std::size_t i = offset; i < r.size(); ++i) r[i] ^= 0xFF;
    add("offset " + std::to_string(offset), r);
  }
  // Values step by 7, so neighbours differ and no run starts inside. In Mode 9, 7 bytes fit the
  // field, 8 add a count byte of 0, and 263 = 8 + 255 add 255 and 0. A chance match with the
  // random seed may still split the literal.
  for (std::size_t literal : {7, 8, 263}) {
    Bytes r = fromSeed(literal + 20);
    for (std::size_t i = 10; i < 10 + literal; ++i) r[i] = static_cast<std::uint8_t>(i * 7 + 1);
    add("literal " + std::to_string(literal), r);
  }
  // In Mode 9, 32 bytes still fit the run field, 33 add a byte of 0 and 288 = 33 + 255 add 255 and
  // 0. Seed bytes stand on both sides, so the run neither starts nor ends the row.
  for (std::size_t run : {2, 32, 33, 40, 288}) {
    for (std::uint8_t value : {0x00, 0x80, 0xFF}) {
      Bytes r = fromSeed(run + 9);
      std::fill(r.begin() + 4, r.begin() + 4 + long(run), value);
      add("run " + std::to_string(run) + " of " + std::to_string(value), r);
    }
  }
  // Each pair follows a single byte, so Mode 9 has to give the last byte of its literal back 100
  // times, while Mode 2 keeps the pairs inside its literals.
  Bytes abb;
  for (int i = 0; i < 100; ++i) abb.insert(abb.end(), {0xA0, 0xB0, 0xB0});
  add("a b b", abb);
  // Very short rows leave little or nothing to look ahead at, and the zero rows encode to no bytes
  // in Mode 2.
  for (std::size_t n = 1; n <= 9; ++n) {
    add("random of " + std::to_string(n), noise(n));
    add("zero of " + std::to_string(n), Bytes(n, 0));
  }
  return rows;
}

TEST(Mode9Test, RoundTripsAdversarialRows) {
  for (const NamedRow& r : AdversarialByteRows()) {
    ExpectMode9RoundTrip(r.row, r.seed, r.name);
    // On a zero seed the stretches copied from the random seed have to be sent too, while runs of
    // 0 disappear into offsets.
    ExpectMode9RoundTrip(r.row, Bytes(r.row.size(), 0), r.name + " on a zero seed");
  }
}

TEST(Mode2Test, RoundTripsAdversarialRows) {
  for (const NamedRow& r : AdversarialByteRows()) {
    ExpectMode2RoundTrip(r.row, r.name);
  }
}

TEST(Mode9Test, GrowsAnOutputThatIsTooSmall) {
  // The renderer's (W + 7) / 8 + (W + 7) / 16 bytes are 1 byte for 8 pixels.
  ABuffer out(1);
  std::size_t written = 0;
  const Bytes row = {0x5A};
  // One byte that differs from its seed needs two bytes, a command and the byte itself, which is
  // more than the output holds at first.
  AMode9Compression().Mode9Compress(row.data(), 1, written, ABuffer(1), out);
  ASSERT_EQ(written, 2u);
  EXPECT_GE(out.size(), 2u);
  EXPECT_EQ(Bytes(out.data(), out.data() + 2), (Bytes{0x00, 0x5A}));
}

TEST(TamselTest, RoundTripsAdversarialRows) {
  std::mt19937 random(11);
  auto noise = [&](std::size_t pixels) {
    Bytes b(3 * pixels);
    for (auto& v : b) v = static_cast<std::uint8_t>(random());
    return b;
  };
  // Has more pixels than the longest row below, which is 293, as fromSeed does not check.
  const Bytes seed = noise(400);
  auto fromSeed = [&](std::size_t px) { return Bytes(seed.begin(), seed.begin() + long(3 * px)); };
  auto setPixel = [](Bytes& r, std::size_t i, std::uint32_t c) {
    r[3 * i] = std::uint8_t(c >> 16), r[3 * i + 1] = std::uint8_t(c >> 8), r[3 * i + 2] = c & 0xFF;
  };
  std::vector<NamedRow> rows;
  // Adds each row twice. On the white seed, the parts copied from the random seed no longer match
  // and must be sent as colours.
  auto add = [&](std::string name, Bytes row) {
    rows.push_back({name, row, fromSeed(row.size() / 3)});
    rows.push_back({name + " on white", row, Repeat(0xFFFFFF, row.size() / 3)});
  };
  add("equal to the seed", fromSeed(50));
  for (std::size_t at : {std::size_t{0}, std::size_t{49}}) {
    Bytes r = fromSeed(50);
    r[3 * at + 1] ^= 0x40;
    add("differs at pixel " + std::to_string(at), r);
  }
  // The offset field has two bits and is full at 3. Offset 257 = 3 + 254 still needs one further
  // byte, while 258 = 3 + 255 needs two, 255 and 0.
  for (std::size_t offset : {2, 3, 4, 257, 258, 270}) {
    Bytes r = fromSeed(offset + 12);
    for (std::size_t i = offset; i < offset + 12; ++i) setPixel(r, i, 0x102030 + 0x050505 * i);
    add("offset " + std::to_string(offset), r);
  }
  // The lengths surround the places of the count bytes: the first appears with the eighth pixel,
  // the second with pixel 263 = 8 + 255. The colour step keeps neighbours different, so no run
  // starts inside.
  for (std::size_t literal : {7, 8, 9, 262, 263, 264}) {
    Bytes r = fromSeed(literal + 6);
    for (std::size_t i = 2; i < 2 + literal; ++i) setPixel(r, i, std::uint32_t(i * 0x0B0703 + 1));
    add("literal " + std::to_string(literal), r);
  }
  // A run of 8 fits the count field, 9 adds a byte of 0, 263 = 9 + 254 adds 254, and 264 adds 255
  // and 0. 0xFFFFFE is the initial cached white once masked, and 0x808081 has the bit set that the
  // mask drops.
  for (std::size_t run : {2, 8, 9, 10, 32, 33, 40, 263, 264, 288}) {
    for (std::uint32_t colour : {0x000000u, 0xFFFFFEu, 0x808081u}) {
      Bytes r = fromSeed(run + 5);
      for (std::size_t i = 2; i < 2 + run; ++i) setPixel(r, i, colour);
      add("run " + std::to_string(run) + " of " + std::to_string(colour), r);
      // The run now includes the last pixel, which the reference loop alters while it scans and
      // must count back into the run afterwards.
      Bytes toEnd = fromSeed(run + 2);
      for (std::size_t i = 2; i < 2 + run; ++i) setPixel(toEnd, i, colour);
      add("run to the end " + std::to_string(run), toEnd);
    }
  }
  Bytes abb;
  for (int i = 0; i < 60; ++i) {
    const Bytes p = Pixels({0x112233, 0x445566, 0x445566});
    abb.insert(abb.end(), p.begin(), p.end());
  }
  add("a b b", abb);
  // West, north-east and cached colours.
  Bytes shifted = fromSeed(60);
  // Pixels 0 to 58 take the colour of the seed pixel to their right, the north-east source; pixel
  // 59 keeps the seed's own.
  std::copy(seed.begin() + 3, seed.begin() + 3 * 60, shifted.begin());
  add("the seed moved left", shifted);
  Bytes stripes = fromSeed(60);
  // White is the first cached colour. The pixels between the stripes equal the seed, so each
  // stripe is a command with an offset and the cached source.
  for (std::size_t i = 0; i < 60; i += 2) setPixel(stripes, i, 0xFFFFFF);
  add("white stripes", stripes);
  for (std::size_t n : {1, 2, 8}) {
    add("random of " + std::to_string(n) + " px", noise(n));
    add("white of " + std::to_string(n) + " px", Repeat(0xFFFFFF, n));
    Bytes near = fromSeed(n);
    // The first byte of each pixel stays and the other two rise by 3, which is within reach of the
    // two-byte difference unless a byte wraps past 255.
    for (std::size_t i = 0; i < near.size(); ++i) near[i] = std::uint8_t(near[i] + (i % 3 ? 3 : 0));
    add("near the seed, " + std::to_string(n) + " px", near);
  }
  for (const NamedRow& r : rows) {
    ExpectTamselRoundTrip(r.row, r.seed, r.name);
  }
}

// --- bounds and random rows

// Every row of up to 6 bytes over three values against two seeds: the
// stated worst case holds (checked by the guard) and the row comes back.
TEST(BoundTest, HoldsForEverySmallRow) {
  for (std::size_t n = 1; n <= 6; ++n) {
    // The number of rows of n bytes over three values, 3 to the power n: 729 for n = 6.
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < n; ++i) combinations *= 3;
    for (std::size_t k = 0; k < combinations; ++k) {
      Bytes row(n);
      std::size_t v = k;
      // The base-3 digits of k are the bytes of the row, lowest digit first, so counting k up
      // visits each combination once.
      for (auto& b : row) b = static_cast<std::uint8_t>(v % 3), v /= 3;
      // Both seed values also occur in the rows, so offsets mix with literals and runs.
      for (std::uint8_t s : {0, 2}) {
        const Bytes seed(n, s);
        ASSERT_EQ(DecodeMode9(Mode9(row, seed), seed), row);
      }
      ASSERT_EQ(DecodeMode2(Mode2(row), n), row);
    }
  }
}

TEST(BoundTest, HoldsForEverySmallPixelRow) {
  // Black, white and grey lie too far apart for the two-byte difference, which leaves the
  // three-byte colour as the longest form. White is also the first cached colour.
  std::uint32_t const colours[] = {0x000000, 0xFFFFFF, 0x808080};
  for (std::size_t n = 1; n <= 5; ++n) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < n; ++i) combinations *= 3;
    for (std::size_t k = 0; k < combinations; ++k) {
      // Takes a seventh of the seeds to keep the number of pairs down: 243 rows of 5 pixels meet
      // 35 seeds. As 7 is no multiple of 3, the lowest digit keeps changing; j = 7 gives white,
      // then grey.
      for (std::size_t j = 0; j < combinations; j += 7) {
        Bytes row;
        Bytes seed;
        std::size_t a = k;
        std::size_t b = j;
        for (std::size_t i = 0; i < n; ++i, a /= 3, b /= 3) {
          const Bytes p = Pixels({colours[a % 3]});
          const Bytes q = Pixels({colours[b % 3]});
          row.insert(row.end(), p.begin(), p.end());
          seed.insert(seed.end(), q.begin(), q.end());
        }
        ASSERT_EQ(Masked(DecodeTamsel(Tamsel(row, seed), seed)), Masked(row));
      }
    }
  }
}

// Rows made of pieces: copies of the seed, runs, noise and near-seed
// changes, of random lengths.
TEST(RandomRowTest, RoundTrip) {
  std::mt19937 random(20261231);
  for (int round = 0; round < 400; ++round) {
    // May be 0, so the empty row is tested as well.
    std::size_t const pixels = random() % 300;
    Bytes seed(3 * pixels);
    // About a quarter of the bytes are 0xFF, so white pixels, which match the first cached colour,
    // turn up in the seed.
    for (auto& v : seed) v = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFF : random());
    Bytes row = seed;
    std::size_t i = 0;
    while (i < row.size()) {
      // Pieces are counted in bytes, not pixels, so they may begin and end inside a pixel. Each
      // has at least one byte, which makes the loop end.
      std::size_t const piece = std::min<std::size_t>(row.size() - i, 1 + random() % 40);
      std::uint8_t const value = static_cast<std::uint8_t>(random());
      switch (random() % 4) {
        case 0:
          break;  // the seed
        case 1:
          std::fill(row.begin() + long(i), row.begin() + long(i + piece), value);
          break;
        case 2:
          for (std::size_t k = i; k < i + piece; ++k) row[k] = static_cast<std::uint8_t>(random());
          break;
        default:
          // Adds 0 to 4 with wrap-around; a step of 0 leaves bytes that equal the seed among the
          // changed ones.
          for (std::size_t k = i; k < i + piece; ++k) row[k] = std::uint8_t(row[k] + random() % 5);
          break;
      }
      i += piece;
    }
    std::string const name = "round " + std::to_string(round);
    ExpectMode9RoundTrip(row, seed, name);
    ExpectMode2RoundTrip(row, name);
    ExpectTamselRoundTrip(row, seed, name);
  }
}

}  // namespace

// --- the word-at-a-time loops against their byte-at-a-time reference

namespace equivalence {

// Rows of pieces that put runs, pairs, triples and their ends at every
// position of a machine word: runs of up to 300 bytes, few-valued noise,
// full noise and trailing zeros.
Bytes PieceRow(std::mt19937& random, std::size_t length) {
  Bytes row(length);
  std::size_t i = 0;
  while (i < length) {
    // One piece in eight may be long enough to overflow the count fields; the others stay short,
    // so that many borders fall close together.
    std::size_t const longest = random() % 8 == 0 ? 300 : 12;
    std::size_t const piece = std::min<std::size_t>(length - i, 1 + random() % longest);
    // Half of the values are zero, so that rows often end in the zeros that Mode 2 drops.
    std::uint8_t const value = random() % 2 == 0 ? 0 : static_cast<std::uint8_t>(random());
    switch (random() % 3) {
      case 0:
        std::fill(row.begin() + long(i), row.begin() + long(i + piece), value);
        break;
      case 1:
        for (std::size_t k = i; k < i + piece; ++k)
          row[k] = static_cast<std::uint8_t>(random() % 3);
        break;
      default:
        for (std::size_t k = i; k < i + piece; ++k) row[k] = static_cast<std::uint8_t>(random());
        break;
    }
    i += piece;
  }
  return row;
}

// Every 16th row is long enough to be encoded in several stretches.
TEST(EquivalenceTest, Mode2MatchesTheByteLoop) {
  std::mt19937 random(15);
  for (int round = 0; round < 20000; ++round) {
    const Bytes row = PieceRow(random, random() % (round % 16 == 0 ? 13000 : 700));
    // Sized for the worst case first, because the reference writes without a check, and cut to the
    // written length afterwards. For a row without output expectedLength is 0, so the returned
    // false can be ignored.
    Bytes expected(MaxMode2Size(row.size()));
    std::size_t expectedLength = 0;
    reference_encoders::EncodeLineMode2(row.data(), expected.data(), row.size(), expectedLength);
    expected.resize(expectedLength);
    ASSERT_EQ(Mode2(row), expected) << "round " << round << ", " << row.size() << " bytes";
  }
}

// The seed is the row with pieces of its own kind changed, so that offsets,
// literals stopped by a seed byte and runs meet the word bounds everywhere.
TEST(EquivalenceTest, Mode9MatchesTheByteLoop) {
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    std::size_t const length = random() % 700;
    const Bytes row = PieceRow(random, length);
    // Three times in four the seed starts as the row itself, which gives long offsets; otherwise
    // the two are unrelated.
    Bytes seed = random() % 4 == 0 ? PieceRow(random, length) : row;
    // The test of length keeps random() % length from dividing by zero for an empty row.
    for (std::size_t changes = random() % 30; changes > 0 && length > 0; --changes) {
      std::size_t const at = random() % length;
      std::size_t const n = std::min<std::size_t>(length - at, 1 + random() % 20);
      // The row holds many bytes from 0 to 2 as well, so a patch can match it in places and break
      // a literal at single bytes.
      for (std::size_t k = at; k < at + n; ++k) seed[k] = static_cast<std::uint8_t>(random() % 3);
    }
    Bytes expected(MaxMode9Size(length));
    // The reference call has finished writing by the time resize gets its result, so the cut keeps
    // the encoded bytes.
    expected.resize(
        reference_encoders::Mode9Compress(row.data(), seed.data(), length, expected.data()));
    ASSERT_EQ(Mode9(row, seed), expected) << "round " << round << ", " << length << " bytes";
  }
}

// Pixel rows of pieces: runs, copies of the seed, near and far colours and
// pixels of a small palette (equal to their neighbours, the seed's or the
// cached colour here and there), so that offsets, runs, literals and their
// count bytes meet at every length and at every place of a scanned block.
// Both block scans give the pixel loop's bytes.
TEST(EquivalenceTest, TamselMatchesThePixelLoop) {
  std::mt19937 random(19);
  for (int round = 0; round < 8000; ++round) {
    std::size_t const pixels = random() % 700;
    Bytes seed = PieceRow(random, 3 * pixels);
    Bytes row = seed;
    // Once masked, the first entry is the initial cached white. The other two differ by 2, 2 and
    // 2, so one can be sent as a two-byte difference from the other.
    std::uint8_t const palette[3][3] = {{0xFF, 0xFF, 0xFE}, {0x10, 0x80, 0x40}, {0x12, 0x82, 0x43}};
    std::size_t x = 0;
    while (x < pixels) {
      std::size_t const piece =
          std::min<std::size_t>(pixels - x, 1 + random() % (random() % 8 == 0 ? 600 : 12));
      const unsigned kind = random() % 5;
      std::uint8_t const value = static_cast<std::uint8_t>(random());
      // The bounds are whole pixels, so k % 3 == 0 is the first byte of a pixel and the palette
      // copy of 3 bytes stays inside the piece. A run repeats one value in all three bytes, so all
      // its pixels are equal.
      for (std::size_t k = 3 * x; k < 3 * (x + piece); ++k) {
        if (kind == 0) row[k] = value;                                                  // a run
        if (kind == 1) row[k] = static_cast<std::uint8_t>(seed[k] + random() % 9 - 4);  // near
        if (kind == 2) row[k] = static_cast<std::uint8_t>(random());                    // far
        if (kind == 4 && k % 3 == 0) std::memcpy(&row[k], palette[random() % 3], 3);
      }  // kind 3: the seed's
      x += piece;
    }
    Bytes expected(MaxTamselSize(pixels));
    // The reference gets its own copy because it writes to the row while it works. The comparison
    // below proves that it put the last pixel back, including the bit that the mask drops.
    Bytes given = row;
    expected.resize(
        reference_encoders::TamselCompress(given.data(), seed.data(), pixels, expected.data()));
    ASSERT_EQ(given, row);
    ASSERT_EQ(Tamsel(row, seed), expected) << "round " << round << ", " << pixels << " pixels";
    ASSERT_EQ(Tamsel(row, seed, TamselCompressPlainScans), expected)
        << "plain scans, round " << round << ", " << pixels << " pixels";
  }
}

}  // namespace equivalence
