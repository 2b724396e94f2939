#include "scanner/bundles/converter/PageImage.h"

#include <png.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scanner/bundles/converter/JpegIO.h"
#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "scanner/bundles/converter/PixelRows.h"
#include "scanner/bundles/converter/RawFile.h"
#include "scanner/bundles/converter/Streams.h"
#include "scanner/bundles/converter/TiffIO.h"

namespace orv::converter {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr double kCentimetresPerInch = 2.54;

// A resolution as stated, 72 when it states none.
double Stated(double dpi) { return dpi > 0 ? dpi : 72.0; }

std::int32_t NewSurface(std::uint32_t width, std::uint32_t height, PageImage* page) {
  if (width == 0 || height == 0) return kOrvConvertPageNotDecoded;
  if (width > kMaxPageImage || height > kMaxPageImage) return kOrvConvertImageNotWritable;
  page->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                 static_cast<int>(height)));
  if (cairo_surface_status(page->surface.get()) != CAIRO_STATUS_SUCCESS) {
    return kOrvConvertNoMemory;
  }
  return kOrvConvertOK;
}

std::uint8_t* RowOf(const PageImage& page, std::uint32_t y) {
  return cairo_image_surface_get_data(page.surface.get()) +
         std::size_t{y} *
             static_cast<std::size_t>(cairo_image_surface_get_stride(page.surface.get()));
}

// --- raw scan files

std::int32_t LoadRaw(ByteSource& source, PageImage* page) {
  RawReader reader(source);
  if (std::int32_t r = reader.Open(); r != kOrvConvertOK) return r;
  const RawLayout& layout = reader.Layout();
  if (std::int32_t r = NewSurface(layout.width, layout.rows, page); r != kOrvConvertOK) return r;
  reader.Reserve(1);
  const std::uint32_t channels = ChannelsOf(layout.kind);
  std::vector<std::uint8_t> row8(std::size_t{channels} * layout.width);
  for (std::uint32_t y = 0; y < layout.rows; ++y) {
    std::uint32_t delivered = 0;
    std::int32_t error = 0;
    const std::uint8_t* row = reader.Rows(1, &delivered, &error);
    if (row == nullptr) return error;
    RowTo8(layout.kind, row, layout.width, row8.data());
    auto* out = reinterpret_cast<std::uint32_t*>(RowOf(*page, y));
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      const std::uint8_t* s = row8.data() + std::size_t{x} * channels;
      out[x] = channels == 3 ? std::uint32_t{s[0]} << 16 | std::uint32_t{s[1]} << 8 | s[2]
                             : std::uint32_t{s[0]} * 0x010101u;
    }
  }
  cairo_surface_mark_dirty(page->surface.get());
  page->xDpi = page->yDpi = Stated(layout.dpi);
  return kOrvConvertOK;
}

// --- TIFF, through libtiff's RGBA reading (the first image of the file)

struct TiffReader {
  ~TiffReader() {
    if (tif != nullptr) TIFFClose(tif);
  }
  TIFF* tif = nullptr;
};

double TiffResolution(TIFF* tif, ttag_t tag, std::uint16_t unit) {
  float value = 0;
  if (!TIFFGetField(tif, tag, &value) || !(value > 0)) return 72.0;
  if (unit == RESUNIT_CENTIMETER) return value * kCentimetresPerInch;
  if (unit == RESUNIT_INCH) return value;
  return 72.0;
}

std::int32_t LoadTiff(ByteSource& source, PageImage* page) {
  TiffErrors errors;
  TiffReadPosition at{&source, 0};
  TiffReader reader;
  reader.tif = OpenTiffForReading(&at, &errors);
  TIFF* tif = reader.tif;
  if (tif == nullptr) return kOrvConvertPageNotDecoded;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    return kOrvConvertPageNotDecoded;
  }
  char why[1024];
  if (!TIFFRGBAImageOK(tif, why)) return kOrvConvertPageNotDecoded;
  if (std::int32_t r = NewSurface(width, height, page); r != kOrvConvertOK) return r;
  // The RGBA raster is as large as the surface: one 32-bit word a pixel,
  // rows without gaps (an RGB24 surface's stride is its width × 4).
  if (cairo_image_surface_get_stride(page->surface.get()) != static_cast<int>(width * 4)) {
    return kOrvConvertImageNotWritable;
  }
  auto* pixels =
      reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(page->surface.get()));
  if (!TIFFReadRGBAImageOriented(tif, width, height, pixels, ORIENTATION_TOPLEFT, 0) ||
      errors.errors > 0) {
    return kOrvConvertPageNotDecoded;
  }
  const std::size_t count = std::size_t{width} * height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    pixels[i] = TIFFGetR(p) << 16 | TIFFGetG(p) << 8 | TIFFGetB(p);
  }
  cairo_surface_mark_dirty(page->surface.get());
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  page->xDpi = TiffResolution(tif, TIFFTAG_XRESOLUTION, unit);
  page->yDpi = TiffResolution(tif, TIFFTAG_YRESOLUTION, unit);
  return kOrvConvertOK;
}

// --- PNG, through libpng

struct PngContext {
  ByteSource* source;
  std::uint64_t position;
  PageImage* page;
  std::vector<png_bytep>* rows;
  std::int32_t result;
};

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* c = static_cast<PngContext*>(png_get_io_ptr(png));
  if (c->source->ReadAt(c->position, data, length) != static_cast<std::int64_t>(length)) {
    png_error(png, "read");
  }
  c->position += length;
}

// The part under setjmp holds no object with a destructor.
std::int32_t DecodePng(png_structp png, png_infop info, PngContext* c) {
  if (setjmp(png_jmpbuf(png)) != 0) return c->result;
  png_set_read_fn(png, c, PngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  c->result = NewSurface(width, height, c->page);
  if (c->result != kOrvConvertOK) return c->result;
  c->result = kOrvConvertPageNotDecoded;
  // Everything as 8-bit samples, 4 bytes a pixel in the surface's order.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  if (kLittleEndian) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  for (png_uint_32 y = 0; y < height; ++y) (*c->rows)[y] = RowOf(*c->page, y);
  png_read_image(png, c->rows->data());
  png_read_end(png, nullptr);
  cairo_surface_mark_dirty(c->page->surface.get());
  png_uint_32 xppm = 0;
  png_uint_32 yppm = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
    c->page->xDpi = Stated(xppm * 0.0254);
    c->page->yDpi = Stated(yppm * 0.0254);
  }
  return kOrvConvertOK;
}

std::int32_t LoadPng(ByteSource& source, PageImage* page) {
  std::vector<png_bytep> rows(kMaxPageImage);
  PngContext context{&source, 0, page, &rows, kOrvConvertPageNotDecoded};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return kOrvConvertNoMemory;
  png_infop info = png_create_info_struct(png);
  const std::int32_t result =
      info != nullptr ? DecodePng(png, info, &context) : kOrvConvertNoMemory;
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

// --- JPEG, decoded to check it and embedded as it is

struct JpegContext {
  jpeg_decompress_struct codec;
  JpegErrors errors;
  PageImage* page;
  const std::uint8_t* data;
  std::size_t size;
  std::int32_t result;
};

std::int32_t DecodeJpeg(JpegContext* c) {
  c->codec.err = InstallJpegErrors(&c->errors);
  if (setjmp(c->errors.jump) != 0) {
    jpeg_destroy_decompress(&c->codec);
    return c->result;
  }
  jpeg_create_decompress(&c->codec);
  jpeg_mem_src(&c->codec, c->data, static_cast<unsigned long>(c->size));
  jpeg_read_header(&c->codec, TRUE);
  c->result = NewSurface(c->codec.image_width, c->codec.image_height, c->page);
  if (c->result != kOrvConvertOK) {
    jpeg_destroy_decompress(&c->codec);
    return c->result;
  }
  c->result = kOrvConvertPageNotDecoded;
  c->codec.out_color_space = kLittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_start_decompress(&c->codec);
  while (c->codec.output_scanline < c->codec.output_height) {
    JSAMPROW row = RowOf(*c->page, c->codec.output_scanline);
    jpeg_read_scanlines(&c->codec, &row, 1);
  }
  jpeg_finish_decompress(&c->codec);
  cairo_surface_mark_dirty(c->page->surface.get());
  if (c->codec.saw_JFIF_marker && c->codec.X_density > 0 && c->codec.Y_density > 0) {
    const double scale = c->codec.density_unit == 2 ? kCentimetresPerInch : 1.0;
    if (c->codec.density_unit == 1 || c->codec.density_unit == 2) {
      c->page->xDpi = c->codec.X_density * scale;
      c->page->yDpi = c->codec.Y_density * scale;
    }
  }
  const bool clean = c->errors.warnings == 0;
  jpeg_destroy_decompress(&c->codec);
  // A truncated or corrupt file decodes with warnings (the rest grey): it
  // is not embedded.
  return clean ? kOrvConvertOK : kOrvConvertPageNotDecoded;
}

std::int32_t LoadJpeg(ByteSource& source, PageImage* page) {
  const std::uint64_t size = source.Size();
  if (size > 0xFFFFFFFFu) return kOrvConvertImageNotWritable;
  // The bytes become the surface's JPEG data: cairo frees them.
  auto* data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (data == nullptr) return kOrvConvertNoMemory;
  if (source.ReadAt(0, data, static_cast<std::size_t>(size)) != static_cast<std::int64_t>(size)) {
    std::free(data);
    return kOrvConvertPageNotDecoded;
  }
  JpegContext context{};
  context.page = page;
  context.data = data;
  context.size = static_cast<std::size_t>(size);
  context.result = kOrvConvertPageNotDecoded;
  const std::int32_t result = DecodeJpeg(&context);
  if (result != kOrvConvertOK) {
    std::free(data);
    return result;
  }
  if (cairo_surface_set_mime_data(page->surface.get(), CAIRO_MIME_TYPE_JPEG, data,
                                  static_cast<unsigned long>(size), std::free,
                                  data) != CAIRO_STATUS_SUCCESS) {
    std::free(data);
    return kOrvConvertNoMemory;
  }
  return kOrvConvertOK;
}

}  // namespace

std::int32_t LoadPageImage(const char* path, PageImage* page) {
  FileSource source;
  if (std::int32_t r = source.Open(path); r != kOrvConvertOK) return r;
  std::uint8_t magic[8] = {};
  if (source.ReadAt(0, magic, sizeof magic) < 4) return kOrvConvertPageNotDecoded;
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (magic[0] == kRawHeaderLength && magic[1] == 0) return LoadRaw(source, page);
  // Classic TIFF (42) and BigTIFF (43), in either byte order.
  if ((magic[0] == 'I' && magic[1] == 'I' && (magic[2] == 42 || magic[2] == 43) && magic[3] == 0) ||
      (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && (magic[3] == 42 || magic[3] == 43))) {
    return LoadTiff(source, page);
  }
  if (std::memcmp(magic, kPng, sizeof kPng) == 0) return LoadPng(source, page);
  if (magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return LoadJpeg(source, page);
  return kOrvConvertPageNotDecoded;
}

}  // namespace orv::converter
