/*
 * Encodes the raw scan file's header and derives its colour code and line length from a transform
 * map. The header is stored byte by byte, low byte first, so it does not depend on the host's byte
 * order or on struct padding.
 */
#include "scanner/pipeline/model/RawScanFile.h"

namespace orv::model {

namespace {

void Put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

}  // namespace

std::uint16_t RawColourCode(IMAGE_TYPE type) {
  switch (type) {
    case kTypeRGB8:
    case kTypeRGB8Aligned:
      return 1;
    case kTypeRGB16:
    case kTypeAsGiven:
      return 9;
    case kTypeGray8:
    case kTypeGray8Aligned:
    case kTypeIndexed8:
    case kTypeIndexed8Aligned:
      return 2;
    case kTypeGray16:
      return 17;
    case kTypeLineArt:
    case kTypeLineArtAligned:
    case kTypeThresholded:
    case kTypeThresholdedAligned:
      return 16;
    default:
      return 0;
  }
}

std::int64_t RawLineLength(const TransformMap& map, std::int32_t fileType) {
  if (fileType == kRawFileForCaller && RawColourCode(map.fType) == 1) {
    // Widened first, so the product is computed in 64 bits. With 3 samples of 8 bits and a width
    // of 101, a line is 303 bytes whatever fBytesPerRow says.
    return std::int64_t(map.fSamplesPerPixel) * map.fWidth * map.fBitsPerSample / 8;
  }
  return map.fBytesPerRow;
}

std::array<std::uint8_t, kRawHeaderLength> RawHeader(const TransformMap& map, std::int32_t lines) {
  std::array<std::uint8_t, kRawHeaderLength> header{};
  Put16(&header[0], kRawHeaderLength);
  Put16(&header[2], RawColourCode(map.fType));
  Put16(&header[4], std::uint32_t(map.fSamplesPerPixel));
  Put16(&header[6], std::uint32_t(map.fBitsPerSample));
  Put32(&header[8], std::uint32_t(map.fXResolution));
  Put32(&header[12], std::uint32_t(map.fWidth));
  // Taken from the argument, not fHeight, so a short scan can state fewer lines.
  Put32(&header[16], std::uint32_t(lines));
  return header;
}

}  // namespace orv::model
