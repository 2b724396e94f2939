// Any bytes as a scanner's calibration text, through every reader.
#include "scanner/device/models/NvramCalibration.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

using namespace orv::scandevice::models;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NvramText text = {};
  std::memcpy(text, data, size < kNvramTextSize ? size : kNvramTextSize);
  volatile double sink = 0;
  sink = sink + NvramCalibrationValid(text);
  double values[18];
  for (const NvramBlock block : {NvramBlock::kPrintMatrix, NvramBlock::kSlideMatrix,
                                 NvramBlock::kNeg3x3Matrix, NvramBlock::kNeg6x3Matrix}) {
    ReadNvramValues(text, block, values);
    sink = sink + values[0];
  }
  _COLOR_COEFFS coeffs{};
  for (const NvramBlock block :
       {NvramBlock::kFlatbedCoeffs, NvramBlock::kSlideCoeffs, NvramBlock::kNegCoeffs}) {
    ReadNvramCoeffs(text, block, &coeffs);
    sink = sink + coeffs.negDensityStepSize;
  }
  _DARK_TUNING_COEFFS dark{};
  ReadNvramDarkTuning(text, &dark);
  _GRAY_MATRIX_COEFFS gray{};
  ReadNvramGray(text, &gray);
  if (size >= 2) sink = sink + NvramNumber(text, data[0] | data[1] << 8);
  return 0;
}
