/*
 * Runs two third-order recursive filters over the differences between successive samples and sums
 * their squared ratio where the low-pass response is strong. Seven samples prime the histories,
 * then each further sample computes both outputs before it is shifted in, since the formulas
 * expect the histories to end at the sample before.
 */
#include "scanner/enhance/IIRfilt.h"

#include <cmath>
#include <initializer_list>

namespace {

// Drops the oldest entry and appends v.
void Shift(float* history, float v) {
  history[0] = history[1];
  history[1] = history[2];
  history[2] = v;
}

}  // namespace

// The histories hold u3, u2, u1 (and a3 ..., c3 ...), oldest first.
float IIRfilt::BandPass(float u0, const float* u, const float* a) {
  return 0.0317f * (u0 - u[0]) - 0.0951f * (u[2] - u[1]) -
         (0.1978f * a[0] + 0.9104f * a[1] + 1.459f * a[2]);
}

float IIRfilt::LowPass(float u0, const float* u, const float* c) {
  // A steady input passes almost unchanged: the input weights add up to 0.0232 and so does 1 -
  // 0.5321 + 1.9294 - 2.3741.
  return 0.0028982f * (u0 + u[0]) + 0.0086946f * (u[2] + u[1]) -
         (-0.5321f * c[0] + 1.9294f * c[1] - 2.3741f * c[2]);
}

void IIRfilt::init(std::uint16_t s0, std::uint16_t s1, std::uint16_t s2, std::uint16_t s3,
                   std::uint16_t s4, std::uint16_t s5, std::uint16_t s6) {
  const float s[7] = {float(s0), float(s1), float(s2), float(s3), float(s4), float(s5), float(s6)};
  float bandInputs[3] = {};
  float lowInputs[3] = {};
  for (float* h : {bandPass, lowPass, differences}) h[0] = h[1] = h[2] = 0;
  for (int i = 1; i < 7; ++i) {
    const float u = s[i - 1] - s[i];
    // The low-pass filter sees only the last three differences.
    const float lowInput = i >= 4 ? u : 0.0f;
    const float a0 = BandPass(u, bandInputs, bandPass);
    const float c0 = LowPass(lowInput, lowInputs, lowPass);
    Shift(bandInputs, u);
    Shift(lowInputs, lowInput);
    Shift(bandPass, a0);
    Shift(lowPass, c0);
  }
  // Both input histories now hold the same last three differences, so one array serves both
  // filters from here on.
  for (int i = 0; i < 3; ++i) differences[i] = bandInputs[i];
  previous = s[6];
}

void IIRfilt::next(float x, float& band, float& low) {
  const float u0 = previous - x;
  const float a0 = BandPass(u0, differences, bandPass);
  const float c0 = LowPass(u0, differences, lowPass);
  Shift(differences, u0);
  Shift(bandPass, a0);
  Shift(lowPass, c0);
  previous = x;
  band = std::fabs(a0);
  low = std::fabs(c0);
}

void IIRfilt::accumulate(std::uint16_t x) {
  float band = 0;
  float low = 0;
  next(float(x), band, low);
  ++countAll;
  if (low > threshold) {
    ++countAbove;
    // The cap is the default limit squared: with low at 3000, a band of 3000 adds 1 and a band of
    // 6000 adds 2.
    total += band < low * ratioLimit ? (band * band) / (low * low) : 2.0f;
  }
}
