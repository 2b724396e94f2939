#pragma once
// The matrices some models load into the device before a scan: the five
// dither matrices (8 x 8 unsigned 32-bit values, 256 bytes little-endian,
// row by row) and the convolution kernel.

#include <array>
#include <cstdint>

namespace orv::scandevice::models {

using DitherMatrixBytes = std::array<std::uint8_t, 256>;

// The 8 x 8 index matrix, row by row.
extern const std::array<std::uint8_t, 64> kDitherIndex;

// Matrix D`which` (0 to 4) as the bundle takes it.
DitherMatrixBytes DitherMatrix(int which);
// The matrix a dither threshold chooses: up to 125 D0, to 150 D1, to 175
// D2, to 200 D3, above D4.
int DitherMatrixForThreshold(std::int32_t threshold);

struct ConvolutionKernel {
  std::int8_t kernel[9];  // three rows of three
  std::uint8_t scale;
};
// The sharpening kernel for high-resolution scans, else the identity.
ConvolutionKernel ConvolutionKernelFor(bool highResolution);

}  // namespace orv::scandevice::models
