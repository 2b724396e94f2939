/*
 * Changes tones through lookup tables, filters and copies pixels, and finds the centre of a bright
 * blob. The search averages a rectangle into a grey profile, takes off its low level, and places
 * the points where 5, 50 and 95 % of the remaining sum are reached. LocateHole runs this by rows,
 * by columns and by rows again, each pass narrowing the band for the next. Most functions trust
 * the rectangle and buffer sizes they are given, so callers clamp first.
 */
#include "scanner/finding/ImageUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace orv::finding {
namespace {

void ApplyTable(const std::array<std::uint8_t, 256>& table, std::uint8_t* image, std::int32_t width,
                std::int32_t height, std::uint16_t depth) {
  // Other depths leave the image untouched. Rows are taken as packed, with no padding at their
  // ends.
  if (depth != 8 && depth != 24) return;
  const std::size_t row = std::size_t(width) * depth / 8;
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* p = image + std::size_t(y) * row;
    for (std::size_t i = 0; i < row; ++i) p[i] = table[p[i]];
  }
}

std::int32_t GreyAt(const std::uint8_t* p, std::int32_t depth) {
  return depth == 8 ? p[0] : (p[0] + p[1] + p[2]) / 3;
}

}  // namespace

void AdjustLevels(std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint16_t depth,
                  std::int32_t inLow, std::int32_t inHigh, std::int32_t outLow,
                  std::int32_t outHigh) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int v;
    // A separate case because the slope below would divide by zero.
    if (inLow == inHigh) {
      v = i < inLow ? outLow : outHigh;
    } else {
      // The line runs through (inLow, outLow) and (inHigh, outHigh). Mapping 50-150 onto 0-200
      // gives s = 2 and o = -100, so 100 becomes 100, and 30 becomes -40, which is limited to 0.
      // outLow must not exceed outHigh, or the limiting turns every entry into outLow.
      const double s = double(outHigh - outLow) / double(inHigh - inLow);
      const double o = outHigh - inHigh * s;
      v = static_cast<int>(i * s + o);
    }
    v = std::max(std::min(v, outHigh), outLow);
    table[std::size_t(i)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  }
  ApplyTable(table, image, width, height, depth);
}

void OrvBrightness(std::int32_t amount, std::uint8_t* image, std::int32_t width,
                   std::int32_t height, std::uint16_t depth) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i)
    table[std::size_t(i)] = std::uint8_t(std::clamp(i + amount, 0, 255));
  ApplyTable(table, image, width, height, depth);
}

void Apply3x3Kernel(std::uint8_t* output, const std::uint8_t* input, std::int32_t width,
                    std::int32_t height, std::int32_t stride, const double kernel[9]) {
  // Output and input must be different buffers, since each pixel reads neighbours that would
  // already be filtered. An image under 3 pixels wide or high has no interior and nothing is
  // written.
  for (std::int32_t y = 1; y < height - 1; ++y) {
    for (std::int32_t x = 1; x < width - 1; ++x) {
      for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (int dx = -1; dx <= 1; ++dx) {
          double column = 0.0;
          for (int dy = -1; dy <= 1; ++dy) {
            const std::uint8_t v =
                input[std::size_t(y + dy) * std::size_t(stride) + std::size_t(x + dx) * 3 + c];
            column += kernel[(dy + 1) * 3 + (dx + 1)] * v;
          }
          // The running sum loses its fraction after each column, so the result depends on this
          // order of summing. With nine weights of 1/9 on a flat 10, the columns of 3.33 give 3, 6
          // and 9, not 10.
          sum = std::trunc(std::trunc(sum) + column);
        }
        output[std::size_t(y) * std::size_t(stride) + std::size_t(x) * 3 + c] =
            static_cast<std::uint8_t>(std::clamp(sum, 0.0, 255.0));
      }
    }
  }
}

void Apply3x3Kernel(std::uint8_t* image, std::int32_t width, std::int32_t height,
                    std::int32_t stride, const double kernel[9]) {
  if (height <= 0 || stride <= 0) return;
  const std::vector<std::uint8_t> copy(image, image + std::size_t(height) * std::size_t(stride));
  Apply3x3Kernel(image, copy.data(), width, height, stride, kernel);
}

std::int32_t ExtractImage(std::uint8_t* destination, const std::uint8_t* source,
                          const tagRECT& rect, std::int32_t stride) {
  // The rectangle isn't clamped here, so it must lie inside the source. One with right below left
  // copies no bytes.
  const std::size_t rowBytes = std::size_t(std::max(rect.right - rect.left, 0)) * 3;
  for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
    std::memcpy(destination,
                source + std::size_t(y) * std::size_t(stride) + std::size_t(rect.left) * 3,
                rowBytes);
    destination += rowBytes;
  }
  return rect.bottom - rect.top;
}

std::int32_t TruncPixels(float v) {
  constexpr float kLimit = float(1 << 20);
  // Written as a negation so that NaN, which fails every comparison, lands here too. The limits
  // come before the cast because converting a float outside the integer's range is undefined.
  if (!(v > -kLimit)) return v != v ? 0 : -(1 << 20);
  if (!(v < kLimit)) return 1 << 20;
  return static_cast<std::int32_t>(v);
}

void ValidateBmpRect(tagRECT& r, std::int32_t w, std::int32_t h) {
  // A rectangle starting beyond the edge becomes the last column or row: with w = 100, left 120
  // and right 150 turn into 99 and 100. A negative right or bottom isn't raised, so the result can
  // have right below left.
  if (r.left > w) {
    r.left = w - 1;
    r.right = w;
  }
  if (r.top > h) {
    r.top = h - 1;
    r.bottom = h;
  }
  r.right = std::min(r.right, w);
  r.bottom = std::min(r.bottom, h);
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
}

void FindLowerThreshold(const std::int32_t* values, std::int32_t count, std::int32_t& threshold) {
  std::array<std::int32_t, 257> bins{};
  for (std::int32_t i = 0; i < count; ++i) ++bins[std::size_t(std::clamp(values[i], 0, 256))];
  std::int32_t total = 0;
  for (std::int32_t b = 0; b < 257; ++b) {
    total += bins[std::size_t(b)];
    // The integer division sets how many low values are passed over: of 100 values the sixth
    // smallest, plus 1, is the threshold, and below 20 values it is the smallest plus 1. With no
    // values the threshold is left as the caller set it.
    if (total > count / 20) {
      threshold = b + 1;
      return;
    }
  }
}

namespace {

void Profile(const std::uint8_t* image, std::vector<std::int32_t>& profile, const tagRECT& r,
             std::int32_t stride, std::int32_t depth, bool alongRows) {
  const std::int32_t bytes = depth == 8 ? 1 : 3;
  const std::int32_t outer = alongRows ? r.bottom - r.top : r.right - r.left;
  const std::int32_t inner = alongRows ? r.right - r.left : r.bottom - r.top;
  profile.assign(std::size_t(std::max(outer, 0)), 0);
  for (std::int32_t i = 0; i < outer; ++i) {
    std::int64_t sum = 0;
    for (std::int32_t j = 0; j < inner; ++j) {
      const std::int32_t x = alongRows ? r.left + j : r.left + i;
      const std::int32_t y = alongRows ? r.top + i : r.top + j;
      sum += GreyAt(image + std::size_t(y) * std::size_t(stride) + std::size_t(x) * bytes, depth);
    }
    profile[std::size_t(i)] = inner > 0 ? static_cast<std::int32_t>(sum / inner) : 0;
  }
  std::int32_t threshold = 0;
  FindLowerThreshold(profile.data(), outer, threshold);
  // A flat profile of value g has threshold g + 1 and becomes -1 throughout, so FindCenterOfEnergy
  // finds no energy in it and refuses it.
  for (std::int32_t& v : profile) v -= threshold;
}

// The crossing of `level` on element i, the running sum s including it.
double Crossing(std::int32_t i, double s, double level, std::int32_t value) {
  // Steps back from the element by the share of its value that overshoots the level. For i = 7, s
  // = 25, level 20 and value 10 that is 7 - 0.5 + 0.5 = 7.
  return value == 0 ? double(i) : i - (s - level) / value + 0.5;
}

}  // namespace

void BuildProfileAlongRows(const std::uint8_t* image, std::vector<std::int32_t>& profile,
                           const tagRECT& rect, std::int32_t stride, std::int32_t depth) {
  Profile(image, profile, rect, stride, depth, true);
}

void BuildProfileAlongColums(const std::uint8_t* image, std::vector<std::int32_t>& profile,
                             const tagRECT& rect, std::int32_t stride, std::int32_t depth) {
  Profile(image, profile, rect, stride, depth, false);
}

bool FindCenterOfEnergy(const std::int32_t* p, std::int32_t n, std::int32_t start, std::int32_t end,
                        double& centre, double& low, double& high) {
  const std::int32_t a = std::max(start, 0);
  const std::int32_t z = std::min(n - 1, end);
  double energy = 0.0;
  for (std::int32_t i = a; i < z; ++i) energy += p[i];
  // The outputs keep their earlier values on this return.
  if (energy < 10) return false;
  double c = (a + z) / 2.0, e = a, f = z;
  double s = 0.0;
  int stage = 0;
  // One element passes at most one stage, so a single-element spike has its later crossings
  // recorded on the elements after it. Those may be 0, which is why Crossing guards its division.
  for (std::int32_t i = a; i < z; ++i) {
    s += p[i];
    if (stage == 0 && s > 0.05 * energy) {
      e = Crossing(i, s, 0.05 * energy, p[i]);
      stage = 1;
    } else if (stage == 1 && s > 0.5 * energy) {
      c = Crossing(i, s, 0.5 * energy, p[i]);
      stage = 2;
    } else if (stage == 2 && s > 0.95 * energy) {
      f = Crossing(i, s, 0.95 * energy, p[i]);
      stage = 3;
    }
  }
  // Neither side may reach more than twice as far from the centre as the other, so a long tail
  // can't stretch the window; each side is then widened by half. With e = 10, c = 20 and f = 60,
  // f2 is 40, low is 5 and high is 50.
  const double e2 = c - e > 2 * (f - c) ? c - 2 * (f - c) : e;
  const double f2 = f - c > 2 * (c - e) ? c + 2 * (c - e) : f;
  centre = c;
  low = 1.5 * e2 - 0.5 * c;
  high = 1.5 * f2 - 0.5 * c;
  return true;
}

namespace {

// The centre of the whole profile, then twice more within the last low and
// high; whether the last search succeeded.
bool RefinedCentre(const std::vector<std::int32_t>& profile, double& centre, double& low,
                   double& high) {
  const auto n = std::int32_t(profile.size());
  bool found = FindCenterOfEnergy(profile.data(), n, 0, n, centre, low, high);
  for (int k = 0; k < 2 && found; ++k) {
    // low and high are converted to integers by value before the call overwrites them through its
    // references.
    found = FindCenterOfEnergy(profile.data(), n, std::int32_t(low), std::int32_t(high), centre,
                               low, high);
  }
  return found;
}

}  // namespace

bool LocateHole(const std::uint8_t* image, const tagRECT& rect, std::int32_t stride,
                std::int32_t depth, std::int32_t& x, std::int32_t& y) {
  std::vector<std::int32_t> profile;
  double centre = 0, low = 0, high = 0;
  BuildProfileAlongRows(image, profile, rect, stride, depth);
  bool found = FindCenterOfEnergy(profile.data(), std::int32_t(profile.size()), 0,
                                  std::int32_t(profile.size()), centre, low, high);
  double cx = 0, cy = rect.top + centre;
  if (found) {
    std::int32_t t = static_cast<std::int32_t>(rect.top + low);
    // The lower end is worked out before t is clamped; the other order would push the band down by
    // the amount clamped. With top 100, low -4 and high 20, t is 96 and u is 120, and only then
    // does t become 100.
    const std::int32_t u = std::min(rect.bottom, t + static_cast<std::int32_t>(high - low));
    t = std::max(t, rect.top);
    BuildProfileAlongColums(image, profile, {rect.left, t, rect.right, u}, stride, depth);
    found = RefinedCentre(profile, centre, low, high);
    cx = rect.left + centre;
    if (found) {
      std::int32_t l = static_cast<std::int32_t>(rect.left + low);
      const std::int32_t r = std::min(rect.right, l + static_cast<std::int32_t>(high - low));
      l = std::max(l, rect.left);
      // Covers the full height again, now only in the columns found, so the new centre counts from
      // rect.top and not from t.
      BuildProfileAlongRows(image, profile, {l, rect.top, r, rect.bottom}, stride, depth);
      found = RefinedCentre(profile, centre, low, high);
      cy = rect.top + centre;
    }
  }
  x = found ? static_cast<std::int32_t>(cx) : 0;
  y = found ? static_cast<std::int32_t>(cy) : 0;
  return found;
}

}  // namespace orv::finding
