// PNG by libpng: 1, 8 or 16 bits as read, pHYs in pixels per metre, rows
// written as they are read, zlib level 3. libpng's error exit returns here (setjmp); its
// messages are dropped.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>

#include "scanner/bundles/converter/Writers.h"

namespace orv::converter {

namespace {

// zlib's level 3: a scanned photograph in about a third of the time of the
// default level 6, the file a few per cent larger.
constexpr int kPngCompressionLevel = 3;

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<ByteSink*>(png_get_io_ptr(png));
  if (!sink->Write(data, length)) png_error(png, "write");
}
void PngFlush(png_structp) {}

// What the part under setjmp changes lives outside it.
struct Context {
  RawReader& reader;
  ByteSink& sink;
  std::int32_t readError = 0;
};

// The part that runs under setjmp holds no object with a destructor.
std::int32_t Compress(png_structp png, png_infop info, Context* context) {
  RawReader& reader = context->reader;
  ByteSink& sink = context->sink;
  const RawLayout& layout = reader.Layout();
  if (setjmp(png_jmpbuf(png)) != 0) {
    return context->readError != 0 ? context->readError : WriteFailure(context->sink);
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  const std::uint32_t channels = ChannelsOf(layout.kind);
  png_set_IHDR(png, info, layout.width, layout.rows, static_cast<int>(BitsOf(layout.kind)),
               channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const std::uint32_t ppm = PixelsPerMetre(ResolutionOf(layout));
  png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  png_set_compression_level(png, kPngCompressionLevel);
  png_write_info(png, info);
  // PNG's 16-bit samples are big-endian.
  if (BitsOf(layout.kind) == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  while (reader.RowsLeft() > 0) {
    std::uint32_t delivered = 0;
    const std::uint8_t* row = reader.Rows(1, &delivered, &context->readError);
    if (row == nullptr) png_error(png, "read");
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return sink.Failed() ? kOrvConvertTargetNotWritten : kOrvConvertOK;
}

}  // namespace

std::int32_t WritePng(RawReader& reader, ByteSink& sink) {
  reader.Reserve(1);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return kOrvConvertNoMemory;
  png_infop info = png_create_info_struct(png);
  Context context{reader, sink};
  std::int32_t result = kOrvConvertNoMemory;
  if (info != nullptr) result = Compress(png, info, &context);
  png_destroy_write_struct(&png, &info);
  return result;
}

}  // namespace orv::converter
