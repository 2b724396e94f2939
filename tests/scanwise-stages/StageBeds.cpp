#include "tests/scanwise-stages/StageBeds.h"

#include <algorithm>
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

Picture FadedBed(double width, double height, double dpi) {
  const int w = int(std::lround(width * dpi)), h = int(std::lround(height * dpi));
  Picture p(w, h, 3, 8, dpi);
  // Saturated hues (red, yellow, green, cyan, blue, magenta) a quarter of
  // the way from a light grey.
  const double hues[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
  const double grey = 150, strength = 0.25;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double* hue = hues[std::min(5, x * 6 / w)];
      for (int c = 0; c < 3; ++c) {
        const double full = hue[c] * 230 + 10;
        p.at(x, y, c) = std::uint16_t(std::lround(grey + strength * (full - grey)));
      }
    }
  }
  return p;
}

}  // namespace scanwise_stages
