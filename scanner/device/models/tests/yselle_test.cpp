// The calibrated model on generated non-volatile memory blocks: the
// opening's answer for each block, the getters from the block or from the
// profile, the density steps, Kodachrome as slides, the de-echo values.
#include <gtest/gtest.h>

#include "scanner/device/models/CKembraYselle.h"
#include "scanner/device/models/tests/ModelFixture.h"
#include "scanner/device/models/tests/NvramBlockWriter.h"

#include <cstring>

namespace {

using namespace orv_models_test;
using namespace kembra_result;
using orv::scandevice::models::testing::NvramBlockBase64;
using orv::scandevice::models::testing::NvramBlockContent;
using orv::scandevice::models::testing::SampleNvram;
using orv::scandevice::models::testing::SampleNvramWithExtras;
using orv::scandevice::models::testing::WriteNvramBlock;

constexpr std::uint16_t kYselle = 0x0491;

// The script's entry for a memory block. The reported size is a field of its own, independent of
// the length of the data.
std::string NvramEntry(const std::vector<std::uint8_t>& block, std::size_t reportedSize) {
  return Key("nvramBlock") +
         Dict(Key("info") + Dict(Key("size") + Int(long(reportedSize))) + Key("data") + "<data>" +
              NvramBlockBase64(block.data(), block.size()) + "</data>");
}

// Opens the model on a generated block and reads back the values that tell where its answers come
// from.
class YselleTest : public ModelFixture {
 protected:
  IKembra::Result OpenWith(const NvramBlockContent& content, std::size_t size) {
    return OpenWith(content, size, "");
  }
  // Writes the block at the given size and reports the same size; `more` adds further script keys,
  // such as faults.
  IKembra::Result OpenWith(const NvramBlockContent& content, std::size_t size,
                           const std::string& more) {
    Device device;
    device.entries = NvramEntry(WriteNvramBlock(content, size), size);
    device.more = more;
    return Open(kYselle, device);
  }
  // The first number of the print matrix is enough to tell the block (1.0 in the sample) from the
  // profile (1.02).
  double First(IKembra& driver) {
    double matrix[9] = {};
    EXPECT_EQ(driver.getPrintMatrix(matrix), 0);
    return matrix[0];
  }
  // The argument works both ways: 0 or 1 selects the value, which then replaces it.
  std::uint8_t DeEcho(bool second) {
    std::uint8_t value = second ? 1 : 0;
    EXPECT_EQ(fDriver->getDeEchoFilter(&value), 0);
    return value;
  }
};

// Two failures are kept apart. A block too small for the text makes the opening answer
// kProgrammer, and the de-echo values are 0. A block with an implausible first number opens with 0
// and keeps its de-echo values; only the calibration falls back to the profile.
TEST_F(YselleTest, TheOpeningForEachBlock) {
  // The simulated scanner's profile has 1.02 first in its print matrix.
  NvramBlockContent twoPointZero = SampleNvram();
  // Exactly on the upper bound, which is excluded; 0.25 below is the same case at the lower bound.
  twoPointZero.numbers[0] = 2.0;
  NvramBlockContent quarter = SampleNvram();
  quarter.numbers[0] = 0.25;
  NvramBlockContent justAbove = SampleNvram();
  justAbove.numbers[0] = 0.251;
  struct Row {
    const char* what;
    NvramBlockContent content;
    std::size_t size;
    IKembra::Result result;
    double first;
    std::uint8_t deEcho0, deEcho1;
  };
  // 1456 bytes are the least that hold the whole text, so 1455 is already refused.
  const Row rows[] = {
      {"a believable block", SampleNvram(), 2048, 0, 1.0, 5, 9},
      {"the smallest block that holds the text", SampleNvram(), 1456, 0, 1.0, 5, 9},
      {"one byte short", SampleNvram(), 1455, kProgrammer, 1.02, 0, 0},
      {"the size the text alone would not fit", SampleNvram(), 1424, kProgrammer, 1.02, 0, 0},
      {"first number 2.0", twoPointZero, 2048, 0, 1.02, 5, 9},
      {"first number 0.25", quarter, 2048, 0, 1.02, 5, 9},
      {"first number 0.251", justAbove, 2048, 0, 0.251, 5, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(OpenWith(row.content, row.size), row.result);
    // Open in every case: the getters answer.
    EXPECT_DOUBLE_EQ(First(*fDriver), row.first);
    EXPECT_EQ(DeEcho(false), row.deEcho0);
    EXPECT_EQ(DeEcho(true), row.deEcho1);
  }
}

// Without a block the opening still succeeds and the profile answers; with a read that fails the
// opening itself fails.
TEST_F(YselleTest, NoBlockOrAFailingReadGivesNoCalibration) {
  ASSERT_EQ(Open(kYselle), 0);
  EXPECT_DOUBLE_EQ(First(*fDriver), 1.02);
  EXPECT_EQ(DeEcho(true), 0);

  // Script text that makes the first read of the block fail with error 9.
  const std::string fault = Key("faults") + "<array><dict>" + Key("operation") +
                            Text("nvramBlock.read") + Key("call") + Int(1) + Key("terr") + Int(9) +
                            "</dict></array>";
  EXPECT_LT(OpenWith(SampleNvram(), 2048, fault), 0);
  EXPECT_EQ(DeEcho(true), 0);
}

// Runs the same checks twice, with a plausible block and with one whose first number is out of
// bounds, so that each getter is seen taking both paths.
TEST_F(YselleTest, EveryGetterFromTheBlockOrTheProfile) {
  NvramBlockContent content = SampleNvramWithExtras();
  for (const bool calibrated : {true, false}) {
    SCOPED_TRACE(calibrated ? "calibrated" : "from the profile");
    // 3.0 is above the bound of 2.0 and rejects the calibration as a whole. The other numbers stay
    // as they were, so a getter that skipped the check would show the block's values here.
    if (!calibrated) content.numbers[0] = 3.0;
    ASSERT_EQ(OpenWith(content, 2048), 0);
    // What the driver object itself answers from the profile.
    auto& base = static_cast<CKembra&>(Kembra());
    double matrix[18] = {}, expected[18] = {};
    struct Matrix {
      IKembra::Result (IKembra::*getter)(double*);
      // A function that names CKembra:: explicitly, because a call through a member pointer is
      // virtual and would end in the derived class again.
      IKembra::Result (*profile)(CKembra&, double*);
      int count;
      // The sample's number n is 1 + n / 1000, so 1.018 means that the slide matrix starts at
      // number 18.
      double first;  // from the block
    };
    for (const Matrix& m :
         {Matrix{&IKembra::getPrintMatrix,
                 [](CKembra&k, double*m) { return k.CKembra::getPrintMatrix(m); }, 9, 1.0},
          Matrix{&IKembra::getSlideMatrix,
                 [](CKembra&k, double*m) { return k.CKembra::getSlideMatrix(m); }, 9, 1.018},
          Matrix{&IKembra::getNeg3x3Matrix,
                 [](CKembra&k, double*m) { return k.CKembra::getNeg3x3Matrix(m); }, 9, 1.036},
          Matrix{&IKembra::getNeg6x3Matrix,
                 [](CKembra&k, double*m) { return k.CKembra::getNeg6x3Matrix(m); }, 18, 1.045}}) {
      ASSERT_EQ(((*fDriver).*m.getter)(matrix), 0);
      if (calibrated) {
        for (int i = 0; i < m.count; ++i) EXPECT_DOUBLE_EQ(matrix[i], m.first + i / 1000.0);
      } else {
        ASSERT_EQ(m.profile(base, expected), 0);
        // Compares bytes, not nearly equal values: the profile's numbers have to arrive unchanged.
        EXPECT_EQ(std::memcmp(matrix, expected, sizeof(double) * m.count), 0);
      }
    }
    _COLOR_COEFFS slide{}, kodachrome{}, negative{}, flatbed{};
    ASSERT_EQ(fDriver->getSlideCoeffs(&slide), 0);
    ASSERT_EQ(fDriver->getKchromeSlideCoeffs(&kodachrome), 0);
    ASSERT_EQ(fDriver->getNegCoeffs(&negative), 0);
    ASSERT_EQ(fDriver->getFlatbedCoeffs(&flatbed), 0);
    // Kodachrome has no block of its own and answers with the slide coefficients in both passes.
    EXPECT_EQ(std::memcmp(&slide, &kodachrome, sizeof slide), 0);
    _DARK_TUNING_COEFFS_2 dark2{};
    // Preset to 7, so that the zeros expected below show the getter clearing the document feeder
    // fields that the block has no digits for.
    dark2.adfLinearizeBreakPoint = dark2.adfMatrixSmoothingRange = 7;
    _DARK_TUNING_COEFFS dark{};
    ASSERT_EQ(fDriver->getDarkTuningCoeffs(&dark), 0);
    ASSERT_EQ(fDriver->getDarkTuningCoeffs2(&dark2), 0);
    _GRAY_MATRIX_COEFFS gray{};
    ASSERT_EQ(fDriver->getGrayMatrixCoeffs(&gray), 0);
    if (calibrated) {
      EXPECT_DOUBLE_EQ(slide.redOffset, 1.027);
      EXPECT_DOUBLE_EQ(slide.negDensityStepSize, 0.0);
      EXPECT_DOUBLE_EQ(flatbed.blueGamma, 1.017);
      EXPECT_DOUBLE_EQ(flatbed.negDensityStepSize, 0.0);
      EXPECT_DOUBLE_EQ(negative.redOffset, 1.063);
      EXPECT_DOUBLE_EQ(negative.negDensityStepSize, 0.069);
      EXPECT_EQ(dark.printLinearizeBreakPoint, 47);
      EXPECT_DOUBLE_EQ(dark.maxFlatbedExposureSlope, 125.0);
      // The same digits as in the first dark tuning structure, here through the second one.
      EXPECT_EQ(dark2.slideMatrixSmoothingRange, 43);
      EXPECT_EQ(dark2.adfLinearizeBreakPoint, 0);
      EXPECT_EQ(dark2.adfMatrixSmoothingRange, 0);
      EXPECT_DOUBLE_EQ(gray.matrix[0], 1.072);
      EXPECT_DOUBLE_EQ(gray.gamma, 1.077);
    } else {
      _COLOR_COEFFS profile{};
      // The qualified calls skip the calibrated model's overrides and give the plain profile
      // answer to compare with.
      ASSERT_EQ(base.CKembra::getNegCoeffs(&profile), 0);
      EXPECT_EQ(std::memcmp(&negative, &profile, sizeof profile), 0);
      ASSERT_EQ(base.CKembra::getSlideCoeffs(&profile), 0);
      EXPECT_EQ(std::memcmp(&slide, &profile, sizeof profile), 0);
      _GRAY_MATRIX_COEFFS profileGray{};
      ASSERT_EQ(base.CKembra::getGrayMatrixCoeffs(&profileGray), 0);
      EXPECT_EQ(std::memcmp(&gray, &profileGray, sizeof gray), 0);
    }
  }
  auto* yselle = static_cast<CKembraYselle*>(&Kembra());
  // The last opening was the one with 3.0 as its first number. These helpers still read the
  // block's text although the getters have turned to the profile, so they do not depend on the
  // plausibility check.
  EXPECT_DOUBLE_EQ(yselle->nvramStringToDouble(0), 3.0);
  // Tens digit at position 15, units digit at 31: the same 47 as printLinearizeBreakPoint above.
  EXPECT_EQ(yselle->nvramStringToInt(15, 31), 47);
}

TEST_F(YselleTest, GettersRefuseAClosedDriver) {
  // Creates the driver without initDriver, so it has never been open.
  TScanMacKembra().OpenMacKembra(kYselle, &fDriver);
  double matrix[9] = {7};
  EXPECT_EQ(fDriver->getPrintMatrix(matrix), kNotOpen);
  // A refused getter has to leave the caller's buffer alone, hence the 7 put there first.
  EXPECT_EQ(matrix[0], 7);
  std::uint8_t value = 1;
  // Unlike the matrix getters, this one answers 0 on a closed driver and overwrites the selector
  // with 0.
  EXPECT_EQ(fDriver->getDeEchoFilter(&value), 0);
  EXPECT_EQ(value, 0);

  // Closed after a calibrated opening.
  ASSERT_EQ(OpenWith(SampleNvram(), 2048), 0);
  // Closing has to end the calibrated answers too: the block read by this opening must not be
  // served afterwards.
  ASSERT_EQ(fDriver->closeDriver(), 0);
  EXPECT_EQ(fDriver->getPrintMatrix(matrix), kNotOpen);
  EXPECT_EQ(matrix[0], 7);
}

}  // namespace
