#pragma once
// Standard photo prints, long side by short side in inches: the cropper's
// size tests and costs share them.

#include <cmath>

namespace orv::zoning::engine {

// The weight of a print's cost bonus, the inverses of its sides as the
// deviation tests multiply by them, and its aspect ratio short / long.
struct StandardPrint {
  double long_side, short_side, bonus, inverse_long, inverse_short, ratio;
};
// 5 x 3.5 in, 6 x 4 in, 150 x 100 mm.
inline constexpr StandardPrint kStandardPrints[] = {
    {5.0, 3.5, 5, 0.2, 0.2857142857142857, 0.7},
    {6.0, 4.0, 5, 0.16666666666666666, 0.25, 0.666667},
    {5.905511811023622, 3.937007874015748, 4, 0.16933333333333334, 0.254, 0.666667},
};

// Visits every print in both orientations (the width against the long
// side, then against the short one) with the relative deviations of the
// width and the height, `visit(print, dw, dh)`; stops at the first visit
// that answers true, and answers whether one did.
template <class Visit>
bool ForEachStandardOrientation(double width, double height, Visit visit) {
  for (const StandardPrint& s : kStandardPrints) {
    const double sides[2][4] = {
        {s.long_side, s.inverse_long, s.short_side, s.inverse_short},
        {s.short_side, s.inverse_short, s.long_side, s.inverse_long},
    };
    for (const auto& o : sides) {
      if (visit(s, std::fabs(width - o[0]) * o[1], std::fabs(height - o[2]) * o[3])) return true;
    }
  }
  return false;
}

}  // namespace orv::zoning::engine
