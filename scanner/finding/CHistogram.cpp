/*
 * Collects grey levels into 256 bins, either one at a time or from whole 8-bit or 24-bit images,
 * and answers what share of them lies in a range.
 */
#include "scanner/finding/CHistogram.h"

#include <algorithm>

namespace orv::finding {

void CHistogram::IncrementCount(std::int32_t level) {
  const std::int32_t bin = std::clamp(level, 0, 255);
  // The sums take the level unclamped: 300 lands in bin 255 but adds 300.
  m_sum += level;
  m_sumSquares += double(level) * level;
  m_count += 1.0;
  m_bins[std::size_t(bin)] += 1.0;
}

void CHistogram::BuildHistogram(const std::uint8_t* image, std::int32_t width, std::int32_t rows,
                                std::int32_t depth) {
  if (depth != 8 && depth != 24) return;
  const std::size_t row = std::size_t(width) * std::size_t(depth / 8);
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::uint8_t* p = image + std::size_t(y) * row;
    for (std::int32_t x = 0; x < width; ++x) {
      if (depth == 8) {
        IncrementCount(p[x]);
      } else {
        const std::uint8_t* q = p + std::size_t(x) * 3;
        IncrementCount(static_cast<std::int32_t>(0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2]));
      }
    }
  }
}

std::int32_t CHistogram::FindPercentile(std::int32_t low, std::int32_t high) const {
  // This guards the division below; a range reaching past 0 or 255 is cut to the bins that exist.
  if (m_count == 0.0) return 0;
  double in = 0.0;
  for (std::int32_t i = std::max(low, 0); i <= std::min(high, 255); ++i)
    in += m_bins[std::size_t(i)];
  return static_cast<std::int32_t>(100.0 * in / m_count);
}

}  // namespace orv::finding
