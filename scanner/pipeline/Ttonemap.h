#pragma once
// The tone curve of the scan pipeline: a table of n unsigned 16-bit entries
// mapping an input sample (the index) to an output sample, every entry in
// 0 ... n - 1, with the curve algebra the stages need: identity, gamma
// curves (with or without a linear toe), the sRGB curve and two scanner
// curves, straight segments in 17.15 fixed point, range conversion,
// scaling, composition, resampling and inversion.
//
// A curve is a plain value owned by whoever creates it. When its entries
// cannot be allocated its size is 0 and every operation leaves it as it is.
// Not thread-safe; stages use their curves on the main thread.

#include <cstdint>

// The kind of a curve.
enum GAMMA_FORMULA : std::int32_t {
  kGammaFormulaToe = 0,        // any value but 1 to 5: gamma with a linear toe
  kGammaFormulaPlain = 1,      // no toe, segments of n/256 entries (every stage's default)
  kGammaFormulaPlainFine = 2,  // no toe, segments of 2 entries, the first two exact
  kGammaFormulaSRGB = 3,       // the sRGB curve; gamma(double) leaves it alone
  kGammaFormulaAiO = 4,        // the all-in-one scanner curve
  kGammaFormulaScanner = 5,    // the scanner-family curve
};

class Ttonemap {
 public:
  // n entries; kinds 3 to 5 build their curve, any other the identity.
  Ttonemap(std::int32_t n, GAMMA_FORMULA kind);
  Ttonemap(const Ttonemap&) = delete;
  virtual ~Ttonemap();

  // The gamma curve g (see the class comment of the source for the steps).
  virtual void gamma(double g);
  // The plain gamma curve g with its dark end straightened so that its
  // slope from the origin does not exceed `maxSlope`.
  virtual void gamma(double g, double maxSlope);
  // The output gamma g applied on top of the curve.
  virtual void applyGamma(double g);
  // Straight segments through `count` (x, y) pairs, flat before the first
  // and after the last.
  virtual void piecewiseLinear(const std::uint16_t* points, std::int16_t count);

  void identity();
  void zero();
  void sRGBgamma();
  void aioToneCurve();
  void svToneCurve();
  // Flat at 0 up to `low`, rising to the top at `high`, flat at the top.
  void line(std::int32_t low, std::int32_t high);
  // The straight segment from (x0, y0) to (x1, y1) in 17.15 fixed point;
  // values clamped to the top (clip) or to 65535. Indices outside the
  // table are not written.
  void interpolate(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   std::uint8_t clip);
  // Every entry mapped from lo ... hi onto newLo ... newHi; returns n.
  std::int32_t stretch(std::int32_t lo, std::int32_t hi, std::int32_t newLo, std::int32_t newHi);

  Ttonemap& operator*=(const double& factor);
  // Composition: this curve first, then `other`.
  Ttonemap& operator*=(const Ttonemap& other);
  // A copy, or `other` resampled to this curve's size.
  Ttonemap& operator=(const Ttonemap& other);
  bool operator!=(const Ttonemap& other) const;

  // The input whose output is `v`.
  std::uint16_t inverse(std::uint16_t v);
  // This curve becomes the inverse of `other` (of the same size).
  void inverse(Ttonemap& other);
  bool testMonotonic();
  std::uint16_t binSearchLookup(std::uint16_t v) const;

  // Linear conversion of v from lo ... hi onto newLo ... newHi, clamped,
  // exact halves rounding toward zero; newHi when lo = hi.
  static std::int32_t convRange(std::int32_t v, std::int32_t lo, std::int32_t hi,
                                std::int32_t newLo, std::int32_t newHi);
  static std::uint16_t convRange(std::uint16_t v, std::uint16_t lo, std::uint16_t hi,
                                 std::uint16_t newLo, std::uint16_t newHi);
  // The scanner curve's dark end at `index` (in 16-bit units).
  static std::int32_t straightenDarkCurve(std::int32_t index, std::int32_t entry);

  std::int32_t size() const { return fSize; }
  const std::uint16_t* entries() const { return fEntries; }
  std::uint16_t operator[](std::int32_t i) const { return fEntries[i]; }
  GAMMA_FORMULA kind() const { return fKind; }
  double gammaValue() const { return fGamma; }
  bool isFormula() const { return fFormula; }
  bool isIdentity() const { return fIdentity; }
  bool isMonotonic() const { return fMonotonic; }
  bool isCheckPending() const { return fCheckPending; }

 private:
  void Edited();
  void PowerCurve(double knee, double slope, double gain, double offset);
  bool EveryEntryIsItsIndex() const;
  std::int32_t Top() const { return fSize - 1; }

  std::int32_t fSize = 0;
  std::uint16_t* fEntries = nullptr;
  GAMMA_FORMULA fKind;
  bool fFormula = false;     // the entries are the curve of the kind and gamma value
  bool fGammaBuilt = false;  // ... built by gamma(double)
  bool fIdentity = false;
  double fGamma = 1.0;
  bool fMonotonic = false;  // valid while the check is not pending
  bool fCheckPending = false;
};
