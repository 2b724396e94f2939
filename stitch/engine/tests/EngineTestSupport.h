#pragma once
// Random images and the sample types of the engine's typed tests.

#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace orv::stitch {

using SampleTypes = ::testing::Types<unsigned char, unsigned short>;

template <typename T>
constexpr int kMax = sizeof(T) == 2 ? 65535 : 255;

template <typename T>
std::vector<T> RandomSamples(std::size_t n, std::uint32_t seed, int low = 0, int high = kMax<T>) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> u(low, high);
  std::vector<T> v(n);
  for (T& s : v) s = static_cast<T>(u(rng));
  return v;
}

// The bits per sample of a sample type.
constexpr int Bits(std::size_t bytesPerSample) { return bytesPerSample == 2 ? 16 : 8; }

template <typename T>
test::Image<T> RandomImage(int w, int h, int ch, std::uint32_t seed) {
  return test::Image<T>{w, h, ch, RandomSamples<T>(static_cast<std::size_t>(w) * h * ch, seed)};
}

// Image sizes of the harnesses: 1 to 9, and a few hundred, odd and even.
inline const std::vector<std::pair<int, int>>& HarnessSizes() {
  static const std::vector<std::pair<int, int>> sizes = {
      {1, 1}, {2, 1}, {1, 3}, {3, 3}, {4, 4},     {5, 3},     {6, 7},
      {7, 9}, {8, 2}, {9, 9}, {9, 4}, {301, 200}, {200, 257}, {256, 256}};
  return sizes;
}

}  // namespace orv::stitch
