// Bitmap image representations: the layouts taken and refused, pixels
// borrowed with their owner kept, and the files written and read back
// (padded rows, white, alpha over white, a grey file, JPEG quality).
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "platform/appkit/NSBitmapImageRep.h"
#include "tests/support/TempFolder.h"

namespace {

// A pattern of `width` × `height` pixels of `samples` each in rows of
// `bytesPerRow` (the padding 0xEE).
std::shared_ptr<std::vector<std::uint8_t>> Pattern(int width, int height, int samples,
                                                   int bytesPerRow) {
  // Every byte starts as padding and the loops overwrite just the samples. A row of 11 RGB pixels
  // in 40 bytes keeps 0xEE in its last 7.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t(bytesPerRow) * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The value depends on column, row and sample, so swapped channels or shifted rows show up
      // as wrong numbers: x 1, y 2, sample 1 gives 7 + 26 + 60 = 93. The mask wraps larger sums to
      // a byte.
      for (int c = 0; c < samples; ++c) {
        (*bytes)[std::size_t(y) * bytesPerRow + std::size_t(x) * samples + c] =
            std::uint8_t((x * 7 + y * 13 + c * 60) & 0xFF);
      }
    }
  }
  return bytes;
}

std::shared_ptr<NSBitmapImageRep> Over(const std::shared_ptr<std::vector<std::uint8_t>>& bytes,
                                       int width, int height, int samples, bool alpha,
                                       const char* space, int bytesPerRow) {
  // The vector goes in twice, once as the address to read and once as the owner that keeps that
  // address valid.
  return NSBitmapImageRep::WithBitmapData(bytes->data(), bytes, width, height, 8, samples, alpha,
                                          space, bytesPerRow);
}

TEST(BitmapImageRepTest, LayoutsOutsideWhatIsReadAreRefused) {
  // 40 bytes by 4 rows makes 160, enough for the largest layout taken below (padded RGB, also 40 a
  // row).
  auto bytes = Pattern(8, 4, 4, 40);
  const struct {
    const char* name;
    int width, height, bitsPerSample, samples;
    bool alpha;
    const char* space;
    int bytesPerRow, bitsPerPixel;
    bool taken;
  } rows[] = {
      {"RGB", 8, 4, 8, 3, false, NSCalibratedRGBColorSpace, 24, 24, true},
      {"device RGB, padded", 8, 4, 8, 3, false, NSDeviceRGBColorSpace, 40, 0, true},
      {"RGBA", 8, 4, 8, 4, true, NSCalibratedRGBColorSpace, 32, 32, true},
      {"white", 8, 4, 8, 1, false, NSCalibratedWhiteColorSpace, 8, 8, true},
      {"no width", 0, 4, 8, 3, false, NSCalibratedRGBColorSpace, 24, 24, false},
      {"no height", 8, 0, 8, 3, false, NSCalibratedRGBColorSpace, 24, 24, false},
      {"16-bit samples", 8, 4, 16, 3, false, NSCalibratedRGBColorSpace, 48, 48, false},
      {"four samples without alpha", 8, 4, 8, 4, false, NSCalibratedRGBColorSpace, 32, 32, false},
      {"white with three samples", 8, 4, 8, 3, false, NSDeviceWhiteColorSpace, 24, 24, false},
      {"rows one byte short", 8, 4, 8, 3, false, NSCalibratedRGBColorSpace, 23, 24, false},
      {"bits a pixel not the samples'", 8, 4, 8, 3, false, NSCalibratedRGBColorSpace, 24, 32,
       false},
      {"unknown colour space", 8, 4, 8, 3, false, "NSDeviceCMYKColorSpace", 24, 24, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto rep = NSBitmapImageRep::WithBitmapData(bytes->data(), bytes, row.width, row.height,
                                                row.bitsPerSample, row.samples, row.alpha,
                                                row.space, row.bytesPerRow, row.bitsPerPixel);
    // An assertion, so a wrong answer ends the test before a null representation could be used; a
    // row refused as expected has nothing more to check.
    ASSERT_EQ(rep != nullptr, row.taken);
    if (!rep) continue;
    EXPECT_EQ(rep->PixelsWide(), row.width);
    EXPECT_EQ(rep->PixelsHigh(), row.height);
    EXPECT_EQ(rep->SamplesPerPixel(), row.samples);
    // Compared with the samples rather than the row's own figure, because the padded row passes 0
    // and still has to report 3 * 8 = 24.
    EXPECT_EQ(rep->BitsPerPixel(), row.samples * 8);
    EXPECT_EQ(rep->BytesPerRow(), row.bytesPerRow);
    EXPECT_EQ(rep->HasAlpha(), row.alpha);
    EXPECT_EQ(rep->ColorSpaceName(), row.space);
    EXPECT_EQ(rep->Size().width, row.width);
  }
  // The layout is the one accepted as "RGB" above, so the null pixels alone cause the refusal.
  EXPECT_EQ(NSBitmapImageRep::WithBitmapData(nullptr, nullptr, 8, 4, 8, 3, false,
                                             NSCalibratedRGBColorSpace, 24),
            nullptr);
}

TEST(BitmapImageRepTest, BorrowedPixelsAreReadInPlaceAndTheirOwnerKept) {
  // Six RGB pixels fill 18 bytes, which leaves 2 of padding in each row of 20.
  auto bytes = Pattern(6, 5, 3, 20);
  // A weak pointer watches the vector without keeping it alive, so `expired` tells whether anyone
  // else still owns it.
  std::weak_ptr<std::vector<std::uint8_t>> owner = bytes;
  std::uint8_t* data = bytes->data();
  auto rep = Over(bytes, 6, 5, 3, false, NSCalibratedRGBColorSpace, 20);
  ASSERT_TRUE(rep);
  // From here the representation holds the only strong reference, and `data` stays valid only as
  // long as it does.
  bytes.reset();
  EXPECT_FALSE(owner.expired());
  EXPECT_EQ(rep->BitmapData(), data);
  // Already RGB: the rows handed on are the borrowed ones.
  EXPECT_EQ(rep->RGB().pixels, data);
  // The borrowed stride comes along with the pixels: a reader has to step 20 bytes a row, not the
  // packed 18.
  EXPECT_EQ(rep->RGB().bytesPerRow, 20u);
  rep.reset();
  EXPECT_TRUE(owner.expired());
}

// Each row written as PNG (lossless) and read back: RGB (white samples as
// grey RGB, alpha laid over white).
TEST(BitmapImageRepTest, FilesWrittenReadBackWithTheirPixels) {
  const struct {
    const char* name;
    int samples;
    bool alpha;
    const char* space;
    int bytesPerRow;
  } rows[] = {
      {"RGB in padded rows", 3, false, NSCalibratedRGBColorSpace, 40},
      {"white", 1, false, NSCalibratedWhiteColorSpace, 13},
      {"RGBA over white", 4, true, NSDeviceRGBColorSpace, 48},
  };
  // The samples of a row take 33, 11 and 44 bytes against strides of 40, 13 and 48, so code that
  // ignored the stride would go wrong from the second row on.
  const int width = 11, height = 7;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto bytes = Pattern(width, height, row.samples, row.bytesPerRow);
    auto rep = Over(bytes, width, height, row.samples, row.alpha, row.space, row.bytesPerRow);
    ASSERT_TRUE(rep);
    const std::optional<NSData> png = rep->RepresentationUsingType(NSPNGFileType);
    ASSERT_TRUE(png);
    auto back = NSBitmapImageRep::ImageRepWithData(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->PixelsWide(), width);
    EXPECT_EQ(back->PixelsHigh(), height);
    // The loop below steps three bytes a pixel through the result, so it must not start on any
    // other layout.
    ASSERT_EQ(back->SamplesPerPixel(), 3);
    EXPECT_EQ(back->ColorSpaceName(), NSCalibratedRGBColorSpace);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Each side is walked by its own stride, since the image read back need not pad its rows
        // as the source did.
        const std::uint8_t* in = bytes->data() + y * row.bytesPerRow + x * row.samples;
        const std::uint8_t* out = back->BitmapData() + y * back->BytesPerRow() + x * 3;
        for (int c = 0; c < 3; ++c) {
          // A white source has one sample, which is expected in all three channels.
          int expected = in[row.samples == 1 ? 0 : c];
          if (row.alpha) {
            const int a = in[3];
            // Integer blend over white, where adding 127 rounds to the nearest. The first pixel is
            // 0, 60, 120 with alpha 180: its second sample gives (60 * 180 + 255 * 75 + 127) / 255
            // = 117.
            expected = (in[c] * a + 255 * (255 - a) + 127) / 255;
          }
          ASSERT_EQ(out[c], expected) << x << "," << y << " sample " << c;
        }
      }
    }
  }
}

// A grey file (written by Qt) reads as white, one sample a pixel.
TEST(BitmapImageRepTest, AGreyFileReadsAsWhite) {
  QImage grey(5, 3, QImage::Format_Grayscale8);
  for (int y = 0; y < 3; ++y) {
    // Written through scanLine because QImage aligns its rows to four bytes, so five pixels take
    // up eight. The largest value, 4 * 50 + 2 = 202, fits a byte.
    for (int x = 0; x < 5; ++x) grey.scanLine(y)[x] = std::uint8_t(x * 50 + y);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(grey.save(&buffer, "PNG"));
  auto rep = NSBitmapImageRep::ImageRepWithData(NSData(png.begin(), png.end()));
  ASSERT_TRUE(rep);
  EXPECT_EQ(rep->ColorSpaceName(), NSCalibratedWhiteColorSpace);
  ASSERT_EQ(rep->SamplesPerPixel(), 1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(rep->BitmapData()[y * rep->BytesPerRow() + x], x * 50 + y);
  }
}

TEST(BitmapImageRepTest, JpegFollowsTheCompressionFactorAndFilesAreRead) {
  const int width = 64, height = 48;
  auto bytes = Pattern(width, height, 3, width * 3);
  auto rep = Over(bytes, width, height, 3, false, NSCalibratedRGBColorSpace, width * 3);
  // Both files come from the same pixels, so the factor alone accounts for the difference in size.
  const std::optional<NSData> low = rep->RepresentationUsingType(NSJPEGFileType, 0.1);
  const std::optional<NSData> high = rep->RepresentationUsingType(NSJPEGFileType, 0.95);
  ASSERT_TRUE(low && high);
  EXPECT_LT(low->size(), high->size());
  // GIF is not written: the answer is an empty optional.
  EXPECT_FALSE(rep->RepresentationUsingType(NSGIFFileType));
  orv_test::TempFolder folder("orv-appkit-bitmap");
  const std::string path = folder.PathOf("pano.jpg");
  // The stream is a temporary, destroyed at the end of the statement; that flushes and closes the
  // file before it is read below.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(high->data()), std::streamsize(high->size()));
  auto read = NSBitmapImageRep::ImageRepWithContentsOfFile(path);
  ASSERT_TRUE(read);
  // Size and colour space are compared but not the pixels, as JPEG does not keep them exactly.
  EXPECT_EQ(read->PixelsWide(), width);
  EXPECT_EQ(read->PixelsHigh(), height);
  EXPECT_EQ(read->ColorSpaceName(), NSCalibratedRGBColorSpace);
  // A missing file and bytes that are no image both answer null.
  EXPECT_EQ(NSBitmapImageRep::ImageRepWithContentsOfFile(folder.PathOf("missing.jpg")), nullptr);
  EXPECT_EQ(NSBitmapImageRep::ImageRepWithData(NSData{'n', 'o', 't'}), nullptr);
}

}  // namespace
