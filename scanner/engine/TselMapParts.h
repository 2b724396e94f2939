#pragma once
// What the selection map's files share and nobody else uses: the ids it
// uses that have no name of their own and its two small rules on numbers
// and rectangles.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Geometry.h"

#include <cmath>
#include <cstdint>

namespace selmap {

inline constexpr COLLAB_MSG kEmptyRectId = 20489;
inline constexpr COLLAB_MSG kScanAreaChosen = 20579;
inline constexpr COLLAB_MSG kSpeedModeReflective = 20623;
inline constexpr COLLAB_MSG kSpeedModeNegative = 20624;

// Rounded half away from zero.
inline std::int32_t Round(double x) {
  return static_cast<std::int32_t>(x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

inline bool Empty(const TrectBase& r) { return r.Width() <= 0 || r.Height() <= 0; }

}  // namespace selmap
