#pragma once
// The peak growing the profile statistics share.

#include <cstdint>

namespace orv::zoning::engine {

// Grows the peaks of s over [lo, hi): a position no lower than its
// neighbours that `starts` a peak absorbs, left and right, the positions
// down to 0.35 of the peak's (growing) height; `kept` gets each peak's
// [L, R). `marks` (hi entries) holds the absorbed positions.
template <class Starts, class Kept>
void GrowProfilePeaks(const double* s, std::int32_t lo, std::int32_t hi, bool* marks, Starts starts,
                      Kept kept) {
  std::int32_t k = lo;
  while (k < hi) {
    const bool candidate = (k - 1 < lo || s[k] >= s[k - 1]) && (k + 1 >= hi || s[k] >= s[k + 1]);
    if (!candidate || !starts(k)) {
      ++k;
      continue;
    }
    double top = s[k], cutoff = 0.35 * top;
    std::int32_t left = k;
    for (std::int32_t j = k - 1; j >= lo && !marks[j] && s[j] >= cutoff; --j) {
      marks[j] = true;
      left = j;
      if (s[j] > top) {
        top = s[j];
        cutoff = 0.35 * top;
      }
    }
    std::int32_t right = k + 1;
    for (std::int32_t j = k + 1; j < hi && s[j] >= cutoff && !marks[j]; ++j) {
      marks[j] = true;
      right = j + 1;
      if (s[j] > top) {
        top = s[j];
        cutoff = 0.35 * top;
      }
    }
    kept(left, right);
    k = right + 1;
    while (lo < k && k < hi && s[k] <= s[k - 1] + 1e-6) ++k;
  }
}

}  // namespace orv::zoning::engine
