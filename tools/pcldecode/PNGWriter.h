#pragma once
// A minimal PNG writer: 8-bit RGB, no interlace, rows deflated as they come
// (zlib), the resolution in a pHYs chunk when it is known.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pcldecode {

// Writes a `width` × `height` image to `path`; `row(y, out)` fills the 3 ×
// `width` bytes of row y.  `xdpi`/`ydpi` 0: no resolution is written.
// Throws std::runtime_error naming the path when the file cannot be written.
void WritePNG(const std::string& path, std::size_t width, std::size_t height, unsigned xdpi,
              unsigned ydpi, const std::function<void(std::size_t, std::uint8_t*)>& row);

}  // namespace pcldecode
