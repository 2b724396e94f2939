#pragma once
// The colour calibration a scanner keeps in its non-volatile memory: 26
// rows of 16 characters read at offset 1040, each row three five-character
// numbers (a sign, then four digits d1 d2 d3 d4 meaning d1.d2d3d4; "-" is
// minus, any other sign plus) and one extra digit. The digits are taken as
// they are, unchecked; no reader looks outside the text.

#include "scanner/device/ScanAttribRecords.h"

#include <cstddef>
#include <cstdint>

namespace orv::scandevice::models {

inline constexpr std::size_t kNvramTextOffset = 1040;
inline constexpr std::size_t kNvramTextSize = 416;
inline constexpr std::size_t kNvramRowSize = 16;
inline constexpr std::size_t kNvramRows = 26;
// The block must hold the whole text.
inline constexpr std::size_t kNvramMinimumSize = kNvramTextOffset + kNvramTextSize;
// The two de-echo values.
inline constexpr std::size_t kNvramDeEchoOffset = 43;

using NvramText = char[kNvramTextSize];

// The five-character number at `position` (0 when it does not fit the text).
double NvramNumber(const NvramText& text, std::size_t position);
// 10 x the digit at `tens` + the digit at `units` (a position outside the
// text counts as digit 0).
int NvramDigits(const NvramText& text, std::size_t tens, std::size_t units);
// Whether the first number makes the block believable (0.25 < x < 2.0).
bool NvramCalibrationValid(const NvramText& text);

// What the rows hold, each filled from the text in array order.
enum class NvramBlock {
  kPrintMatrix,  // 3 x 3
  kFlatbedCoeffs,
  kSlideMatrix,  // 3 x 3
  kSlideCoeffs,
  kNeg3x3Matrix,
  kNeg6x3Matrix,  // 18 values
  kNegCoeffs,
  kGrayMatrix,  // the three weights
  kGrayCoeffs,  // offset, slope, gamma
};
struct NvramBlockRow {
  NvramBlock block;
  std::size_t firstRow;
  std::size_t count;  // numbers
};
const NvramBlockRow& RowOf(NvramBlock block);

// `RowOf(block).count` numbers into `values`.
void ReadNvramValues(const NvramText& text, NvramBlock block, double* values);
// Offsets, slopes and gammas of a coefficients block, `initialized` set;
// the negatives' density step from the extra digits, the others' 0.
void ReadNvramCoeffs(const NvramText& text, NvramBlock block, _COLOR_COEFFS* coeffs);
void ReadNvramDarkTuning(const NvramText& text, _DARK_TUNING_COEFFS* coeffs);
void ReadNvramGray(const NvramText& text, _GRAY_MATRIX_COEFFS* coeffs);

}  // namespace orv::scandevice::models
