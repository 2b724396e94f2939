// JPEG 2000 by OpenJPEG: a JP2 file of 8-bit RGB or grey (16 bits reduced,
// line art as 0 and 255), coded in tiles as wide as the image and a band of
// rows high, so one band is held at a time. Quality 100 is lossless (the
// reversible wavelet); below it the irreversible wavelet at the ratio
// 2^((100 - quality) / 10).
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scanner/bundles/converter/PixelRows.h"
#include "scanner/bundles/converter/Writers.h"

namespace orv::converter {

namespace {

constexpr std::uint32_t kBandRows = 256;
// The codestream numbers its tiles in 16 bits, which caps how many bands an image may be cut into.
constexpr std::uint32_t kMaxTiles = 65535;
constexpr int kMaxResolutions = 6;
constexpr OPJ_SIZE_T kStreamChunk = 1024 * 1024;

// Swallows the library's messages; failures are noticed through the return values of its calls
// instead.
void Message(const char*, void*) {}

// OpenJPEG takes -1, cast to its unsigned size type, as a failed write.
OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T bytes, void* user) {
  return static_cast<ByteSink*>(user)->Write(buffer, bytes) ? bytes : static_cast<OPJ_SIZE_T>(-1);
}
// The distance is relative to the current position, unlike StreamSeek's absolute one.
OPJ_OFF_T StreamSkip(OPJ_OFF_T bytes, void* user) {
  auto* sink = static_cast<ByteSink*>(user);
  return sink->Seek(sink->Position() + static_cast<std::uint64_t>(bytes)) ? bytes : -1;
}
// Needed because the library goes back to fill in a box length once the codestream's size is
// known.
OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
  return static_cast<ByteSink*>(user)->Seek(static_cast<std::uint64_t>(position)) ? OPJ_TRUE
                                                                                  : OPJ_FALSE;
}

// Owns the three OpenJPEG objects. Each stays null until created, so a return at any point of
// WriteJp2 frees just what exists.
struct Codec {
  ~Codec() {
    if (stream != nullptr) opj_stream_destroy(stream);
    if (codec != nullptr) opj_destroy_codec(codec);
    if (image != nullptr) opj_image_destroy(image);
  }
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  opj_stream_t* stream = nullptr;
};

// The most wavelet levels a tile of this size takes (each halves it).
int ResolutionsFor(std::uint32_t smallerSide) {
  // Level 1 is the full-size image, so a side of 1 still gets a valid count. A side of 20 gives 5,
  // as 16 fits and 32 does not; 32 or more gives the limit of 6.
  int levels = 1;
  while (levels < kMaxResolutions && (std::uint32_t{1} << levels) <= smallerSide) ++levels;
  return levels;
}

}  // namespace

std::int32_t WriteJp2(RawReader& reader, ByteSink& sink, int quality) {
  const RawLayout& layout = reader.Layout();
  const std::uint32_t channels = ChannelsOf(layout.kind);
  const std::uint32_t width = layout.width;
  // Rounded up so the tiles never exceed kMaxTiles: 20,000,000 rows need bands of 306, while up to
  // 16,776,960 rows fit in bands of 256.
  std::uint32_t band = std::max(kBandRows, (layout.rows + kMaxTiles - 1) / kMaxTiles);
  // An image shorter than a band becomes one tile of its own height, which also keeps the buffers
  // small.
  band = std::min(band, layout.rows);
  reader.Reserve(band);

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  // Makes the encoder allocate by the rate in tcp_rates.
  parameters.cp_disto_alloc = 1;
  if (quality >= 100) {
    parameters.irreversible = 0;
    parameters.tcp_rates[0] = 0;  // lossless
  } else {
    parameters.irreversible = 1;
    // Quality 90 gives a ratio of 2, 80 gives 4 and 50 gives 32.
    parameters.tcp_rates[0] = static_cast<float>(std::exp2((100 - quality) / 10.0));
  }
  // The colour transform works on three components, so grey must go without it.
  parameters.tcp_mct = channels == 3 ? 1 : 0;
  parameters.tile_size_on = OPJ_TRUE;
  parameters.cp_tx0 = 0;
  parameters.cp_ty0 = 0;
  parameters.cp_tdx = static_cast<int>(width);
  parameters.cp_tdy = static_cast<int>(band);
  // The smaller side of the tile sets the limit, since each halving shrinks both.
  parameters.numresolution = ResolutionsFor(std::min(width, band));

  opj_image_cmptparm_t components[3] = {};
  for (std::uint32_t c = 0; c < channels; ++c) {
    components[c].dx = 1;
    components[c].dy = 1;
    components[c].w = width;
    components[c].h = layout.rows;
    components[c].prec = 8;
    components[c].sgnd = 0;
  }
  Codec jp2;
  // This variant allocates no sample planes; the samples arrive later through opj_write_tile.
  jp2.image = opj_image_tile_create(channels, components,
                                    channels == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  if (jp2.image == nullptr) return kOrvConvertNoMemory;
  // The image area is set by hand, and the encoder lays its tile grid over it.
  jp2.image->x0 = 0;
  jp2.image->y0 = 0;
  jp2.image->x1 = width;
  jp2.image->y1 = layout.rows;
  jp2.codec = opj_create_compress(OPJ_CODEC_JP2);
  if (jp2.codec == nullptr) return kOrvConvertNoMemory;
  opj_set_error_handler(jp2.codec, Message, nullptr);
  opj_set_warning_handler(jp2.codec, Message, nullptr);
  opj_set_info_handler(jp2.codec, Message, nullptr);
  if (!opj_setup_encoder(jp2.codec, &parameters, jp2.image)) return kOrvConvertImageNotWritable;
  // OPJ_FALSE makes it an output stream.
  jp2.stream = opj_stream_create(kStreamChunk, OPJ_FALSE);
  if (jp2.stream == nullptr) return kOrvConvertNoMemory;
  // No free function is passed, because the sink belongs to the caller.
  opj_stream_set_user_data(jp2.stream, &sink, nullptr);
  opj_stream_set_write_function(jp2.stream, StreamWrite);
  opj_stream_set_skip_function(jp2.stream, StreamSkip);
  opj_stream_set_seek_function(jp2.stream, StreamSeek);
  if (!opj_start_compress(jp2.codec, jp2.image, jp2.stream)) return WriteFailure(sink);

  // One tile: each component's samples in turn, row after row.
  const std::size_t plane = std::size_t{width} * band;
  std::vector<OPJ_BYTE> tile(plane * channels);
  std::vector<std::uint8_t> row8(std::size_t{width} * channels);
  for (OPJ_UINT32 index = 0; reader.RowsLeft() > 0; ++index) {
    std::uint32_t delivered = 0;
    std::int32_t error = 0;
    const std::uint8_t* rows = reader.Rows(band, &delivered, &error);
    if (rows == nullptr) return error;
    // Planes are packed by the rows delivered, not by the band. At width 100 and 600 rows the
    // tiles have 256, 256 and 88 rows, so in the last one the second plane starts at 8800 rather
    // than 25600.
    const std::size_t tilePlane = std::size_t{width} * delivered;
    for (std::uint32_t y = 0; y < delivered; ++y) {
      RowTo8(layout.kind, rows + std::size_t{y} * layout.rowBytes, width, row8.data());
      for (std::uint32_t c = 0; c < channels; ++c) {
        OPJ_BYTE* out = tile.data() + c * tilePlane + std::size_t{y} * width;
        // Splits the interleaved pixels: component c of pixel x sits at x * channels + c.
        for (std::uint32_t x = 0; x < width; ++x) out[x] = row8[std::size_t{x} * channels + c];
      }
    }
    if (!opj_write_tile(jp2.codec, index, tile.data(),
                        static_cast<OPJ_UINT32>(tilePlane * channels), jp2.stream)) {
      return WriteFailure(sink);
    }
  }
  // Completes the codestream and the file's boxes, so it has to follow the last tile and succeed
  // before the result is kOrvConvertOK.
  if (!opj_end_compress(jp2.codec, jp2.stream)) return WriteFailure(sink);
  return kOrvConvertOK;
}

}  // namespace orv::converter
