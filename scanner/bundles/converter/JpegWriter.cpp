// JPEG by libjpeg-turbo: 8-bit RGB or grey (16 bits reduced, line art as 0
// and 255), the quality given, JFIF density in dots per inch, rows written
// as they are read.
#include <algorithm>
#include <vector>

#include "scanner/bundles/converter/JpegIO.h"

#include <jerror.h>
#include "scanner/bundles/converter/PixelRows.h"
#include "scanner/bundles/converter/Writers.h"

namespace orv::converter {

namespace {

constexpr std::size_t kOutputBuffer = 64 * 1024;

// The destination manager first, so libjpeg's pointer to it is ours.
struct Destination {
  jpeg_destination_mgr manager;
  ByteSink* sink;
  JOCTET* buffer;
};

Destination& DestinationOf(j_compress_ptr codec) {
  return *reinterpret_cast<Destination*>(codec->dest);
}

void InitDestination(j_compress_ptr codec) {
  Destination& d = DestinationOf(codec);
  d.manager.next_output_byte = d.buffer;
  d.manager.free_in_buffer = kOutputBuffer;
}

boolean EmptyOutputBuffer(j_compress_ptr codec) {
  Destination& d = DestinationOf(codec);
  if (!d.sink->Write(d.buffer, kOutputBuffer)) ERREXIT(codec, JERR_FILE_WRITE);
  d.manager.next_output_byte = d.buffer;
  d.manager.free_in_buffer = kOutputBuffer;
  return TRUE;
}

void TermDestination(j_compress_ptr codec) {
  Destination& d = DestinationOf(codec);
  if (!d.sink->Write(d.buffer, kOutputBuffer - d.manager.free_in_buffer)) {
    ERREXIT(codec, JERR_FILE_WRITE);
  }
}

// Everything the part under setjmp uses, kept outside it.
struct Context {
  jpeg_compress_struct codec;
  JpegErrors errors;
  Destination destination;
  RawReader* reader;
  std::uint8_t* row8;
  std::int32_t readError;
};

// The lowest quality written without chroma subsampling.
constexpr int kFullChromaQuality = 90;

std::int32_t Compress(Context* c, int quality) {
  const RawLayout& layout = c->reader->Layout();
  c->codec.err = InstallJpegErrors(&c->errors);
  if (setjmp(c->errors.jump) != 0) {
    jpeg_destroy_compress(&c->codec);
    return c->readError != 0 ? c->readError : WriteFailure(*c->destination.sink);
  }
  jpeg_create_compress(&c->codec);
  c->destination.manager.init_destination = InitDestination;
  c->destination.manager.empty_output_buffer = EmptyOutputBuffer;
  c->destination.manager.term_destination = TermDestination;
  c->codec.dest = &c->destination.manager;

  const std::uint32_t channels = ChannelsOf(layout.kind);
  c->codec.image_width = layout.width;
  c->codec.image_height = layout.rows;
  c->codec.input_components = static_cast<int>(channels);
  c->codec.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c->codec);
  jpeg_set_quality(&c->codec, quality, TRUE);
  // At the high qualities colour keeps its full resolution: halved chroma
  // alone costs a smooth scan more than the quality's quantisation does.
  if (channels == 3 && quality >= kFullChromaQuality) {
    for (int i = 0; i < c->codec.num_components; ++i) {
      c->codec.comp_info[i].h_samp_factor = 1;
      c->codec.comp_info[i].v_samp_factor = 1;
    }
  }
  c->codec.write_JFIF_header = TRUE;
  c->codec.density_unit = 1;  // dots per inch
  const auto density = static_cast<UINT16>(std::min(ResolutionOf(layout), 65535.0));
  c->codec.X_density = density;
  c->codec.Y_density = density;
  jpeg_start_compress(&c->codec, TRUE);
  while (c->reader->RowsLeft() > 0) {
    std::uint32_t delivered = 0;
    const std::uint8_t* row = c->reader->Rows(1, &delivered, &c->readError);
    if (row == nullptr) ERREXIT(&c->codec, JERR_INPUT_EOF);
    RowTo8(layout.kind, row, layout.width, c->row8);
    JSAMPROW rows[1] = {c->row8};
    jpeg_write_scanlines(&c->codec, rows, 1);
  }
  jpeg_finish_compress(&c->codec);
  jpeg_destroy_compress(&c->codec);
  return kOrvConvertOK;
}

}  // namespace

std::int32_t WriteJpeg(RawReader& reader, ByteSink& sink, int quality) {
  reader.Reserve(1);
  std::vector<std::uint8_t> row8(std::size_t{ChannelsOf(reader.Layout().kind)} *
                                 reader.Layout().width);
  std::vector<JOCTET> buffer(kOutputBuffer);
  Context context{};
  context.destination.sink = &sink;
  context.destination.buffer = buffer.data();
  context.reader = &reader;
  context.row8 = row8.data();
  return Compress(&context, quality);
}

}  // namespace orv::converter
