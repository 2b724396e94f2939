/*
 * Decodes the fixed-width calibration text into matrices, colour coefficients and tuning values. A
 * block table gives the first row and the count of numbers for each block, and the readers turn
 * these into text positions. The extra digit closing a row is read separately, and several rows
 * together make one value.
 */
#include "scanner/device/models/NvramCalibration.h"

#include <array>

namespace orv::scandevice::models {

namespace {

// Must keep the order of NvramBlock, since RowOf indexes by enum value. Three numbers fill a row,
// so 9 values take three rows and the 18 from row 15 run to row 20.
constexpr std::array<NvramBlockRow, 9> kBlockRows = {{
    {NvramBlock::kPrintMatrix, 0, 9},
    {NvramBlock::kFlatbedCoeffs, 3, 9},
    {NvramBlock::kSlideMatrix, 6, 9},
    {NvramBlock::kSlideCoeffs, 9, 9},
    {NvramBlock::kNeg3x3Matrix, 12, 9},
    {NvramBlock::kNeg6x3Matrix, 15, 18},
    {NvramBlock::kNegCoeffs, 21, 9},
    {NvramBlock::kGrayMatrix, 24, 3},
    {NvramBlock::kGrayCoeffs, 25, 3},
}};

int Digit(const NvramText& text, std::size_t position) {
  return position < kNvramTextSize ? text[position] - '0' : 0;
}

// The extra digit of a row.
int Extra(const NvramText& text, std::size_t row) { return Digit(text, row * kNvramRowSize + 15); }

// Number n of the text, counted three to a row.
double Nth(const NvramText& text, std::size_t n) {
  // Number 10 is row 3, column 1, so it starts at 3 x 16 + 5 = 53.
  return NvramNumber(text, (n / 3) * kNvramRowSize + (n % 3) * 5);
}

}  // namespace

double NvramNumber(const NvramText& text, std::size_t position) {
  // The last start that fits is 416 - 5 = 411. Subtracting from the constant avoids the wrap that
  // position + 5 could have.
  if (position > kNvramTextSize - 5) return 0.0;
  // "-1234" gives 1 + 0.2 + 0.03 + 0.004, negated to -1.234.
  const double value = Digit(text, position + 1) + Digit(text, position + 2) / 10.0 +
                       Digit(text, position + 3) / 100.0 + Digit(text, position + 4) / 1000.0;
  return text[position] == '-' ? -value : value;
}

int NvramDigits(const NvramText& text, std::size_t tens, std::size_t units) {
  return 10 * Digit(text, tens) + Digit(text, units);
}

// Looks at the first number alone, and both limits are exclusive. Text of all '0' characters gives
// 0 and is refused.
bool NvramCalibrationValid(const NvramText& text) {
  const double first = NvramNumber(text, 0);
  return first > 0.25 && first < 2.0;
}

const NvramBlockRow& RowOf(NvramBlock block) { return kBlockRows[static_cast<std::size_t>(block)]; }

void ReadNvramValues(const NvramText& text, NvramBlock block, double* values) {
  const NvramBlockRow& row = RowOf(block);
  for (std::size_t i = 0; i < row.count; ++i) values[i] = Nth(text, row.firstRow * 3 + i);
}

// Takes only blocks of nine numbers: the buffer holds no more, and with fewer the later fields
// would be copied from unset values.
void ReadNvramCoeffs(const NvramText& text, NvramBlock block, _COLOR_COEFFS* coeffs) {
  double v[9];
  ReadNvramValues(text, block, v);
  coeffs->initialized = 1;
  coeffs->redOffset = v[0];
  coeffs->greenOffset = v[1];
  coeffs->blueOffset = v[2];
  coeffs->redSlope = v[3];
  coeffs->greenSlope = v[4];
  coeffs->blueSlope = v[5];
  coeffs->redGamma = v[6];
  coeffs->greenGamma = v[7];
  coeffs->blueGamma = v[8];
  coeffs->negDensityStepSize = 0.0;
  if (block == NvramBlock::kNegCoeffs) {
    // Extra digits 1, 2, 3, 4 in rows 20 to 23 make 1.234.
    coeffs->negDensityStepSize = Extra(text, 20) + Extra(text, 21) / 10.0 +
                                 Extra(text, 22) / 100.0 + Extra(text, 23) / 1000.0;
  }
}

void ReadNvramDarkTuning(const NvramText& text, _DARK_TUNING_COEFFS* coeffs) {
  // The order here is the order in the text: entry i takes its tens from row 2i and its units from
  // row 2i + 1, so the eight values use rows 0 to 15. Digits 4 and 5 make 45.
  std::int32_t* const pairs[] = {
      &coeffs->printLinearizeBreakPoint, &coeffs->printLinearizeSmoothingRange,
      &coeffs->printMatrixBreakPoint,    &coeffs->printMatrixSmoothingRange,
      &coeffs->slideLinearizeBreakPoint, &coeffs->slideLinearizeSmoothingRange,
      &coeffs->slideMatrixBreakPoint,    &coeffs->slideMatrixSmoothingRange,
  };
  coeffs->initialized = 1;
  for (std::size_t i = 0; i < 8; ++i) {
    *pairs[i] = NvramDigits(text, (2 * i) * kNvramRowSize + 15, (2 * i + 1) * kNvramRowSize + 15);
  }
  coeffs->maxFlatbedExposureSlope = 100 * Extra(text, 16) + 10 * Extra(text, 17) + Extra(text, 18);
}

void ReadNvramGray(const NvramText& text, _GRAY_MATRIX_COEFFS* coeffs) {
  double coefficients[3];
  // Writes straight into the record, whose matrix must have room for three doubles.
  ReadNvramValues(text, NvramBlock::kGrayMatrix, coeffs->matrix);
  ReadNvramValues(text, NvramBlock::kGrayCoeffs, coefficients);
  coeffs->initialized = 1;
  coeffs->offset = coefficients[0];
  coeffs->slope = coefficients[1];
  coeffs->gamma = coefficients[2];
}

}  // namespace orv::scandevice::models
