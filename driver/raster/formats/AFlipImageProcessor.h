#pragma once
// Mirroring of printing bands and the row-reversal helpers under it.  All
// work in place.  Flags: 1 = horizontal flip asked, 2 = vertical flip asked;
// the Flip* entry points answer 0 when done, 1 when refused (no data, rows
// too short for one pixel, vertical asked or horizontal missing).

#include <cstdint>

#include "driver/raster/formats/IRasterFormat.h"
#include "driver/raster/formats/RasterTypes.h"

namespace com_orv_cups_tessel1_util_1_0 {
class ABucket;
}

int FlipRGBX(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
             unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags,
             bool is16Bit);
int FlipXRGB(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
             unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags,
             bool is16Bit);
int FlipRGB(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
            unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags,
            bool is16Bit);
int FlipK1(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
           unsigned long firstPixel, unsigned long rows, unsigned long pixels, unsigned flags);
// Pixels of any size that divides 8 or is a multiple of 8 bits.
int FlipPixels(unsigned char* data, unsigned long rowBytes, unsigned long firstRow,
               unsigned long firstPixel, unsigned long rows, unsigned long pixels,
               unsigned bitsPerPixel, unsigned flags);

void ReverseRGBX(unsigned char* row, unsigned long first, unsigned long pixels, bool is16Bit);
void ReverseRGB(unsigned char* row, unsigned long first, unsigned long pixels, bool is16Bit);
// Reverses the `bits` bits that start at bit `offset` of `byte`.
void ReverseK1(unsigned char* byte, unsigned long offset, unsigned long bits);

class AFlipImageProcessor {
 public:
  // Takes over the reference `format` carries.
  explicit AFlipImageProcessor(IRasterFormat* format) : fFormat(format) {}
  virtual ~AFlipImageProcessor();
  AFlipImageProcessor(const AFlipImageProcessor&) = delete;
  AFlipImageProcessor& operator=(const AFlipImageProcessor&) = delete;

  IRasterFormat* GetDataFormat() const { return fFormat; }
  // Mirrors the band's content between its paddings.  A black-only format
  // flips its one plane at its own pixel size.  Throws AOrvInternalException
  // when a helper refuses.
  void FlipBandHorizontal(RasterBand* band, com_orv_cups_tessel1_util_1_0::ABucket& bucket);
  void FlipBandVertical(RasterBand*, com_orv_cups_tessel1_util_1_0::ABucket&) {}

 private:
  IRasterFormat* fFormat;
};
