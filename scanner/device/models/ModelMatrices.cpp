/*
 * Computes the dither matrices and the convolution kernel from small constant tables. A dither
 * threshold is first turned into a matrix number, and that number then selects how each cell of
 * the shared index matrix becomes a value.
 */
#include "scanner/device/models/ModelMatrices.h"

namespace orv::scandevice::models {

// Holds each number from 0 to 63 once. They index the 64-entry tables below, so a larger one would
// read past them.
const std::array<std::uint8_t, 64> kDitherIndex = {
    0,  48, 12, 60, 3,  51, 15, 63,  //
    32, 16, 44, 28, 35, 19, 47, 31,  //
    8,  56, 4,  52, 11, 59, 7,  55,  //
    40, 24, 36, 20, 43, 27, 39, 23,  //
    2,  50, 14, 62, 1,  49, 13, 61,  //
    34, 18, 46, 30, 33, 17, 45, 29,  //
    10, 58, 6,  54, 9,  57, 5,  53,  //
    42, 26, 38, 22, 41, 25, 37, 21,
};

namespace {

constexpr std::array<std::uint8_t, 64> kD0 = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,   1,   2,   2,   3,   3,
    4,   5,   6,   7,   8,   9,   10,  12,  13,  15,  17,  19,  21,  23,  26,  29,
    32,  35,  38,  41,  45,  49,  53,  58,  62,  67,  72,  77,  83,  89,  95,  101,
    108, 115, 122, 130, 138, 146, 154, 163, 172, 182, 191, 190, 190, 190, 190, 190};
constexpr std::array<std::uint8_t, 64> kD4 = {
    0,   0,   1,   2,   3,   4,   5,   6,   8,   10,  12,  14,  16,  18,  20,  23,
    25,  28,  31,  34,  37,  40,  43,  47,  50,  54,  57,  61,  65,  69,  73,  77,
    81,  85,  89,  94,  98,  103, 108, 112, 117, 122, 127, 132, 137, 143, 148, 153,
    159, 164, 170, 176, 182, 187, 193, 199, 205, 212, 218, 224, 230, 230, 230, 230};

// Matrices 0 and 4 come from tables, the others are multiples of the index: matrix 1 doubles it,
// so 48 becomes 96, and matrix 3 reaches 4 x 63 = 252.
std::uint32_t Entry(int which, std::uint8_t k) {
  switch (which) {
    case 0:
      return kD0[k];
    case 4:
      return kD4[k];
    default:
      return std::uint32_t{k} * static_cast<std::uint32_t>(which + 1);
  }
}

}  // namespace

DitherMatrixBytes DitherMatrix(int which) {
  DitherMatrixBytes bytes{};
  for (std::size_t i = 0; i < kDitherIndex.size(); ++i) {
    const std::uint32_t value = Entry(which, kDitherIndex[i]);
    // Shifting writes the low byte first whatever the host's byte order: 96 becomes 96, 0, 0, 0.
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
  return bytes;
}

int DitherMatrixForThreshold(std::int32_t threshold) {
  if (threshold <= 125) return 0;
  if (threshold <= 150) return 1;
  if (threshold <= 175) return 2;
  if (threshold <= 200) return 3;
  return 4;
}

// In both kernels the coefficients add up to the scale, -1 + 1 + 4 + 1 - 1 = 4 and 1 for the
// identity, so change them together.
ConvolutionKernel ConvolutionKernelFor(bool highResolution) {
  if (highResolution) return {{0, 0, -1, 1, 4, 1, -1, 0, 0}, 4};
  return {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1};
}

}  // namespace orv::scandevice::models
