// The plug-in's conversions behind its entry points: the output type's
// writer over the raw reader, into the target's temporary file, renamed
// over the target once complete.
#pragma once

#include <cstdint>

#include "platform/carbon/MacTypes.h"

namespace orv::converter {

// The quality of SetCompression as the writers take it: 1 ... 100.
int ClampQuality(int quality);

// ConvertFileToFile with the quality given (already clamped).
std::int32_t ConvertFile(OSType outputType, const char* source, const char* target, int quality);
// ConvertFileToSinglePDF.
std::int32_t ConvertToSinglePdf(const char* const* sources, std::int32_t count, const char* target);

}  // namespace orv::converter
