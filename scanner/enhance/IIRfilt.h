#pragma once
// One recursive edge filter of the sharpness measurement: over a stream of
// samples it runs a band-pass (edge detail) and a low-pass (edge contrast)
// third-order filter on the first differences, in single precision, and
// gathers how the detail compares with the contrast where the contrast is
// strong. A plain object, kept in arrays.

#include <cstdint>

struct IIRfilt {
  static constexpr float kThreshold = 2560.0f;
  static constexpr float kRatioLimit = 1.41421354f;

  float previous = 0;
  float total = 0;  // the sum of the squared ratios gathered
  float threshold = kThreshold;
  float ratioLimit = kRatioLimit;
  std::int32_t countAbove = 0;  // samples whose low-pass response passed the threshold
  std::int32_t countAll = 0;
  float differences[3] = {};  // oldest first
  float bandPass[3] = {};
  float lowPass[3] = {};

  // Starts over on seven samples; no statistics.
  void init(std::uint16_t s0, std::uint16_t s1, std::uint16_t s2, std::uint16_t s3,
            std::uint16_t s4, std::uint16_t s5, std::uint16_t s6);
  // One sample on: |band-pass| and |low-pass|.
  void next(float x, float& band, float& low);
  // `next` and the statistics.
  void accumulate(std::uint16_t x);

  static float BandPass(float u0, const float* u, const float* a);
  static float LowPass(float u0, const float* u, const float* c);
};
