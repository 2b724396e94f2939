#pragma once
// The directional rebuild of one defect pixel, shared by the software and
// the infrared dust removal: the mean of the counting pixels of the window,
// or, where the window's gradients agree on an edge, the counting pixels
// along that edge weighted by their distance.

#include <cmath>
#include <cstdint>

namespace dust {

inline int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The pixel (y, x)'s new samples over the window of offsets -half ... half.
// `sample(y, x, s)` reads a sample, `counts(y, x)` says whether a pixel
// counts, `defect(y, x)` whether it is a defect (its gradient is not taken
// beside one); `g` is the sample whose gradients are measured, `step` the
// grey step. False (value untouched) when no pixel of the window counts.
template <class Sample, class Counts, class Defect>
bool DirectionalRebuild(std::int32_t y, std::int32_t x, std::int32_t half, std::int32_t samples,
                        std::int32_t g, double step, Sample sample, Counts counts, Defect defect,
                        double* value) {
  double sums[3] = {0, 0, 0};
  double weight = 0, gradient = 0, sv = 0, sh = 0, signs = 0;
  for (std::int32_t r = -half; r <= half; ++r) {
    for (std::int32_t c = -half; c <= half; ++c) {
      const std::int32_t py = y + r, px = x + c;
      if (!counts(py, px)) continue;
      for (std::int32_t s = 0; s < samples; ++s) sums[s] += sample(py, px, s);
      weight += 1;
      if (defect(py - 1, px) || defect(py, px - 1)) continue;
      const double gv = sample(py, px, g) - sample(py - 1, px, g);
      const double gh = sample(py, px, g) - sample(py, px - 1, g);
      const double m = std::sqrt(gv * gv + gh * gh);
      const double gw = m < 3 * step ? 0 : (m > 30 * step ? 1 : (m - 3 * step) / (27 * step));
      gradient += gw;
      if (m > 0) {
        sv += std::fabs(gv) * gw / m;
        sh += std::fabs(gh) * gw / m;
        signs += Sign(gh) * Sign(gv) * gw;
      }
    }
  }
  if (weight == 0) return false;
  for (std::int32_t s = 0; s < samples; ++s) value[s] = sums[s] / weight;
  if (gradient < 2.0) return true;
  const double gvm = sv / gradient, ghm = sh / gradient;
  const double sign = signs >= 0 ? 1 : -1;
  const bool rows = ghm > gvm;
  if (!rows && !(gvm > 0)) return true;
  const double t = rows ? -sign * gvm / ghm : -sign * ghm / gvm;
  double line[3] = {0, 0, 0};
  double lineWeight = 0;
  for (std::int32_t i = -half; i <= half; ++i) {
    const auto j = static_cast<std::int32_t>(i * t);
    const std::int32_t r = rows ? i : j, c = rows ? j : i;
    if (!counts(y + r, x + c)) continue;
    const double e = std::exp(std::sqrt(double(r * r + c * c)) / (-1.4142135623730951 * half));
    for (std::int32_t s = 0; s < samples; ++s) line[s] += sample(y + r, x + c, s) * e;
    lineWeight += e;
  }
  if (lineWeight > 1e-5) {
    for (std::int32_t s = 0; s < samples; ++s) value[s] = line[s] / lineWeight;
  }
  return true;
}

}  // namespace dust
