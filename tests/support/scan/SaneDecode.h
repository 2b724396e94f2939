#pragma once
// The SANE driver bundle's gamma decode written out on its own, for the
// tests that compare its samples with scanimage's: the base table (the sRGB
// curve E every 16 entries), a
// table's value at a linear value, the linear value of a SANE sample, and
// a SANE sample through a table at 8 and 16 bits.

#include "scanner/pipeline/Ttonemap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orv_sane_test {

// The base table: the sRGB curve E every 16 entries.
inline const std::vector<std::uint16_t>& BaseTable() {
  static const std::vector<std::uint16_t> table = [] {
    Ttonemap curve(65536, kGammaFormulaPlain);
    curve.sRGBgamma();
    std::vector<std::uint16_t> t(4096);
    for (int k = 0; k < 4096; ++k) t[static_cast<std::size_t>(k)] = curve[16 * k];
    return t;
  }();
  return table;
}

// A table's value at linear value L (16 bits), interpolated.
inline int TableAt(const std::vector<std::uint16_t>& t, int L) {
  const int i = L / 16, f = L % 16;
  const int here = t[static_cast<std::size_t>(i)];
  const int next =
      i < 4095 ? t[static_cast<std::size_t>(i) + 1] : std::clamp(2 * here - int{t[4094]}, 0, 65535);
  return static_cast<int>(std::floor(here + (next - here) * f / 16.0 + 0.5));
}

// linear(S): the least L whose base value is nearest S (a binary search
// over the rising base curve).
inline int Linear(int s) {
  static const std::vector<int> curve = [] {
    std::vector<int> c(65536);
    for (int L = 0; L < 65536; ++L) c[static_cast<std::size_t>(L)] = TableAt(BaseTable(), L);
    return c;
  }();
  auto above = std::lower_bound(curve.begin(), curve.end(), s);
  auto best = above == curve.end() ? above - 1 : above;
  if (above != curve.begin() && (above == curve.end() || s - *(above - 1) <= *above - s))
    best = above - 1;
  best = std::lower_bound(curve.begin(), curve.end(), *best);  // the first of its run
  return static_cast<int>(best - curve.begin());
}

inline int Map8(const std::vector<std::uint16_t>& t, int s) {
  return t[static_cast<std::size_t>(std::min(4095, (Linear(257 * s) + 8) / 16))] >> 8;
}
inline int Map16(const std::vector<std::uint16_t>& t, int s) { return TableAt(t, Linear(s)); }

}  // namespace orv_sane_test
