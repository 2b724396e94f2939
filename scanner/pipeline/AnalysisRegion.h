#pragma once
// The analysis region of a pass, from the display's coordinates into the
// scan's: scaled by the scan selection (20085) over the drawn preview
// (20568), then by the analysis resolution (20095) over 300 dpi. 32-bit
// coordinates throughout. An empty drawn preview leaves no factor to form:
// the region then becomes the whole image.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Geometry.h"

#include <cstdint>

namespace orv::pipeline {

// `swapSelection`: the selection's bottom and right are exchanged before
// the factors are formed (a rotated transparency scan).
void DisplayToScan(cCollaborator& who, TrectBase& region, std::int32_t width, std::int32_t height,
                   bool swapSelection);

}  // namespace orv::pipeline
