/*
 * Tells a source's kind from its first bytes and hands it to a decoder that fills in the page. Raw
 * files, TIFFs and PNGs without interlacing leave a row decoder in the page, which owns the open
 * file and is read forward, band by band. Interlaced PNGs and JPEGs are decoded at once into the
 * page's surface. Whatever the kind, the pixels end as cairo's RGB24 words, red in bits 16 to 23,
 * green in 8 to 15 and blue in 0 to 7. Errors inside libpng and libjpeg come back by longjmp, so
 * the functions that call setjmp are kept plain.
 */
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

// libpng and libjpeg write single bytes, so their byte order has to follow the machine's to make
// cairo's 32-bit words. The raw and TIFF decoders build whole words and need no such choice.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr double kCentimetresPerInch = 2.54;

// A resolution as stated, 72 when it states none.
double Stated(double dpi) { return dpi > 0 ? dpi : 72.0; }

// A page's size as cairo takes it: 0, kOrvConvertPageNotDecoded (empty) or
// kOrvConvertImageNotWritable (beyond cairo's size).
std::int32_t CheckSize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return kOrvConvertPageNotDecoded;
  // The casts of width and height to int in this code rely on this limit.
  if (width > kMaxPageImage || height > kMaxPageImage) return kOrvConvertImageNotWritable;
  return kOrvConvertOK;
}

std::int32_t NewSurface(std::uint32_t width, std::uint32_t height, PageImage* page) {
  if (std::int32_t r = CheckSize(width, height); r != kOrvConvertOK) return r;
  page->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                 static_cast<int>(height)));
  // cairo returns an error surface and not null when it fails, so the status has to be asked for.
  if (cairo_surface_status(page->surface.get()) != CAIRO_STATUS_SUCCESS) {
    return kOrvConvertNoMemory;
  }
  page->width = width;
  page->height = height;
  return kOrvConvertOK;
}

std::uint8_t* RowOf(cairo_surface_t* surface, std::uint32_t y) {
  // The offset is computed in size_t: the last row of a 32767 by 32767 surface, with a stride of
  // 131068 bytes, starts beyond the range of a 32-bit int.
  return cairo_image_surface_get_data(surface) +
         std::size_t{y} * static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
}

// --- raw scan files

class RawRows final : public PageRows {
 public:
  explicit RawRows(std::unique_ptr<FileSource> file) : fFile(std::move(file)), fReader(*fFile) {}

  // Has to succeed before Read, which relies on the opened reader and on fRow8 holding one row of
  // 8-bit samples.
  std::int32_t Open(PageImage* page) {
    if (std::int32_t r = fReader.Open(); r != kOrvConvertOK) return r;
    const RawLayout& layout = fReader.Layout();
    if (std::int32_t r = CheckSize(layout.width, layout.rows); r != kOrvConvertOK) return r;
    fReader.Reserve(1);
    fRow8.resize(std::size_t{ChannelsOf(layout.kind)} * layout.width);
    page->width = layout.width;
    page->height = layout.rows;
    page->xDpi = page->yDpi = Stated(layout.dpi);
    return kOrvConvertOK;
  }

  // Takes one row at a time through 8-bit samples into words: the samples 0x10, 0x20, 0x30 become
  // 0x102030, and a single grey sample 0x80 is multiplied out to 0x808080.
  std::int32_t Read(cairo_surface_t* band, std::uint32_t rows) override {
    const RawLayout& layout = fReader.Layout();
    const std::uint32_t channels = ChannelsOf(layout.kind);
    for (std::uint32_t y = 0; y < rows; ++y) {
      std::uint32_t delivered = 0;
      std::int32_t error = 0;
      const std::uint8_t* row = fReader.Rows(1, &delivered, &error);
      if (row == nullptr) return error;
      // A row pointer with no row delivered means that the data ended before the rows the layout
      // states.
      if (delivered == 0) return kOrvConvertSizeMismatch;
      RowTo8(layout.kind, row, layout.width, fRow8.data());
      auto* out = reinterpret_cast<std::uint32_t*>(RowOf(band, y));
      for (std::uint32_t x = 0; x < layout.width; ++x) {
        const std::uint8_t* s = fRow8.data() + std::size_t{x} * channels;
        out[x] = channels == 3 ? std::uint32_t{s[0]} << 16 | std::uint32_t{s[1]} << 8 | s[2]
                               : std::uint32_t{s[0]} * 0x010101u;
      }
    }
    return kOrvConvertOK;
  }

 private:
  // Declared before fReader, which is constructed from *fFile: members are initialised in the
  // order of their declaration and destroyed in reverse.
  std::unique_ptr<FileSource> fFile;
  RawReader fReader;
  std::vector<std::uint8_t> fRow8;
};

// --- TIFF, through libtiff's RGBA reading (the first image of the file)

double TiffResolution(TIFF* tif, ttag_t tag, std::uint16_t unit) {
  float value = 0;
  // Written as !(value > 0) so that a NaN in the file falls back to 72 as well as zero and
  // negative values.
  if (!TIFFGetField(tif, tag, &value) || !(value > 0)) return 72.0;
  // 118.11 pixels a centimetre become 300 an inch.
  if (unit == RESUNIT_CENTIMETER) return value * kCentimetresPerInch;
  if (unit == RESUNIT_INCH) return value;
  return 72.0;
}

// Orientations whose first row is the image's bottom.
bool BottomFirst(std::uint16_t orientation) {
  return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
         orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

// Decodes a TIFF in bands by moving the row offset of one TIFFRGBAImage, begun in Open and kept
// until the destructor.
class TiffRows final : public PageRows {
 public:
  explicit TiffRows(std::unique_ptr<FileSource> file) : fFile(std::move(file)) {}
  ~TiffRows() override {
    // The RGBA state refers to the open TIFF, so it ends first. fBegun keeps TIFFRGBAImageEnd from
    // running on a state that was not begun. fFile, a member, is still alive while this body runs.
    if (fBegun) TIFFRGBAImageEnd(&fImage);
    if (fTif != nullptr) TIFFClose(fTif);
  }
  // Open hands out the addresses of fAt and fErrors, so the object must stay where it is;
  // LoadPageImage moves only the pointer to it.
  TiffRows(const TiffRows&) = delete;
  TiffRows& operator=(const TiffRows&) = delete;

  std::int32_t Open(PageImage* page) {
    fAt.source = fFile.get();
    fTif = OpenTiffForReading(&fAt, &fErrors);
    if (fTif == nullptr) return kOrvConvertPageNotDecoded;
    if (!TIFFGetField(fTif, TIFFTAG_IMAGEWIDTH, &fWidth) ||
        !TIFFGetField(fTif, TIFFTAG_IMAGELENGTH, &fHeight)) {
      return kOrvConvertPageNotDecoded;
    }
    // libtiff writes its reason here and expects room for 1024 characters; the text is not used.
    char why[1024];
    if (!TIFFRGBAImageOK(fTif, why)) return kOrvConvertPageNotDecoded;
    if (std::int32_t r = CheckSize(fWidth, fHeight); r != kOrvConvertOK) return r;
    // With 0 as the stop argument libtiff goes on after a read error, which is why Read also looks
    // at fErrors.errors.
    if (!TIFFRGBAImageBegin(&fImage, fTif, 0, why)) return kOrvConvertPageNotDecoded;
    fBegun = true;
    // libtiff would otherwise deliver the bottom row first; cairo's rows run from the top.
    fImage.req_orientation = ORIENTATION_TOPLEFT;
    page->width = fWidth;
    page->height = fHeight;
    std::uint16_t unit = RESUNIT_INCH;
    // The defaulted call gives inches when the file has no unit tag.
    TIFFGetFieldDefaulted(fTif, TIFFTAG_RESOLUTIONUNIT, &unit);
    page->xDpi = TiffResolution(fTif, TIFFTAG_XRESOLUTION, unit);
    page->yDpi = TiffResolution(fTif, TIFFTAG_YRESOLUTION, unit);
    return kOrvConvertOK;
  }

  // Bands must be asked for in order and add up to no more than fHeight, or the offset for a
  // bottom-first file wraps. With 100 rows and bands of 30, such a file is read at row 70, then at
  // 40 and 10, and the last 10 rows at 0.
  std::int32_t Read(cairo_surface_t* band, std::uint32_t rows) override {
    // The RGBA raster is the band: one 32-bit word a pixel, rows without
    // gaps (an RGB24 surface's stride is its width × 4).
    if (cairo_image_surface_get_stride(band) != static_cast<int>(fWidth * 4)) {
      return kOrvConvertImageNotWritable;
    }
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(band));
    // libtiff reads the file's rows from the offset and turns them over
    // when the file's first row is the bottom one.
    fImage.row_offset =
        static_cast<int>(BottomFirst(fImage.orientation) ? fHeight - fNext - rows : fNext);
    fImage.col_offset = 0;
    // TIFFRGBAImageGet takes no stride and writes rows of fWidth words end to end, hence the check
    // above.
    if (!TIFFRGBAImageGet(&fImage, pixels, fWidth, rows) || fErrors.errors > 0) {
      return kOrvConvertPageNotDecoded;
    }
    fNext += rows;
    const std::size_t count = std::size_t{fWidth} * rows;
    // libtiff puts red in the lowest byte and alpha in the highest, so 0xFF332211 becomes
    // 0x00112233; the alpha is dropped.
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t p = pixels[i];
      pixels[i] = TIFFGetR(p) << 16 | TIFFGetG(p) << 8 | TIFFGetB(p);
    }
    return kOrvConvertOK;
  }

 private:
  std::unique_ptr<FileSource> fFile;
  TiffErrors fErrors;
  TiffReadPosition fAt;
  TIFF* fTif = nullptr;
  TIFFRGBAImage fImage{};
  bool fBegun = false;
  std::uint32_t fWidth = 0;
  std::uint32_t fHeight = 0;
  std::uint32_t fNext = 0;  // the next row handed out
};

// --- PNG, through libpng

struct PngContext {
  ByteSource* source;
  // ReadAt takes an explicit position, so the place in the stream that libpng expects is kept
  // here.
  std::uint64_t position;
  std::int32_t result;
};

// libpng requires that its error handler does not return. The jump goes to the latest setjmp on
// this png, so each function below that calls into the decoder sets its own: a jump into a
// function that has already returned is undefined.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Takes the place of libpng's default handler, which prints to stderr.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* c = static_cast<PngContext*>(png_get_io_ptr(png));
  // A short read counts as a failure; png_error does not return, so the position moves only after
  // a full read.
  if (c->source->ReadAt(c->position, data, length) != static_cast<std::int64_t>(length)) {
    png_error(png, "read");
  }
  c->position += length;
}

// The parts under setjmp hold no object with a destructor.

// The header, and every transform to 8-bit samples, 4 bytes a pixel in the
// surface's order; the passes (1: rows in order, else interlaced).
int ReadPngHeader(png_structp png, png_infop info, PngContext* c) {
  // A libpng error returns here a second time with a nonzero value, and 0 passes tells Open that
  // the header failed.
  if (setjmp(png_jmpbuf(png)) != 0) return 0;
  png_set_read_fn(png, c, PngRead);
  png_read_info(png, info);
  // The transforms must be set after png_read_info and before png_read_update_info. This one turns
  // palettes into RGB, grey below 8 bits into 8, and a transparency chunk into alpha, which
  // png_set_strip_alpha then removes without blending.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // The bytes in memory are blue, green, red, 0 on a little-endian machine and 0, red, green, blue
  // on a big-endian one: the same word in both.
  if (kLittleEndian) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return passes;
}

// `count` rows into `rows`, in order, and the end once the last is read.
bool ReadPngRows(png_structp png, png_bytepp rows, std::uint32_t count, bool last) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_rows(png, rows, nullptr, count);
  // Reading on to the end chunk makes an error after the last row fail the page too.
  if (last) png_read_end(png, nullptr);
  return true;
}

// An interlaced image, whole.
bool ReadPngImage(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

class PngRows final : public PageRows {
 public:
  explicit PngRows(std::unique_ptr<FileSource> file) : fFile(std::move(file)) {}
  ~PngRows() override {
    if (fPng != nullptr)
      png_destroy_read_struct(&fPng, fInfo != nullptr ? &fInfo : nullptr, nullptr);
  }
  // libpng holds the address of fContext, so the object must not be copied to another place.
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  // 0 with the page's size and resolution; an interlaced image is decoded
  // whole into the page's surface (its passes need every row at once).
  std::int32_t Open(PageImage* page, bool* whole) {
    fPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (fPng == nullptr) return kOrvConvertNoMemory;
    fInfo = png_create_info_struct(fPng);
    if (fInfo == nullptr) return kOrvConvertNoMemory;
    fContext = PngContext{fFile.get(), 0, kOrvConvertPageNotDecoded};
    const int passes = ReadPngHeader(fPng, fInfo, &fContext);
    if (passes < 1) return kOrvConvertPageNotDecoded;
    fWidth = png_get_image_width(fPng, fInfo);
    fHeight = png_get_image_height(fPng, fInfo);
    if (std::int32_t r = CheckSize(fWidth, fHeight); r != kOrvConvertOK) return r;
    png_uint_32 xppm = 0;
    png_uint_32 yppm = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    // 11811 pixels a metre give 299.9994 dpi. Without this chunk, or with its unit unknown, the
    // page keeps the resolution it came with, 72 by default.
    if (png_get_pHYs(fPng, fInfo, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
      page->xDpi = Stated(xppm * 0.0254);
      page->yDpi = Stated(yppm * 0.0254);
    }
    page->width = fWidth;
    page->height = fHeight;
    *whole = passes > 1;
    if (!*whole) return kOrvConvertOK;
    // The surface belongs to the page, so it stays when this decoder is destroyed.
    if (std::int32_t r = NewSurface(fWidth, fHeight, page); r != kOrvConvertOK) return r;
    fRows.resize(fHeight);
    for (std::uint32_t y = 0; y < fHeight; ++y) fRows[y] = RowOf(page->surface.get(), y);
    if (!ReadPngImage(fPng, fRows.data())) return kOrvConvertPageNotDecoded;
    // cairo has to be told of pixels that were written past its drawing calls.
    cairo_surface_mark_dirty(page->surface.get());
    return kOrvConvertOK;
  }

  std::int32_t Read(cairo_surface_t* band, std::uint32_t rows) override {
    fRows.resize(rows);
    for (std::uint32_t y = 0; y < rows; ++y) fRows[y] = RowOf(band, y);
    // Counts the rows asked for, so that the call that reaches fHeight also reads the end of the
    // file.
    fNext += rows;
    return ReadPngRows(fPng, fRows.data(), rows, fNext == fHeight) ? kOrvConvertOK
                                                                   : kOrvConvertPageNotDecoded;
  }

 private:
  std::unique_ptr<FileSource> fFile;
  png_structp fPng = nullptr;
  png_infop fInfo = nullptr;
  PngContext fContext{};
  std::vector<png_bytep> fRows;
  std::uint32_t fWidth = 0;
  std::uint32_t fHeight = 0;
  std::uint32_t fNext = 0;
};

// --- JPEG, decoded to check it and embedded as it is

struct JpegContext {
  jpeg_decompress_struct codec;
  JpegErrors errors;
  PageImage* page;
  const std::uint8_t* data;
  std::size_t size;
  // What DecodeJpeg returns when libjpeg jumps out. It lives here because a local changed after
  // setjmp has no certain value after the jump.
  std::int32_t result;
};

std::int32_t DecodeJpeg(JpegContext* c) {
  c->codec.err = InstallJpegErrors(&c->errors);
  // Set before jpeg_create_decompress, which can fail too. The destroy call accepts a codec not
  // yet created because LoadJpeg zeroes the context.
  if (setjmp(c->errors.jump) != 0) {
    jpeg_destroy_decompress(&c->codec);
    return c->result;
  }
  jpeg_create_decompress(&c->codec);
  // libjpeg reads these bytes in place, so LoadJpeg must keep them until the decoding ends.
  jpeg_mem_src(&c->codec, c->data, static_cast<unsigned long>(c->size));
  jpeg_read_header(&c->codec, TRUE);
  c->result = NewSurface(c->codec.image_width, c->codec.image_height, c->page);
  if (c->result != kOrvConvertOK) {
    jpeg_destroy_decompress(&c->codec);
    return c->result;
  }
  // NewSurface has just stored kOrvConvertOK here; without this line a later jump would report
  // success.
  c->result = kOrvConvertPageNotDecoded;
  // Takes effect only between reading the header and starting to decompress.
  c->codec.out_color_space = kLittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_start_decompress(&c->codec);
  // jpeg_read_scanlines advances output_scanline, which ends the loop.
  while (c->codec.output_scanline < c->codec.output_height) {
    JSAMPROW row = RowOf(c->page->surface.get(), c->codec.output_scanline);
    jpeg_read_scanlines(&c->codec, &row, 1);
  }
  jpeg_finish_decompress(&c->codec);
  cairo_surface_mark_dirty(c->page->surface.get());
  if (c->codec.saw_JFIF_marker && c->codec.X_density > 0 && c->codec.Y_density > 0) {
    // 118 dots a centimetre become 299.72 dpi. Density unit 0 states only the shape of a pixel, so
    // the page's resolution is left alone.
    const double scale = c->codec.density_unit == 2 ? kCentimetresPerInch : 1.0;
    if (c->codec.density_unit == 1 || c->codec.density_unit == 2) {
      c->page->xDpi = c->codec.X_density * scale;
      c->page->yDpi = c->codec.Y_density * scale;
    }
  }
  // Taken after jpeg_finish_decompress, so that warnings from the end of the file count as well.
  const bool clean = c->errors.warnings == 0;
  jpeg_destroy_decompress(&c->codec);
  // A truncated or corrupt file decodes with warnings (the rest grey): it
  // is not embedded.
  return clean ? kOrvConvertOK : kOrvConvertPageNotDecoded;
}

std::int32_t LoadJpeg(ByteSource& source, PageImage* page) {
  const std::uint64_t size = source.Size();
  // unsigned long has 32 bits on some platforms, and both libjpeg and cairo take the size as one.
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
    // Until cairo has accepted the bytes they belong to this function, and each failure after the
    // allocation has to free them.
    std::free(data);
    return result;
  }
  // On success the surface owns the bytes and calls std::free on them when it drops them; on
  // failure it does not, so they are freed below.
  if (cairo_surface_set_mime_data(page->surface.get(), CAIRO_MIME_TYPE_JPEG, data,
                                  static_cast<unsigned long>(size), std::free,
                                  data) != CAIRO_STATUS_SUCCESS) {
    std::free(data);
    return kOrvConvertNoMemory;
  }
  return kOrvConvertOK;
}

}  // namespace

// On failure the page may be partly filled, for example with the surface of a broken interlaced
// PNG, so it is to be used only after 0.
std::int32_t LoadPageImage(const char* path, PageImage* page) {
  auto source = std::make_unique<FileSource>();
  if (std::int32_t r = source->Open(path); r != kOrvConvertOK) return r;
  std::uint8_t magic[8] = {};
  // A file of 4 to 7 bytes passes; the zeroed rest of magic cannot match the PNG signature.
  if (source->ReadAt(0, magic, sizeof magic) < 4) return kOrvConvertPageNotDecoded;
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The zero second byte sets this kind apart from the others, whose second byte is 'I', 'M', 'P'
  // or 0xD8.
  if (magic[0] == kRawHeaderLength && magic[1] == 0) {
    auto rows = std::make_unique<RawRows>(std::move(source));
    if (std::int32_t r = rows->Open(page); r != kOrvConvertOK) return r;
    // The decoder goes into the page only once its Open has succeeded; until then a return
    // destroys it together with the file.
    page->rows = std::move(rows);
    return kOrvConvertOK;
  }
  // Classic TIFF (42) and BigTIFF (43), in either byte order.
  if ((magic[0] == 'I' && magic[1] == 'I' && (magic[2] == 42 || magic[2] == 43) && magic[3] == 0) ||
      (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && (magic[3] == 42 || magic[3] == 43))) {
    auto rows = std::make_unique<TiffRows>(std::move(source));
    if (std::int32_t r = rows->Open(page); r != kOrvConvertOK) return r;
    page->rows = std::move(rows);
    return kOrvConvertOK;
  }
  if (std::memcmp(magic, kPng, sizeof kPng) == 0) {
    auto rows = std::make_unique<PngRows>(std::move(source));
    bool whole = false;
    if (std::int32_t r = rows->Open(page, &whole); r != kOrvConvertOK) return r;
    // An interlaced image is already in the page's surface, so its decoder and file are released
    // on return.
    if (!whole) page->rows = std::move(rows);
    return kOrvConvertOK;
  }
  if (magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return LoadJpeg(*source, page);
  return kOrvConvertPageNotDecoded;
}

}  // namespace orv::converter
