/*
 * Pins down the raster formats with tables: what the format from each creator reports about its
 * colour and K layout, and which format the factory hands out for a pixel format, a data format or
 * a requested change. The tables hold plain numbers instead of enum names, so renumbering an enum
 * value shows up as a failure. Formats are reference counted, and some tests read the count that
 * Release returns to prove who still holds a reference. Black-and-white detection and cloning are
 * covered at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/raster/formats/ARasterFormat.h"
#include "platform/orvutils/AOrvException.h"

namespace util = com_orv_cups_tessel1_util_1_0;
using util::ASharedObjectPtr;
typedef IRasterFormat F;

namespace {

std::string Type(const IRasterFormat& format) { return format.GetRasterFormatType().GetCString(); }
std::string Description(const IRasterFormat& format) {
  util::AOrvString text;
  format.GetDescription(text);
  // The characters belong to the local text, so they are copied into the result before it goes
  // away.
  return text.GetCString();
}

// The expected answers for one creator. pixel and data are the numeric pixel format and raster
// data format. X counts as a component, so XRGB32 has 4, and colorBitsPerPixel is components times
// bits: 4 * 16 = 64 for RGBX64SepGray16.
struct Made {
  RasterFormatCreator creator;
  unsigned pixel;
  int data;
  bool color, k, x;
  unsigned components, bits, kBits, colorBitsPerPixel;
  const char* description;
  const char* type;
};

TEST(RasterFormat, EveryCreatorBuildsItsRow) {
  // Neither number identifies a format by itself: K8, K2 and K1 share pixel 2 with data 3, 5 and
  // 6, while RGB16 and RGB24 share data 7 with pixel 4 and 8.
  const Made rows[] = {
      {CreateRasterFormatGray1, 1, 6, false, true, false, 0, 8, 1, 0, "Gray", "RasterFormat_K1"},
      {CreateRasterFormatGray8, 2, 3, false, true, false, 0, 8, 8, 0, "Gray", "RasterFormat_K8"},
      {CreateRasterFormatRGB16, 4, 7, true, false, false, 3, 8, 0, 24, "RGB", "RasterFormat_RGB24"},
      {CreateRasterFormatRGB24, 8, 7, true, false, false, 3, 8, 0, 24, "RGB", "RasterFormat_RGB24"},
      {CreateRasterFormatXRGB32, 16, 8, true, false, true, 4, 8, 0, 32, "RGB",
       "RasterFormat_XRGB32"},
      {CreateRasterFormatRGBX32, 32, 8, true, false, true, 4, 8, 0, 32, "RGB",
       "RasterFormat_RGBX32"},
      {CreateRasterFormatRGBX32SepGray8, 64, 2, true, true, true, 4, 8, 1, 32, "RGBW",
       "RasterFormat_XRGB32_K1"},
      {CreateRasterFormatCMYK32, 128, 10, true, true, false, 3, 8, 8, 24, "RGB",
       "RasterFormat_CMYK32"},
      {CreateRasterFormatRGB48, 256, 9, true, false, false, 3, 16, 0, 48, "RGB48",
       "RasterFormat_RGB48"},
      {CreateRasterFormatRGBX64SepGray16, 512, 2, true, true, true, 4, 16, 1, 64, "RGBW64",
       "RasterFormat_XRGB32_K1"},
      {CreateRasterFormatRGB24K8, 64, 0, true, true, false, 3, 8, 8, 24, "RGBW",
       "RasterFormat_RGB24_K8"},
      {CreateRasterFormatRGB24K1, 64, 1, true, true, false, 3, 8, 1, 24, "RGBW",
       "RasterFormat_RGB24_K1"},
      {CreateRasterFormatXRGB32K1, 64, 2, true, true, true, 4, 8, 1, 32, "RGBW",
       "RasterFormat_XRGB32_K1"},
      {CreateRasterFormatK8, 2, 3, false, true, false, 0, 8, 8, 0, "Gray", "RasterFormat_K8"},
      {CreateRasterFormatRGB24AltK8, 8, 4, true, true, false, 3, 8, 8, 24, "RGB",
       "RasterFormat_RGB24_alt_K8"},
      {CreateRasterFormatK2, 2, 5, false, true, false, 0, 8, 2, 0, "Gray", "RasterFormat_K2"},
      {CreateRasterFormatK1, 2, 6, false, true, false, 0, 8, 1, 0, "Gray", "RasterFormat_K1"},
  };
  for (const Made& row : rows) {
    ASharedObjectPtr<IRasterFormat> format(row.creator());
    ASSERT_TRUE(format);
    SCOPED_TRACE(row.type);
    EXPECT_EQ(format->GetPixelFormat(), row.pixel);
    EXPECT_EQ(format->GetRasterDataFormat(), row.data);
    EXPECT_EQ(format->HasColor(), row.color);
    EXPECT_EQ(format->HasK(), row.k);
    EXPECT_EQ(format->HasX(), row.x);
    EXPECT_EQ(format->IsGray(), row.k && !row.color);
    EXPECT_EQ(format->GetColorComponents(), row.components);
    EXPECT_EQ(format->GetColorBitsPerComponent(), row.bits);
    EXPECT_EQ(format->GetKBitsPerPixel(), row.kBits);
    EXPECT_EQ(format->GetColorBitsPerPixel(), row.colorBitsPerPixel);
    // White is 255 in colour planes and 0 in K planes, where it means no ink. Data format 4, the
    // alternate K, is the exception with 255 for K too.
    EXPECT_EQ(format->GetWhiteFillerForColor(), row.color ? 255 : 0);
    EXPECT_EQ(format->GetWhiteFillerForK(), row.data == 4 ? 255 : 0);
    // Pixel format 64 alone turns both steps off. 512 keeps them on, although it has a K channel
    // as well.
    EXPECT_EQ(format->RequiresBlackExtraction(), row.pixel != 64);
    EXPECT_EQ(format->RequiresReducingKChannel(), row.pixel != 64);
    EXPECT_EQ(Description(*format), row.description);
    EXPECT_EQ(Type(*format), row.type);
  }
  // This creator gives null, so its result cannot be used unchecked like the ones above.
  EXPECT_EQ(CreateEmptyRasterFormat(), nullptr);
}

TEST(RasterFormatFactory, LookupsByPixelAndDataFormat) {
  ARasterFormatFactory& factory = ARasterFormatFactory::Instance();
  EXPECT_EQ(&factory, &ARasterFormatFactory::Instance());
  EXPECT_EQ(factory.GetFormatRegistry().size(), 19u);
  // A data of -1 stands for a lookup that has to give null. The value 3 is 1 | 2, so combined bits
  // are not matched to either format. Where formats share a pixel value the row shows which one is
  // found: 8 gives data 7, not the 4 of the alternate K, and 64 gives 2.
  struct {
    unsigned pixel;
    int data;
  } byPixel[] = {{1, 6},    {2, 3},   {4, 7},   {8, 7},  {16, 8}, {32, 8},     {64, 2},
                 {128, 10}, {256, 9}, {512, 2}, {3, -1}, {0, -1}, {0xFF00, -1}};
  for (auto& c : byPixel) {
    ASharedObjectPtr<IRasterFormat> format(factory.CreateRasterFormatWithPixelFormat(c.pixel));
    if (c.data < 0) {
      EXPECT_FALSE(format) << c.pixel;
      continue;
    }
    ASSERT_TRUE(format) << c.pixel;
    EXPECT_EQ(format->GetPixelFormat(), c.pixel);
    EXPECT_EQ(format->GetRasterDataFormat(), c.data);
  }
  for (int data = 0; data <= 10; ++data) {
    ASharedObjectPtr<IRasterFormat> format(
        factory.CreateRasterFormatWithRasterDataFormat(static_cast<F::RasterDataFormat>(data)));
    // RGB48 and CMYK32 report data formats 9 and 10, but neither can be looked up by that number.
    EXPECT_EQ(static_cast<bool>(format), data <= 8) << data;
    if (format) {
      EXPECT_EQ(format->GetRasterDataFormat(), data);
    }
  }
  ASharedObjectPtr<IRasterFormat> alt(
      factory.CreateRasterFormatWithRasterDataFormat(F::kRasterDataRGB24AltK8));
  EXPECT_NE(dynamic_cast<ARasterFormatRGB24AltK8*>(alt.get()), nullptr);
  EXPECT_EQ(alt->GetWhiteFillerForK(), 255);
}

// One request to the factory and its outcome. In the table, change 1 adds X, 2 removes it, 3 sets
// the K depth to kBits and 0 asks for nothing. With change 3, kBits 0 drops the K plane and -8
// asks for the alternate 8-bit K.
struct Change {
  RasterFormatCreator from;
  int change;
  int kBits;
  const char* type;  // null: the same object
  int data;
};

TEST(RasterFormatFactory, AdaptationTables) {
  // A request without a matching format leaves the object alone: 2 K bits for RGB24, X for RGB48,
  // or no K for K1, which has no other plane. Adding X also depends on K: RGB24 becomes RGBX32,
  // but RGB24K1 becomes XRGB32K1.
  const Change changes[] = {
      {CreateRasterFormatRGB24, 2, 0, nullptr, 7},
      {CreateRasterFormatRGBX32, 2, 0, "RasterFormat_RGB24", 7},
      {CreateRasterFormatXRGB32, 2, 0, "RasterFormat_RGB24", 7},
      {CreateRasterFormatRGB24, 1, 0, "RasterFormat_RGBX32", 8},
      {CreateRasterFormatRGB24K1, 1, 0, "RasterFormat_XRGB32_K1", 2},
      {CreateRasterFormatXRGB32K1, 2, 0, "RasterFormat_RGB24_K1", 1},
      {CreateRasterFormatXRGB32K1, 1, 0, nullptr, 2},
      {CreateRasterFormatRGB48, 1, 0, nullptr, 9},
      {CreateRasterFormatK8, 1, 0, nullptr, 3},
      {CreateRasterFormatRGB24, 0, 0, nullptr, 7},
      {CreateRasterFormatRGB24, 3, -8, "RasterFormat_RGB24_alt_K8", 4},
      {CreateRasterFormatRGB24K1, 3, -8, "RasterFormat_RGB24_alt_K8", 4},
      {CreateRasterFormatRGB24K8, 3, -8, "RasterFormat_RGB24_alt_K8", 4},
      {CreateRasterFormatRGB24K1, 3, 8, "RasterFormat_RGB24_K8", 0},
      {CreateRasterFormatRGB24K1, 3, 1, nullptr, 1},
      {CreateRasterFormatRGB24K1, 3, 0, "RasterFormat_RGB24", 7},
      {CreateRasterFormatRGB24K8, 3, 1, "RasterFormat_RGB24_K1", 1},
      {CreateRasterFormatRGB24, 3, 8, "RasterFormat_RGB24_K8", 0},
      {CreateRasterFormatRGB24, 3, 2, nullptr, 7},
      {CreateRasterFormatXRGB32K1, 3, 0, "RasterFormat_XRGB32", 8},
      {CreateRasterFormatXRGB32, 3, 1, "RasterFormat_XRGB32_K1", 2},
      {CreateRasterFormatK8, 3, 2, "RasterFormat_K2", 5},
      {CreateRasterFormatK8, 3, 1, "RasterFormat_K1", 6},
      {CreateRasterFormatK2, 3, 8, "RasterFormat_K8", 3},
      {CreateRasterFormatK1, 3, 2, "RasterFormat_K2", 5},
      {CreateRasterFormatK1, 3, 0, nullptr, 6},
  };
  ARasterFormatFactory& factory = ARasterFormatFactory::Instance();
  for (const Change& c : changes) {
    IRasterFormat* format = c.from();
    IRasterFormat* original = format;
    // The extra reference keeps the original alive after the factory has dropped the caller's, so
    // it can still be compared and its count read.
    original->AddRef();
    factory.AdaptRasterFormat(
        format, static_cast<ARasterFormatFactory::ComponentXModificationType>(c.change), c.kBits);
    SCOPED_TRACE(Type(*original) + " change " + std::to_string(c.change) + " k " +
                 std::to_string(c.kBits));
    ASSERT_NE(format, nullptr);
    if (!c.type) {
      EXPECT_EQ(format, original);
      // The 1 left is the reference that format still holds, so the factory neither took nor
      // dropped one.
      EXPECT_EQ(original->Release(), 1);
    } else {
      EXPECT_NE(format, original);
      EXPECT_EQ(Type(*format), c.type);
      EXPECT_EQ(original->Release(), 0);  // the factory released its reference
    }
    EXPECT_EQ(format->GetRasterDataFormat(), c.data);
    format->Release();
  }
}

// A band of one row of 3-byte pixels.
struct RGBBand {
  // bytes is declared before band and so filled first; the width has to come from it because
  // pixels has been moved from by then. Six bytes give a width of 2.
  explicit RGBBand(std::vector<unsigned char> pixels)
      : bytes(std::move(pixels)), band(bytes.size() / 3, 1, 3, 8, bytes.size()) {
    band.AttachStorage(bytes.data(), 0xFF);
  }
  std::vector<unsigned char> bytes;
  ARasterBand band;
};

TEST(RasterFormat, BlackAndWhiteDetection) {
  ASharedObjectPtr<IRasterFormat> alt(CreateRasterFormatRGB24AltK8());
  auto& format = dynamic_cast<ARasterFormat&>(*alt);
  // A band passes if each pixel is all 0 or all 255. One blue step, a mid grey or an empty band
  // gives false. The temporary RGBBand lives to the end of the statement, so its bytes outlast the
  // call.
  EXPECT_TRUE(format.IsBWBand(RGBBand({0, 0, 0, 255, 255, 255}).band));
  EXPECT_FALSE(format.IsBWBand(RGBBand({0, 0, 0, 0, 0, 1}).band));
  EXPECT_FALSE(format.IsBWBand(RGBBand({128, 128, 128}).band));
  EXPECT_FALSE(format.IsBWBand(ARasterBand()));
  ASharedObjectPtr<IRasterFormat> rgb(CreateRasterFormatRGB24());
  try {
    // Plain RGB24 does not answer false but throws, even for a black pixel, and the message is
    // part of the check.
    dynamic_cast<ARasterFormat&>(*rgb).IsBWBand(RGBBand({0, 0, 0}).band);
    FAIL();
  } catch (const util::AOrvBadParameterException& e) {
    EXPECT_STREQ(e.what(), "Unsupported input raster format for B&W detection");
  }
}

TEST(RasterFormat, CloneCopiesEveryField) {
  IRasterFormat* format = CreateRasterFormatRGB24AltK8();
  // Clone is reached through the shared-object template. The static_cast has no check at run time,
  // so it relies on the creator building exactly this class.
  auto* shared = static_cast<util::ASharedObject<ARasterFormatRGB24AltK8>*>(format);
  IRasterFormat* copy = shared->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Type(*copy), "RasterFormat_RGB24_alt_K8");
  EXPECT_EQ(copy->GetWhiteFillerForK(), 255);
  // Both calls return 0: the copy has a count of its own and holds no reference to its source.
  EXPECT_EQ(copy->Release(), 0);
  EXPECT_EQ(format->Release(), 0);
}

}  // namespace
