/*
 * Builds one tone curve per colour channel that turns the codes of scanned negative film into
 * linear scene radiance. resampleTables first puts the generic film characteristic on an even
 * density grid; makeTables then stretches that grid over each channel's range of log codes and
 * writes the curve segment by segment into its map. filmTerms and regressionParameters change the
 * ranges and make all three curves again.
 */
#include "scanner/tone/TnegFilmOECF.h"

#include <cmath>

namespace {

// The generic film characteristic: density k belongs to log scene radiance k.
constexpr int kGenericPoints = 12;
// Densities must rise from entry to entry, since resampleTables searches them in one forward pass.
constexpr double kGenericFilmOECF[kGenericPoints] = {1.67, 1.7,  1.86, 1.92, 2.0, 3.08,
                                                     3.15, 3.21, 3.27, 3.32, 3.4, 3.415};
constexpr double kGenericLogSceneRadiance[kGenericPoints] = {
    0.0, -0.05, -0.4, -0.55, -0.7, -2.72, -2.84, -2.96, -3.1, -3.2, -3.57, -4.0};

}  // namespace

TnegFilmOECF::TnegFilmOECF(std::uint16_t maximumCode, std::uint8_t build)
    : fMaximumCode(maximumCode),
      fRed(std::int32_t(maximumCode) + 1, kGammaFormulaPlain),
      fGreen(std::int32_t(maximumCode) + 1, kGammaFormulaPlain),
      fBlue(std::int32_t(maximumCode) + 1, kGammaFormulaPlain) {
  // Done even when no curves are wanted yet, because a later filmTerms or regressionParameters
  // call needs the grid.
  resampleTables();
  if (build != 0) makeTables();
}

void TnegFilmOECF::resampleTables() {
  // The indices i and j only move forward, as x rises with k, and enclose x between two film
  // points. A density of 2.54 lies halfway between 2.0 and 3.08 and gets -0.7 - 1.01 = -1.71.
  const double* film = kGenericFilmOECF;
  const double* radiance = kGenericLogSceneRadiance;
  const double step = (film[kGenericPoints - 1] - film[0]) / (kGridPoints - 1);
  int i = 0, j = 1;
  for (int k = 0; k < kGridPoints; ++k) {
    const double x = k * step + film[0];
    fDensityGrid[k] = x;
    while (j <= 10 && x > film[j]) ++j;
    while (i <= 10 && x > film[i + 1]) ++i;
    double r;
    // Also covers a last grid point that rounding puts just past the table: i and j then meet at
    // the final entry, and the division below would be by 0.
    if (film[i] == film[j] || x > film[j]) {
      r = radiance[j];
    } else if (x < film[i]) {
      r = radiance[i];
    } else {
      r = radiance[i] + (x - film[i]) / (film[j] - film[i]) * (radiance[j] - radiance[i]);
    }
    fRadianceGrid[k] = r;
  }
}

void TnegFilmOECF::makeTables() {
  Ttonemap* maps[3] = {&fRed, &fGreen, &fBlue};
  const double first = fDensityGrid[0], last = fDensityGrid[kGridPoints - 1];
  for (int c = 0; c < 3; ++c) {
    double low = fRegression[2 * c], high = fRegression[2 * c + 1];
    const double film = fFilmTerms[c];
    // A film term above the range moves both ends up by the same amount, so the span is kept: 1.5
    // to 3.2 with a term of 3.3 becomes 1.6 to 3.3. Only local copies move, so repeated calls do
    // not add up.
    if (film > high) {
      low += film - high;
      high = film;
    }
    double values[kGridPoints];
    for (int k = 0; k < kGridPoints; ++k) {
      const double d = fDensityGrid[k];
      if (first == last || d > last) {
        values[k] = high;
      } else if (d < first) {
        values[k] = low;
      } else {
        values[k] = low + (d - first) / (last - first) * (high - low);
      }
    }
    interpolateMap(*maps[c], values);
  }
}

void TnegFilmOECF::interpolateMap(Ttonemap& map, const double* values) {
  const double* r = fRadianceGrid;
  for (int i = 0; i + 1 < kGridPoints; ++i) {
    interpolateSegment(map, values[i], values[i + 1], r[i], r[i + 1], 0, 0);
  }
  // The codes outside the grid are held level: from code 0 up to the first point, and from the
  // last point to the top of the map.
  interpolateSegment(map, values[0], values[0], r[0], r[0], 1, 0);
  const int top = kGridPoints - 1;
  interpolateSegment(map, values[top], values[top], r[top], r[top], 0, 1);
}

// Converts both ends from logarithms to codes: c0 and c1 are log10 of a code on a 4095 scale, r0
// and r1 log10 of a share of full scale. With a maximum of 65535, c = 3 gives 16004, r = 0 gives
// 65535 and r = -4 gives 7.
void TnegFilmOECF::interpolateSegment(Ttonemap& map, double c0, double c1, double r0, double r1,
                                      std::uint8_t fromZero, std::uint8_t toTop) {
  const double M = fMaximumCode;
  const auto x0 =
      fromZero != 0 ? 0 : static_cast<std::int32_t>(std::pow(10.0, c0) * M / 4095 + 0.5);
  const auto x1 =
      toTop != 0 ? map.size() - 1 : static_cast<std::int32_t>(std::pow(10.0, c1) * M / 4095 + 0.5);
  // A hold to the top that would start past the last code has no codes to
  // hold (the curve's segments end there).
  if (toTop != 0 && x0 > x1) return;
  const auto y0 = static_cast<std::int32_t>(std::pow(10.0, r0) * M + 0.5);
  const auto y1 = static_cast<std::int32_t>(std::pow(10.0, r1) * M + 0.5);
  map.interpolate(x0, y0, x1, y1, 1);
}

void TnegFilmOECF::filmTerms(std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                             std::uint16_t range) {
  // Brings the codes to the 4095 scale of the ranges: 32768 with a range of 65535 becomes about
  // 2047.5, or 3.311 as a logarithm. A code of 0 gives minus infinity, which never raises a range.
  const double scale = 4095.0 / range;
  const std::uint16_t codes[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) fFilmTerms[c] = std::log10(codes[c] * scale);
  makeTables();
}

void TnegFilmOECF::regressionParameters(const double* values) {
  if (values == nullptr) return;
  bool same = true;
  for (int k = 0; k < 6; ++k) {
    // Written as a negated test so that a NaN is refused too. The values are copied only after all
    // six have passed, so a refused set changes nothing.
    if (!(values[k] > 0)) return;
    same = same && values[k] == fRegression[k];
  }
  if (same) return;
  for (int k = 0; k < 6; ++k) fRegression[k] = values[k];
  makeTables();
}
