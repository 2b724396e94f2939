// Test fields filling the image (kind "target"); levels in 16-bit units.
#include <cmath>

#include "tests/support/scan/ScanBeds.h"

namespace orv_scan_images::detail {

// Checks the options before drawing, so a bad field name or level pair throws BedError. Then
// computes one value per pixel in 16-bit units, converts it for Level, and records in the truth
// the parameters the chosen field used.
Bed MakeTarget(const BedOptions& o) {
  Bed bed;
  Picture& p = bed.picture;
  p = BlankPicture(o, kBedWidth / 300.0, kBedHeight / 300.0, 3);
  const std::string field = o.Value("field", "edge");
  if (field != "edge" && field != "noise" && field != "halves" && field != "checker" &&
      field != "echo") {
    throw BedError("--field: edge, noise, halves, checker or echo: \"" + field + "\"");
  }
  const std::vector<double> levels = Numbers(o.Value("levels", "16384,49152"), "levels");
  if (levels.size() != 2 || levels[0] < 0 || levels[1] < 0 || levels[0] > 65535 ||
      levels[1] > 65535) {
    throw BedError("--levels: A,B of 0 to 65535");
  }
  const double sigma = o.Number("sigma", 1000.0);
  // The default column is the middle by integer division, and a fractional option is cut towards
  // zero.
  const int column = static_cast<int>(o.Number("column", p.width / 2));
  const double strength = o.Number("strength", 0.3);
  const int offset = static_cast<int>(o.Number("offset", 8));
  const double a = levels[0], b = levels[1];
  const bool channelNoise = o.Has("channel-noise");
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (field == "noise" && channelNoise) {
        // Each channel from a stream of its own (the grey noise's stream 4 then 5 and 6).
        for (int c = 0; c < 3; ++c) {
          const double v =
              a + sigma * Gaussian(o.seed, 4 + static_cast<std::uint64_t>(c),
                                   static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
          // Level expects the 0 to 255 scale and 65535 / 257 = 255, so the division maps the
          // 16-bit range exactly onto it.
          p.at(x, y, c) = Level(p, v / 257.0);
        }
        continue;
      }
      double v = a;
      if (field == "edge") {
        v = x >= column ? b : a;
      } else if (field == "noise") {
        v = a + sigma * Gaussian(o.seed, 4, static_cast<std::uint64_t>(x),
                                 static_cast<std::uint64_t>(y));
      } else if (field == "halves") {
        v = x >= p.width / 2 ? b : a;
      } else if (field == "checker") {
        // Squares are one pixel wide, and pixel (0, 0) takes the first level.
        v = (x + y) % 2 == 0 ? a : b;
      } else {
        // A step at column, then a second step of strength times the first, offset pixels further
        // on. With the defaults the levels run 16384, then 49152 for 8 pixels, then 16384 + 32768
        // × 1.3 = 58982.4.
        v = a + (b - a) * ((x >= column ? 1.0 : 0.0) + (x >= column + offset ? strength : 0.0));
      }
      const double v255 = v / 257.0;
      for (int c = 0; c < 3; ++c) p.at(x, y, c) = Level(p, v255);
    }
  }
  bed.truth = BaseTruth("target", p, o);
  bed.truth.Set("field", Truth::Text(field));
  bed.truth.Set("levels", Truth::Pair(a, b));
  if (field == "noise") bed.truth.Set("sigma", Truth::Number(sigma));
  if (channelNoise) bed.truth.Set("channel-noise", Truth::Flag(true));
  if (field == "edge" || field == "echo") bed.truth.Set("column", Truth::Number(column));
  // The same integer division as in the drawing loop, so the recorded column is the first one
  // holding the second level.
  if (field == "halves") bed.truth.Set("column", Truth::Number(p.width / 2));
  if (field == "echo") {
    bed.truth.Set("strength", Truth::Number(strength));
    bed.truth.Set("offset", Truth::Number(offset));
  }
  return bed;
}

}  // namespace orv_scan_images::detail
