// The dither matrices (the index matrix is the transposed 8 x 8 Bayer
// matrix, D1 to D3 its multiples, D0 and D4 their tables, little-endian
// words), the threshold's choice at each bound, and the convolution
// kernels.
#include <gtest/gtest.h>

#include "scanner/device/models/ModelMatrices.h"

#include <cstring>

namespace {

using namespace orv::scandevice::models;

std::uint32_t Word(const DitherMatrixBytes& m, int position) {
  return m[position * 4] | m[position * 4 + 1] << 8 | m[position * 4 + 2] << 16 |
         std::uint32_t{m[position * 4 + 3]} << 24;
}

// The Bayer matrix of size n by its recursion.
int Bayer(int n, int row, int column) {
  if (n == 1) return 0;
  const int half = n / 2;
  static const int kQuadrant[2][2] = {{0, 2}, {3, 1}};
  return 4 * Bayer(half, row % half, column % half) + kQuadrant[row / half][column / half];
}

TEST(ModelMatrices, TheDitherMatrices) {
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column)
      EXPECT_EQ(kDitherIndex[row * 8 + column], Bayer(8, column, row)) << row << "," << column;
  }
  const DitherMatrixBytes d[5] = {DitherMatrix(0), DitherMatrix(1), DitherMatrix(2),
                                  DitherMatrix(3), DitherMatrix(4)};
  for (int position = 0; position < 64; ++position) {
    const std::uint32_t k = kDitherIndex[position];
    EXPECT_EQ(Word(d[1], position), 2 * k);
    EXPECT_EQ(Word(d[2], position), 3 * k);
    EXPECT_EQ(Word(d[3], position), 4 * k);
  }
  // k at positions 0, 1, 7, 9 and 58: 0, 48, 63, 16 and 38
  struct Row {
    int position;
    std::uint32_t d0, d4;
  };
  for (const Row& row :
       {Row{0, 0, 0}, Row{1, 108, 159}, Row{7, 190, 230}, Row{9, 4, 25}, Row{58, 53, 108}}) {
    EXPECT_EQ(Word(d[0], row.position), row.d0) << row.position;
    EXPECT_EQ(Word(d[4], row.position), row.d4) << row.position;
  }
  const std::uint8_t d3At7[4] = {252, 0, 0, 0};  // 4 x 63, low byte first
  EXPECT_EQ(std::memcmp(d[3].data() + 28, d3At7, 4), 0);
}

TEST(ModelMatrices, TheThresholdChoosesAMatrix) {
  struct Row {
    std::int32_t threshold;
    int matrix;
  };
  for (const Row& row : {Row{0, 0}, Row{125, 0}, Row{126, 1}, Row{150, 1}, Row{151, 2}, Row{160, 2},
                         Row{175, 2}, Row{176, 3}, Row{200, 3}, Row{201, 4}, Row{255, 4}}) {
    EXPECT_EQ(DitherMatrixForThreshold(row.threshold), row.matrix) << row.threshold;
  }
}

TEST(ModelMatrices, TheConvolutionKernels) {
  const ConvolutionKernel sharp = ConvolutionKernelFor(true);
  const std::int8_t sharpKernel[9] = {0, 0, -1, 1, 4, 1, -1, 0, 0};
  EXPECT_EQ(std::memcmp(sharp.kernel, sharpKernel, 9), 0);
  EXPECT_EQ(sharp.scale, 4);
  const ConvolutionKernel identity = ConvolutionKernelFor(false);
  const std::int8_t identityKernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(identity.kernel, identityKernel, 9), 0);
  EXPECT_EQ(identity.scale, 1);
}

}  // namespace
