/*
 * Keeps an image description consistent: the format may replace the image type, and the sample,
 * bit and row-size fields follow from the resulting type and the width. Each setter stores its
 * value, steers the type, then recomputes the layout, in that order because the layout depends on
 * the steered type. A quarter turn swaps the sides and recomputes the layout alone. The stored
 * form is written and read field by field at fixed byte offsets, so both functions must agree on
 * the same order.
 */
#include "scanner/pipeline/TransformMap.h"

#include <bit>
#include <utility>

namespace {

// The format's replacement of a type; `type` itself when the format leaves
// it alone.
IMAGE_TYPE Steered(IMAGE_FORMAT format, IMAGE_TYPE type) {
  // Types outside the table pass through under every format, so calcDependencies later meets them
  // unchanged and leaves the layout alone.
  if (type < 0 || type > 27) return type;
  if (format == kFormatPlain) {
    if (type == 8 || type == 10 || type == 13) return type;
    if (type <= 7 || type == 9 || type == 11 || type == 22 || type == 23) return 0;
    return 12;
  }
  // The columns: 0-9, 11, gray (12 17 18 19 21), 14, 20, 15-16, 22, 23, 24-25, 26-27.
  struct Column {
    IMAGE_TYPE colour, type11, gray, type14, type20, four, type22, type23, lineArt, thresholded;
  };
  // One row of replacements per format. Each replacement maps to itself under the same format,
  // which lets the setters run the steering again and again: under kFormat16Bit type 14 becomes
  // 20, and 20 stays 20.
  Column column{};
  switch (format) {
    case kFormat16Bit:
      column = {9, 11, 19, 20, 20, 15, 22, 23, 24, 26};
      // Four-channel 8-bit colour is exempt from this format's colour column, which would
      // otherwise turn it into type 9.
      if (type == 3) return type;
      break;
    case kFormatPixMap:
      column = {4, 4, 13, 13, 13, 16, 23, 23, 25, 26};
      break;
    case kFormatDIB:
      column = {1, 1, 13, 13, 13, 16, 23, 23, 25, 27};
      break;
    case kFormat16Bit8:
    case kFormat16Bit10:
      column = {9, 11, 19, 19, 19, 15, 22, 22, 24, 26};
      break;
    case kFormat8Bit:
    case kFormat8Bit6:
    case kFormat8Bit7:
      column = {0, 0, 12, 12, 12, 15, 22, 22, 24, 26};
      break;
    default:  // formats 0 and 1, and unknown ones
      return type;
  }
  switch (type) {
    case 10:
    case 13:
      return type;
    case 11:
      return column.type11;
    case 12:
    case 17:
    case 18:
    case 19:
    case 21:
      return column.gray;
    case 14:
      return column.type14;
    case 20:
      return column.type20;
    case 15:
    case 16:
      return column.four;
    case 22:
      return column.type22;
    case 23:
      return column.type23;
    case 24:
    case 25:
      return column.lineArt;
    case 26:
    case 27:
      return column.thresholded;
    // Reached by types 0 to 9, since the range check and the cases above take all the others.
    default:
      return column.colour;
  }
}

std::int64_t RoundUp4(std::int64_t n) { return (n + 3) / 4 * 4; }

// Writes the low 32 bits, least significant byte first, whatever the byte order of the host.
// Conversion to unsigned is modular, so -1 becomes four 0xFF bytes and Get32 returns -1 again.
void Put32(std::uint8_t* out, std::int64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t Get32(const std::uint8_t* in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(in[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace

TransformMap::TransformMap()
    : fType(kTypeGray8),
      fFormat(kFormatDefault),
      fSamplesPerPixel(0),
      fBitsPerSample(0),
      fBitsPerPixel(0),
      fWidth(0),
      fHeight(0),
      fXResolution(0),
      fYResolution(0),
      fXScale(0),
      fYScale(0),
      fBytesPerPixel(0),
      fBytesPerRow(0),
      fBytesPerSample(0),
      fPreview(0),
      fBlackIsZero(1),
      fScale(1.0),
      fReserved{0, 0, 0, 0},
      fFlag(0),
      fRotation(0),
      fPalette(nullptr) {
  // Type 12 has a layout, so the zeros above become 1 sample, 8 bits and 1 byte per pixel; the row
  // stays 0 bytes until a width is set.
  calcDependencies();
}

// The type is steered again here too, so a type or format written directly to its public field
// takes effect at the next setter call.
void TransformMap::width(std::int32_t n) {
  fWidth = n;
  calcTypeFromFormat();
  calcDependencies();
}

void TransformMap::height(std::int32_t n) {
  fHeight = n;
  calcTypeFromFormat();
  calcDependencies();
}

void TransformMap::type(IMAGE_TYPE t) {
  fType = t;
  calcTypeFromFormat();
  calcDependencies();
}

void TransformMap::format(IMAGE_FORMAT f) {
  fFormat = f;
  calcTypeFromFormat();
  calcDependencies();
}

// Overwrites the requested type, which is not kept anywhere. Type 14 under kFormat8Bit becomes 12,
// and a later change to kFormat16Bit gives 19, not the 20 that 14 would have given.
void TransformMap::calcTypeFromFormat() { fType = Steered(fFormat, fType); }

// Row sizes are computed in 64 bits and narrowed at the end. Padded types round up to 4 bytes:
// type 1 at width 5 needs 15 bytes and gets 16, and type 25 at width 33 needs 5 and gets 8.
void TransformMap::calcDependencies() {
  struct Layout {
    int samples, bits, bitsPerPixel, bytesPerPixel, bytesPerSample;
  };
  const std::int64_t w = fWidth;
  Layout layout{};
  std::int64_t row = 0;
  switch (fType) {
    case 0:
    case 2:
    case 6:
    case 7:
      layout = {3, 8, 24, 3, 1}, row = 3 * w;
      break;
    case 1:
      layout = {3, 8, 24, 3, 1}, row = RoundUp4(3 * w);
      break;
    case 3:
    case 4:
      layout = {4, 8, 32, 4, 1}, row = 4 * w;
      break;
    case 5:
      layout = {3, 10, 30, 6, 2}, row = 6 * w;
      break;
    case 8:
      layout = {3, 12, 36, 6, 2}, row = 6 * w;
      break;
    case 9:
      layout = {3, 16, 48, 6, 2}, row = 6 * w;
      break;
    case 11:
      layout = {4, 16, 64, 8, 2}, row = 8 * w;
      break;
    case 12:
    case 21:
    case 22:
      layout = {1, 8, 8, 1, 1}, row = w;
      break;
    case 13:
    case 23:
      layout = {1, 8, 8, 1, 1}, row = RoundUp4(w);
      break;
    case 14:
      layout = {2, 8, 8, 1, 1}, row = w;
      break;
    case 15:
      layout = {1, 4, 4, 1, 1}, row = (w + 1) / 2;
      break;
    // Rounds the row's bits up to whole 32-bit words: width 9 is 36 bits, so 2 words or 8 bytes.
    case 16:
      layout = {1, 4, 4, 1, 1}, row = (4 * w + 31) / 32 * 4;
      break;
    case 17:
      layout = {1, 10, 10, 2, 2}, row = 2 * w;
      break;
    case 18:
      layout = {1, 12, 12, 2, 2}, row = 2 * w;
      break;
    case 19:
      layout = {1, 16, 16, 2, 2}, row = 2 * w;
      break;
    case 20:
      layout = {2, 16, 32, 4, 2}, row = 4 * w;
      break;
    case 24:
    case 26:
      layout = {1, 1, 1, 1, 1}, row = (w + 7) / 8;
      break;
    case 25:
    case 27:
      layout = {1, 1, 1, 1, 1}, row = RoundUp4((w + 7) / 8);
      break;
    // Returning before the assignments also keeps fBytesPerRow, so for these types a new width
    // does not change the row size.
    default:  // 10 and unknown types: left as they are
      return;
  }
  fSamplesPerPixel = layout.samples;
  fBitsPerSample = layout.bits;
  fBitsPerPixel = layout.bitsPerPixel;
  fBytesPerPixel = layout.bytesPerPixel;
  fBytesPerSample = layout.bytesPerSample;
  fBytesPerRow = static_cast<std::int32_t>(row);
}

// Row and used bytes may both exceed 16 bits, yet their difference survives the wrap. Type 13 at
// width 39999 has a 40000-byte row; these become -25537 and -25536, and the result is 1.
std::int16_t TransformMap::endRowPadBytes() const {
  const auto bytesPerRow = static_cast<std::int16_t>(fBytesPerRow);
  std::int16_t used = 0;
  switch (fType) {
    case 12:
    case 13:
    case 21:
    case 22:
    case 23:
      used = static_cast<std::int16_t>(fWidth);
      break;
    case 15:
    case 16:
      used = static_cast<std::int16_t>(fWidth / 2);
      break;
    case 24:
    case 25:
    case 26:
    case 27:
      used = static_cast<std::int16_t>(fWidth / 8 + (fWidth % 8 != 0 ? 1 : 0));
      break;
    default:
      if (fType == 10 || fType < 0 || fType > 27) return 0;
      used = static_cast<std::int16_t>(fBytesPerPixel * fWidth);
      break;
  }
  return static_cast<std::int16_t>(bytesPerRow - used);
}

// The turn is relative to fRotation and is brought into 0 to 3 quarter turns, so fRotation only
// grows and is right modulo 360. From 270 to 0 the difference is -3, which becomes 1: one quarter
// turn, and fRotation ends at 360.
void TransformMap::rotationAngle(std::int32_t angle) {
  std::int32_t n = (angle - fRotation) / 90;
  while (n < 0) n += 4;
  while (n > 3) n -= 4;
  fRotation += n * 90;
  if (n == 1 || n == 3) {
    std::swap(fWidth, fHeight);
    // The row size follows the width, which has just changed. A half turn keeps both sides and
    // needs no update.
    calcDependencies();
  }
}

void TransformMap::WriteStoredForm(std::uint8_t out[kStoredSize]) const {
  const std::int32_t words[14] = {fType,         fFormat,        fSamplesPerPixel, fBitsPerSample,
                                  fBitsPerPixel, fWidth,         fHeight,          fXResolution,
                                  fYResolution,  fXScale,        fYScale,          fBytesPerPixel,
                                  fBytesPerRow,  fBytesPerSample};
  // Clears the gaps at bytes 58, 59 and 85 to 87, which no field covers, so equal maps give equal
  // bytes.
  for (int i = 0; i < kStoredSize; ++i) out[i] = 0;
  for (int i = 0; i < 14; ++i) Put32(out + 4 * i, words[i]);
  out[56] = fPreview;
  out[57] = fBlackIsZero;
  // The double travels as its bit pattern, low half first, so it comes back bit for bit.
  const auto scale = std::bit_cast<std::uint64_t>(fScale);
  Put32(out + 60, std::int64_t(scale & 0xFFFFFFFFu));
  Put32(out + 64, std::int64_t(scale >> 32));
  for (int i = 0; i < 4; ++i) Put32(out + 68 + 4 * i, fReserved[i]);
  out[84] = fFlag;
  Put32(out + 88, fRotation);
  Put32(out + 92, 0);
}

// Fields are assigned directly, not through the setters, so neither the type nor the layout is
// recomputed. The constructor has already set the palette to null, and the last four bytes are not
// read.
TransformMap TransformMap::ReadStoredForm(const std::uint8_t in[kStoredSize]) {
  TransformMap map;
  std::int32_t* words[14] = {&map.fType,          &map.fFormat,        &map.fSamplesPerPixel,
                             &map.fBitsPerSample, &map.fBitsPerPixel,  &map.fWidth,
                             &map.fHeight,        &map.fXResolution,   &map.fYResolution,
                             &map.fXScale,        &map.fYScale,        &map.fBytesPerPixel,
                             &map.fBytesPerRow,   &map.fBytesPerSample};
  for (int i = 0; i < 14; ++i) *words[i] = Get32(in + 4 * i);
  map.fPreview = in[56];
  map.fBlackIsZero = in[57];
  // The inner conversion to unsigned stops sign extension: a low half with its top bit set would
  // otherwise fill the upper 32 bits with ones.
  const std::uint64_t scale = std::uint64_t(std::uint32_t(Get32(in + 60))) |
                              std::uint64_t(std::uint32_t(Get32(in + 64))) << 32;
  map.fScale = std::bit_cast<double>(scale);
  for (int i = 0; i < 4; ++i) map.fReserved[i] = Get32(in + 68 + 4 * i);
  map.fFlag = in[84];
  map.fRotation = Get32(in + 88);
  return map;
}
