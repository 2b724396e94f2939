#pragma once
// The skew histograms' bins: 361 quarter degrees from -45 to +45 degrees,
// bin 180 no skew.

#include <cstdint>

namespace orv::zoning::engine {

// Radians of one quarter-degree bin, and its inverse.
constexpr double kRadiansPerSkewBin = 0.004363323129986111;
constexpr double kSkewBinsPerRadian = 229.1831180523142;
constexpr std::int32_t kSkewBins = 361;
constexpr std::int32_t kZeroSkewBin = 180;
// Skews smaller than this are taken as none by the page skew and by the
// crop estimates' choice from a histogram. Kept as the pipeline has always
// used it: about 0.60006 degree, a hair above 0.6 degree
// (0.010471975511965976 rad).
constexpr double kSmallestPageSkew = 0.010472975511966666;
// The true 0.6 degree: the crop stages' own threshold (the single skewed
// region, the alias check, the cropper).
constexpr double kSixTenthsDegree = 0.010471975511966667;

}  // namespace orv::zoning::engine
