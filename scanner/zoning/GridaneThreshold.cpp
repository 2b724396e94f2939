// The threshold stage and the histogram primitives the stages share.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// Used for images that are neither 8 nor 24 bits deep and whenever the iteration fails. Gray
// values below the threshold become black.
constexpr std::uint8_t kDefaultThreshold = 208;
constexpr std::uint8_t kLowestThreshold = 16;

// Moving average over up to 2 * half_width + 1 entries. At the edges the window is cut off and the
// sum divided by the entries really in it, so the ends are not pulled towards zero. dst must not
// overlap src, because later windows read entries whose place in dst is already written.
template <class T>
void Smooth(T* dst, const T* src, std::int32_t count, std::int32_t half_width) {
  if (count <= 0) return;
  // A too wide window is narrowed so that full windows still fit: count 10 with half width 5 uses
  // 4. Counts of 1 to 3 end at 0, a plain copy.
  if (half_width >= count / 2) half_width = count / 2 - 1;
  if (half_width < 0) half_width = 0;
  auto store = [&](std::int32_t j, double sum, std::int32_t n) {
    if constexpr (std::is_floating_point_v<T>) {
      dst[j] = T(sum / n);
    } else {
      // Integer results are rounded to the nearest value, which holds for the non-negative sums of
      // a histogram.
      dst[j] = T(sum / n + 0.5);
    }
  };
  double sum = 0.0;
  // Primes the sum with one entry fewer than the first window, as the loop below adds src[j +
  // half_width] before storing. With half width 2, entry 0 averages src[0..2] and entry 1
  // src[0..3].
  for (std::int32_t i = 0; i < std::min(half_width, count); ++i) sum += src[i];
  // Leading edge: the window src[0 .. j + half_width].
  for (std::int32_t j = 0; j <= half_width && j < count; ++j) {
    if (j + half_width < count) sum += src[j + half_width];
    store(j, sum, std::min(j + half_width, count - 1) + 1);
  }
  // Middle: full windows, a running sum.
  for (std::int32_t j = half_width + 1; j <= count - half_width - 1; ++j) {
    // One entry enters and one leaves: with half width 2, entry 3 adds src[5] and drops src[0].
    sum += src[j + half_width] - src[j - half_width - 1];
    store(j, sum, 2 * half_width + 1);
  }
  // Trailing edge: src[j - half_width .. count - 1].
  for (std::int32_t j = std::max(count - half_width, half_width + 1); j < count; ++j) {
    double tail = 0.0;
    for (std::int32_t i = j - half_width; i < count; ++i) tail += src[i];
    store(j, tail, count - (j - half_width));
  }
}

// The peak search both histogram kinds share: the best window of `w`
// bins starting in [from, last], then its largest bin widened downhill.
template <class T>
void Peak(const T* h, std::int32_t count, std::int32_t from, std::int32_t last, std::int32_t w,
          bool slide, std::int32_t lo_floor, std::int32_t end_cap, std::int32_t& low,
          std::int32_t& high, double& fraction) {
  // Without slide the window stays at from. With it, last must be at most count - w, since the
  // loop reads w bins from each start. Only a larger sum moves the window, so the leftmost of
  // equal ones is kept.
  std::int32_t best_start = from;
  double best = 0.0;
  for (std::int32_t b = from; slide && b <= last; ++b) {
    double s = 0.0;
    for (std::int32_t i = b; i < b + w; ++i) s += h[i];
    if (b == from || s > best) {
      if (b != from) best_start = b;
      best = s;
    }
  }
  // The window is clipped to the caller's range, and both the top bin and its widening stay inside
  // it.
  const std::int32_t lo = std::max(std::max(best_start, lo_floor), 0);
  const std::int32_t end = std::min(std::min(count, best_start + w), end_cap);
  std::int32_t p = lo;
  double top = 0.0;
  for (std::int32_t i = lo; i < end; ++i) {
    if (h[i] > top) {
      top = h[i];
      p = i;
    }
  }
  // The peak is the half-open range low..high and grows while the next bin is not higher than the
  // last one. For bins 2 5 9 7 7 8 it starts at the 9, reaches down to bin 0 and stops before the
  // 8, giving 0..5.
  low = p;
  high = p + 1;
  while (low - 1 >= lo && h[low] >= h[low - 1]) --low;
  while (high < end && h[high - 1] >= h[high]) ++high;
  low = std::max(low, std::max(lo, 0));
  high = std::min(high, std::min(end, count));
  double total = 0.0, inside = 0.0;
  for (std::int32_t i = 0; i < count; ++i) total += h[i];
  for (std::int32_t i = low; i < high; ++i) inside += h[i];
  // Share of the whole histogram that lies in the peak; an empty histogram gives 0 instead of a
  // division by zero.
  fraction = total >= 0.5 ? inside / total : 0.0;
}

// The window is three sixteenths of the histogram, 48 of 256 bins. count must be at least 1, which
// both callers check first.
std::int32_t PeakWindow(std::int32_t count) {
  return std::clamp(std::int32_t(count * 1.5 * 0.125), std::int32_t(1), count);
}

}  // namespace

std::int32_t GridaneAnalysis::GridanePerformHistogramSmoothing(double* dst, const double* src,
                                                               std::int32_t count,
                                                               std::int32_t half_width) {
  Smooth(dst, src, count, half_width);
  return 0;
}

std::int32_t GridaneAnalysis::GridanePerformHistogramSmoothing(std::int32_t* dst,
                                                               const std::int32_t* src,
                                                               std::int32_t count,
                                                               std::int32_t half_width) {
  Smooth(dst, src, count, half_width);
  return 0;
}

// Searches from start to the end of the histogram. If no whole window fits after start, the
// outputs stay 0, so an empty range low == high means no peak.
std::int32_t GridaneAnalysis::GridaneFindSingleLargestPeakInHistogram(
    const double* histogram, std::int32_t count, std::int32_t start, std::int32_t& low_out,
    std::int32_t& high_out, double& fraction_out) {
  low_out = high_out = 0;
  fraction_out = 0.0;
  if (count <= 0 || histogram == nullptr) return 0;
  const std::int32_t w = PeakWindow(count);
  if (start + w > count) return 0;
  Peak(histogram, count, start, count - w, w, true, start, count, low_out, high_out, fraction_out);
  return 0;
}

std::int32_t GridaneAnalysis::GridaneFindLargestPeakInHistogram(const std::int32_t* histogram,
                                                                std::int32_t count,
                                                                std::int32_t& low_inout,
                                                                std::int32_t& high_inout,
                                                                double& fraction_out) {
  // low_inout and high_inout bring in the search range and take out the peak, so they are copied
  // before being cleared.
  const std::int32_t s = low_inout, e = high_inout;
  low_inout = high_inout = 0;
  fraction_out = 0.0;
  if (s < 0 || e > count || count <= 0 || histogram == nullptr) return 0;
  const std::int32_t w = PeakWindow(count);
  // A range no wider than the window is searched as a whole: 10..40 with a window of 48 does not
  // slide, and Peak clips the window to 40.
  const bool slide = s + w < e;
  Peak(histogram, count, s, slide ? e - w : s, w, slide, s, e, low_inout, high_inout, fraction_out);
  return 0;
}

// Gives the iteration its starting point from the largest peak at or above bin 64. If that peak
// begins at bin 64, the threshold is its upper end. Otherwise it is its lower end, provided more
// of the histogram lies below the peak than above it; a peak at 200..250 with 5000 below and 300
// above gives 200. In the remaining case the default stands.
std::int32_t GridaneAnalysis::GridaneDetermineInitialThresholdValue(
    const double* smoothed, std::int32_t count, std::int32_t& threshold_out) const {
  threshold_out = kDefaultThreshold;
  if (m_bits_per_pixel != 8 && m_bits_per_pixel != 24) return 0;
  std::int32_t low = 0, high = 0;
  double fraction = 0.0;
  GridaneFindSingleLargestPeakInHistogram(smoothed, count, 64, low, high, fraction);
  if (low <= 64) {
    threshold_out = high;
    return 0;
  }
  double below = 0.0, above = 0.0;
  for (std::int32_t i = 0; i < low; ++i) below += smoothed[i];
  for (std::int32_t i = high; i < count; ++i) above += smoothed[i];
  if (below > above) threshold_out = low;
  return 0;
}

// Counts the gray values once; later calls keep the existing histogram, so it has to be reset if
// the gray image changes. The counts start from what GridaneAllocate hands out, which must
// therefore be zeroed.
std::int32_t GridaneAnalysis::GridaneGenerateHistograms() {
  if (m_histogram || (m_bits_per_pixel != 8 && m_bits_per_pixel != 24)) return 0;
  m_histogram = GridaneAllocate<std::int32_t>(256);
  if (!m_histogram) return -1;
  for (std::int32_t i = 0; i < m_number_of_pixels; ++i) ++m_histogram[m_gray[i]];
  return 0;
}

bool GridaneAnalysis::GridaneKittlerRoot(double a, double b, double c, double& root) {
  root = 0.0;
  if (a == 0.0) {
    // Equal variances: the quadratic is linear, its root -c / b.
    if (b == 0.0) return false;
    root = -c / b;
    return true;
  }
  if (4 * a * c > b * b) return false;
  // Of the two roots this is the one where the quadratic rises through zero, whatever the sign of
  // a: for a = 1, b = -5, c = 6 it is 3, and with all signs turned it is 2. As
  // GridanePerformKittlerThreshold builds the quadratic, the dark class fits better below that
  // root and the light class above it.
  root = (std::sqrt(b * b - 4 * a * c) - b) / (2 * a);
  return true;
}

// Minimum error thresholding: the smoothed histogram is split at t, each side is taken as a normal
// distribution, and t moves to where the two fit equally well, until it moves by less than 2.
// Without a histogram all bins are 0, the first split fails and the default comes out.
std::int32_t GridaneAnalysis::GridanePerformKittlerThreshold(std::uint8_t& threshold_out) {
  auto h = GridaneAllocate<double>(256);
  auto s = h ? GridaneAllocate<double>(256) : nullptr;
  auto d = s ? GridaneAllocate<double>(256) : nullptr;
  auto sd = d ? GridaneAllocate<double>(256) : nullptr;
  if (!sd) return -1;
  for (std::int32_t i = 0; i < 256; ++i) h[i] = m_histogram ? m_histogram[i] : 0;
  GridanePerformHistogramSmoothing(s.get(), h.get(), 256, 8);
  // The slope has one entry fewer than the histogram, hence the 255 here and in the next call.
  for (std::int32_t i = 0; i < 255; ++i) d[i] = s[i + 1] - s[i];
  GridanePerformHistogramSmoothing(sd.get(), d.get(), 255, 4);
  // The slope limit grows with the number of pixels, as histogram counts do. The 40.0 makes the
  // product a double before the height is multiplied in, so large pages do not overflow.
  const double limit = m_height * (m_width * 40.0) / 931104.0;

  std::int32_t t = 0;
  GridaneDetermineInitialThresholdValue(s.get(), 256, t);
  std::int32_t previous = 0;
  // Allows 256 rounds, so a threshold that keeps jumping between values still ends the loop.
  std::int32_t budget = 257;
  bool failed = false;
  // Walks t down while the smoothed slope at t is steep, so a threshold on the rising flank of a
  // peak moves towards its foot. It is not used after a failed round.
  auto extend = [&] {
    while (t - 1 >= 0 && t - 1 <= 254 && sd[t] > limit) --t;
  };
  for (;;) {
    if (std::abs(t - previous) < 2) {
      if (!failed) extend();
      break;
    }
    if (failed) break;
    if (--budget == 0) {
      extend();
      break;
    }
    const std::int32_t before = t;
    double w1 = 0, m1 = 0, q1 = 0, w2 = 0, m2 = 0, q2 = 0;
    for (std::int32_t i = 0; i < 256; ++i) {
      const double v = s[i];
      // Bins below t form the dark class, matching the strict comparison in
      // GridaneGenerateThresholdAndRegionMap.
      if (i < t) {
        w1 += v;
        m1 += i * v;
        q1 += double(i) * i * v;
      } else {
        w2 += v;
        m2 += i * v;
        q2 += double(i) * i * v;
      }
    }
    // A side without weight has no mean, so the round fails.
    failed = !(w1 > 0 && w2 > 0);
    double v1 = 0, v2 = 0;
    if (!failed) {
      m1 /= w1;
      m2 /= w2;
      v1 = q1 / w1 - m1 * m1;
      v2 = q2 / w2 - m2 * m2;
    }
    // A class with no spread would divide by zero here and in the logarithms below.
    if (v1 <= 0 || v2 <= 0 || failed) {
      failed = true;
    } else {
      const double a = 1 / v1 - 1 / v2;
      const double b = -2.0 * (m1 / v1 - m2 / v2);
      const double c = m1 * m1 / v1 - m2 * m2 / v2 + std::log(v1) - std::log(v2) -
                       2.0 * (std::log(w1) - std::log(w2));
      double next = 0.0;
      failed = !GridaneKittlerRoot(a, b, c, next);
      if (!failed) {
        // Written as a negated range so that a NaN fails too. A root between -1 and 0 is cut to 0.
        if (!(next > -1.0 && next < 256.0)) {
          failed = true;
        } else {
          t = std::int32_t(next);
        }
      }
    }
    // A failed round leaves t as it was, so the next check sees no movement and ends the loop
    // without extend.
    previous = before;
  }
  threshold_out = (t >= 0 && t <= 255 && !failed) ? std::uint8_t(t) : kDefaultThreshold;
  return 0;
}

std::int32_t GridaneAnalysis::GridaneThreshold() {
  // Set first, so every early return leaves a usable threshold. It has to be set before
  // GridaneGenerateThresholdAndRegionMap compares pixels with it.
  m_threshold = kDefaultThreshold;
  if (m_bits_per_pixel != 8 && m_bits_per_pixel != 24) return 0;
  m_error = GridaneGenerateHistograms();
  if (m_error == -1) return -1;
  std::uint8_t t = kDefaultThreshold;
  m_error = GridanePerformKittlerThreshold(t);
  if (m_error == -1) return -1;
  // A result of 5 is raised to 16.
  m_threshold = std::max(t, kLowestThreshold);
  return 0;
}

// Both maps are dropped before the new ones are made, so a failure cannot leave an old region map
// beside a new threshold map. A gray value equal to the threshold is white.
std::int32_t GridaneAnalysis::GridaneGenerateThresholdAndRegionMap() {
  if (m_number_of_pixels <= 0 || !m_gray) return 0;
  m_threshold_map.reset();
  m_region_map.reset();
  m_threshold_map = GridaneAllocate<std::uint8_t>(m_number_of_pixels);
  if (!m_threshold_map) return -1;
  for (std::int32_t i = 0; i < m_number_of_pixels; ++i) {
    m_threshold_map[i] = m_gray[i] < m_threshold ? m_black : m_white;
  }
  m_region_map = GridaneAllocate<std::uint8_t>(m_number_of_pixels);
  if (!m_region_map) return -1;
  // The region map starts as a copy of its own, so changing it leaves the threshold map intact,
  // which the text statistics and whitespace searches still read.
  std::memcpy(m_region_map.get(), m_threshold_map.get(), std::size_t(m_number_of_pixels));
  return 0;
}

}  // namespace orv::zoning::engine
