#pragma once
// The two curve tables of the colour-negative analysis's photo curves
// (TphotoTonemap): 27 rows of three output densities (more contrast,
// normal, less contrast), rows 0 ... 14 shadows and 15 ... 26 highlights.
// kColorCurves for the colour channels, kGrayCurves for the grey curve;
// docs/tone-tables.md gives them and their derivation.

namespace orv::tone {

constexpr short kPhotoCurveRows = 27;
constexpr short kPhotoCurveSplit = 15;

extern const double kColorCurves[kPhotoCurveRows][3];
extern const double kGrayCurves[kPhotoCurveRows][3];

}  // namespace orv::tone
