// Every colour code of the raw scan file into every output type, through
// the plug-in loaded as the application loads it (from this executable's
// built-in plug-ins folder), read back by the type's own library (the
// bitmap by the tests' reader, the picture by our own): the raw pixels, red
// before blue, 16 bits kept or reduced by the written rule, line art white
// where its bits are set, the resolution in the type's own field. Then the quality: clamped,
// and the same tables or files as the clamped value gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/rawconvert/ConverterPlugIn.h"

namespace {

using namespace converter_test;

struct OutputType {
  const char* name;
  std::uint32_t code;
  Decoded (*read)(const std::string&);
  std::uint32_t bitsOf16;  // what a 16-bit sample becomes
  bool lineArtAsGrey;
  const char* unit;  // of the resolution read back ("": none)
  std::int16_t quality;
  bool exact;  // false: within kMinimumPsnr
};

// JPEG at its default quality stays above this on the tests' gradients.
constexpr double kMinimumPsnr = 36;

const OutputType kTypes[] = {
    {"TIFF", kOrvConvertTypeTIFF, ReadTiff, 16, false, "inch", 80, true},
    {"PNG", kOrvConvertTypePNG, ReadPng, 16, false, "metre", 80, true},
    {"JPEG", kOrvConvertTypeJPEG, ReadJpeg, 8, true, "inch", 80, false},
    {"JP2", kOrvConvertTypeJP2, ReadJp2, 8, true, "", 100, true},
    {"BMP", kOrvConvertTypeBMP, ReadBmp, 8, false, "metre", 80, true},
    {"PICT", kOrvConvertTypePICT, ReadPict, 8, false, "inch", 80, true},
};

struct Case {
  ColourCode colour;
  OutputType type;
  bool padded;
};

std::string NameOf(const Case& c) {
  return std::string(c.colour.name) + "_" + c.type.name + (c.padded ? "_padded" : "");
}

void PrintTo(const Case& c, std::ostream* out) { *out << NameOf(c); }

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const ColourCode& colour : kColourCodes) {
    for (const OutputType& type : kTypes) {
      for (bool padded : {false, true}) cases.push_back({colour, type, padded});
    }
  }
  return cases;
}

class ConverterTableTest : public ::testing::TestWithParam<Case> {
 protected:
  orv_test::TempFolder fFolder{"orv-converter"};
  orv::rawconvert::ConverterPlugIn fPlugIn;
};

TEST_P(ConverterTableTest, ReadsBackAsTheRawPixels) {
  const Case& c = GetParam();
  ASSERT_TRUE(fPlugIn.Loaded()) << fPlugIn.PlugInsFolder();
  // Padded rows: RGB width 5 has 15 bytes of pixels in a 16-byte row, line
  // art width 9 two bytes in four; unpadded rows are 37 pixels wide.
  const std::uint32_t width = c.padded ? (c.colour.bits == 1 ? 9 : 5) : 37;
  const RawImage raw = MakeRaw(c.colour, width, 23, 150, c.padded);
  ASSERT_EQ(raw.fileStride != raw.rowBytes, c.padded);
  const std::string source = fFolder.Write("scan.raw", RawFileBytes(raw));
  const std::string target = fFolder.PathOf("scan.out");

  ASSERT_EQ(fPlugIn.SetCompression(c.type.quality), 0);
  ASSERT_EQ(fPlugIn.ConvertFileToFile(c.type.code, source.c_str(), target.c_str()), 0);

  const Decoded got = c.type.read(target);
  const Decoded want = Expected(raw, c.type.bitsOf16, c.type.lineArtAsGrey);
  if (c.type.exact) {
    EXPECT_EQ(Difference(got, want), "");
  } else {
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.channels, want.channels);
    EXPECT_GE(Psnr(got, want), kMinimumPsnr);
  }
  EXPECT_EQ(got.unit, c.type.unit);
  const double resolution = got.unit == "metre" ? std::round(150 / 0.0254)
                            : got.unit.empty()  ? 0
                                                : 150;
  EXPECT_EQ(got.xResolution, resolution);
  EXPECT_EQ(got.yResolution, resolution);
  // Nothing else is left beside them.
  EXPECT_EQ(FolderEntries(fFolder.Path()), (std::vector<std::string>{"scan.out", "scan.raw"}));
}

INSTANTIATE_TEST_SUITE_P(ColourCodesByTypes, ConverterTableTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return NameOf(info.param); });

// --- quality

// libjpeg's luminance table for a quality.
std::vector<unsigned> LibjpegTable(int quality) {
  jpeg_compress_struct codec;
  jpeg_error_mgr errors;
  codec.err = jpeg_std_error(&errors);
  jpeg_create_compress(&codec);
  codec.in_color_space = JCS_RGB;
  codec.input_components = 3;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, TRUE);
  std::vector<unsigned> table(codec.quant_tbl_ptrs[0]->quantval,
                              codec.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
  jpeg_destroy_compress(&codec);
  return table;
}

struct QualityCase {
  std::int16_t given;
  int used;
};

void PrintTo(const QualityCase& c, std::ostream* out) { *out << "quality " << c.given; }

class QualityTest : public ::testing::TestWithParam<QualityCase> {
 protected:
  std::string Convert(std::uint32_t code, std::int16_t quality, const std::string& name) {
    const std::string target = fFolder.PathOf(name);
    EXPECT_EQ(fPlugIn.SetCompression(quality), 0);
    EXPECT_EQ(fPlugIn.ConvertFileToFile(code, fSource.c_str(), target.c_str()), 0);
    return target;
  }

  orv_test::TempFolder fFolder{"orv-converter"};
  orv::rawconvert::ConverterPlugIn fPlugIn;
  // More rows than one JPEG 2000 band of 256: two tiles.
  RawImage fRaw = MakeRaw(kColourCodes[0], 384, 300, 300, false, Pattern::kNoise);
  std::string fSource = fFolder.Write("scan.raw", RawFileBytes(fRaw));
};

TEST_P(QualityTest, JpegHasTheTablesOfTheClampedQuality) {
  const std::string jpeg = Convert(kOrvConvertTypeJPEG, GetParam().given, "scan.jpg");
  EXPECT_EQ(ReadJpeg(jpeg).jpegTable, LibjpegTable(GetParam().used));
}

TEST_P(QualityTest, Jpeg2000IsTheFileOfTheClampedQuality) {
  const std::string given = Convert(kOrvConvertTypeJP2, GetParam().given, "given.jp2");
  const std::string used =
      Convert(kOrvConvertTypeJP2, static_cast<std::int16_t>(GetParam().used), "used.jp2");
  EXPECT_EQ(ReadFile(given), ReadFile(used));
  const std::string bytes = ReadFile(given);
  // The JP2 signature box.
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x00\x00\x00\x0CjP  \r\n\x87\n", 12));
  const Decoded got = ReadJp2(given);
  if (GetParam().used == 100) {
    EXPECT_EQ(Difference(got, Expected(fRaw, 8, true)), "");
  } else {
    EXPECT_NE(Difference(got, Expected(fRaw, 8, true)), "");  // lossy
    EXPECT_LT(bytes.size(), ReadFile(Convert(kOrvConvertTypeJP2, 100, "lossless.jp2")).size());
  }
}

INSTANTIATE_TEST_SUITE_P(Clamped, QualityTest,
                         ::testing::Values(QualityCase{-7, 1}, QualityCase{0, 1}, QualityCase{1, 1},
                                           QualityCase{50, 50}, QualityCase{100, 100},
                                           QualityCase{300, 100}),
                         [](const auto& info) {
                           const int q = info.param.given;
                           return q < 0 ? "minus" + std::to_string(-q) : std::to_string(q);
                         });

}  // namespace
