/*
 * Mirrors pixel rows left to right in place, swapping pixels from both ends inwards.
 * FlipBandHorizontal picks plane and pixel size from the format and the band and calls the Flip*
 * functions, which check their arguments and pass each row to one of two workers: one copies
 * whole-byte pixels, the other moves smaller pixels by shift and mask. The Reverse* functions
 * reach the same workers for a single row without those checks. A refusal travels up as 1, and the
 * band method turns it into an exception.
 */
#include "driver/raster/formats/AFlipImageProcessor.h"

#include <algorithm>
#include <cstring>

#include "platform/orvutils/AOrvException.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

// `size` is in bytes and must not exceed the 16 of `tmp`; FlipPixels keeps to that by refusing
// more than 128 bits. Bytes inside a pixel keep their order. With size 3, first 2 and pixels 4,
// the pixel at byte 6 swaps with the one at 15, then 9 with 12.
void ReverseBytePixels(unsigned char* row, unsigned long first, unsigned long pixels,
                       unsigned size) {
  // With no pixels, `first + pixels - 1` would name a pixel before the range.
  if (pixels < 2) return;
  unsigned char* a = row + first * size;
  unsigned char* b = row + (first + pixels - 1) * size;
  unsigned char tmp[16];
  for (; a < b; a += size, b -= size) {
    std::memcpy(tmp, a, size);
    std::memcpy(a, b, size);
    std::memcpy(b, tmp, size);
  }
}

// The pixel must lie within one byte, which holds when n divides 8 and `bit` is a multiple of n.
// Bit 0 is the most significant: bit 2 with n 2 gives shift 4, so 0x30 reads as 3.
inline unsigned GetBits(const unsigned char* row, unsigned long bit, unsigned n) {
  unsigned byte = row[bit / 8];
  unsigned shift = 8 - n - static_cast<unsigned>(bit % 8);
  return (byte >> shift) & ((1u << n) - 1);
}
inline void SetBits(unsigned char* row, unsigned long bit, unsigned n, unsigned value) {
  unsigned shift = 8 - n - static_cast<unsigned>(bit % 8);
  unsigned mask = ((1u << n) - 1) << shift;
  row[bit / 8] = static_cast<unsigned char>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

// Reverses `pixels` pixels of n bits (n dividing 8) from bit `start`.
void ReverseSmallPixels(unsigned char* row, unsigned long start, unsigned long pixels, unsigned n) {
  if (pixels < 2) return;
  for (unsigned long i = 0, j = pixels - 1; i < j; ++i, --j) {
    // Both values are read before either is written, or the first write would lose one of them.
    // The two may share a byte: 0x1B, the 2-bit pixels 0 1 2 3, becomes 0xE4.
    unsigned a = GetBits(row, start + i * n, n), b = GetBits(row, start + j * n, n);
    SetBits(row, start + i * n, n, b);
    SetBits(row, start + j * n, n, a);
  }
}

// Flags of 3 are refused just like 0, because the vertical bit rules out the call even beside the
// horizontal one.
bool Refused(const unsigned char* data, unsigned flags) {
  return !data || (flags & 2) || !(flags & 1);
}

int FlipBytes(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
              unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags,
              unsigned size) {
  // Nothing to flip counts as done and is tested first, so null data with zero rows answers 0, not
  // 1.
  if (pixels == 0 || rows == 0) return 0;
  if (Refused(data, flags) || rowBytes < size) return 1;
  if (pixels > 1)
    for (unsigned long r = 0; r < rows; ++r)
      ReverseBytePixels(data + (firstRow + r) * rowBytes, firstPixel, pixels, size);
  return 0;
}

}  // namespace

void ReverseRGBX(unsigned char* row, unsigned long first, unsigned long pixels, bool is16Bit) {
  ReverseBytePixels(row, first, pixels, is16Bit ? 8 : 4);
}

void ReverseRGB(unsigned char* row, unsigned long first, unsigned long pixels, bool is16Bit) {
  ReverseBytePixels(row, first, pixels, is16Bit ? 6 : 3);
}

void ReverseK1(unsigned char* byte, unsigned long offset, unsigned long bits) {
  ReverseSmallPixels(byte, offset, bits, 1);
}

int FlipRGBX(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
             unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags,
             bool is16Bit) {
  return FlipBytes(data, rowBytes, firstRow, firstPixel, rows, pixels, flags, is16Bit ? 8 : 4);
}

int FlipXRGB(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
             unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags,
             bool is16Bit) {
  // Pixels move whole, so it makes no difference whether the unused component comes first or last.
  return FlipRGBX(data, rowBytes, firstRow, firstPixel, rows, pixels, flags, is16Bit);
}

int FlipRGB(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
            unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags,
            bool is16Bit) {
  return FlipBytes(data, rowBytes, firstRow, firstPixel, rows, pixels, flags, is16Bit ? 6 : 3);
}

int FlipK1(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
           unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags) {
  return FlipPixels(data, rowBytes, firstRow, firstPixel, rows, pixels, 1, flags);
}

int FlipPixels(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
               unsigned long firstPixel, unsigned long rows, unsigned long pixels,
               unsigned bitsPerPixel, unsigned flags) {
  if (pixels == 0 || rows == 0) return 0;
  if (bitsPerPixel >= 8) {
    if (bitsPerPixel % 8 != 0 || bitsPerPixel > 128) return 1;
    return FlipBytes(data, rowBytes, firstRow, firstPixel, rows, pixels, flags, bitsPerPixel / 8);
  }
  // Only 1, 2 and 4 bits get past this; the test for zero must stand before the modulo.
  if (Refused(data, flags) || rowBytes == 0 || bitsPerPixel == 0 || 8 % bitsPerPixel != 0) return 1;
  if (pixels > 1)
    for (unsigned long r = 0; r < rows; ++r)
      ReverseSmallPixels(data + (firstRow + r) * rowBytes, firstPixel * bitsPerPixel, pixels,
                         bitsPerPixel);
  return 0;
}

AFlipImageProcessor::~AFlipImageProcessor() {
  if (fFormat) fFormat->Release();
}

void AFlipImageProcessor::FlipBandHorizontal(RasterBand* band, util::ABucket&) {
  if (!band || !fFormat) return;
  // Paddings that cover the whole width give 0 pixels, which the helpers accept as done, instead
  // of an unsigned wrap. Width 100 with paddings 5 and 7 gives 88.
  auto content = [](std::uint32_t width, std::uint32_t left, std::uint32_t right) {
    return width > left + right ? width - left - right : 0u;
  };
  const unsigned long mainPixels =
      content(band->mainWidth, band->mainLeftPadding, band->mainRightPadding);
  if (!fFormat->HasColor() || band->mainBitsPerPixel != fFormat->GetColorBitsPerPixel()) {
    // The main plane holds the black pixels (a black-only format, or a band
    // printed in black alone).
    if (FlipPixels(band->mainData, band->mainRowBytes, 0, band->mainLeftPadding, band->mainLines,
                   mainPixels, band->mainBitsPerPixel, 1) != 0)
      throw util::AOrvInternalException("EXCEPTION. FlipK1 returned an error.");
    return;
  }
  const bool is16 = fFormat->GetColorBitsPerComponent() == 16;
  int result = fFormat->HasX()
                   ? FlipXRGB(band->mainData, band->mainRowBytes, 0, band->mainLeftPadding,
                              band->mainLines, mainPixels, 1, is16)
                   : FlipRGB(band->mainData, band->mainRowBytes, 0, band->mainLeftPadding,
                             band->mainLines, mainPixels, 1, is16);
  if (result != 0) throw util::AOrvInternalException("EXCEPTION. Flip...RGB... returned an error.");
  // The black plane has its own width, paddings and pixel size. If it is refused, the main plane
  // has already been mirrored.
  if (fFormat->HasK() && band->blackLines > 0) {
    const unsigned long blackPixels =
        content(band->blackWidth, band->blackLeftPadding, band->blackRightPadding);
    if (FlipPixels(band->blackData, band->blackRowBytes, 0, band->blackLeftPadding,
                   band->blackLines, blackPixels, band->blackBitsPerPixel, 1) != 0)
      throw util::AOrvInternalException("EXCEPTION. FlipK1 returned an error.");
  }
}
