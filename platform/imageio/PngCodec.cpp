// PNG through libpng: palettes expanded, low grey depths widened to 8,
// tRNS made alpha; 16-bit samples kept until the conversion of ImageIO.h
// (alpha at 16 bits is laid over white at 16 bits, then converted).

#include "platform/imageio/Codecs.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace orv::imageio::detail {

namespace {

struct ReadState {
  Bytes in;
  std::size_t at;
};

// `at` never passes in.size, so the subtraction cannot wrap. A request for more than is left ends
// in png_error, which does not return, so the copy stays inside the input.
void ReadData(png_structp png, png_bytep data, png_size_t length) {
  auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
  if (s->in.size - s->at < length) png_error(png, "unexpected end of data");
  std::memcpy(data, s->in.data + s->at, length);
  s->at += length;
}

// Keeps the text in the caller's string, then jumps; libpng requires its error handler not to
// return.
void OnError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text != nullptr) *text = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// PNG stores 16-bit samples high byte first: bytes 0x12 0x34 give 0x1234. `index` counts samples,
// not bytes.
unsigned Sample(const std::uint8_t* p, int index, bool wide) {
  return wide ? (unsigned{p[index * 2]} << 8 | p[index * 2 + 1]) : p[index];
}

// With `out` null it stops after the chunks ahead of the pixel data, so asking for properties
// allocates no rows.
bool Decode(Bytes in, ImageProperties& props, RGBImage* out, std::string* why) {
  if (in.size < 8 || png_sig_cmp(in.data, 0, 8) != 0) return Fail(why, "PNG: no signature");
  std::string message;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
  if (png == nullptr) return Fail(why, "PNG: no memory");
  png_infop info = png_create_info_struct(png);
  ReadState state{in, 0};
  // libpng's longjmp runs no destructors, so these buffers are declared before setjmp and only
  // resized after it; the failure path then releases them on return.
  std::vector<std::uint8_t> raw;
  std::vector<png_bytep> rows;
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Fail(why, "PNG: " + (message.empty() ? std::string("cannot read") : message));
  }
  png_set_read_fn(png, &state, ReadData);
  // The size limits are checked below, before any row is allocated.
  png_set_user_limits(png, kMaxDimension, kMaxDimension);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  if (!CheckSize(w, h, "PNG", why)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  props.pixelWidth = static_cast<int>(w);
  props.pixelHeight = static_cast<int>(h);
  // Palette indices may take 1 to 8 bits, but the entries they name have 8 bits per colour, and
  // that is the depth reported.
  props.depth = colour == PNG_COLOR_TYPE_PALETTE ? 8 : depth;
  props.colorModel = colour == PNG_COLOR_TYPE_PALETTE       ? kColorModelIndexed
                     : (colour & PNG_COLOR_MASK_COLOR) != 0 ? kColorModelRGB
                                                            : kColorModelGray;
  // A tRNS chunk gives transparency to a colour type that has no alpha channel, so either one
  // counts.
  props.hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  png_uint_32 exifBytes = 0;
  png_bytep exif = nullptr;
  props.orientation = 0;
  if (png_get_eXIf_1(png, info, &exifBytes, &exif) != 0 && exif != nullptr)
    props.orientation = ReadTiffOrientation({exif, exifBytes});
  if (out == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  // These transforms take effect in png_read_update_info, so channels, bit depth and row bytes are
  // asked after it and describe the output. A 4-bit palette with tRNS, for example, comes out as 4
  // channels of 8 bits.
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_tRNS_to_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  const bool wide = png_get_bit_depth(png, info) == 16;
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  raw.resize(rowBytes * h);
  rows.resize(h);
  // Interlaced files fill the rows over several passes, so the whole image is held at once and
  // libpng gets a pointer to each row.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = raw.data() + rowBytes * y;
  png_read_image(png, rows.data());
  // Reads on to IEND, so a file cut off right after its pixels still fails; `out` is filled only
  // once this has passed.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->pixels.resize(static_cast<std::size_t>(w) * h * 3);
  // Two or four channels mean that the last one is alpha. One colour left over is grey and is used
  // for R, G and B alike.
  const bool alpha = channels == 2 || channels == 4;
  const int colours = alpha ? channels - 1 : channels;
  std::uint8_t* dst = out->pixels.data();
  for (png_uint_32 y = 0; y < h; ++y) {
    const std::uint8_t* src = rows[y];
    for (png_uint_32 x = 0; x < w; ++x, dst += 3) {
      const int base = static_cast<int>(x) * channels;
      std::uint8_t c[3];
      for (int k = 0; k < 3; ++k) {
        const unsigned v = Sample(src, base + (colours == 1 ? 0 : k), wide);
        if (!alpha) {
          c[k] = wide ? From16(v) : static_cast<std::uint8_t>(v);
        } else {
          // Wide samples are blended before they are narrowed: v = 0 with a = 32768 gives 32767,
          // which becomes 127 at 8 bits.
          const unsigned a = Sample(src, base + colours, wide);
          c[k] = wide ? From16(static_cast<unsigned>(
                            (std::uint64_t{v} * a + 65535ull * (65535u - a) + 32767u) / 65535u))
                      : OverWhite(v, a);
        }
      }
      std::memcpy(dst, c, 3);
    }
  }
  return true;
}

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

}  // namespace

bool PngProperties(Bytes in, ImageProperties& p, std::string* why) {
  return Decode(in, p, nullptr, why);
}

bool PngDecode(Bytes in, RGBImage& out, std::string* why) {
  ImageProperties p;
  return Decode(in, p, &out, why);
}

bool PngEncode(const RGBView& in, const DestinationProperties& p, std::vector<std::uint8_t>& out,
               std::string* why) {
  if (!CheckSize(in.width, in.height, "PNG", why)) return false;
  std::string message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
  if (png == nullptr) return Fail(why, "PNG: no memory");
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> exif;
  // Cleared first because WriteData appends. A failure further on may leave part of a file in
  // `out`, so callers must go by the result.
  out.clear();
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return Fail(why, "PNG: " + (message.empty() ? std::string("cannot write") : message));
  }
  png_set_write_fn(png, &out, WriteData, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(in.width), static_cast<png_uint_32>(in.height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The chunk has to be set before png_write_info, which writes what comes ahead of the pixels. An
  // orientation outside 1..8 writes none.
  if (p.orientation >= 1 && p.orientation <= 8) {
    exif = MakeOrientationTiff(p.orientation);
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
  }
  png_write_info(png, info);
  // bytesPerRow steps over any row padding; png_write_row takes just width x 3 bytes from each
  // row's start.
  for (int y = 0; y < in.height; ++y)
    png_write_row(png, in.pixels + in.bytesPerRow * static_cast<std::size_t>(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace orv::imageio::detail
