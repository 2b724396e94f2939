/*
 * Rounds a resolution to whole pixels per metre: 300 dpi gives 11811.
 */
#include "scanner/bundles/converter/Writers.h"

#include <cmath>

namespace orv::converter {

std::uint32_t PixelsPerMetre(double dpi) {
  const double ppm = std::round(dpi / 0.0254);
  // Capped before the cast, which is undefined out of range.
  return ppm > 2147483647.0 ? 2147483647u : static_cast<std::uint32_t>(ppm);
}

}  // namespace orv::converter
