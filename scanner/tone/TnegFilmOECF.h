#pragma once
// The film response of a colour negative: three curves (red, green, blue)
// that take the scanned codes back to linear scene radiance. A generic film
// characteristic (density against log scene radiance) is resampled once on
// a grid of 32 densities; six regression parameters fit it to the scanner
// (each channel's code, as log10 of a 12-bit code, at the low and the high
// end of the grid), and the film base measured in a preview shifts a
// channel whose base lies above its high end. The curves are rebuilt
// whenever the parameters or the film terms change. Main thread only.

#include "scanner/pipeline/Ttonemap.h"

#include <cstdint>

class TnegFilmOECF {
 public:
  // Curves of `maximumCode` + 1 entries; built now when `build` is not 0.
  TnegFilmOECF(std::uint16_t maximumCode, std::uint8_t build);
  TnegFilmOECF(const TnegFilmOECF&) = delete;
  TnegFilmOECF& operator=(const TnegFilmOECF&) = delete;

  // Red low, red high, green low, green high, blue low, blue high; ignored
  // unless all six are above 0, and when they are the current ones.
  void regressionParameters(const double* values);
  // The film base's red, green and blue codes out of `range`.
  void filmTerms(std::uint16_t red, std::uint16_t green, std::uint16_t blue, std::uint16_t range);
  void makeTables();
  void resampleTables();
  void interpolateMap(Ttonemap& map, const double* values);
  void interpolateSegment(Ttonemap& map, double c0, double c1, double r0, double r1,
                          std::uint8_t fromZero, std::uint8_t toTop);

  const Ttonemap& red() const { return fRed; }
  const Ttonemap& green() const { return fGreen; }
  const Ttonemap& blue() const { return fBlue; }

  static constexpr int kGridPoints = 32;

  std::uint16_t fMaximumCode;
  Ttonemap fRed, fGreen, fBlue;
  double fRegression[6] = {2.22, 3.744, 1.803, 3.625, 1.643, 3.648};
  double fFilmTerms[3] = {0.0, 0.0, 0.0};
  double fDensityGrid[kGridPoints] = {};
  double fRadianceGrid[kGridPoints] = {};
};
