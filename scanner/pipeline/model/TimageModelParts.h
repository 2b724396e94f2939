#pragma once
// What the image model's source files share: the resolution bounds, the
// default band and the board's number helpers.

#include "scanner/pipeline/Collab.h"

#include <algorithm>
#include <cstdint>

namespace orv::model::image_model {

inline constexpr std::int32_t kMinResolution = 12;
inline constexpr std::int32_t kMaxResolution = 999999;
inline constexpr std::int64_t kDefaultBand = 131072;

inline std::int32_t Clamp(COLLAB_VALUE value) {
  return std::clamp(CollabInt(value), kMinResolution, kMaxResolution);
}

inline std::int32_t Trunc(double x) { return static_cast<std::int32_t>(x); }

// The tone controls among the ids the model hears (a change asks for a new
// palette while the palette is tracked).
inline bool ToneControl(COLLAB_MSG id) {
  return id == 20025 || id == 20027 || (id >= 20029 && id <= 20032) ||
         (id >= 20058 && id <= 20065) || id == 20259 || (id >= 20504 && id <= 20506);
}

}  // namespace orv::model::image_model
