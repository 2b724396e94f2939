// Sources against straight decodes by the same libraries: one table of
// files made here (every format, colour kind, depth and compression the
// layer reads), the properties of image 0, and broken files.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace orv::imageio;
using Bytes = std::vector<std::uint8_t>;

// Samples of a w x h image of `channels` channels, `bits` 8 or 16, seeded.
std::vector<unsigned> Samples(int w, int h, int channels, int bits, unsigned seed) {
  std::vector<unsigned> s(static_cast<std::size_t>(w) * h * channels);
  // Unsigned arithmetic wraps by definition, so a seed gives the same samples on every run and the
  // tests stay repeatable.
  unsigned v = seed * 2654435761u + 1;
  const unsigned top = bits == 16 ? 65535u : 255u;
  for (std::size_t i = 0; i < s.size(); ++i) {
    v = v * 1103515245u + 12345u;
    // Smooth enough for JPEG, with every value of the range somewhere.
    const int x = static_cast<int>((i / channels) % w), y = static_cast<int>((i / channels) / w);
    // A slope over x, y and channel is scaled to the range, gets noise of 0 to 6, and wraps at the
    // top. For 8 bits, x = 1, y = 0, channel 0 gives 37 * 255 / 400 = 23 before the noise.
    s[i] = ((x * 37 + y * 11 + (i % channels) * 80) * top / 400 + (v >> 16) % 7) % (top + 1);
  }
  return s;
}

// Returns what TempFolder's Write returns, which the callers use as the file's path.
std::string Temp(const orv_test::TempFolder& dir, const std::string& name, const Bytes& b) {
  return dir.Write(name, std::string(b.begin(), b.end()));
}

// JPEG files and libjpeg's own decode.
Bytes MakeJpeg(int w, int h, J_COLOR_SPACE space, int comps, const std::vector<unsigned>& s) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  // libjpeg's standard error manager ends the process on a fatal error, so the calls below carry
  // no checks of their own.
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer and may replace it as it grows, so buf and size are only final
  // after jpeg_finish_compress.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = comps;
  c.in_color_space = space;
  // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
  // jpeg_set_quality follows.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * comps);
  // jpeg_write_scanlines advances next_scanline, which ends the loop and picks the row of samples.
  while (c.next_scanline < c.image_height) {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<std::uint8_t>(s[c.next_scanline * row.size() + i]);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The bytes are copied out before the buffer, which came from malloc and is the caller's to
  // release, is freed.
  Bytes out(buf, buf + size);
  free(buf);
  return out;
}

RGBImage LibJpegDecode(const Bytes& b) {
  jpeg_decompress_struct d;
  jpeg_error_mgr e;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, b.data(), b.size());
  jpeg_read_header(&d, TRUE);
  const bool cmyk = d.jpeg_color_space == JCS_CMYK;
  // libjpeg does not convert CMYK to RGB, so the four channels are taken as they are and combined
  // below. The output space has to be set after the header is read and before decompression
  // starts.
  if (cmyk) d.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&d);
  RGBImage img;
  img.width = d.output_width;
  img.height = d.output_height;
  const int n = d.output_components;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(img.width) * n);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&d, &r, 1);
    for (int x = 0; x < img.width; ++x)
      for (int k = 0; k < 3; ++k) {
        // Grey has one component, which is repeated for red, green and blue. For CMYK each
        // inverted ink is multiplied by inverted black: 200 with black 128 gives (25600 + 127) /
        // 255 = 100.
        unsigned v = row[x * n + (n == 1 ? 0 : k)];
        // Adobe's CMYK (libjpeg writes its marker): inverted samples.
        if (cmyk) v = (v * row[x * n + 3] + 127) / 255;
        img.pixels.push_back(static_cast<std::uint8_t>(v));
      }
  }
  // libjpeg expects all scanlines to have been read by now, which the loop above ensures.
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return img;
}

// PNG files from samples; their reference is the samples under the rules.
void PngWrite(png_structp p, png_bytep d, png_size_t n) {
  // libpng hands over its output in pieces; the pointer is the vector that MakePng registered with
  // png_set_write_fn, and each piece is appended to it.
  auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
  out->insert(out->end(), d, d + n);
}

Bytes MakePng(int w, int h, int type, int bits, const std::vector<unsigned>& s,
              const std::vector<png_color>& palette = {}, bool interlace = false) {
  Bytes out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  png_set_write_fn(p, &out, PngWrite, nullptr);
  png_set_IHDR(p, info, w, h, bits, type, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette has to be set before png_write_info, which writes the chunks that come ahead of
  // the pixels.
  if (!palette.empty()) png_set_PLTE(p, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(p, info);
  // The channel count follows from the samples: 2553 of them for 37 x 23 pixels make 3. The vector
  // must therefore hold exactly w * h * channels values.
  const int channels = static_cast<int>(s.size() / (static_cast<std::size_t>(w) * h));
  std::vector<std::vector<std::uint8_t>> rows(h);
  std::vector<png_bytep> ptrs(h);
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < w * channels; ++i) {
      const unsigned v = s[static_cast<std::size_t>(y) * w * channels + i];
      // PNG stores 16-bit samples high byte first, so 0x1234 is written as 0x12, 0x34.
      if (bits == 16) rows[y].push_back(static_cast<std::uint8_t>(v >> 8));
      rows[y].push_back(static_cast<std::uint8_t>(v));
    }
    // Taken only once the row is full, because push_back may move its storage.
    ptrs[y] = rows[y].data();
  }
  // Takes the whole image at once, since an interlaced file needs several passes over the rows.
  png_write_image(p, ptrs.data());
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

// TIFF files through libtiff; their reference is libtiff's RGBA reader.
Bytes MakeTiff(const orv_test::TempFolder& dir, int w, int h, int spp, int bits, int compression,
               int pages, const std::vector<unsigned>& s) {
  // The TIFF cases read this same file again through LibTiffDecode, so the name here and there
  // must agree.
  const std::string path = dir.PathOf("made.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  for (int page = 0; page < pages; ++page) {
    // Each page is a directory of its own with its own tags, so they are all set again for every
    // page.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // Five rows a strip split the 23 rows into five strips, the last with only 3 rows, so a reader
    // must handle a short strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
    // For 37 pixels of three 16-bit samples this is 222 bytes.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * spp * bits / 8);
    for (int y = 0; y < h; ++y) {
      for (int i = 0; i < w * spp; ++i) {
        // Later pages differ, so the first one is seen to be read.
        const unsigned v = page == 0 ? s[static_cast<std::size_t>(y) * w * spp + i] : 0;
        // libtiff takes 16-bit samples in the machine's own byte order, so the value is copied
        // whole and not split by hand as for PNG.
        if (bits == 16) {
          const std::uint16_t v16 = static_cast<std::uint16_t>(v);
          std::memcpy(&row[i * 2], &v16, 2);
        } else {
          row[i] = static_cast<std::uint8_t>(v);
        }
      }
      TIFFWriteScanline(t, row.data(), y, 0);
    }
    // Ends the current page; the tags set after this belong to the next one.
    TIFFWriteDirectory(t);
  }
  // Closing flushes the file, so it must come before the bytes are read back.
  TIFFClose(t);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  Bytes out;
  // An int, so that EOF stays distinct from the byte 0xFF.
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return out;
}

RGBImage LibTiffDecode(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  RGBImage img;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
  // Asks for the top row first; libtiff's plain RGBA reader puts the origin at the bottom left,
  // which would turn the reference upside down.
  TIFFReadRGBAImageOriented(t, w, h, px.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(t);
  img.width = w;
  img.height = h;
  // Each value packs four channels; the macros pick out three, and alpha is dropped.
  for (std::uint32_t v : px) {
    img.pixels.push_back(TIFFGetR(v));
    img.pixels.push_back(TIFFGetG(v));
    img.pixels.push_back(TIFFGetB(v));
  }
  return img;
}

// The layer's rules on plain samples (PNG's reference).
RGBImage ByRules(int w, int h, int channels, int bits, const std::vector<unsigned>& s) {
  RGBImage img;
  img.width = w;
  img.height = h;
  // Two channels are grey and alpha, four are RGB and alpha; alpha is the last sample of the
  // pixel.
  const bool alpha = channels == 2 || channels == 4;
  const unsigned top = bits == 16 ? 65535u : 255u;
  for (int i = 0; i < w * h; ++i)
    for (int k = 0; k < 3; ++k) {
      // With one or two channels the grey sample serves all three colours.
      std::uint64_t v = s[i * channels + (channels <= 2 ? 0 : k)];
      if (alpha) {
        const std::uint64_t a = s[i * channels + channels - 1];
        // Blends over white, rounding to nearest: for 8 bits, value 100 with alpha 128 gives
        // (12800 + 32385 + 127) / 255 = 177.
        v = (v * a + top * (top - a) + top / 2) / top;
      }
      // 16-bit samples are reduced after the blend, and by rounding: 0x12F0 gives 19, where its
      // high byte alone would give 18.
      img.pixels.push_back(static_cast<std::uint8_t>(bits == 16 ? (v * 255 + 32767) / 65535 : v));
    }
  return img;
}

// One row of the table: the properties the source must report, and a function that makes the file
// on demand. The expected pixels come from that function too, since they depend on the bytes it
// makes.
struct SourceCase {
  const char* name;
  const char* type;
  // Bits per sample and not per pixel: 8-bit RGB has depth 8 here, not 24.
  int depth;
  const char* model;
  bool alpha;
  // Makes the file's bytes and the reference pixels.
  std::function<void(const orv_test::TempFolder&, Bytes&, RGBImage&)> make;
};

// Neither side is a multiple of 4 or 8, so JPEG blocks are cut at the edges and BMP rows need
// padding.
constexpr int kW = 37, kH = 23;

// Builds the table when the suite is instantiated. The helpers return functions that run later
// inside a test, so they capture their arguments by value; references would outlive this call.
std::vector<SourceCase> Cases() {
  std::vector<SourceCase> c;
  auto jpeg = [](J_COLOR_SPACE space, int comps) {
    return [space, comps](const orv_test::TempFolder&, Bytes& b, RGBImage& ref) {
      b = MakeJpeg(kW, kH, space, comps, Samples(kW, kH, comps, 8, comps));
      // The reference is decoded from the very same bytes, so the loss of JPEG compression is in
      // both sides and the pixels can be compared exactly.
      ref = LibJpegDecode(b);
    };
  };
  c.push_back({"jpeg_grey", kTypeJPEG, 8, kColorModelGray, false, jpeg(JCS_GRAYSCALE, 1)});
  c.push_back({"jpeg_rgb", kTypeJPEG, 8, kColorModelRGB, false, jpeg(JCS_RGB, 3)});
  c.push_back({"jpeg_cmyk", kTypeJPEG, 8, kColorModelCMYK, false, jpeg(JCS_CMYK, 4)});
  auto png = [](int type, int channels, int bits, bool interlace = false) {
    return [=](const orv_test::TempFolder&, Bytes& b, RGBImage& ref) {
      const auto s = Samples(kW, kH, channels, bits, 7 + channels);
      b = MakePng(kW, kH, type, bits, s, {}, interlace);
      // PNG is lossless, so the reference can be worked out from the samples without a second
      // decoder.
      ref = ByRules(kW, kH, channels, bits, s);
    };
  };
  c.push_back({"png_grey", kTypePNG, 8, kColorModelGray, false, png(PNG_COLOR_TYPE_GRAY, 1, 8)});
  c.push_back(
      {"png_grey_alpha", kTypePNG, 8, kColorModelGray, true, png(PNG_COLOR_TYPE_GRAY_ALPHA, 2, 8)});
  c.push_back({"png_rgb", kTypePNG, 8, kColorModelRGB, false, png(PNG_COLOR_TYPE_RGB, 3, 8)});
  c.push_back({"png_rgb_interlaced", kTypePNG, 8, kColorModelRGB, false,
               png(PNG_COLOR_TYPE_RGB, 3, 8, true)});
  c.push_back({"png_rgba", kTypePNG, 8, kColorModelRGB, true, png(PNG_COLOR_TYPE_RGBA, 4, 8)});
  c.push_back({"png_rgb16", kTypePNG, 16, kColorModelRGB, false, png(PNG_COLOR_TYPE_RGB, 3, 16)});
  c.push_back({"png_rgba16", kTypePNG, 16, kColorModelRGB, true, png(PNG_COLOR_TYPE_RGBA, 4, 16)});
  c.push_back({"png_palette", kTypePNG, 8, kColorModelIndexed, false,
               [](const orv_test::TempFolder&, Bytes& b, RGBImage& ref) {
                 // Sixteen entries whose three channels differ, so swapped channels would show:
                 // entry 1 is (16, 246, 8).
                 std::vector<png_color> pal(16);
                 for (int i = 0; i < 16; ++i)
                   pal[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9),
                             static_cast<png_byte>(i * 5 + 3)};
                 std::vector<unsigned> idx = Samples(kW, kH, 1, 8, 3);
                 // Keeps every index inside the 16 entries.
                 for (unsigned& v : idx) v %= 16;
                 b = MakePng(kW, kH, PNG_COLOR_TYPE_PALETTE, 8, idx, pal);
                 ref = RGBImage{kW, kH, {}};
                 for (unsigned v : idx)
                   ref.pixels.insert(ref.pixels.end(), {pal[v].red, pal[v].green, pal[v].blue});
               }});
  auto tiff = [](int spp, int bits, int compression, int pages) {
    return [=](const orv_test::TempFolder& dir, Bytes& b, RGBImage& ref) {
      const auto s = Samples(kW, kH, spp, bits, spp);
      // Has to run before the reference is made, because LibTiffDecode reads the file this call
      // leaves in the folder.
      b = MakeTiff(dir, kW, kH, spp, bits, compression, pages, s);
      // libtiff's RGBA reader keeps the high byte of 16-bit grey: there
      // the layer's rounding is the reference.
      ref = spp == 1 && bits == 16 ? ByRules(kW, kH, 1, 16, s)
                                   : LibTiffDecode(dir.PathOf("made.tif"));
    };
  };
  c.push_back(
      {"tiff_rgb8_none", kTypeTIFF, 8, kColorModelRGB, false, tiff(3, 8, COMPRESSION_NONE, 1)});
  c.push_back(
      {"tiff_rgb8_lzw", kTypeTIFF, 8, kColorModelRGB, false, tiff(3, 8, COMPRESSION_LZW, 1)});
  c.push_back({"tiff_rgb8_deflate", kTypeTIFF, 8, kColorModelRGB, false,
               tiff(3, 8, COMPRESSION_ADOBE_DEFLATE, 1)});
  c.push_back(
      {"tiff_rgb16_lzw", kTypeTIFF, 16, kColorModelRGB, false, tiff(3, 16, COMPRESSION_LZW, 1)});
  c.push_back(
      {"tiff_grey8_none", kTypeTIFF, 8, kColorModelGray, false, tiff(1, 8, COMPRESSION_NONE, 1)});
  c.push_back({"tiff_grey16_deflate", kTypeTIFF, 16, kColorModelGray, false,
               tiff(1, 16, COMPRESSION_ADOBE_DEFLATE, 1)});
  // The second page is all zeros, so reading it instead of the first, or both, would not match the
  // reference.
  c.push_back(
      {"tiff_two_pages", kTypeTIFF, 8, kColorModelRGB, false, tiff(3, 8, COMPRESSION_LZW, 2)});
  c.push_back({"bmp_palette", kTypeBMP, 8, kColorModelIndexed, false,
               [](const orv_test::TempFolder&, Bytes& b, RGBImage& ref) {
                 // 8 bits an index into 16 entries (blue, green, red, 0), bottom row first.
                 std::vector<unsigned> idx = Samples(kW, kH, 1, 8, 5);
                 for (unsigned& v : idx) v %= 16;
                 // Rows are padded to a multiple of 4, so 37 becomes 40. The pixels start at 14 +
                 // 40 + 64 = 118, after the file header, the info header and the palette.
                 const std::uint32_t stride = (kW + 3) / 4 * 4, dataAt = 14 + 40 + 16 * 4;
                 // Appends the low n bytes of v, lowest first, as BMP wants them whatever the
                 // machine's byte order.
                 auto put = [&b](std::uint32_t v, int n) {
                   for (int k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
                 };
                 b = {'B', 'M'};
                 // The first field is the whole file's size: 118 + 40 * 23 = 1038.
                 put(dataAt + stride * kH, 4), put(0, 4), put(dataAt, 4);
                 // The height is positive, which in BMP means that the bottom row comes first; the
                 // loop over y below follows that.
                 put(40, 4), put(kW, 4), put(kH, 4), put(1, 2), put(8, 2), put(0, 4);
                 put(stride * kH, 4), put(2835, 4), put(2835, 4), put(16, 4), put(0, 4);
                 // Blue is in the lowest byte: entry 1 holds blue 7, green 244 and red 15. The
                 // reference below lists the same values as red, green, blue.
                 for (unsigned i = 0; i < 16; ++i)
                   put((i * 7) | (255 - i * 11) << 8 | (i * 15) << 16, 4);
                 for (int y = kH - 1; y >= 0; --y) {
                   for (int x = 0; x < kW; ++x)
                     b.push_back(static_cast<std::uint8_t>(idx[y * kW + x]));
                   // Three zero bytes fill the row up to the stride.
                   b.resize(b.size() + stride - kW, 0);
                 }
                 ref = RGBImage{kW, kH, {}};
                 for (unsigned v : idx)
                   ref.pixels.insert(ref.pixels.end(), {static_cast<std::uint8_t>(v * 15),
                                                        static_cast<std::uint8_t>(255 - v * 11),
                                                        static_cast<std::uint8_t>(v * 7)});
               }});
  c.push_back({"bmp_ours", kTypeBMP, 8, kColorModelRGB, false,
               [](const orv_test::TempFolder&, Bytes& b, RGBImage& ref) {
                 // Here the layer's own writer makes the file, so the case checks writer and
                 // reader against the samples they started from.
                 const auto s = Samples(kW, kH, 3, 8, 9);
                 ref = RGBImage{kW, kH, {}};
                 for (unsigned v : s) ref.pixels.push_back(static_cast<std::uint8_t>(v));
                 auto d = ImageDestination::CreateWithData(&b, kTypeBMP);
                 d->AddImage(ViewOf(ref));
                 // A failure returns from this function only, not from the test that called it.
                 ASSERT_TRUE(d->Finalize());
               }});
  return c;
}

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// SourceCase. A failing case is then printed by its name.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class SourceTable : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceTable, DecodesAsTheLibraryDoes) {
  const SourceCase& c = GetParam();
  orv_test::TempFolder dir;
  Bytes bytes;
  RGBImage ref;
  // Fills both the file's bytes and the pixels to expect; dir must live on, as the picture is
  // written there next.
  c.make(dir, bytes, ref);
  // A misleading name: content decides.
  const std::string path = Temp(dir, "picture.txt", bytes);
  std::string why;
  auto s = ImageSource::CreateWithFile(path, &why);
  ASSERT_NE(s, nullptr) << why;
  EXPECT_EQ(s->Type(), c.type);
  EXPECT_EQ(s->Properties().pixelWidth, kW);
  EXPECT_EQ(s->Properties().pixelHeight, kH);
  EXPECT_EQ(s->Properties().depth, c.depth);
  EXPECT_EQ(s->Properties().colorModel, c.model);
  EXPECT_EQ(s->Properties().hasAlpha, c.alpha);
  // None of the made files records an orientation, and 0 stands for that.
  EXPECT_EQ(s->Properties().orientation, 0);
  RGBImage img;
  ASSERT_TRUE(s->CreateImage(img, {}, &why)) << why;
  ASSERT_EQ(img.width, ref.width);
  ASSERT_EQ(img.height, ref.height);
  EXPECT_EQ(img.pixels, ref.pixels);
  // The same bytes from memory.
  auto m = ImageSource::CreateWithData(bytes, &why);
  ASSERT_NE(m, nullptr) << why;
  RGBImage fromData;
  ASSERT_TRUE(m->CreateImage(fromData));
  EXPECT_EQ(fromData.pixels, ref.pixels);
}

TEST_P(SourceTable, RefusesTheTruncatedFile) {
  const SourceCase& c = GetParam();
  orv_test::TempFolder dir;
  Bytes bytes;
  RGBImage ref;
  c.make(dir, bytes, ref);
  // Two thirds of the 1038-byte palette BMP are 692 bytes: headers and palette survive, but rows
  // are missing. In other formats the cut may already hit what opening needs.
  bytes.resize(bytes.size() * 2 / 3);
  std::string why;
  auto s = ImageSource::CreateWithData(bytes, &why);
  RGBImage img;
  // A mark that shows whether a failed CreateImage touched its output.
  img.width = 5;
  // Either the header is refused, or the pixels; the output stays as it was.
  if (s != nullptr) {
    EXPECT_FALSE(s->CreateImage(img, {}, &why));
    EXPECT_EQ(img.width, 5);
  }
  // Whichever step refused the file must have said why.
  EXPECT_FALSE(why.empty());
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SourceTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers whose size is over the limits, and bytes that are no image.
struct BrokenCase {
  const char* name;
  std::function<Bytes()> make;
};

// Makes a valid 2 x 2 BMP and overwrites only the size in its header, so the header claims pixels
// that the file does not hold.
Bytes PatchedBmp(std::uint32_t w, std::uint32_t h) {
  RGBImage img{2, 2, Bytes(12, 7)};
  Bytes b;
  auto d = ImageDestination::CreateWithData(&b, kTypeBMP);
  d->AddImage(ViewOf(img));
  d->Finalize();
  // The width is at byte 18 and the height at byte 22: the 14-byte file header, then the info
  // header's own 4-byte size.
  std::memcpy(&b[18], &w, 4);
  std::memcpy(&b[22], &h, 4);
  return b;
}

TEST(ImageSource, RefusesOversizedAndForeignFiles) {
  // The area case claims 3.6 billion pixels, more than a 32-bit int can count. The one past the
  // end claims 2000 x 2000, far more than its few pixel bytes can fill.
  const BrokenCase cases[] = {
      {"bmp_wide", [] { return PatchedBmp(70000, 2); }},
      {"bmp_area", [] { return PatchedBmp(60000, 60000); }},
      {"bmp_zero", [] { return PatchedBmp(0, 2); }},
      {"bmp_past_end", [] { return PatchedBmp(2000, 2000); }},
      {"png_huge",
       [] {
         Bytes b = MakePng(4, 4, PNG_COLOR_TYPE_RGB, 8, Samples(4, 4, 3, 8, 1));
         const std::uint8_t big[4] = {0x7f, 0, 0, 0};  // IHDR width 2^31 - ...
         // The width follows the 8-byte signature and the chunk's 4-byte length and 4-byte type,
         // hence offset 16.
         std::memcpy(&b[16], big, 4);
         return b;
       }},
      {"text",
       [] {
         return Bytes{'h', 'e', 'l', 'l', 'o'};
       }},
      {"empty", [] { return Bytes{}; }},
      {"tiff_header_only", [] { return Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}; }},
  };
  for (const BrokenCase& c : cases) {
    std::string why;
    auto s = ImageSource::CreateWithData(c.make(), &why);
    RGBImage img;
    // A file may be refused on opening or on decoding; CreateImage is only tried when there is a
    // source, and the reason must be filled in either way.
    EXPECT_TRUE(s == nullptr || !s->CreateImage(img, {}, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  std::string why;
  EXPECT_EQ(ImageSource::CreateWithFile("/nonexistent/x.jpg", &why), nullptr);
  // The message must name the file that could not be opened.
  EXPECT_NE(why.find("/nonexistent/x.jpg"), std::string::npos);
}

}  // namespace
