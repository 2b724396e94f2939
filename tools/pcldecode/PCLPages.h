#pragma once
// The pages of a row renderer's stream, decoded: per raster row one K plane
// row (1 bit a pixel, most significant bit first, 1 = black, method 9
// against the K seed) and one RGB plane row (3 bytes a pixel, Tamsel
// against the RGB seed), framed as tools/pcldecode/README.md describes.  A
// page runs from a raster start (`*r…A`) to a raster end (`*r…B`/`C`); rows
// outside a raster open a page of their own, and a raster still open at the
// stream's end is a page too.  Skipped rows (`*b…Y`) are white.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/pcldecode/PCLRowDecoders.h"

namespace pcldecode {

struct RowPage {
  std::size_t number = 0;  // 1 for the stream's first page
  std::size_t width = 0;   // pixels
  std::size_t height = 0;  // rows
  unsigned xdpi = 0;       // 0 when the stream does not say
  unsigned ydpi = 0;
  std::vector<std::uint8_t> k;    // height rows of KRowBytes()
  std::vector<std::uint8_t> rgb;  // height rows of 3 * width bytes

  std::size_t KRowBytes() const { return (width + 7) / 8; }
  bool Black(std::size_t x, std::size_t y) const {
    return (k[y * KRowBytes() + x / 8] >> (7 - x % 8)) & 1;
  }
  const std::uint8_t* Pixel(std::size_t x, std::size_t y) const {
    return rgb.data() + (y * width + x) * 3;
  }
  // What the page shows at (x, y): black where the K plane is set, the RGB
  // pixel elsewhere.
  void Composite(std::size_t y, std::uint8_t* out) const;
};

// The widest row a page decodes to when no width is given.
constexpr std::size_t kMaxInferredWidth = std::size_t{1} << 15;

// Calls `page` once per page, in order.  `width` is the raster width in
// pixels; 0 takes the narrowest width at which every row of the stream
// decodes (at least its rightmost black or non-white pixel; the stream does
// not carry the width itself).  The resolution is the last one the
// stream stated before the page: `*t…R`, or component 0 of a configure-raster
// payload.  A bad stream throws DecodeError.
void ForEachRowPage(const std::uint8_t* data, std::size_t size, std::size_t width,
                    const std::function<void(const RowPage&)>& page);

}  // namespace pcldecode
