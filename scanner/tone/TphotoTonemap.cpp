/*
 * Builds a tone map from a table of density curves, three columns to a row, and converts finished
 * maps between sizes. Both makeMap overloads compare their settings with the last ones used and go
 * on to Build only after a change. Build blends the columns through curve, turns densities into
 * table positions with counts, and joins neighbouring rows by interpolation. The overload with an
 * input gamma also passes the positions through an inverse gamma map kept between calls.
 */
#include "scanner/tone/TphotoTonemap.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <cmath>
#include <new>

TphotoTonemap::TphotoTonemap(std::int32_t entries, const double* table, double step,
                             std::int16_t rows, std::int16_t split)
    : Ttonemap(entries, kGammaFormulaPlain),
      fCurveTable(table),
      fDensityStep(step),
      fRows(rows),
      fSplit(split) {}

TphotoTonemap::~TphotoTonemap() = default;

double TphotoTonemap::curve(std::int16_t level, double highlight, double shadow) const {
  const double h = std::clamp(highlight, -1.0, 1.0);
  const double s = std::clamp(shadow, -1.0, 1.0);
  const double* row = fCurveTable + std::int32_t(level) * 3;
  // Rows below the split follow the shadow setting alone, the others the highlight, with opposite
  // signs leading to the same outer column. A shadow of 0.5 gives half of column 2 and half of
  // column 1; a highlight of 0.5 mixes in column 0 instead.
  if (level < fSplit)
    return s >= 0 ? s * row[2] + (1 - s) * row[1] : -s * row[0] + (1 + s) * row[1];
  return h >= 0 ? h * row[0] + (1 - h) * row[1] : -h * row[2] + (1 + h) * row[1];
}

std::int32_t TphotoTonemap::counts(double density) const {
  // Density is a negative base-ten logarithm: with 65536 entries, density 1 gives 6553.5, cut to
  // 6553. Negative densities would pass the top and are held at the last entry; NaN fails the
  // comparison below and gives 0.
  const double v = std::pow(10.0, -density) * (size() - 1);
  if (!(v >= 0)) return 0;
  if (v >= size()) return size() - 1;
  return static_cast<std::int32_t>(v);
}

void TphotoTonemap::Hold(std::int32_t first, std::int32_t last, std::int32_t value) {
  if (first <= last) interpolate(first, value, last, value, 1);
}

void TphotoTonemap::Build(double offset, double highlight, double shadow, const Ttonemap* xMap) {
  if (size() <= 0 || fCurveTable == nullptr || fRows < 1) return;
  auto x = [&](double density) {
    const std::int32_t i = counts(density);
    return xMap != nullptr ? std::int32_t((*xMap)[i]) : i;
  };
  for (std::int16_t i = 0; i + 1 < fRows; ++i) {
    interpolate(x(i * fDensityStep - offset), counts(curve(i, highlight, shadow)),
                x((i + 1) * fDensityStep - offset),
                counts(curve(std::int16_t(i + 1), highlight, shadow)), 1);
  }
  // With a positive step the last row is the densest and lands lowest, so entries beneath it
  // repeat its value, and those above the first row's position repeat that row's.
  const std::int32_t n = x((fRows - 1) * fDensityStep - offset);
  Hold(0, n, (*this)[n]);
  const std::int32_t m = x(-offset);
  Hold(m, size() - 1, (*this)[m]);
}

std::int16_t TphotoTonemap::makeMap(double offset, double highlight, double shadow) {
  if (highlight == fLastHighlight && shadow == fLastShadow && offset == fLastOffset) return 0;
  fLastHighlight = highlight;
  fLastShadow = shadow;
  fLastOffset = offset;
  Build(offset, highlight, shadow, nullptr);
  return 1;
}

std::int16_t TphotoTonemap::makeMap(double offset, double highlight, double shadow,
                                    double inputGamma) {
  if (highlight == fLastHighlight && shadow == fLastShadow && offset == fLastOffset &&
      inputGamma == fLastInputGamma) {
    return 0;
  }
  if (fInverseGamma == nullptr && orv::carbon::MayAllocate(std::int64_t(size()) * 2)) {
    fInverseGamma.reset(new (std::nothrow) Ttonemap(size(), kGammaFormulaPlain));
  }
  if (fInverseGamma == nullptr || fInverseGamma->size() != size()) {
    // No inverse curve: nothing is built, and the next build tries again.
    fInverseGamma.reset();
    return 0;
  }
  // Stored only once the inverse map exists, so a failed allocation cannot make the next call look
  // unchanged.
  fLastHighlight = highlight;
  fLastShadow = shadow;
  fLastOffset = offset;
  if (inputGamma != fLastInputGamma) {
    fInverseGamma->gamma(inputGamma);
    fInverseGamma->inverse(*fInverseGamma);
    fLastInputGamma = inputGamma;
  }
  Build(offset, highlight, shadow, fInverseGamma.get());
  return 1;
}

void TphotoTonemap::copyMap(const TphotoTonemap& source) {
  const std::int32_t n = size(), m = source.size();
  if (n <= 0 || m <= 0) return;
  if (m == n) {
    Ttonemap::operator=(source);
    // Rewriting one entry with its own value marks the map as edited.
    Hold(0, 0, (*this)[0]);
    return;
  }
  auto toThis = [&](std::int32_t v) { return Ttonemap::convRange(v, 0, m, 0, n); };
  std::int32_t last = 0;
  if (m < n) {
    for (std::int32_t i = 0; i + 1 < m; ++i) {
      interpolate(toThis(i), toThis(source[i]), toThis(i + 1), toThis(source[i + 1]), 1);
    }
    last = std::min(toThis(m - 1), n - 1);
  } else {
    for (std::int32_t i = 0; i + 1 < n; ++i) {
      const std::int32_t from = std::min(Ttonemap::convRange(i, 0, n, 0, m), m - 1);
      Hold(i, i, toThis(source[from]));
    }
    // The loop stops after entry n - 2, so with 256 entries the last one, 255, repeats entry 254.
    last = n - 2;
  }
  // The entries past the last converted one hold its value.
  if (last >= 0) Hold(last, n - 1, (*this)[last]);
}
