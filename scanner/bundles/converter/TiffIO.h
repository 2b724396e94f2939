// libtiff over the converter's byte sources and sinks, with the
// converter's own error and warning handlers for each file it opens: the
// process-wide handlers are never used or changed, so nothing is printed.
#pragma once

#include <tiffio.h>

#include <cstdint>

#include "scanner/bundles/converter/Streams.h"

namespace orv::converter {

// What libtiff said about one file.
struct TiffErrors {
  int errors = 0;
};

// Opens `sink` for writing one image ("w", or "w8" for BigTIFF); null when
// libtiff refuses. The sink and `errors` must outlive the handle.
TIFF* OpenTiffForWriting(ByteSink& sink, bool bigTiff, TiffErrors* errors);

// A position over a byte source, which libtiff reads through.
struct TiffReadPosition {
  ByteSource* source = nullptr;
  std::uint64_t position = 0;
};
// Opens the source for reading; null when it is not a TIFF file libtiff
// reads. `at` and `errors` must outlive the handle.
TIFF* OpenTiffForReading(TiffReadPosition* at, TiffErrors* errors);

}  // namespace orv::converter
