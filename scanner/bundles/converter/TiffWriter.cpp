// TIFF by libtiff: one uncompressed image, strips of whole rows written as
// they are read (the rows are already in the file's layout), 16 bits kept,
// line art bilevel.
#include <tiffio.h>

#include <algorithm>

#include "scanner/bundles/converter/TiffIO.h"
#include "scanner/bundles/converter/Writers.h"

namespace orv::converter {

namespace {

constexpr std::size_t kStripBytes = 256 * 1024;
// Past this many pixel bytes the file is a BigTIFF, which has no 4 GiB
// limit (the directory and the tags need the rest).
constexpr std::uint64_t kClassicTiffPixels = 4000000000u;

struct TiffHandle {
  ~TiffHandle() {
    if (tif != nullptr) TIFFClose(tif);
  }
  TIFF* tif = nullptr;
};

}  // namespace

std::int32_t WriteTiff(RawReader& reader, ByteSink& sink) {
  const RawLayout& layout = reader.Layout();
  const std::uint32_t rowsPerStrip = static_cast<std::uint32_t>(
      std::clamp<std::size_t>(kStripBytes / layout.rowBytes, 1, layout.rows));
  reader.Reserve(rowsPerStrip);

  TiffErrors errors;
  TiffHandle handle;
  const bool big = std::uint64_t{layout.rowBytes} * layout.rows > kClassicTiffPixels;
  handle.tif = OpenTiffForWriting(sink, big, &errors);
  TIFF* tif = handle.tif;
  if (tif == nullptr) return WriteFailure(sink);

  const std::uint32_t channels = ChannelsOf(layout.kind);
  const float dpi = static_cast<float>(ResolutionOf(layout));
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, layout.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, layout.rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, BitsOf(layout.kind));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
  // Line art's set bit is white: with BlackIsZero a 1 is the brightest.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);

  // The raw rows are unpadded and their 16-bit samples in the host's order,
  // which is the order libtiff writes the file in: each strip goes out as
  // it is read.
  for (tstrip_t strip = 0; reader.RowsLeft() > 0; ++strip) {
    std::uint32_t delivered = 0;
    std::int32_t error = 0;
    const std::uint8_t* rows = reader.Rows(rowsPerStrip, &delivered, &error);
    if (rows == nullptr) return error;
    const tmsize_t bytes = static_cast<tmsize_t>(std::size_t{delivered} * layout.rowBytes);
    if (TIFFWriteRawStrip(tif, strip, const_cast<std::uint8_t*>(rows), bytes) != bytes) {
      return WriteFailure(sink);
    }
  }
  if (!TIFFWriteDirectory(tif) || errors.errors > 0) return WriteFailure(sink);
  return kOrvConvertOK;
}

}  // namespace orv::converter
