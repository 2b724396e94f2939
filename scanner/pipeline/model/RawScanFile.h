#pragma once
// The raw scan file the file branch writes and the image converter reads
// (docs/scanner-plugins.md): a 20-byte little-endian header followed by the
// lines, top first, each `RawLineLength` bytes, so a reader takes the
// stride as (file size - 20) / height.

#include "scanner/pipeline/TransformMap.h"

#include <array>
#include <cstdint>

namespace orv::model {

inline constexpr std::int32_t kRawHeaderLength = 20;
// The file type whose raw file is left for the caller (the TWAIN bridge).
inline constexpr std::int32_t kRawFileForCaller = 20;

// The colour code of a map's image type: 1 RGB 8-bit, 9 RGB 16-bit, 2 grey
// 8-bit (and palette indices), 17 grey 16-bit, 16 one bit a pixel; 0 for a
// type the raw file cannot hold.
std::uint16_t RawColourCode(IMAGE_TYPE type);

// One line's bytes in the file: the map's bytes per row (the padded types
// keep their padding), except for the caller's file of 8-bit RGB, whose
// lines are unpadded.
std::int64_t RawLineLength(const TransformMap& map, std::int32_t fileType);

// The header for the map with `lines` lines written.
std::array<std::uint8_t, kRawHeaderLength> RawHeader(const TransformMap& map, std::int32_t lines);

}  // namespace orv::model
