#pragma once
// A photo tone curve built from a table of output densities: row i of the
// table holds three output densities for the input density i x step (more
// contrast, normal, less contrast). Rows below the split are shadows, rows
// at or above it highlights; a shadow and a highlight parameter in -1 ... 1
// blend each part between the normal column and one of the others, a
// density offset shifts the input (exposure), and the four-parameter build
// first undoes a gamma coding of the input.
//
// A build with the parameters of the last one changes nothing and answers
// 0, so the owner can tell whether anything downstream must be rebuilt.
// The table is the owner's constant data; the inverse-gamma curve belongs
// to the map. A map whose entries were refused (size 0) writes nothing.

#include "scanner/pipeline/Ttonemap.h"

#include <cstdint>
#include <memory>

class TphotoTonemap : public Ttonemap {
 public:
  // `entries` entries (the identity), `rows` rows of three densities in
  // `table`, `step` the input density between two rows.
  TphotoTonemap(std::int32_t entries, const double* table, double step, std::int16_t rows,
                std::int16_t split);
  ~TphotoTonemap() override;

  // The blended output density of row `level`.
  double curve(std::int16_t level, double highlight, double shadow) const;
  // The entry a density corresponds to: 10^-density x (entries - 1), held
  // inside the map, truncated.
  std::int32_t counts(double density) const;
  // Rebuilds the map; 0 when the parameters are those of the last build.
  virtual std::int16_t makeMap(double offset, double highlight, double shadow);
  // The same for input coded with gamma `inputGamma`.
  virtual std::int16_t makeMap(double offset, double highlight, double shadow, double inputGamma);
  // This map becomes `source`'s, resampled when the two differ in size.
  void copyMap(const TphotoTonemap& source);

  const double* fCurveTable;
  double fDensityStep;
  std::int16_t fRows;
  std::int16_t fSplit;
  double fLastHighlight = -2.0;
  double fLastShadow = 0.0;
  double fLastOffset = 0.0;
  std::unique_ptr<Ttonemap> fInverseGamma;
  double fLastInputGamma = 0.0;

 private:
  // The segments, the hold below the last row and the hold from the top,
  // each x through `xMap` when there is one.
  void Build(double offset, double highlight, double shadow, const Ttonemap* xMap);
  // Entries first ... last take `value`.
  void Hold(std::int32_t first, std::int32_t last, std::int32_t value);
};
