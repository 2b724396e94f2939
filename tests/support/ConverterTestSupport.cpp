/*
 * Builds raw scan images from patterns, reads written image files back into one common form and
 * compares the two. MakeRaw's image goes two ways: RawFileBytes turns it into the bytes of an
 * input file, and Expected turns it into the Decoded a reader should return. The readers report a
 * failure in Decoded's error text, and Difference and Psnr look at that before any sample. The
 * writers go the other way, from 8-bit samples to TIFF, PNG and JPEG files. RunProgram runs a
 * command in a child process and collects its status, output and peak memory through files in a
 * temporary folder.
 */
#include "tests/support/ConverterTestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>  // before jpeglib.h

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scanner/bundles/converter/Picture.h"
#include "tests/support/TempFolder.h"

namespace converter_test {

// The only one-bit entry has one sample a pixel. MakeRaw and RawSample rely on that: they find a
// line art bit from x alone, without the channel.
const ColourCode kColourCodes[5] = {
    {1, 3, 8, "rgb8"},     {9, 3, 16, "rgb16"},   {2, 1, 8, "grey8"},
    {17, 1, 16, "grey16"}, {16, 1, 1, "lineart"},
};

namespace {

// Low byte first, whatever the host's byte order: 0x1234 is appended as 34 12. Bits above the
// sixteenth are dropped.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8 & 0xFF);
}
// Low half first, so 300 (0x012C) is appended as 2C 01 00 00.
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Reads without a bounds check; ReadBmp makes sure of 54 bytes before its first call.
std::uint32_t Le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// A gradient sample of `channel` at (x, y): red rises with x, green with
// y, blue falls with x + y, a few levels a pixel whatever the image's
// size; 16-bit samples add a low byte that varies from pixel to pixel.
std::uint32_t Smooth(std::uint32_t x, std::uint32_t y, std::uint32_t channel, std::uint32_t bits) {
  // The arithmetic is signed so that blue can fall below 0 and be clamped instead of wrapping. Red
  // reaches 255 at x = 43, green at y = 26, and blue reaches 0 at x + y = 64. A grey image has
  // only channel 0, so it varies with x alone.
  const int level = channel == 0 ? int(x) * 6 : channel == 1 ? int(y) * 10 : 255 - int(x + y) * 4;
  const int v8 = std::clamp(level, 0, 255);
  if (bits == 8) return static_cast<std::uint32_t>(v8);
  // The offset lies in -128 ... 127, less than half of the 257 between two 8-bit levels, so
  // Expected's reduction gives v8 back. At x = 1, y = 0, channel 0: v8 is 6, the sample 6 × 257 -
  // 97 = 1445, and that reduces to 6. The clamp is needed at both ends, where the offset would
  // leave the 16-bit range.
  const int low = int((x * 31 + y * 17 + channel * 5) & 0xFF) - 128;
  return static_cast<std::uint32_t>(std::clamp(v8 * 257 + low, 0, 65535));
}

// `why` must not be empty: an empty error is how a Decoded says that it was read.
Decoded Failed(const std::string& why) {
  Decoded d;
  d.error = why;
  return d;
}

}  // namespace

RawImage MakeRaw(const ColourCode& colour, std::uint32_t width, std::uint32_t rows,
                 std::uint32_t dpi, bool padded, Pattern pattern) {
  RawImage image;
  image.colour = colour;
  image.width = width;
  image.rows = rows;
  image.dpi = dpi;
  // Bits rounded up to whole bytes: line art 10 wide takes 2 bytes, 8-bit RGB 5 wide takes 15. The
  // std::size_t operand comes first so that the whole product is computed in that type.
  image.rowBytes = (std::size_t{colour.samples} * colour.bits * width + 7) / 8;
  // Rounded up to a multiple of 4, so 15 bytes become 16. Only RawFileBytes uses the stride;
  // `pixels` stays unpadded either way.
  image.fileStride = padded ? (image.rowBytes + 3) / 4 * 4 : image.rowBytes;
  // The zeros matter for line art, where the loop below only sets the bits that are 1.
  image.pixels.assign(image.rowBytes * rows, 0);
  // A fixed start makes the noise the same on each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* row = image.pixels.data() + y * image.rowBytes;
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::uint32_t c = 0; c < colour.samples; ++c) {
        // Relies on unsigned wrap-around. The low bits of such a generator repeat after short
        // periods, which is why the noise is taken from bit 8 upwards.
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t maximum = (1u << colour.bits) - 1;
        // Smooth line art is a board of 8 × 8 pixel squares, black (0) at the top left: (8, 0)
        // gives 1, and (8, 8) gives 2 & 1 = 0. Smooth itself is never asked for 1-bit samples.
        const std::uint32_t v = pattern == Pattern::kNoise ? (seed >> 8) & maximum
                                : colour.bits == 1         ? ((x / 8 + y / 8) & 1)
                                                           : Smooth(x, y, c, colour.bits);
        const std::size_t i = std::size_t{x} * colour.samples + c;
        if (colour.bits == 16) {
          row[2 * i] = static_cast<std::uint8_t>(v);
          row[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        } else if (colour.bits == 8) {
          row[i] = static_cast<std::uint8_t>(v);
        } else if (v != 0) {
          // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
          row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  return image;
}

// Four 2-byte and three 4-byte fields put the first row at byte 20, and the whole string is 20 +
// rows × fileStride bytes long.
std::string RawFileBytes(const RawImage& image) {
  std::string s;
  Put16(s, 20);
  Put16(s, image.colour.code);
  Put16(s, image.colour.samples);
  Put16(s, image.colour.bits);
  Put32(s, image.dpi);
  Put32(s, image.width);
  Put32(s, image.rows);
  for (std::uint32_t y = 0; y < image.rows; ++y) {
    s.append(reinterpret_cast<const char*>(image.pixels.data() + y * image.rowBytes),
             image.rowBytes);
    // Appends nothing when the stride equals rowBytes. As the filler is not zero, a reader that
    // takes padding for pixels gets visibly wrong samples.
    s.append(image.fileStride - image.rowBytes, static_cast<char>(0xA5));
  }
  return s;
}

// The inverse of the way MakeRaw stores a sample. Nothing checks the coordinates: x, y and channel
// must lie inside the image.
std::uint32_t RawSample(const RawImage& image, std::uint32_t x, std::uint32_t y,
                        std::uint32_t channel) {
  const std::uint8_t* row = image.pixels.data() + std::size_t{y} * image.rowBytes;
  const std::size_t i = std::size_t{x} * image.colour.samples + channel;
  if (image.colour.bits == 16) return Le16(row + 2 * i);
  if (image.colour.bits == 8) return row[i];
  // For x = 10 this shifts byte 1 right by 5, bringing the bit that MakeRaw set with 0x20 down to
  // bit 0.
  return row[x / 8] >> (7 - x % 8) & 1;
}

Decoded Expected(const RawImage& image, std::uint32_t bits, bool lineArtAsGrey) {
  Decoded d;
  d.width = image.width;
  d.height = image.rows;
  d.channels = image.colour.samples;
  // `bits` is an upper limit: an 8-bit image asked for at 16 stays 8-bit, and line art ignores it
  // altogether.
  d.bits = image.colour.bits == 1 ? (lineArtAsGrey ? 8 : 1)
                                  : std::min<std::uint32_t>(bits, image.colour.bits);
  for (std::uint32_t y = 0; y < image.rows; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      for (std::uint32_t c = 0; c < d.channels; ++c) {
        std::uint32_t v = RawSample(image, x, y, c);
        // Divides by 257, rounding to the nearest: 128 becomes 0, 129 becomes 1 and 65535 becomes
        // 255. The largest intermediate value, 16744192, fits in 32 bits.
        if (image.colour.bits == 16 && bits == 8) v = (v * 255 + 32767) / 65535;
        if (image.colour.bits == 1 && lineArtAsGrey) v *= 255;
        d.samples.push_back(v);
      }
    }
  }
  return d;
}

Decoded ReadTiff(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return Failed("libtiff cannot open " + path);
  Decoded d;
  // libtiff stores each tag through an untyped pointer, so these variables must have exactly the
  // tag's type; the 32-bit fields of Decoded could not take the 16-bit tags directly.
  std::uint16_t bits = 0, samples = 0, photometric = 0, unit = 0;
  float xres = 0, yres = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
  // The defaulted getter supplies the standard's value, 1, when a file leaves out the bits or
  // samples tag.
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  d.channels = samples;
  d.bits = bits;
  // Both resolutions must be present. A file without a unit tag counts as inches, the TIFF
  // default; with another unit the result keeps resolution 0 and an empty unit.
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) &&
      TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) &&
      TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit) && unit == RESUNIT_INCH) {
    d.xResolution = xres;
    d.yResolution = yres;
    d.unit = "inch";
  }
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
  for (std::uint32_t y = 0; y < d.height; ++y) {
    if (TIFFReadScanline(tif, line.data(), y) < 0) {
      TIFFClose(tif);
      return Failed("row " + std::to_string(y) + " does not read");
    }
    for (std::uint32_t i = 0; i < d.width * samples; ++i) {
      if (bits == 16) {
        // libtiff has already put 16-bit samples into the host's byte order, so they are copied as
        // they are, unlike the PNG reader's, which are assembled from bytes.
        std::uint16_t v;
        std::memcpy(&v, line.data() + 2 * i, 2);
        d.samples.push_back(v);
      } else if (bits == 8) {
        d.samples.push_back(line[i]);
      } else {
        const std::uint32_t bit = line[i / 8] >> (7 - i % 8) & 1;
        // With min-is-white a stored 0 is white, so the bit is turned round to keep Decoded's rule
        // of 1 for white.
        d.samples.push_back(photometric == PHOTOMETRIC_MINISWHITE ? 1 - bit : bit);
      }
    }
  }
  TIFFClose(tif);
  return d;
}

Decoded ReadPng(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Failed("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Decoded d;
  std::vector<std::uint8_t> row;
  // With no error handlers given above, libpng reports an error by jumping back here with a
  // non-zero value. That covers each libpng call below, so this branch releases both the
  // structures and the file.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return Failed("libpng cannot read " + path);
  }
  png_init_io(png, file);
  png_read_info(png, info);
  d.width = png_get_image_width(png, info);
  d.height = png_get_image_height(png, info);
  d.bits = png_get_bit_depth(png, info);
  d.channels = png_get_channels(png, info);
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  // The resolution is taken only when the chunk names the metre; a pHYs chunk without a unit gives
  // just an aspect ratio.
  if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
    d.xResolution = xppm;
    d.yResolution = yppm;
    d.unit = "metre";
  }
  row.resize(png_get_rowbytes(png, info));
  for (std::uint32_t y = 0; y < d.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (std::uint32_t i = 0; i < d.width * d.channels; ++i) {
      if (d.bits == 16) {
        d.samples.push_back(row[2 * i] << 8 | row[2 * i + 1]);  // big-endian
      } else if (d.bits == 8) {
        d.samples.push_back(row[i]);
      } else {
        // A 1 is already white in 1-bit grey PNG, so there is no polarity to undo.
        d.samples.push_back(row[i / 8] >> (7 - i % 8) & 1);
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return d;
}

Decoded ReadJpeg(const std::string& path) {
  // Must outlive the decompressor: jpeg_mem_src keeps a pointer to these bytes, not a copy.
  const std::string bytes = ReadFile(path);
  jpeg_decompress_struct codec;
  jpeg_error_mgr errors;
  codec.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&codec);
  jpeg_mem_src(&codec, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (bytes.size() < 4 || jpeg_read_header(&codec, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&codec);
    return Failed("not a JPEG file: " + path);
  }
  Decoded d;
  // Copied because the table belongs to the decompressor and goes with it. Reading the header has
  // filled it by now; its DCTSIZE2 (64) entries are in natural order, not the file's zigzag.
  d.jpegTable.assign(codec.quant_tbl_ptrs[0]->quantval,
                     codec.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
  // The output size and component count used below are set by this call, so they can't be read
  // earlier.
  jpeg_start_decompress(&codec);
  d.width = codec.output_width;
  d.height = codec.output_height;
  d.channels = codec.output_components;
  d.bits = 8;
  // Unit 1 means dots per inch. Without a JFIF marker the density fields hold only the library's
  // defaults, so they are ignored.
  if (codec.saw_JFIF_marker && codec.density_unit == 1) {
    d.xResolution = codec.X_density;
    d.yResolution = codec.Y_density;
    d.unit = "inch";
  }
  std::vector<std::uint8_t> row(std::size_t{d.width} * d.channels);
  // jpeg_read_scanlines advances output_scanline itself, which is what ends the loop.
  while (codec.output_scanline < codec.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&codec, rows, 1);
    d.samples.insert(d.samples.end(), row.begin(), row.end());
  }
  jpeg_finish_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  return d;
}

Decoded ReadJp2(const std::string& path) {
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
  if (stream == nullptr) return Failed("cannot open " + path);
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_setup_decoder(codec, &parameters);
  // Stays null if the header can't be read, which the clean-up at the end tests for.
  opj_image_t* image = nullptr;
  Decoded d;
  // The order matters: the header creates the image, and decoding fills it. The first failure
  // stops the chain, and the error is stored, not returned at once, so that one clean-up serves
  // both outcomes.
  if (!opj_read_header(stream, codec, &image) || !opj_decode(codec, stream, image) ||
      !opj_end_decompress(codec, stream)) {
    d.error = "OpenJPEG cannot decode " + path;
  } else {
    d.width = image->comps[0].w;
    d.height = image->comps[0].h;
    d.channels = image->numcomps;
    d.bits = image->comps[0].prec;
    // OpenJPEG keeps each component in its own plane; this interleaves them pixel by pixel. One
    // index serves all planes, so they must all have the size of component 0.
    for (std::uint32_t i = 0; i < d.width * d.height; ++i) {
      for (std::uint32_t c = 0; c < d.channels; ++c) {
        d.samples.push_back(static_cast<std::uint32_t>(image->comps[c].data[i]));
      }
    }
  }
  if (image != nullptr) opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return d;
}

Decoded ReadBmp(const std::string& path) {
  const std::string s = ReadFile(path);
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  // The 14-byte file header and 40-byte info header make 54 bytes, which covers each fixed offset
  // read below.
  if (s.size() < 54 || s[0] != 'B' || s[1] != 'M') return Failed("no bitmap header");
  if (Le32(p + 2) != s.size()) return Failed("bfSize is not the file's size");
  const std::uint32_t offset = Le32(p + 10);
  if (Le32(p + 14) != 40) return Failed("not a BITMAPINFOHEADER");
  // Width and height are signed in the format: a negative height marks a bitmap stored top row
  // first, which is refused below.
  const auto width = static_cast<std::int32_t>(Le32(p + 18));
  const auto height = static_cast<std::int32_t>(Le32(p + 22));
  const std::uint32_t bitCount = Le16(p + 28);
  if (width <= 0 || height <= 0) return Failed("not a bottom-up bitmap");
  if (Le16(p + 26) != 1 || Le32(p + 30) != 0) return Failed("planes or compression");
  const std::uint32_t colours = Le32(p + 46);
  if ((bitCount == 24 && colours != 0) || (bitCount == 8 && colours != 256) ||
      (bitCount == 1 && colours != 2) || (bitCount != 24 && bitCount != 8 && bitCount != 1)) {
    return Failed("bit count " + std::to_string(bitCount) + " with " + std::to_string(colours) +
                  " colours");
  }
  // An 8-bit file has its pixels at 54 + 256 × 4 = 1078, a 1-bit file at 62 and a 24-bit file at
  // 54.
  if (offset != 54 + colours * 4) return Failed("the pixels do not follow the palette");
  // Rows are padded to 4 bytes: 24-bit and 5 wide gives (120 + 31) / 32 × 4 = 16.
  const std::size_t stride = (std::size_t{std::uint32_t(width)} * bitCount + 31) / 32 * 4;
  // Beyond testing the size field, this keeps the row reads below inside the file's bytes.
  if (Le32(p + 34) != stride * height || offset + stride * height != s.size()) {
    return Failed("image size");
  }
  Decoded d;
  d.width = width;
  d.height = height;
  d.channels = bitCount == 24 ? 3 : 1;
  d.bits = bitCount == 1 ? 1 : 8;
  d.xResolution = Le32(p + 38);
  d.yResolution = Le32(p + 42);
  d.unit = "metre";
  const std::uint8_t* palette = p + 54;
  for (std::int32_t y = 0; y < height; ++y) {
    // The last stored row is the top one, so y = 0 reads row height - 1.
    const std::uint8_t* row = p + offset + stride * (height - 1 - y);
    for (std::int32_t x = 0; x < width; ++x) {
      if (bitCount == 24) {
        d.samples.push_back(row[3 * x + 2]);  // stored blue, green, red
        d.samples.push_back(row[3 * x + 1]);
        d.samples.push_back(row[3 * x]);
        continue;
      }
      const std::uint32_t index = bitCount == 8 ? row[x] : row[x / 8] >> (7 - x % 8) & 1;
      const std::uint8_t* entry = palette + 4 * index;
      if (entry[0] != entry[1] || entry[1] != entry[2]) return Failed("a palette entry not grey");
      // Line art goes through the palette, so either polarity gives 1 for white. A grey that is
      // neither 0 nor 255 becomes 2, which matches no line art sample and so shows up in
      // Difference.
      d.samples.push_back(bitCount == 8 ? entry[0] : entry[0] == 255 ? 1 : entry[0] == 0 ? 0 : 2);
    }
  }
  return d;
}

Decoded ReadPict(const std::string& path) { return DecodePict(ReadFile(path)); }

Decoded DecodePict(const std::string& file) {
  constexpr std::size_t kHeader = orv::converter::kPictFileHeader;
  // A file of nothing but zeros passes this test, as the search then returns npos, which is above
  // kHeader; it is left to ReadPicture to judge the rest.
  if (file.size() < kHeader || file.find_first_not_of('\0') < kHeader) {
    return Failed("no 512-byte header of zeros");
  }
  orv::converter::PictImage image;
  if (!orv::converter::ReadPicture(reinterpret_cast<const std::uint8_t*>(file.data()) + kHeader,
                                   file.size() - kHeader, &image)) {
    return Failed("not a picture");
  }
  Decoded d;
  d.width = image.width;
  d.height = image.height;
  d.channels = image.channels;
  d.bits = image.bits;
  d.samples.assign(image.samples.begin(), image.samples.end());
  d.xResolution = image.xDpi;
  d.yResolution = image.yDpi;
  d.unit = "inch";
  return d;
}

// Like the other two writers, this takes `samples` as interleaved rows of values up to 255 and
// ignores `image.bits`. The tags have to be set before the first row, since they fix its layout.
void WriteTiff(const std::string& path, const Decoded& image, double dpi) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, image.channels);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               image.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<std::uint8_t> row(std::size_t{image.width} * image.channels);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = image.samples[y * row.size() + i];
    TIFFWriteScanline(tif, row.data(), y);
  }
  // Closing also writes the tag directory, without which the file can't be read.
  TIFFClose(tif);
}

void WritePng(const std::string& path, const Decoded& image, double dpi) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8,
               image.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // 300 dots per inch is 11811.02 a metre and is stored as 11811, so a test reading it back must
  // allow for the rounding.
  const auto ppm = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(std::size_t{image.width} * image.channels);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = image.samples[y * row.size() + i];
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void WriteJpeg(const std::string& path, const Decoded& image, double dpi) {
  jpeg_compress_struct codec;
  jpeg_error_mgr errors;
  codec.err = jpeg_std_error(&errors);
  jpeg_create_compress(&codec);
  // Starting from null makes jpeg_mem_dest allocate the buffer with malloc and leave it to the
  // caller, hence the free at the end. Pointer and size are final only after jpeg_finish_compress.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&codec, &buffer, &size);
  codec.image_width = image.width;
  codec.image_height = image.height;
  codec.input_components = static_cast<int>(image.channels);
  codec.in_color_space = image.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // Needs in_color_space to be set already, and resets the density fields, so the resolution has
  // to follow it.
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, 90, TRUE);
  codec.density_unit = 1;
  // The density is a whole number, and any fraction of `dpi` is cut off.
  codec.X_density = codec.Y_density = static_cast<UINT16>(dpi);
  jpeg_start_compress(&codec, TRUE);
  std::vector<std::uint8_t> row(std::size_t{image.width} * image.channels);
  while (codec.next_scanline < codec.image_height) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      row[i] = image.samples[codec.next_scanline * row.size() + i];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&codec, rows, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  WriteFile(path, std::string(reinterpret_cast<const char*>(buffer), size));
  std::free(buffer);
}

// An empty result means equal. Resolution, unit and JPEG table are not compared, and `want.error`
// is not looked at.
std::string Difference(const Decoded& got, const Decoded& want) {
  if (!got.error.empty()) return got.error;
  std::ostringstream out;
  // The layouts are compared first because one index then walks both sample lists.
  if (got.width != want.width || got.height != want.height || got.channels != want.channels ||
      got.bits != want.bits) {
    out << "got " << got.width << "x" << got.height << " × " << got.channels << " × " << got.bits
        << " bits, want " << want.width << "x" << want.height << " × " << want.channels << " × "
        << want.bits << " bits";
    return out.str();
  }
  for (std::size_t i = 0; i < want.samples.size(); ++i) {
    if (got.samples[i] != want.samples[i]) {
      // In an RGB image 4 wide, index 17 is pixel 5, sample 2, reported as pixel (1, 1) sample 2.
      const std::size_t pixel = i / want.channels;
      out << "pixel (" << pixel % want.width << ", " << pixel / want.width << ") sample "
          << i % want.channels << ": got " << got.samples[i] << ", want " << want.samples[i];
      return out.str();
    }
  }
  return "";
}

// A failed read or a different sample count gives 0, so it falls below any positive threshold a
// test sets.
double Psnr(const Decoded& got, const Decoded& want) {
  if (!got.error.empty() || got.samples.size() != want.samples.size() || want.samples.empty()) {
    return 0;
  }
  double sum = 0;
  for (std::size_t i = 0; i < want.samples.size(); ++i) {
    const double e = double(got.samples[i]) - double(want.samples[i]);
    sum += e * e;
  }
  // Identical images would divide by zero below; they get a finite figure instead. For scale, a
  // mean squared error of 1 gives about 48.1 dB.
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / want.samples.size()));
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  // The iterator's order is unspecified, hence the sort. It does not go into subfolders, though it
  // lists their names, and it throws if the folder can't be opened.
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ChildRun RunProgram(const std::vector<std::string>& argv, long fileSizeLimit) {
  orv_test::TempFolder folder("orv-converter-run");
  const std::string out = folder.PathOf("out");
  const std::string err = folder.PathOf("err");
  const std::string rss = folder.PathOf("rss");
  // GNU time reports the program's own peak: the rusage of this process's
  // child would count the pages it shared with this (large) process.
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", rss};
  timed.insert(timed.end(), argv.begin(), argv.end());
  // These pointers refer to the strings in `timed`, which must stay unchanged until execv. The
  // list is built before the fork, so the child has no memory to allocate.
  std::vector<char*> args;
  for (const std::string& a : timed) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ChildRun run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit ends the child without running the destructors and exit handlers it inherited, which
    // belong to the parent. 126 means the redirection failed, 127 below that execv did.
    if (in < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // An ignored signal and a resource limit both survive execv, so they reach the program through
    // time. The limit also holds for the captured output and time's report.
    if (fileSizeLimit > 0) {
      // Writes past the limit fail with EFBIG instead of ending the child.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // If fork fails, the status keeps its initial -1. The wait must come before the files are read,
  // as they are complete only then.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The figure is the report's last line (a failing program's status
  // comes before it).
  const std::string report = ReadFile(rss);
  // Starting at size - 2 skips the final newline. For "x\n5120\n" the search finds index 1 and
  // parsing starts at 2; a one-line report finds none and is parsed from 0, and an empty one gives
  // 0.
  const std::size_t last = report.find_last_of('\n', report.size() >= 2 ? report.size() - 2 : 0);
  run.maxRssKiB = std::atol(report.c_str() + (last == std::string::npos ? 0 : last + 1));
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

}  // namespace converter_test
