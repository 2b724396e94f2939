#pragma once
// The grey (luminance) histogram of an image: 256 bins and the count, sum
// and sum of squares of the levels entered, in double precision.

#include <array>
#include <cstdint>

namespace orv::finding {

class CHistogram {
 public:
  // Levels outside 0 … 255 are entered in the nearest end bin.
  void IncrementCount(std::int32_t level);
  // Depth 8 every byte; depth 24 trunc(0.299 R + 0.587 G + 0.114 B) per
  // pixel; rows width × depth / 8 bytes apart; other depths nothing.
  void BuildHistogram(const std::uint8_t* image, std::int32_t width, std::int32_t rows,
                      std::int32_t depth);
  // 100 × (bins low … high) / count, truncated; 0 for an empty histogram.
  std::int32_t FindPercentile(std::int32_t low, std::int32_t high) const;
  double Bin(std::int32_t level) const { return m_bins[std::size_t(level)]; }
  double Count() const { return m_count; }

 private:
  std::array<double, 256> m_bins{};
  double m_count = 0.0;
  double m_sum = 0.0;
  double m_sumSquares = 0.0;
};

}  // namespace orv::finding
