// Row conversions between the raw file's samples and what the writers take.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/bundles/converter/RawFile.h"

namespace orv::converter {

// A 16-bit sample as 8 bits: (v × 255 + 32767) / 65535.
constexpr std::uint8_t Reduce16(std::uint16_t v) {
  return static_cast<std::uint8_t>((std::uint32_t{v} * 255u + 32767u) / 65535u);
}

// `count` 16-bit samples (host order, two bytes each) as 8-bit ones.
void Reduce16To8(const std::uint8_t* in, std::uint8_t* out, std::size_t count);

// A row of `width` pixels of `kind` as 8-bit samples, three (red, green,
// blue) or one (grey) a pixel; line art becomes 0 (black) and 255 (white).
// `out` holds ChannelsOf(kind) × width bytes.
void RowTo8(PixelKind kind, const std::uint8_t* row, std::uint32_t width, std::uint8_t* out);

// A row of 8-bit red, green, blue samples as blue, green, red.
void SwapRedBlue(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width);

}  // namespace orv::converter
