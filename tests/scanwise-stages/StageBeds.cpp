#include "tests/scanwise-stages/StageBeds.h"

#include <cmath>
#include <numbers>

namespace scanwise_stages {

using orv_scan_images::Picture;

Picture HalftoneBed(double inches, double dpi, int period) {
  const int size = int(std::lround(inches * dpi));
  Picture p(size, size, 3, 8, dpi);
  // A dot of half the cell's area: π r² = period² / 2.
  const double radius = period / std::sqrt(2.0 * std::numbers::pi);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = (x % period) + 0.5 - period / 2.0;
      const double dy = (y % period) + 0.5 - period / 2.0;
      const std::uint16_t v = dx * dx + dy * dy <= radius * radius ? 0 : 255;
      for (int c = 0; c < 3; ++c) p.at(x, y, c) = v;
    }
  }
  return p;
}

}  // namespace scanwise_stages
