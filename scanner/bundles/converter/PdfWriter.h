// One PDF of one page per source (raw scan file, TIFF, PNG or JPEG), by
// cairo: each page as large as its image at its resolution, JPEG sources
// embedded as they are, the others decoded and embedded losslessly.
#pragma once

#include <cstdint>

#include "scanner/bundles/converter/Streams.h"

namespace orv::converter {

// 0 or a file error: the first failing source's (its raw-file result,
// kOrvConvertPageNotDecoded, kOrvConvertImageNotWritable for an image
// beyond cairo's size), or the sink's. `count` paths, none null.
std::int32_t WritePdf(const char* const* sources, std::int32_t count, ByteSink& sink);

}  // namespace orv::converter
