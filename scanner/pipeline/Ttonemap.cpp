/*
 * Builds, edits, combines and inverts tone tables whose entries are 16-bit outputs indexed by
 * input. Most straight pieces go through interpolate, which marks the table as edited; a builder
 * that knows more about its result must therefore set the state flags after its last segment.
 * Those flags let later calls skip work: a known identity is not rebuilt, a repeated gamma value
 * returns at once, and a monotonic table is inverted by binary search. Changes that may break the
 * order leave a check pending, which the inverse lookup settles when it first needs the answer.
 */
#include "scanner/pipeline/Ttonemap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Adds 0.5 and truncates toward zero.
std::int64_t Round(double v) { return static_cast<std::int64_t>(v + 0.5); }

}  // namespace

Ttonemap::Ttonemap(std::int32_t n, GAMMA_FORMULA kind) : fKind(kind) {
  if (n > 0) fEntries = new (std::nothrow) std::uint16_t[std::size_t(n)];
  // A count of zero or less, or a failed allocation, gives size 0, and the loops over the table
  // then do nothing.
  fSize = fEntries != nullptr ? n : 0;
  switch (kind) {
    case kGammaFormulaSRGB:
      sRGBgamma();
      break;
    case kGammaFormulaAiO:
      aioToneCurve();
      break;
    case kGammaFormulaScanner:
      svToneCurve();
      break;
    default:
      fGamma = 1.0;
      identity();
      break;
  }
}

Ttonemap::~Ttonemap() { delete[] fEntries; }

// Drops everything known about the table. Monotonicity is not tested here, because a curve made of
// many segments would then be scanned once per segment.
void Ttonemap::Edited() {
  fCheckPending = true;
  fIdentity = false;
  fMonotonic = false;
  fFormula = false;
  fGammaBuilt = false;
}

bool Ttonemap::EveryEntryIsItsIndex() const {
  for (std::int32_t i = 0; i < fSize; ++i) {
    if (fEntries[i] != i) return false;
  }
  return true;
}

void Ttonemap::identity() {
  // Trusts the flag without looking at the entries, so code that changes entries has to clear
  // fIdentity.
  if (fSize <= 0 || fIdentity) return;
  for (std::int32_t i = 0; i < fSize; ++i) fEntries[i] = static_cast<std::uint16_t>(i);
  fIdentity = true;
  fMonotonic = true;
  fCheckPending = false;
  fFormula = false;
  fGammaBuilt = false;
}

void Ttonemap::zero() {
  if (fSize > 0) std::memset(fEntries, 0, std::size_t(fSize) * sizeof *fEntries);
  fMonotonic = true;
  fIdentity = false;
  fCheckPending = false;
  fFormula = false;
  fGammaBuilt = false;
}

// The curves of the sRGB kind: linear up to `knee`, then a 1/2.4 power
// with the given gain and offset, never above the top.
void Ttonemap::PowerCurve(double knee, double slope, double gain, double offset) {
  // The index is scaled to 0 ... 1, and a one-entry table, whose top is 0, avoids the division.
  // Below the knee the scale cancels out: with 65536 entries and slope 12.92, index 100 gives
  // 1292.
  const double e = Top();
  for (std::int32_t i = 0; i < fSize; ++i) {
    const double x = e > 0 ? i / e : 0;
    const double y =
        x <= knee ? x * slope * e : std::min(e, (gain * std::pow(x, 1 / 2.4) - offset) * e);
    fEntries[i] = static_cast<std::uint16_t>(Round(y));
  }
  fFormula = true;
  // Keeps gamma(double) from taking its shortcut: fGamma may already hold the requested value
  // although the entries are not a gamma curve.
  fGammaBuilt = false;
  fCheckPending = false;
  fMonotonic = true;
}

void Ttonemap::sRGBgamma() {
  PowerCurve(0.00304, 12.92, 1.055, 0.055);
  fIdentity = false;
  fGamma = 2.2;
}

void Ttonemap::aioToneCurve() { PowerCurve(0.007063, 6.967735, 1.08, 0.08); }

// Five straight pieces with rising offsets that nearly meet: index 1132 gives 5008 and index 1133,
// on the next piece, gives 5012. Above 7490 the caller's entry is returned unchanged.
std::int32_t Ttonemap::straightenDarkCurve(std::int32_t index, std::int32_t entry) {
  if (index <= 1132) return std::int32_t(Round(4.424 * index));
  if (index <= 2366) return std::int32_t(Round(4.0406 * index + 434));
  if (index <= 3767) return std::int32_t(Round(3.5726 * index + 1542));
  if (index <= 5451) return std::int32_t(Round(2.968 * index + 3821));
  if (index <= 7490) return std::int32_t(Round(2.158 * index + 8237));
  return entry;
}

void Ttonemap::svToneCurve() {
  // The sRGB entries must be in place first, because every index above 7490 keeps its own.
  sRGBgamma();
  for (std::int32_t i = 0; i < fSize; ++i) {
    // Meant for 65536 entries; a smaller table keeps its entries in range.
    fEntries[i] = static_cast<std::uint16_t>(std::min(straightenDarkCurve(i, fEntries[i]), Top()));
  }
  fFormula = true;
  fCheckPending = false;
  fMonotonic = true;
  fIdentity = false;
}

void Ttonemap::interpolate(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::uint8_t clip) {
  if (fSize <= 0) return;
  const std::int32_t top = Top();
  // A segment of no width sets one entry to y0; it would otherwise divide by zero below. This case
  // clamps to the top whatever `clip` says.
  if (x0 == x1) {
    if (x0 >= 0 && x0 <= top) fEntries[x0] = static_cast<std::uint16_t>(std::clamp(y0, 0, top));
  } else {
    // Ordering the ends by x keeps the divisor positive and lets the loop run upward.
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const std::int64_t limit = clip != 0 ? top : 65535;
    const std::int32_t first = std::max(x0, 0);
    const std::int32_t last = std::min(x1, top);
    if (y0 == y1) {
      const auto value = static_cast<std::uint16_t>(std::clamp<std::int64_t>(y0, 0, limit));
      for (std::int32_t i = first; i <= last; ++i) fEntries[i] = value;
    } else {
      // The slope is truncated, so the far end can fall one short: from (0, 0) to (3, 10) it is
      // 109226, and the entries are 0, 3, 6 and 9. A following segment that starts at the shared
      // point writes it exactly, which is why callers draw from left to right.
      const std::int64_t slope = (std::int64_t(y1 - y0) * 32768) / (x1 - x0);
      std::int64_t accumulator = std::int64_t(y0) * 32768;
      // Moves the start along the line to index 0, so that a segment beginning left of the table
      // keeps its slope.
      if (x0 < 0) accumulator += std::int64_t(-x0) * slope;
      for (std::int32_t i = first; i <= last; ++i) {
        fEntries[i] =
            static_cast<std::uint16_t>(std::clamp<std::int64_t>(accumulator >> 15, 0, limit));
        accumulator += slope;
      }
    }
  }
  Edited();
}

// Neighbouring segments share the points at `low` and `high`, and the later one overwrites the
// earlier. With 256 entries, line(50, 200) gives 0 up to index 50, 127 at 125 and 255 from 200 on.
void Ttonemap::line(std::int32_t low, std::int32_t high) {
  const std::int32_t top = Top();
  interpolate(0, 0, low, 0, 1);
  interpolate(low, 0, high, top, 1);
  interpolate(high, top, top, top, 1);
}

// `points` holds 2 * count values, x before y, with x ascending. A single pair makes the whole
// table level at its y.
void Ttonemap::piecewiseLinear(const std::uint16_t* points, std::int16_t count) {
  if (fSize == 0 || points == nullptr || count <= 0) return;
  interpolate(0, points[1], points[0], points[1], 1);
  for (std::int16_t k = 0; k + 1 < count; ++k) {
    interpolate(points[2 * k], points[2 * k + 1], points[2 * k + 2], points[2 * k + 3], 1);
  }
  const std::int32_t x = points[2 * (count - 1)];
  const std::int32_t y = points[2 * (count - 1) + 1];
  interpolate(x, y, Top(), y, 1);
}

// The gamma curve: exact points every `step` entries, joined by segments;
// kinds other than 1 and 2 start at s = 1.8 % of the table with a toe
// offset and a straight dark end.
void Ttonemap::gamma(double g) {
  if (fSize <= 0 || fKind == kGammaFormulaSRGB) return;
  // Values this close to 1 give the exact identity instead of a curve with rounding errors.
  if (g >= 0.99 && g <= 1.01) {
    identity();
    fGamma = g;
    fFormula = true;
    fGammaBuilt = true;
    return;
  }
  // Any edit clears both flags, so this shortcut applies only while the entries are still those of
  // the last gamma build.
  if (fFormula && fGammaBuilt && std::fabs(fGamma - g) < 0.001) return;
  fGamma = g;
  const bool plain = fKind == kGammaFormulaPlain || fKind == kGammaFormulaPlainFine;
  // The toe is 0 for g up to 1 and grows with g, to about 0.071 at g = 2. The formula for y scales
  // by 1 + toe before subtracting it, so the top of the table still maps to the top.
  const double toe = !plain && g > 1 ? (std::exp(g - 1) - 1) * 0.041340895 : 0;
  // With 65536 entries the toe kinds start at 1179 and use steps of 256.
  const std::int32_t start = plain ? 0 : static_cast<std::uint16_t>(fSize * 0.018);
  const std::int32_t step =
      std::max<std::int32_t>(fKind == kGammaFormulaPlainFine ? 2 : fSize / 256, 1);
  const double e = Top();
  const std::int32_t top = Top();
  auto y = [&](std::int64_t f) { return Round((std::pow(f / e, 1 / g) * (1 + toe) - toe) * e); };
  for (std::int64_t f = start; f < fSize; f += step) {
    // The last segment ends at the top index, and its y, computed past the table, is held to the
    // top as well.
    const std::int64_t f2 = std::min<std::int64_t>(f + step, top);
    interpolate(std::int32_t(f), std::int32_t(y(f)), std::int32_t(f2),
                std::int32_t(std::min<std::int64_t>(y(f + step), top)), 1);
  }
  // The power curve is steepest at 0, where even a two-entry segment is far off. For g = 2 and
  // 65536 entries, index 1 should give 256, but the chord to 362 at index 2 gives 181.
  if (fKind == kGammaFormulaPlainFine) {
    for (std::int32_t i = 0; i < step && i < fSize; ++i) {
      fEntries[i] = static_cast<std::uint16_t>(Round(std::pow(i / e, 1 / g) * e));
    }
  }
  // Draws the straight dark end up to the first exact point. Without a toe `start` is 0, and this
  // only sets entry 0 to 0.
  interpolate(0, 0, start, fEntries[std::min(start, top)], 1);
  // Has to follow the last interpolate call, which resets these flags.
  fMonotonic = true;
  fIdentity = false;
  fCheckPending = false;
  fFormula = true;
  fGammaBuilt = true;
}

void Ttonemap::gamma(double g, double maxSlope) {
  // The change of kind is permanent: later calls of gamma(double) build the plain curve too, even
  // if the curve began as sRGB.
  fKind = kGammaFormulaPlain;
  gamma(g);
  if (fSize <= 1) return;
  // Finds the first index whose slope from the origin is within the limit, starting at 1 to avoid
  // dividing by 0. For g = 2, 65536 entries and a limit of 8 that is index 1024 with entry 8192;
  // the line to it then gives 4096 at index 512.
  std::int32_t i = 1;
  while (i < Top() && double(fEntries[i]) / i > maxSlope) ++i;
  interpolate(0, 0, i, fEntries[i], 1);
}

void Ttonemap::applyGamma(double g) {
  if (fIdentity) gamma(g);
  if (fSize <= 0 || (g >= 0.99 && g <= 1.01)) return;
  // Only every `step`-th entry goes through the power function, 64 apart for 65536 entries. The
  // entries between are replaced by straight lines, so finer detail of the old curve is lost.
  const std::int32_t step = std::max(fSize / 1024, 1);
  const double e = Top();
  const std::int64_t top = Top();
  auto out = [&](std::uint16_t entry) {
    return std::min(Round(std::pow(entry / e, 1 / g) * e), top);
  };
  std::int64_t v = out(fEntries[0]);
  for (std::int32_t i = 0; i < fSize; i += step) {
    const std::int32_t j = std::min<std::int32_t>(i + step, Top());
    // Reads the far entry before the loop below writes; in the last block that entry lies inside
    // the range being overwritten.
    const std::int64_t w = out(fEntries[j]);
    // Slope with 12 fraction bits. With a step of 1 the last block has j equal to i, and a slope
    // of 0 avoids the division by zero.
    const std::int64_t d = j > i ? ((w - v) * 4096) / (j - i) : 0;
    const std::int32_t end = std::min(i + step, fSize);
    for (std::int32_t k = 0; i + k < end; ++k) {
      fEntries[i + k] =
          static_cast<std::uint16_t>(std::clamp<std::int64_t>(v + ((k * d) >> 12), 0, top));
    }
    v = w;
  }
  fIdentity = false;
  fCheckPending = false;
  fFormula = false;
  fGammaBuilt = false;
}

// Either range may run downward: 2 from 10 ... 0 onto 0 ... 5 gives 4. Values outside the source
// range take the nearer end of the new one.
std::int32_t Ttonemap::convRange(std::int32_t v, std::int32_t lo, std::int32_t hi,
                                 std::int32_t newLo, std::int32_t newHi) {
  if (lo == hi) return newHi;
  if (lo < hi) {
    if (v < lo) return newLo;
    if (v > hi) return newHi;
  } else {
    if (v > lo) return newLo;
    if (v < hi) return newHi;
  }
  const double t = double(v - lo) / double(hi - lo) * double(newHi - newLo) + newLo;
  // Adding 0.499 instead of 0.5 sends exact halves toward zero: 2.5 becomes 2 and -2.5 becomes -2.
  return static_cast<std::int32_t>(t >= 0 ? t + 0.499 : t - 0.499);
}

// The same on unsigned 16-bit values (whose results are never negative).
std::uint16_t Ttonemap::convRange(std::uint16_t v, std::uint16_t lo, std::uint16_t hi,
                                  std::uint16_t newLo, std::uint16_t newHi) {
  // The conversions to 32 bits select the other overload; with 16-bit arguments this function
  // would call itself without end.
  return static_cast<std::uint16_t>(convRange(std::int32_t(v), std::int32_t(lo), std::int32_t(hi),
                                              std::int32_t(newLo), std::int32_t(newHi)));
}

// The new range may reach outside the table's values, hence the clamp. With 256 entries,
// stretching 16 ... 235 onto 0 ... 255 takes an entry of 125 to 127.
std::int32_t Ttonemap::stretch(std::int32_t lo, std::int32_t hi, std::int32_t newLo,
                               std::int32_t newHi) {
  for (std::int32_t i = 0; i < fSize; ++i) {
    fEntries[i] = static_cast<std::uint16_t>(
        std::clamp(convRange(std::int32_t(fEntries[i]), lo, hi, newLo, newHi), 0, Top()));
  }
  fIdentity = false;
  fFormula = false;
  fGammaBuilt = false;
  fCheckPending = true;
  return fSize;
}

Ttonemap& Ttonemap::operator*=(const double& factor) {
  for (std::int32_t i = 0; i < fSize; ++i) {
    fEntries[i] = static_cast<std::uint16_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(fEntries[i] * factor + 0.5), 0, Top()));
  }
  fIdentity = false;
  fCheckPending = true;
  return *this;
}

Ttonemap& Ttonemap::operator*=(const Ttonemap& other) {
  // Composing onto the identity is plain assignment, so here a curve of another size is resampled,
  // while further down a size mismatch leaves the entries alone.
  if (fIdentity) return *this = other;
  if (other.fIdentity) return *this;
  fFormula = false;
  fGammaBuilt = false;
  if (other.fSize != fSize || fSize == 0) return *this;
  const std::vector<std::uint16_t> old(fEntries, fEntries + fSize);
  for (std::int32_t i = 0; i < fSize; ++i) {
    // Old outputs serve as indices into `other`: if this curve maps 10 to 40 and `other` maps 40
    // to 90, the result maps 10 to 90.
    fEntries[i] = other.fEntries[std::min<std::int32_t>(old[std::size_t(i)], Top())];
  }
  // Compared entry by entry, since two curves that undo each other can yield the identity.
  fIdentity = EveryEntryIsItsIndex();
  fCheckPending = true;
  return *this;
}

// Takes over the entries but not the kind or gamma value of `other`, and this table keeps its
// size.
Ttonemap& Ttonemap::operator=(const Ttonemap& other) {
  if (this == &other) return *this;
  const std::int32_t m = other.fSize;
  if (m == fSize) {
    if (fSize > 0) std::memcpy(fEntries, other.fEntries, std::size_t(fSize) * sizeof *fEntries);
    fIdentity = other.fIdentity;
    fCheckPending = true;
  } else if (m < fSize) {
    // Growing: each run of equal source entries becomes one segment.
    const auto top = static_cast<std::uint16_t>(m - 1);
    const auto newTop = static_cast<std::uint16_t>(fSize - 1);
    auto conv = [&](std::int32_t v) {
      return convRange(static_cast<std::uint16_t>(v), std::uint16_t(0), top, std::uint16_t(0),
                       newTop);
    };
    std::int32_t k = 0;
    // Joining the starts of runs turns stairs into ramps. Growing {0, 0, 2, 3} to 8 entries draws
    // (0, 0) to (5, 5) and (5, 5) to (7, 7). A source of fewer than two entries draws nothing, and
    // the old entries stay.
    while (k < m - 1) {
      std::int32_t r = k + 1;
      while (r < m - 1 && other.fEntries[r] == other.fEntries[k]) ++r;
      interpolate(conv(k), conv(other.fEntries[k]), conv(r), conv(other.fEntries[r]), 1);
      k = r;
    }
    fIdentity = false;
    fCheckPending = true;
  } else if (fSize > 0) {
    // Shrinking: each entry samples the source.
    const auto top = static_cast<std::uint16_t>(m - 1);
    const auto newTop = static_cast<std::uint16_t>(fSize - 1);
    for (std::int32_t i = 0; i < fSize; ++i) {
      const std::uint16_t s =
          convRange(static_cast<std::uint16_t>(i), std::uint16_t(0), newTop, std::uint16_t(0), top);
      // Both index and value are rescaled: from 65536 to 256 entries, index 1 reads source entry
      // 257, and a value of 514 there becomes 2.
      fEntries[i] = convRange(other.fEntries[s], std::uint16_t(0), top, std::uint16_t(0), newTop);
    }
    fIdentity = false;
    fCheckPending = true;
  }
  fFormula = false;
  fGammaBuilt = false;
  return *this;
}

bool Ttonemap::operator!=(const Ttonemap& other) const {
  if (fSize != other.fSize) return true;
  return fSize > 0 &&
         std::memcmp(fEntries, other.fEntries, std::size_t(fSize) * sizeof *fEntries) != 0;
}

bool Ttonemap::testMonotonic() {
  bool monotonic = true;
  // The two ends decide the direction to test. If they are equal the falling test applies, which
  // only a level table passes. Tables of zero or one entry count as monotonic.
  if (fSize > 0 && fEntries[0] < fEntries[Top()]) {
    for (std::int32_t i = 0; i + 1 < fSize && monotonic; ++i)
      monotonic = fEntries[i] <= fEntries[i + 1];
  } else {
    for (std::int32_t i = Top(); i > 0 && monotonic; --i)
      monotonic = fEntries[i - 1] >= fEntries[i];
  }
  fMonotonic = monotonic;
  fCheckPending = false;
  return monotonic;
}

// Needs a monotonic table. Among equal entries it returns whichever it probes first, not the
// lowest: a level table of 8 entries gives index 3.
std::uint16_t Ttonemap::binSearchLookup(std::uint16_t v) const {
  if (fSize <= 0) return 0;
  const std::int32_t top = Top();
  // A curve whose ends are level counts as rising.
  const bool falling = fEntries[0] > fEntries[top];
  auto half = static_cast<std::uint16_t>(fSize / 2);
  std::int32_t k = std::max(half - 1, 0);
  while (half > 0) {
    if (fEntries[k] == v) return static_cast<std::uint16_t>(k);
    // A falling curve reverses the direction of the step. In an 8-entry identity, looking up 5
    // probes indices 3, 7 and 5, the step halving from 4 to 2.
    const bool down = (fEntries[k] > v) != falling;
    k = down ? std::max(k - half, 0) : std::min(k + half, top);
    half = static_cast<std::uint16_t>(half / 2);
  }
  if (fEntries[k] < v) {
    if (!falling) return static_cast<std::uint16_t>(k < fSize - 2 ? k + 1 : k);
    return static_cast<std::uint16_t>(k > 0 ? k - 1 : k);
  }
  return static_cast<std::uint16_t>(k);
}

// Not const, because a pending check is carried out here and its result kept for the next lookups.
std::uint16_t Ttonemap::inverse(std::uint16_t v) {
  if (fSize <= 0) return 0;
  if (fCheckPending) testMonotonic();
  if (fMonotonic) return binSearchLookup(v);
  const bool rising = fEntries[0] < fEntries[Top()];
  // Without a monotonic order, the first entry to reach v in the overall direction wins: in {0, 3,
  // 2, 5} the value 2 gives index 1. If none does, the top index is returned.
  for (std::int32_t i = 0; i < fSize; ++i) {
    if (rising ? fEntries[i] >= v : fEntries[i] <= v) return static_cast<std::uint16_t>(i);
  }
  return static_cast<std::uint16_t>(Top());
}

void Ttonemap::inverse(Ttonemap& other) {
  if (other.fSize != fSize || fSize == 0) return;
  fFormula = false;
  fGammaBuilt = false;
  // Results are collected apart from the table because `other` may be this same curve, and each
  // lookup needs its entries unchanged.
  std::vector<std::uint16_t> result(static_cast<std::size_t>(fSize));
  for (std::int32_t i = 0; i < fSize; ++i) {
    result[std::size_t(i)] = other.inverse(static_cast<std::uint16_t>(i));
  }
  std::memcpy(fEntries, result.data(), result.size() * sizeof *fEntries);
  fCheckPending = true;
  fIdentity = false;
}
