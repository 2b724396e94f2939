#pragma once
// The description of an image as a stage delivers it: image type, format,
// size, resolutions and the layout derived from the type (samples, bits,
// bytes per pixel and per row). Stages and the board pass it by value.
//
// Setting the type, format, width or height through its setter applies the
// format's steering of the type and recomputes the derived fields. The
// stored form (96 bytes, little-endian, field by field; see
// docs/scan-pipeline.md) is what spool blocks, cache blocks and cache files
// keep; the palette is never stored.

#include <cstdint>

struct ThtPalette;

// Image types 0 to 27: the layout of a pixel and of a row.
using IMAGE_TYPE = std::int32_t;
enum : IMAGE_TYPE {
  kTypeRGB8 = 0,                  // 3 x 8 bits
  kTypeRGB8Aligned = 1,           // 3 x 8 bits, rows padded to 4 bytes
  kTypeRGB8Second = 2,            // 3 x 8 bits, the second colour transfer
  kTypeRGBA8 = 3,                 // 4 x 8 bits
  kTypeXRGB8 = 4,                 // 4 x 8 bits, pixel-map colour
  kTypeRGB10 = 5,                 // 3 x 10 bits in 16-bit samples
  kTypeRGB8Compressed = 6,        // compressed transfer of type 0
  kTypeRGB8SecondCompressed = 7,  // compressed transfer of type 2
  kTypeRGB12 = 8,                 // 3 x 12 bits in 16-bit samples
  kTypeRGB16 = 9,                 // 3 x 16 bits
  kTypeAsGiven = 10,              // the derived fields are left as they are
  kTypeRGBI16 = 11,               // 16-bit RGB plus infrared
  kTypeGray8 = 12,
  kTypeGray8Aligned = 13,  // rows padded to 4 bytes
  kTypeGrayI8 = 14,        // 8-bit gray plus infrared
  kTypeGray4 = 15,         // two pixels a byte, high nibble first
  kTypeGray4Aligned = 16,
  kTypeGray10 = 17,  // in 16-bit samples
  kTypeGray12 = 18,  // in 16-bit samples
  kTypeGray16 = 19,
  kTypeGrayI16 = 20,          // 16-bit gray plus infrared
  kTypeGray8Compressed = 21,  // compressed transfer of type 12
  kTypeIndexed8 = 22,         // palette indices
  kTypeIndexed8Aligned = 23,
  kTypeLineArt = 24,  // one bit a pixel, most significant first, 1 white
  kTypeLineArtAligned = 25,
  kTypeThresholded = 26,  // one bit a pixel, thresholded
  kTypeThresholdedAligned = 27,
};

// Formats 0 to 10: they steer the image type (calcTypeFromFormat).
using IMAGE_FORMAT = std::int32_t;
enum : IMAGE_FORMAT {
  kFormatAny = 0,      // the type stays
  kFormatDefault = 1,  // the type stays
  kFormat16Bit = 2,    // 16-bit samples
  kFormatPixMap = 3,   // 32-bit colour, padded gray, palette and line-art rows
  kFormatDIB = 4,      // device-independent bitmap rows
  kFormat8Bit = 5,     // 8-bit samples
  kFormat8Bit6 = 6,
  kFormat8Bit7 = 7,
  kFormat16Bit8 = 8,
  kFormatPlain = 9,  // 8-bit colour or gray
  kFormat16Bit10 = 10,
};

struct TransformMap {
  static constexpr int kStoredSize = 96;

  TransformMap();

  void width(std::int32_t n);
  void height(std::int32_t n);
  void type(IMAGE_TYPE t);
  void format(IMAGE_FORMAT f);
  // The format's replacement of the type.
  void calcTypeFromFormat();
  // The fields derived from the type and the width.
  void calcDependencies();
  // The bytes at the end of a row that hold no pixel data (16-bit
  // arithmetic).
  std::int16_t endRowPadBytes() const;
  // Turns the map to an absolute rotation of `angle` degrees (a multiple of
  // 90): width and height change places for a quarter turn.
  void rotationAngle(std::int32_t angle);

  // The 96-byte stored form, and a map read back from it (no palette; the
  // derived fields as stored).
  void WriteStoredForm(std::uint8_t out[kStoredSize]) const;
  static TransformMap ReadStoredForm(const std::uint8_t in[kStoredSize]);

  IMAGE_TYPE fType;
  IMAGE_FORMAT fFormat;
  std::int32_t fSamplesPerPixel;
  std::int32_t fBitsPerSample;
  std::int32_t fBitsPerPixel;
  std::int32_t fWidth;
  std::int32_t fHeight;
  std::int32_t fXResolution;
  std::int32_t fYResolution;
  std::int32_t fXScale;  // per cent
  std::int32_t fYScale;  // per cent
  std::int32_t fBytesPerPixel;
  std::int32_t fBytesPerRow;
  std::int32_t fBytesPerSample;
  std::uint8_t fPreview;
  std::uint8_t fBlackIsZero;
  double fScale;
  std::int32_t fReserved[4];
  std::uint8_t fFlag;
  std::int32_t fRotation;  // degrees so far, a multiple of 90
  ThtPalette* fPalette;    // not owned
};
