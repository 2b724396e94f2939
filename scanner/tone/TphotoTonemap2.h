#pragma once
// The characteristic curve of colour-negative rendering: it maps log
// exposure to print density through two fixed tables (24 density steps of
// log exposure in a low, middle and high column, and the output densities
// 2.2 down to -0.1), shaped by a highlight and a shadow parameter in
// -1 ... 1 and shifted by a log offset.

#include "scanner/pipeline/Ttonemap.h"

#include <cstdint>

class TphotoTonemap2 : public Ttonemap {
 public:
  explicit TphotoTonemap2(std::int32_t n);

  // 10^0.392: 10 to minus the low column of the last row.
  static double getRenderHeadroom();
  // The log exposure of density step i (0 ... 23).
  static double curve(short i, double highlight, double shadow);
  // One segment between (x0, y0) and (x1, y1) (log exposure, density); from
  // index 0 when `fromStart`, to the end when `toEnd`.
  void interpolateSegment(double x0, double x1, double y0, double y1, std::uint8_t fromStart,
                          std::uint8_t toEnd);
  // Builds the curve; 0 when the parameters are those of the last build and
  // `force` is 0 (nothing changes), else 1.
  virtual std::int16_t makeMap(double offset, double highlight, double shadow, std::uint8_t force);

  double fHighlight = -2.0;
  double fShadow = 0.0;
  double fOffset = 0.0;

 private:
  std::int32_t IndexOf(double x) const;
  std::int32_t ValueOf(double y) const;
};
