/*
 * Builds a density curve from 24 table points joined by straight segments. Each build blends the
 * table's columns into one input density per step, shifts it by the offset, draws the 23 segments,
 * holds both ends flat and then stretches the map. Input and output densities go through the same
 * conversion to entries, so both axes share one scale.
 */
#include "scanner/tone/TphotoTonemap2.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLogExposure[24][3] = {
    {2.781, 2.137, 1.634}, {2.612, 2.027, 1.563}, {2.442, 1.917, 1.491}, {2.281, 1.812, 1.423},
    {2.127, 1.712, 1.358}, {1.976, 1.614, 1.294}, {1.829, 1.518, 1.232}, {1.682, 1.423, 1.17},
    {1.539, 1.33, 1.11},   {1.401, 1.24, 1.051},  {1.262, 1.15, 0.993},  {1.124, 1.06, 0.934},
    {1.004, 0.97, 0.876},  {0.894, 0.88, 0.817},  {0.79, 0.79, 0.759},   {0.7, 0.7, 0.7},
    {0.61, 0.61, 0.642},   {0.506, 0.52, 0.583},  {0.396, 0.43, 0.525},  {0.276, 0.34, 0.466},
    {0.146, 0.25, 0.408},  {-0.008, 0.15, 0.343}, {-0.208, 0.02, 0.258}, {-0.392, -0.1, 0.18},
};

double OutputDensity(int i) { return 2.2 - 0.1 * i; }

}  // namespace

TphotoTonemap2::TphotoTonemap2(std::int32_t n) : Ttonemap(n, kGammaFormulaPlain) {}

double TphotoTonemap2::getRenderHeadroom() { return std::pow(10.0, -kLogExposure[23][0]); }

// Row 15 holds 0.7 in all three columns, so the change from shadow to highlight blending leaves no
// jump there. The parameters pull opposite ways: a positive highlight moves toward the last
// column, a positive shadow toward the first. Row 23 with highlight 0.5 gives 0.5 x 0.18 + 0.5 x
// -0.1 = 0.04.
double TphotoTonemap2::curve(short i, double highlight, double shadow) {
  const double h = std::clamp(highlight, -1.0, 1.0);
  const double s = std::clamp(shadow, -1.0, 1.0);
  const double* row = kLogExposure[i];
  if (i > 14) return h >= 0 ? h * row[2] + (1 - h) * row[1] : -h * row[0] + (1 + h) * row[1];
  return s >= 0 ? s * row[0] + (1 - s) * row[1] : -s * row[2] + (1 + s) * row[1];
}

// Density 0 lands on the last entry: for 65536 entries, 65536 - 0.5 truncates to 65535. Negative
// densities run past the end and are clamped. The clamp needs at least one entry, which the
// callers check first.
std::int32_t TphotoTonemap2::IndexOf(double x) const {
  const double n = size();
  return std::clamp(static_cast<std::int32_t>(std::pow(10.0, -x) * n - 1 + 0.5), 0, size() - 1);
}

std::int32_t TphotoTonemap2::ValueOf(double y) const { return IndexOf(y); }

void TphotoTonemap2::interpolateSegment(double x0, double x1, double y0, double y1,
                                        std::uint8_t fromStart, std::uint8_t toEnd) {
  if (size() <= 0) return;
  const std::int32_t from = fromStart != 0 ? 0 : IndexOf(x0);
  const std::int32_t to = toEnd != 0 ? size() - 1 : IndexOf(x1);
  interpolate(from, ValueOf(y0), to, ValueOf(y1), 1);
}

std::int16_t TphotoTonemap2::makeMap(double offset, double highlight, double shadow,
                                     std::uint8_t force) {
  // The stored highlight starts at -2, outside the usable range, so a first build with parameters
  // in range is not taken for a repeat.
  if (force == 0 && highlight == fHighlight && shadow == fShadow && offset == fOffset) return 0;
  fHighlight = highlight;
  fShadow = shadow;
  fOffset = offset;
  if (size() <= 0) return 1;
  for (short i = 0; i < 23; ++i) {
    interpolateSegment(curve(i, highlight, shadow) + offset,
                       curve(i + 1, highlight, shadow) + offset, OutputDensity(i),
                       OutputDensity(i + 1), 0, 0);
  }
  const double first = curve(0, highlight, shadow) + offset;
  const double last = curve(23, highlight, shadow) + offset;
  // Row 0 is the densest input and so the lowest entry: the map is held flat from entry 0 up to
  // it, and from row 23 to the end.
  interpolateSegment(first, first, OutputDensity(0), OutputDensity(0), 1, 0);
  interpolateSegment(last, last, OutputDensity(23), OutputDensity(23), 0, 1);
  const std::int32_t top = size() - 1;
  stretch(top / 100, top, 0, top);
  return 1;
}
