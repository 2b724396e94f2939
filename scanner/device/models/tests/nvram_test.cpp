// The calibration text of a scanner's non-volatile memory: numbers, signs,
// the plausibility bound, every block at its rows, the extra digits, odd
// characters and positions at the end of the text; blocks written by the
// tests' helper.
#include <gtest/gtest.h>

#include "scanner/device/models/NvramCalibration.h"
#include "scanner/device/models/tests/NvramBlockWriter.h"

#include <cstring>
#include <string>

namespace {

using namespace orv::scandevice::models;
using orv::scandevice::models::testing::NvramBlockContent;
using orv::scandevice::models::testing::SampleNvram;
using orv::scandevice::models::testing::WriteNvramBlock;

// Wraps the array so that the helpers can return a text by value.
struct Text {
  NvramText text;
};
// Cuts the calibration text out of a whole block, so positions in it count from kNvramTextOffset.
Text TextOf(const NvramBlockContent& content) {
  const std::vector<std::uint8_t> block = WriteNvramBlock(content);
  Text t;
  std::memcpy(t.text, block.data() + kNvramTextOffset, kNvramTextSize);
  return t;
}
// Overwrites only the start of the sample text. The numbers after it stay plausible, and a row's
// outcome depends on the first number alone.
Text TextOf(const std::string& first) {
  Text t = TextOf(SampleNvram());
  std::memcpy(t.text, first.data(), first.size());
  return t;
}

TEST(Nvram, NumbersAndTheirBound) {
  struct Row {
    const char* digits;
    double value;
    bool valid;
  };
  // The bound excludes both ends: 0.251 and 1.999 pass, 0.25 and 2.0 do not. Only a minus sign
  // negates, so x1500 reads as 1.5. A digit is its character code less that of '0', without a
  // range check: ':' counts as 10 and gives 10.0, '/' counts as -1 and gives -0.1.
  const Row rows[] = {
      {"+1000", 1.0, true},   {"+0250", 0.25, false}, {"+0251", 0.251, true},
      {"+2000", 2.0, false},  {"+1999", 1.999, true}, {"-0125", -0.125, false},
      {"x1500", 1.5, true},   {"-1000", -1.0, false}, {"+:000", 10.0, false},
      {"+0/00", -0.1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.digits);
    const Text t = TextOf(row.digits);
    EXPECT_DOUBLE_EQ(NvramNumber(t.text, 0), row.value);
    EXPECT_EQ(NvramCalibrationValid(t.text), row.valid);
  }
}

TEST(Nvram, NoReadOutsideTheText) {
  Text t = TextOf(SampleNvram());
  // A number takes five characters, a sign and four digits, so this is the last position where one
  // fits; one further on the answer is 0.0.
  std::memcpy(t.text + kNvramTextSize - 5, "+3456", 5);
  EXPECT_DOUBLE_EQ(NvramNumber(t.text, kNvramTextSize - 5), 3.456);
  EXPECT_DOUBLE_EQ(NvramNumber(t.text, kNvramTextSize - 4), 0.0);
  // The largest position wraps to 4 when 5 is added, so a bound check written as position + 5
  // would let it through.
  EXPECT_DOUBLE_EQ(NvramNumber(t.text, static_cast<std::size_t>(-1)), 0.0);
  // The two positions are the tens and the units digit, here 5 and 6.
  EXPECT_EQ(NvramDigits(t.text, kNvramTextSize - 2, kNvramTextSize - 1), 56);
  // A digit outside the text counts as 0, which leaves the units digit 6.
  EXPECT_EQ(NvramDigits(t.text, kNvramTextSize, kNvramTextSize - 1), 6);
}

TEST(Nvram, EveryBlockFromItsRows) {
  // number n of the sample is 1 + n / 1000
  struct Row {
    NvramBlock block;
    // The place of the block's first number within the sample, and how many numbers it has; the
    // blocks follow one another without gaps from 0 to 77.
    std::size_t firstNumber, count;
  };
  const Row rows[] = {
      {NvramBlock::kPrintMatrix, 0, 9},   {NvramBlock::kFlatbedCoeffs, 9, 9},
      {NvramBlock::kSlideMatrix, 18, 9},  {NvramBlock::kSlideCoeffs, 27, 9},
      {NvramBlock::kNeg3x3Matrix, 36, 9}, {NvramBlock::kNeg6x3Matrix, 45, 18},
      {NvramBlock::kNegCoeffs, 63, 9},    {NvramBlock::kGrayMatrix, 72, 3},
      {NvramBlock::kGrayCoeffs, 75, 3},
  };
  const Text t = TextOf(SampleNvram());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.firstNumber);
    // Holds 18 values for the 6 x 3 matrix; the other blocks fill only the front.
    double values[18] = {};
    ReadNvramValues(t.text, row.block, values);
    EXPECT_EQ(RowOf(row.block).count, row.count);
    for (std::size_t i = 0; i < row.count; ++i)
      EXPECT_DOUBLE_EQ(values[i], 1.0 + (row.firstNumber + i) / 1000.0) << i;
  }

  _COLOR_COEFFS coeffs{};
  ReadNvramCoeffs(t.text, NvramBlock::kFlatbedCoeffs, &coeffs);
  EXPECT_TRUE(coeffs.initialized);
  // Nine numbers fill three offsets, three slopes and three gammas, each in the order red, green,
  // blue. The flatbed block starts at number 9, so redSlope is number 12 and blueGamma number 17.
  EXPECT_DOUBLE_EQ(coeffs.redOffset, 1.009);
  EXPECT_DOUBLE_EQ(coeffs.blueOffset, 1.011);
  EXPECT_DOUBLE_EQ(coeffs.redSlope, 1.012);
  EXPECT_DOUBLE_EQ(coeffs.blueGamma, 1.017);

  _GRAY_MATRIX_COEFFS gray{};
  ReadNvramGray(t.text, &gray);
  EXPECT_TRUE(gray.initialized);
  // Two blocks feed this one structure: numbers 72 to 74 the matrix, 75 to 77 the coefficients.
  EXPECT_DOUBLE_EQ(gray.matrix[0], 1.072);
  EXPECT_DOUBLE_EQ(gray.matrix[2], 1.074);
  EXPECT_DOUBLE_EQ(gray.offset, 1.075);
  EXPECT_DOUBLE_EQ(gray.gamma, 1.077);
}

TEST(Nvram, TheExtraDigits) {
  const Text t = TextOf(orv::scandevice::models::testing::SampleNvramWithExtras());

  _DARK_TUNING_COEFFS dark{};
  ReadNvramDarkTuning(t.text, &dark);
  EXPECT_TRUE(dark.initialized);
  EXPECT_EQ(dark.printLinearizeBreakPoint, 47);
  EXPECT_EQ(dark.printLinearizeSmoothingRange, 12);
  EXPECT_EQ(dark.printMatrixBreakPoint, 34);
  EXPECT_EQ(dark.printMatrixSmoothingRange, 56);
  EXPECT_EQ(dark.slideLinearizeBreakPoint, 78);
  EXPECT_EQ(dark.slideLinearizeSmoothingRange, 90);
  EXPECT_EQ(dark.slideMatrixBreakPoint, 21);
  EXPECT_EQ(dark.slideMatrixSmoothingRange, 43);
  EXPECT_DOUBLE_EQ(dark.maxFlatbedExposureSlope, 125.0);

  _COLOR_COEFFS negative{}, slide{};
  // Set beforehand to show that the reader writes 0 for a block other than the negative one and
  // does not leave the field as it was.
  slide.negDensityStepSize = 5;
  ReadNvramCoeffs(t.text, NvramBlock::kNegCoeffs, &negative);
  ReadNvramCoeffs(t.text, NvramBlock::kSlideCoeffs, &slide);
  EXPECT_DOUBLE_EQ(negative.negDensityStepSize, 0.069);
  EXPECT_DOUBLE_EQ(slide.negDensityStepSize, 0.0);
}

}  // namespace
