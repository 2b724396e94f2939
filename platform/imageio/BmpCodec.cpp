// Our BMP codec: uncompressed Windows bitmaps of 8 (palette), 24 and 32
// bits per pixel, bottom row first or (negative height) top row first;
// written as 24 bits, bottom row first, rows padded to 4 bytes, with a
// 40-byte information header.

#include "platform/imageio/Codecs.h"

#include <cstring>

namespace orv::imageio::detail {

namespace {

// Together 54 bytes, the least a file must have. Parse demands them before it reads any field,
// which covers every fixed offset used below.
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;

// Reads little-endian bytes one at a time, so neither alignment nor the byte order of the machine
// matters. Each byte is widened first, because shifting a promoted int left by 24 could overflow.
// The caller must have checked that the bytes exist.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
unsigned U16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Filled by Parse and meaningful only when that returns true. Offsets count from the start of the
// file, height is positive whichever way the rows run, and the palette fields are set for 8-bit
// images only.
struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;
  unsigned bits = 0;
  std::size_t dataAt = 0;
  std::size_t stride = 0;
  std::size_t paletteAt = 0;
  std::size_t paletteEntries = 0;
};

bool Parse(Bytes in, Layout& l, std::string* why) {
  if (in.size < kFileHeaderBytes + kInfoHeaderBytes || in.data[0] != 'B' || in.data[1] != 'M')
    return Fail(why, "BMP: no header");
  const std::uint32_t infoBytes = U32(in.data + 14);
  // The header may be longer than 40 bytes; the extra ones are skipped. The subtraction cannot
  // wrap, since the size was found to be at least 54.
  if (infoBytes < kInfoHeaderBytes || infoBytes > in.size - kFileHeaderBytes)
    return Fail(why, "BMP: information header of " + std::to_string(infoBytes) + " bytes");
  const auto w = static_cast<std::int32_t>(U32(in.data + 18));
  const auto h = static_cast<std::int32_t>(U32(in.data + 22));
  l.bits = U16(in.data + 28);
  const std::uint32_t compression = U32(in.data + 30);
  if (U16(in.data + 26) != 1) return Fail(why, "BMP: planes is not 1");
  if (compression != 0) return Fail(why, "BMP: compression " + std::to_string(compression));
  if (l.bits != 8 && l.bits != 24 && l.bits != 32)
    return Fail(why, "BMP: " + std::to_string(l.bits) + " bits per pixel");
  l.topDown = h < 0;
  l.width = w;
  // Widened before it is negated, because the lowest 32-bit value has no positive counterpart in
  // 32 bits.
  l.height = h < 0 ? -static_cast<std::int64_t>(h) : h;
  // Must come before the stride: a positive width makes the stride nonzero, and the bounds check
  // below divides by it.
  if (!CheckSize(l.width, l.height, "BMP", why)) return false;
  // Rounds a row up to whole 32-bit words. Three pixels of 24 bits are 72 bits, so (72 + 31) / 32
  // = 3 words, or 12 bytes.
  l.stride = (static_cast<std::size_t>(l.width) * l.bits + 31) / 32 * 4;
  l.dataAt = U32(in.data + 10);
  // Dividing the remaining bytes by the stride counts the whole rows that fit, without a product
  // that might overflow. The offset is compared first so that the subtraction cannot wrap.
  if (l.dataAt > in.size || (in.size - l.dataAt) / l.stride < static_cast<std::size_t>(l.height))
    return Fail(why, "BMP: the pixels run past the end of the data");
  if (l.bits == 8) {
    const std::uint32_t used = U32(in.data + 46);
    // A count of 0 stands for a full palette.
    l.paletteEntries = used == 0 ? kMaxPaletteEntries : used;
    if (l.paletteEntries > static_cast<std::size_t>(kMaxPaletteEntries))
      return Fail(why, "BMP: palette of " + std::to_string(used) + " entries");
    l.paletteAt = kFileHeaderBytes + infoBytes;
    // Palette entries take 4 bytes each. The pixels were already found to lie inside the data, so
    // a palette that ends before them does too.
    if (l.paletteAt + l.paletteEntries * 4 > l.dataAt)
      return Fail(why, "BMP: the palette runs into the pixels");
  }
  return true;
}

}  // namespace

bool BmpProperties(Bytes in, ImageProperties& p, std::string* why) {
  Layout l;
  if (!Parse(in, l, why)) return false;
  p.pixelWidth = static_cast<int>(l.width);
  p.pixelHeight = static_cast<int>(l.height);
  // Depth is counted per channel, so it is 8 for all three pixel sizes. Alpha is reported as
  // absent even at 32 bits, which matches the decoder ignoring the fourth byte.
  p.depth = 8;
  p.colorModel = l.bits == 8 ? kColorModelIndexed : kColorModelRGB;
  p.hasAlpha = false;
  p.orientation = 0;
  return true;
}

// Parse has already bounded each row, so the loops check only palette indexes. A bad index fails
// midway and leaves out sized and partly filled, so callers must go by the result.
bool BmpDecode(Bytes in, RGBImage& out, std::string* why) {
  Layout l;
  if (!Parse(in, l, why)) return false;
  const auto w = static_cast<std::size_t>(l.width);
  const auto h = static_cast<std::size_t>(l.height);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.pixels.resize(w * h * 3);
  for (std::size_t y = 0; y < h; ++y) {
    // Output rows run from the top. In a bottom-up image of 3 rows, output row 0 comes from stored
    // row 2.
    const std::uint8_t* src = in.data + l.dataAt + l.stride * (l.topDown ? y : h - 1 - y);
    std::uint8_t* dst = out.pixels.data() + w * 3 * y;
    for (std::size_t x = 0; x < w; ++x, dst += 3) {
      const std::uint8_t* bgr = nullptr;
      if (l.bits == 8) {
        // Without this check an index past a short palette would take its colour from bytes beyond
        // the table.
        if (src[x] >= l.paletteEntries)
          return Fail(
              why, "BMP: palette index " + std::to_string(src[x]) + " at row " + std::to_string(y));
        bgr = in.data + l.paletteAt + std::size_t{src[x]} * 4;
      } else {
        // Steps 3 or 4 bytes a pixel; the fourth byte of a 32-bit pixel is not used.
        bgr = src + x * (l.bits / 8);
      }
      dst[0] = bgr[2];
      dst[1] = bgr[1];
      dst[2] = bgr[0];
    }
  }
  return true;
}

bool BmpEncode(const RGBView& in, std::vector<std::uint8_t>& out, std::string* why) {
  if (!CheckSize(in.width, in.height, "BMP", why)) return false;
  const std::size_t w = static_cast<std::size_t>(in.width);
  // Pads each row to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4 gives 16.
  const std::size_t stride = (w * 3 + 3) / 4 * 4;
  const std::size_t header = kFileHeaderBytes + kInfoHeaderBytes;
  const std::size_t total = header + stride * static_cast<std::size_t>(in.height);
  // The size field of the file header has 32 bits, so a larger total could not be recorded.
  if (total > 0xFFFFFFFFu) return Fail(why, "BMP: over 4 GiB");
  // The zeros serve as the row padding and as the header fields not set below, among them
  // compression, where 0 means none.
  out.assign(total, 0);
  std::uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(total));
  Put32(p + 10, static_cast<std::uint32_t>(header));
  Put32(p + 14, kInfoHeaderBytes);
  Put32(p + 18, static_cast<std::uint32_t>(in.width));
  // A positive height declares the bottom row first, which must agree with the flipped row order
  // in the loop below.
  Put32(p + 22, static_cast<std::uint32_t>(in.height));
  // Planes and bits per pixel are 16-bit fields; their high bytes are already zero, so the low
  // byte is enough.
  p[26] = 1;
  p[28] = 24;
  Put32(p + 34, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(in.height)));
  // The unit is pixels per metre: 72 / 0.0254 is about 2834.6, rounded up.
  Put32(p + 38, 2835);  // 72 dpi
  Put32(p + 42, 2835);
  for (int y = 0; y < in.height; ++y) {
    // The source advances by its own row length, which need not equal the padded stride written
    // here.
    const std::uint8_t* src = in.pixels + in.bytesPerRow * static_cast<std::size_t>(y);
    std::uint8_t* dst = p + header + stride * static_cast<std::size_t>(in.height - 1 - y);
    for (std::size_t x = 0; x < w; ++x) {
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  return true;
}

}  // namespace orv::imageio::detail
