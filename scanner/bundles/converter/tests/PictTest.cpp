// The picture files of the native transfer: PackBits coded as the writer
// codes it, whole pictures decoded by our reader equal to the raw pixels
// (every colour kind, widths about the short-row, one-byte-length and
// 128-byte limits, runs, literals and smooth samples), the written bytes
// of the document's layout, the limits, and pictures the reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "scanner/bundles/converter/PackBits.h"
#include "scanner/bundles/converter/Picture.h"
#include "scanner/bundles/converter/RawFile.h"
#include "scanner/bundles/converter/Streams.h"
#include "scanner/bundles/converter/Writers.h"
#include "tests/support/ConverterTestSupport.h"

namespace {

using namespace converter_test;
using Bytes = std::vector<std::uint8_t>;

// --- PackBits

struct PackCase {
  const char* name;
  Bytes in;
  Bytes coded;
};

void PrintTo(const PackCase& c, std::ostream* out) { *out << c.name; }

Bytes Repeat(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
Bytes Counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const PackCase kPackCases[] = {
    {"empty", {}, {}},
    {"one", {5}, {0x00, 5}},
    {"pair_stays_literal", {7, 7}, {0x01, 7, 7}},
    {"three_are_a_run", {7, 7, 7}, {0xFE, 7}},
    {"literal_run_literal", {1, 2, 3, 3, 3, 4}, {0x01, 1, 2, 0xFE, 3, 0x00, 4}},
    {"pair_inside_literal", {1, 1, 2}, {0x02, 1, 1, 2}},
    {"run_128", Repeat(128, 9), {0x81, 9}},
    {"run_129", Repeat(129, 9), {0x81, 9, 0x00, 9}},
    {"run_130", Repeat(130, 9), {0x81, 9, 0x01, 9, 9}},
    {"run_131", Repeat(131, 9), {0x81, 9, 0xFE, 9}},
    {"literal_128", Counting(128), Join({{0x7F}, Counting(128)})},
    {"literal_129", Counting(129), Join({{0x7F}, Counting(128), {0x00, 128}})},
};

class PackBitsTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackBitsTest, CodesAndDecodesBack) {
  const PackCase& c = GetParam();
  Bytes coded;
  orv::converter::PackBits(c.in.data(), c.in.size(), coded);
  EXPECT_EQ(coded, c.coded);
  EXPECT_LE(coded.size(), orv::converter::PackBitsBound(c.in.size()));
  Bytes back(c.in.size());
  ASSERT_TRUE(orv::converter::UnpackBits(coded.data(), coded.size(), back.data(), back.size()));
  EXPECT_EQ(back, c.in);
}

INSTANTIATE_TEST_SUITE_P(Rows, PackBitsTest, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnpackBitsTest, RefusesCodesThatDoNotMakeTheRow) {
  struct Bad {
    Bytes coded;
    std::size_t count;
  };
  const Bad bad[] = {
      {{0x02, 1, 2}, 3},        // a literal cut short
      {{0xFE}, 3},              // a run without its byte
      {{0xFE, 7}, 2},           // more than the row
      {{0x00, 1}, 2},           // less than the row
      {{0x00, 1, 0x00, 2}, 1},  // bytes left after the row
  };
  for (const Bad& b : bad) {
    Bytes out(b.count + 8, 0xEE);
    EXPECT_FALSE(orv::converter::UnpackBits(b.coded.data(), b.coded.size(), out.data(), b.count));
    for (std::size_t i = b.count; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
  }
  // 128 codes nothing and is skipped.
  Bytes out(1);
  const Bytes skip = {0x80, 0x00, 4};
  EXPECT_TRUE(orv::converter::UnpackBits(skip.data(), skip.size(), out.data(), 1));
  EXPECT_EQ(out[0], 4);
}

// --- whole pictures

// The writer on a raw file in memory: its result and the file's bytes.
std::int32_t Write(const std::string& raw, std::string* pict) {
  orv::converter::MemorySource source(raw.data(), raw.size());
  orv::converter::RawReader reader(source);
  if (std::int32_t r = reader.Open(); r != kOrvConvertOK) return r;
  orv::converter::MemorySink sink;
  const std::int32_t result = orv::converter::WritePict(reader, sink);
  pict->assign(sink.Data().begin(), sink.Data().end());
  return result;
}

enum class Fill { kSmooth, kNoise, kFlat };

struct PictureCase {
  std::size_t colour;  // index in kColourCodes
  std::uint32_t width;
  Fill fill;
};

std::string NameOf(const PictureCase& c) {
  const char* fills[] = {"smooth", "noise", "flat"};
  return std::string(kColourCodes[c.colour].name) + "_" + std::to_string(c.width) + "_" +
         fills[static_cast<int>(c.fill)];
}
void PrintTo(const PictureCase& c, std::ostream* out) { *out << NameOf(c); }

std::vector<PictureCase> PictureCases() {
  // Short rows (under 8 bytes, stored as they are), the 250-byte bound of
  // the one-byte length, literals and runs about 128.
  const std::uint32_t widths[] = {1,  2,  3,   7,   8,   9,   16,  17,  62,
                                  63, 84, 127, 128, 129, 249, 250, 251, 300};
  std::vector<PictureCase> cases;
  for (std::size_t colour = 0; colour < std::size(kColourCodes); ++colour) {
    for (std::uint32_t width : widths) {
      for (Fill fill : {Fill::kSmooth, Fill::kNoise, Fill::kFlat}) {
        cases.push_back({colour, width, fill});
      }
    }
  }
  return cases;
}

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, DecodesAsTheRawPixels) {
  const PictureCase& c = GetParam();
  RawImage raw = MakeRaw(kColourCodes[c.colour], c.width, 5, 300, false,
                         c.fill == Fill::kNoise ? Pattern::kNoise : Pattern::kSmooth);
  if (c.fill == Fill::kFlat) std::memset(raw.pixels.data(), 0x5A, raw.pixels.size());
  std::string pict;
  ASSERT_EQ(Write(RawFileBytes(raw), &pict), kOrvConvertOK);
  EXPECT_EQ(pict.size() % 2, 0u);
  const Decoded got = DecodePict(pict);
  EXPECT_EQ(Difference(got, Expected(raw, 8, false)), "");
  EXPECT_EQ(got.xResolution, 300);
  EXPECT_EQ(got.yResolution, 300);
}

INSTANTIATE_TEST_SUITE_P(ColoursByWidths, PictureTest, ::testing::ValuesIn(PictureCases()),
                         [](const auto& info) { return NameOf(info.param); });

// Hex with blanks as bytes.
std::string Hex(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

std::string RawBytes(std::uint16_t code, std::uint16_t samples, std::uint16_t bits,
                     std::uint32_t dpi, std::uint32_t width, std::uint32_t rows,
                     const std::string& pixels) {
  std::string raw(20, '\0');
  auto put = [&raw](std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) raw[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0, 20, 2);
  put(2, code, 2);
  put(4, samples, 2);
  put(6, bits, 2);
  put(8, dpi, 4);
  put(12, width, 4);
  put(16, rows, 4);
  return raw + pixels;
}

// The document's layout, byte for byte, for an RGB image of two pixels
// (a row of 8 bytes: coded) and one of line art (a short row: stored).
TEST(PictureLayoutTest, IsTheDocumentsBytes) {
  const std::string header(512, '\0');
  std::string pict;
  ASSERT_EQ(Write(RawBytes(1, 3, 8, 150, 2, 1, Hex("FF0000 0000FF")), &pict), kOrvConvertOK);
  EXPECT_EQ(pict, header + Hex("0078 0000 0000 0001 0002"  // size, frame
                               "0011 02FF 0C00 FFFE 0000"  // version, header
                               "00960000 00960000 0000 0000 0001 0002 00000000"
                               "009A 000000FF 8008"  // DirectBitsRect, row bytes
                               "0000 0000 0001 0002 0000 0004 00000000"
                               "00960000 00960000 0010 0020 0003 0008"
                               "00000000 00000000 00000000"
                               "0000 0000 0001 0002 0000 0000 0001 0002 0000"
                               "06 00FF FD00 00FF"  // planes FF 00, 00 00, 00 FF coded
                               "00 00FF"));         // pad, end
  ASSERT_EQ(Write(RawBytes(16, 1, 1, 0, 3, 1, Hex("A0")), &pict), kOrvConvertOK);
  EXPECT_EQ(pict, header + Hex("0086 0000 0000 0001 0003"
                               "0011 02FF 0C00 FFFE 0000"
                               "00480000 00480000 0000 0000 0001 0003 00000000"
                               "0098 8002"
                               "0000 0000 0001 0003 0000 0000 00000000"
                               "00480000 00480000 0000 0001 0001 0001"
                               "00000000 00000000 00000000"
                               "00000000 0000 0001"  // the table
                               "0000 0000 0000 0000 0001 FFFF FFFF FFFF"
                               "0000 0000 0001 0003 0000 0000 0001 0003 0000"
                               "A0 00"  // the stored row
                               "00FF"));
}

TEST(PictureLimitsTest, ImagesBeyondTheFormAreNotWritable) {
  struct Limit {
    std::uint16_t code, samples, bits;
    std::uint32_t dpi, width, rows;
    std::int32_t result;
  };
  const Limit limits[] = {
      {1, 3, 8, 300, 4095, 1, kOrvConvertOK},  // 16380 row bytes
      {1, 3, 8, 300, 4096, 1, kOrvConvertImageNotWritable},
      {2, 1, 8, 300, 16383, 1, kOrvConvertImageNotWritable},  // 16384, rounded to even
      {2, 1, 8, 300, 16382, 1, kOrvConvertOK},
      {2, 1, 8, 300, 1, 32767, kOrvConvertOK},
      {2, 1, 8, 300, 1, 32768, kOrvConvertImageNotWritable},
      {2, 1, 8, 32767, 1, 1, kOrvConvertOK},
      {2, 1, 8, 32768, 1, 1, kOrvConvertImageNotWritable},
  };
  for (const Limit& l : limits) {
    const std::size_t row = (std::size_t{l.samples} * l.bits * l.width + 7) / 8;
    std::string pict;
    EXPECT_EQ(Write(RawBytes(l.code, l.samples, l.bits, l.dpi, l.width, l.rows,
                             std::string(row * l.rows, '\x11')),
                    &pict),
              l.result)
        << l.width << " x " << l.rows << " at " << l.dpi;
    if (l.result == kOrvConvertOK) {
      EXPECT_EQ(DecodePict(pict).error, "");
    }
  }
}

// Every cut of a picture, a byte past its end and each changed byte of its
// fixed fields are refused; nothing is read outside the bytes given.
TEST(PictureReaderTest, RefusesWhatIsNotThePictureWritten) {
  for (std::uint16_t code : {1, 2, 16}) {
    const std::uint16_t samples = code == 1 ? 3 : 1;
    const std::uint16_t bits = code == 16 ? 1 : 8;
    const std::uint32_t width = 140;
    const std::string pixels((samples * bits * width + 7) / 8 * 3, '\x33');
    std::string pict;
    ASSERT_EQ(Write(RawBytes(code, samples, bits, 200, width, 3, pixels), &pict), kOrvConvertOK);
    const std::vector<std::uint8_t> picture(pict.begin() + 512, pict.end());
    orv::converter::PictImage image;
    ASSERT_TRUE(orv::converter::ReadPicture(picture.data(), picture.size(), &image));
    for (std::size_t cut = 0; cut < picture.size(); ++cut) {
      const std::vector<std::uint8_t> part(picture.begin(), picture.begin() + cut);
      ASSERT_FALSE(orv::converter::ReadPicture(part.data(), part.size(), &image)) << cut;
    }
    std::vector<std::uint8_t> longer = picture;
    longer.push_back(0);
    EXPECT_FALSE(orv::converter::ReadPicture(longer.data(), longer.size(), &image));
    // Every byte before the rows but the pixel map's resolutions (which
    // another picture may have; the header's must agree with them).
    const std::size_t rowsAt = code == 1 ? 110 : 96 + 8 * (code == 16 ? 2 : 256) + 18;
    const std::size_t resolutionsAt = code == 1 ? 64 : 60;
    for (std::size_t at = 0; at < rowsAt; ++at) {
      if (at >= resolutionsAt && at < resolutionsAt + 8) continue;
      std::vector<std::uint8_t> changed = picture;
      changed[at] ^= 0x40;
      EXPECT_FALSE(orv::converter::ReadPicture(changed.data(), changed.size(), &image))
          << "code " << code << " byte " << at;
    }
    // Too many samples for the caller's bound.
    EXPECT_FALSE(orv::converter::ReadPicture(picture.data(), picture.size(), &image,
                                             std::size_t{samples} * width * 3 - 1));
  }
}

}  // namespace
