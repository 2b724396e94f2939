#pragma once
// Standard photo prints, long side by short side in inches: the cropper's
// size tests and costs share them.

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

}  // namespace orv::zoning::engine
