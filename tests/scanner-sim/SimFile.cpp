/*
 * Turns a PNG or TIFF file into a FileImage, choosing the decoder by the file's first bytes and
 * not by its name. Both decoders read the header first and hand it to Shape, which checks it and
 * sizes the one buffer the pixel rows are then read into. A step that fails returns false and
 * leaves a phrase such as "has no pixels" in the error string; DecodeImageFile then returns null,
 * so a half-filled image never leaves here.
 */
#include "tests/scanner-sim/SimFile.h"

#include <png.h>
#include <tiffio.h>

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace orv_scanner_sim {
namespace {

// A resolution in dots per inch, rounded to whole dots (PNG stores dots
// per metre); 0 when it is none a scan can use.
std::uint32_t WholeDpi(double dpi) {
  if (!std::isfinite(dpi) || dpi < 0.5 || dpi >= 100000) return 0;
  return static_cast<std::uint32_t>(std::lround(dpi));
}

// Checks the header's shape and takes the image's buffer.
bool Shape(FileImage* image, std::uint32_t width, std::uint32_t height, std::uint32_t samples,
           std::uint32_t depth, std::string* error) {
  if (samples != 1 && samples != 3) {
    *error = "is neither grey nor RGB";
    return false;
  }
  if (depth != 8 && depth != 16) {
    *error = "has " + std::to_string(depth) + " bits a sample, not 8 or 16";
    return false;
  }
  if (width == 0 || height == 0) {
    *error = "has no pixels";
    return false;
  }
  // The first factor is 64 bits wide, so the product does not wrap at 32 bits: 10000 x 10000 RGB
  // pixels of 8 bits give 300000000 bytes, over the limit of 268435456, and are refused before the
  // resize below.
  const std::uint64_t bytes = std::uint64_t{width} * height * samples * (depth / 8);
  if (bytes > kFileImageLimit) {
    *error = "decodes to " + std::to_string(bytes) + " bytes, more than " +
             std::to_string(kFileImageLimit);
    return false;
  }
  image->width = width;
  image->height = height;
  image->samples = samples;
  image->depth = depth;
  image->data.resize(static_cast<std::size_t>(bytes));
  return true;
}

// What the PNG reader works on, kept outside its setjmp.
struct PngRead {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  FileImage* image = nullptr;
  std::vector<png_bytep> rows;
  std::string error;
};

// libpng requires that its error handler does not return. The message is copied first, then the
// jump lands in ReadPng's setjmp, which returns false.
void PngError(png_structp png, png_const_charp message) {
  static_cast<PngRead*>(png_get_error_ptr(png))->error =
      std::string("is no readable PNG file: ") + message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The header: the shape, the resolution and the row pointers.
bool PngHeader(PngRead* r) {
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(r->png, r->info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  // Palette images and those with an alpha channel get 0 samples, which Shape refuses.
  const std::uint32_t samples = colour == PNG_COLOR_TYPE_GRAY  ? 1
                                : colour == PNG_COLOR_TYPE_RGB ? 3
                                                               : 0;
  if (!Shape(r->image, width, height, samples, static_cast<std::uint32_t>(depth), &r->error))
    return false;
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  // Without a unit, pHYs gives only the pixels' proportions, so the default resolution stays. With
  // metres, 11811 dots become 299.9994 dpi, which rounds to 300.
  if (png_get_pHYs(r->png, r->info, &xppm, &yppm, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
    r->image->xdpi = WholeDpi(xppm * 0.0254);
    r->image->ydpi = WholeDpi(yppm * 0.0254);
    if (r->image->xdpi == 0 || r->image->ydpi == 0) {
      r->error = "has a resolution no scan can use";
      return false;
    }
  }
  const std::size_t rowBytes = std::size_t{width} * samples * static_cast<std::uint32_t>(depth) / 8;
  r->rows.resize(height);
  // The rows point into the image's buffer, so it must not be resized until the read is over.
  for (std::uint32_t y = 0; y < height; ++y) r->rows[y] = r->image->data.data() + y * rowBytes;
  return true;
}

// Under setjmp: no object with a destructor.
bool ReadPng(PngRead* r) {
  if (setjmp(png_jmpbuf(r->png)) != 0) return false;
  png_init_io(r->png, r->file);
  png_read_info(r->png, r->info);
  if (!PngHeader(r)) return false;
  // PNG holds 16-bit samples high byte first, FileImage in the machine's order. The request has to
  // come before png_read_update_info, which fixes the transformations; 8-bit samples are
  // unaffected.
  if (std::endian::native == std::endian::little) png_set_swap(r->png);
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  png_read_image(r->png, r->rows.data());
  png_read_end(r->png, nullptr);
  return true;
}

bool DecodePng(std::FILE* file, FileImage* image, std::string* error) {
  PngRead r;
  r.file = file;
  r.image = image;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
  if (r.png != nullptr) r.info = png_create_info_struct(r.png);
  bool read = r.info != nullptr && ReadPng(&r);
  png_destroy_read_struct(&r.png, &r.info, nullptr);
  if (!read) *error = r.error.empty() ? "cannot be decoded" : r.error;
  return read;
}

// Keeps the first message of a file, cut to 255 characters, and ignores those that follow. The
// nonzero result tells libtiff that the message is dealt with, so its global handler is not
// called.
int TiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* error = static_cast<std::string*>(user);
  if (error->empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    *error = text;
  }
  return 1;
}
int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The resolution of one axis from its tag and the unit; the default where
// the file gives none.
std::uint32_t TiffDpi(TIFF* tiff, ttag_t tag, std::uint16_t unit) {
  float value = 0;
  if (unit == RESUNIT_NONE || TIFFGetField(tiff, tag, &value) != 1) return kFileDefaultDpi;
  return WholeDpi(unit == RESUNIT_CENTIMETER ? value * 2.54 : value);
}

bool ReadTiff(TIFF* tiff, FileImage* image, std::string* error, std::string* libraryError) {
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 1, depth = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  std::uint16_t format = SAMPLEFORMAT_UINT, unit = RESUNIT_INCH;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &depth);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  // The photometric tag is fetched here, and the rgb test below relies on it. When the tag is
  // absent the value stays 0, which is white-is-zero grey, so both tests fail.
  const bool grey = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1 &&
                    photometric == PHOTOMETRIC_MINISBLACK && samples == 1;
  const bool rgb = photometric == PHOTOMETRIC_RGB && samples == 3;
  if (!grey && !rgb) {
    *error = "is neither grey (black is 0) nor RGB";
    return false;
  }
  if (TIFFIsTiled(tiff) || planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT) {
    *error = "is not in strips of unsigned samples, each pixel's together";
    return false;
  }
  if (!Shape(image, width, height, samples, depth, error)) return false;
  image->xdpi = TiffDpi(tiff, TIFFTAG_XRESOLUTION, unit);
  image->ydpi = TiffDpi(tiff, TIFFTAG_YRESOLUTION, unit);
  if (image->xdpi == 0 || image->ydpi == 0) {
    *error = "has a resolution no scan can use";
    return false;
  }
  const std::size_t rowBytes = std::size_t{width} * samples * depth / 8;
  // TIFFReadScanline writes as many bytes as the library computes for a line, so a size above
  // rowBytes would overlap the next row or, on the last line, run past the buffer.
  if (static_cast<std::uint64_t>(TIFFScanlineSize64(tiff)) != rowBytes) {
    *error = "has lines of an unexpected size";
    return false;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    // libtiff delivers 16-bit samples in the machine's byte order already, so no swap is asked for
    // as in ReadPng.
    if (TIFFReadScanline(tiff, image->data.data() + y * rowBytes, y, 0) != 1) {
      *error = "is no readable TIFF file: " +
               (libraryError->empty() ? "line " + std::to_string(y) : *libraryError);
      return false;
    }
  }
  return true;
}

bool DecodeTiff(const std::string& path, FileImage* image, std::string* error) {
  std::string libraryError;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) {
    *error = "cannot be decoded";
    return false;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &libraryError);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, nullptr);
  // Caps libtiff's own single allocations, which Shape's check does not cover.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kFileImageLimit));
  TIFF* tiff = TIFFOpenExt(path.c_str(), "r", options);
  // An open TIFF keeps its own copy of the options; libraryError is only pointed to and so must
  // outlive the TIFFClose.
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr) {
    *error = "is no readable TIFF file: " + libraryError;
    return false;
  }
  const bool read = ReadTiff(tiff, image, error, &libraryError);
  TIFFClose(tiff);
  return read;
}

}  // namespace

std::shared_ptr<const FileImage> DecodeImageFile(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot be opened";
    return nullptr;
  }
  unsigned char magic[8] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  auto image = std::make_shared<FileImage>();
  bool read = false;
  if (got == sizeof magic && png_sig_cmp(magic, 0, sizeof magic) == 0) {
    // libpng checks the signature itself and so needs the file from its first byte.
    std::rewind(file);
    read = DecodePng(file, image.get(), error);
  } else if (got >= 4 &&
             ((magic[0] == 'I' && magic[1] == 'I' && magic[2] == 42 && magic[3] == 0) ||
              (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && magic[3] == 42))) {
    // libtiff opens the path itself; the handle opened above served only to read the first bytes.
    read = DecodeTiff(path, image.get(), error);
  } else {
    *error = "is no PNG or TIFF file";
  }
  std::fclose(file);
  if (!read) return nullptr;
  return image;
}

}  // namespace orv_scanner_sim
