/*
 * Checks a pixel map, turns its colour table into a PNG palette and has libpng write the rows into
 * a growing byte vector, which is then copied into a CFData. The checks come first because Encode
 * reads the rows and the palette without testing them again. Indexed rows go to libpng as they
 * are, since both formats pack the leftmost pixel into the high bits; 32-bit rows are repacked to
 * three bytes a pixel.
 */
#include "scanner/pipeline/stages/PixMapPNG.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Sink {
  std::vector<std::uint8_t> bytes;
};

void Write(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + length);
}

// libpng's default flush would treat the sink as a stdio file, so an empty one is supplied.
void Flush(png_structp) {}

png_uint_32 PixelsPerMetre(Fixed dpi) {
  // The resolution is 16.16 fixed point: 72 dpi gives 72 x 39.37 = 2834.64, rounded to 2835.
  const double v = dpi / 65536.0 * 39.37 + 0.5;
  return v > 0 ? static_cast<png_uint_32>(v) : 0;
}

// Everything the encoder touches lives in the caller's frame, made before
// the error return point, so that a libpng error skips no destructor.
bool Encode(const PixMap& pm, png_uint_32 width, png_uint_32 height, Sink* sink,
            std::vector<png_color>* palette, std::vector<std::uint8_t>* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back here; png and info have not changed since, so
  // both can still be freed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, Write, Flush);
  const bool direct = pm.pixelType == RGBDirect;
  png_set_IHDR(png, info, width, height, direct ? 8 : pm.pixelSize,
               direct ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!direct) png_set_PLTE(png, info, palette->data(), int(palette->size()));
  png_set_pHYs(png, info, PixelsPerMetre(pm.hRes), PixelsPerMetre(pm.vRes), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // rowBytes also carries flag bits, which must not enter the stride.
  const std::int64_t stride = pm.rowBytes & kRowBytesMask;
  const auto* base = reinterpret_cast<const std::uint8_t*>(pm.baseAddr);
  for (png_uint_32 y = 0; y < height; ++y) {
    const std::uint8_t* line = base + y * stride;
    if (direct) {
      for (png_uint_32 x = 0; x < width; ++x) {
        (*row)[3 * x] = line[4 * x + 1];
        (*row)[3 * x + 1] = line[4 * x + 2];
        (*row)[3 * x + 2] = line[4 * x + 3];
      }
      line = row->data();
    }
    png_write_row(png, const_cast<png_bytep>(line));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

CFDataRef CreatePNGFromPixMap(const PixMap& pm, const Rect& frame) {
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  if (pm.baseAddr == nullptr || width <= 0 || height <= 0) return nullptr;
  const bool direct = pm.pixelType == RGBDirect && pm.pixelSize == 32;
  const bool indexed =
      pm.pixelType == 0 && (pm.pixelSize == 1 || pm.pixelSize == 4 || pm.pixelSize == 8);
  if (!direct && !indexed) return nullptr;
  // A row must hold the frame's width, with a partial byte rounded up: 10 one-bit pixels need (10
  // + 7) / 8 = 2 bytes.
  if ((pm.rowBytes & kRowBytesMask) < (std::int64_t(width) * pm.pixelSize + 7) / 8) return nullptr;
  std::vector<png_color> palette;
  if (indexed) {
    if (pm.pmTable == nullptr) return nullptr;
    const ColorTable& table = **pm.pmTable;
    // ctSize is the entry count less one; PNG allows no more palette entries than the bit depth
    // can address.
    const int entries = std::min(table.ctSize + 1, 1 << pm.pixelSize);
    if (entries <= 0) return nullptr;
    for (int i = 0; i < entries; ++i) {
      const RGBColor& c = table.ctTable[i].rgb;
      palette.push_back(
          png_color{png_byte(c.red >> 8), png_byte(c.green >> 8), png_byte(c.blue >> 8)});
    }
  }
  Sink sink;
  std::vector<std::uint8_t> row(direct ? std::size_t(width) * 3 : 0);
  if (!Encode(pm, png_uint_32(width), png_uint_32(height), &sink, &palette, &row)) return nullptr;
  return CFDataCreate(nullptr, sink.bytes.data(), CFIndex(sink.bytes.size()));
}
