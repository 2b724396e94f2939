#pragma once
// What the no-rescan cache's source files share: the number helpers.

#include <cstdint>

namespace no_rescan_cache {

inline std::int32_t Trunc(double v) { return static_cast<std::int32_t>(v); }

// `pixels` at `dpi` counted at 300 dpi, rounded.
inline std::int32_t At300(std::int32_t pixels, std::int32_t dpi) {
  return Trunc(pixels * 300.0 / dpi + 0.5);
}

}  // namespace no_rescan_cache
