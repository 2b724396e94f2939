/*
 * Converts single rows of raw samples to the byte layouts the writers take; RowTo8 copies 8-bit
 * rows, hands 16-bit ones to Reduce16To8 and expands line art bit by bit.
 */
#include "scanner/bundles/converter/PixelRows.h"

#include <cstring>

namespace orv::converter {

void Reduce16To8(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  // (t + (t >> 16) + 1) >> 16 is t / 65535 for every t this can make, and
  // vectorises.
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t v;
    std::memcpy(&v, in + 2 * i, sizeof v);
    // For v = 32768, t is 8388607 and t >> 16 is 127, so the result is 8388735 >> 16 = 128.
    const std::uint32_t t = std::uint32_t{v} * 255u + 32767u;
    out[i] = static_cast<std::uint8_t>((t + (t >> 16) + 1) >> 16);
  }
}

void RowTo8(PixelKind kind, const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) {
  const std::size_t samples = std::size_t{ChannelsOf(kind)} * width;
  switch (kind) {
    case PixelKind::kRgb8:
    case PixelKind::kGray8:
      std::memcpy(out, row, samples);
      return;
    case PixelKind::kRgb16:
    case PixelKind::kGray16:
      Reduce16To8(row, out, samples);
      return;
    case PixelKind::kLineArt:
      for (std::uint32_t x = 0; x < width; ++x) {
        out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
      }
      return;
  }
}

void SwapRedBlue(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
    // Saving red first lets `in` and `out` be the same row.
    const std::uint8_t red = in[0];
    out[0] = in[2];
    out[1] = in[1];
    out[2] = red;
  }
}

}  // namespace orv::converter
