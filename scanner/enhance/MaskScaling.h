#pragma once
// Resampling of the adaptive-lighting stages' small images (the cache and
// the mask): 16-bit samples, along the lines and then across them, each
// output pixel between its two nearest input pixels (equal sizes copy).

#include "scanner/pipeline/TransformMap.h"

#include <cstdint>

class cCollaborator;

namespace orv::enhance {

// `in` (rows of inMap) to `out` (rows of outMap, the same samples per
// pixel); `owner` keeps the application responsive after each output line.
// False without memory.
bool ResampleImage(const std::uint8_t* in, const TransformMap& inMap, std::uint8_t* out,
                   const TransformMap& outMap, cCollaborator* owner);

}  // namespace orv::enhance
