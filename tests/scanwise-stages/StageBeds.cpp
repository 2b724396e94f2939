/*
 * Builds synthetic beds as pictures: one computed pixel by pixel at 8 bits, the other a 16-bit
 * photo from MakeBed with its colours rewritten in place.
 */
#include "tests/scanwise-stages/StageBeds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "tests/support/scan/ScanBeds.h"

namespace scanwise_stages {

using orv_scan_images::Picture;

Picture HalftoneBed(double inches, double dpi, int period) {
  const int size = int(std::lround(inches * dpi));
  Picture p(size, size, 3, 8, dpi);
  // A dot of half the cell's area: π r² = period² / 2.
  const double radius = period / std::sqrt(2.0 * std::numbers::pi);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Measured from pixel centre to cell centre; `period` must not be zero. At period 8, r² is
      // about 10.19 and the dot takes 32 of the cell's 64 pixels.
      const double dx = (x % period) + 0.5 - period / 2.0;
      const double dy = (y % period) + 0.5 - period / 2.0;
      const std::uint16_t v = dx * dx + dy * dy <= radius * radius ? 0 : 255;
      for (int c = 0; c < 3; ++c) p.at(x, y, c) = v;
    }
  }
  return p;
}

Picture FadedBed(double width, double height, double dpi, double keep) {
  namespace si = orv_scan_images;
  si::BedOptions o;
  o.resolution = dpi;
  o.depth = 16;
  o.width = width;
  o.height = height;
  const auto text = [](double v) { return std::to_string(v); };
  o.values = {{"photo", text(width) + "," + text(height) + "," + text(width / 2) + "," +
                            text(height / 2) + ",0"}};
  Picture p = si::MakeBed("photos", o).picture;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Taken before the loop below overwrites the channels; the weights sum to 1, so a neutral
      // pixel stays as it is.
      const double grey = 0.299 * p.at(x, y, 0) + 0.587 * p.at(x, y, 1) + 0.114 * p.at(x, y, 2);
      for (int c = 0; c < 3; ++c) {
        // With grey 30000 and `keep` 0.25, a channel at 40000 becomes 32500; a `keep` above 1 can
        // overshoot, hence the clamp.
        const double v = grey + (p.at(x, y, c) - grey) * keep;
        p.at(x, y, c) = std::uint16_t(std::clamp(std::lround(v), 0L, 65535L));
      }
    }
  }
  return p;
}

}  // namespace scanwise_stages
