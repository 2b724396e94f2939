// The writers of the output types. Each reads the rows of an opened raw
// reader and writes the whole file to a sink; each answers 0 or a file error
// (the reader's own, kOrvConvertTargetNotWritten when the sink failed,
// kOrvConvertImageNotWritable when the type or its library refused the
// image). None throws but std::bad_alloc.
#pragma once

#include <cstdint>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "scanner/bundles/converter/RawFile.h"
#include "scanner/bundles/converter/Streams.h"

namespace orv::converter {

std::int32_t WriteTiff(RawReader& reader, ByteSink& sink);
std::int32_t WritePng(RawReader& reader, ByteSink& sink);
// `quality` 1 ... 100.
std::int32_t WriteJpeg(RawReader& reader, ByteSink& sink, int quality);
// `quality` 1 ... 100; 100 is lossless.
std::int32_t WriteJp2(RawReader& reader, ByteSink& sink, int quality);
std::int32_t WriteBmp(RawReader& reader, ByteSink& sink);
std::int32_t WritePict(RawReader& reader, ByteSink& sink);

// The result of a library's failure: the sink's, or the library's refusal.
inline std::int32_t WriteFailure(const ByteSink& sink) {
  return sink.Failed() ? kOrvConvertTargetNotWritten : kOrvConvertImageNotWritable;
}

// The resolution written: the raw file's, 72 when it states none.
inline double ResolutionOf(const RawLayout& layout) {
  return layout.dpi == 0 ? 72.0 : static_cast<double>(layout.dpi);
}
// Dots per inch as pixels per metre (PNG, BMP), at most 2^31 - 1.
std::uint32_t PixelsPerMetre(double dpi);

}  // namespace orv::converter
