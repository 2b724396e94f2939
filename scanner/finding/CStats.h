#pragma once
// Integer samples for their mean, standard deviation and median; the sums
// are kept in double precision.

#include <cstdint>
#include <vector>

namespace orv::finding {

class CStats {
 public:
  // Counts `value` `count` times.
  void AddValue(std::int32_t value, std::int32_t count);
  double Mean() const;
  double StandardDeviation() const;
  // The sample at index size / 2 of the sorted samples (sorted in place);
  // 0 with none.
  std::int32_t Median();
  double Count() const { return m_count; }

 private:
  double m_count = 0.0;
  double m_sum = 0.0;
  double m_sumSquares = 0.0;
  std::vector<std::int32_t> m_samples;
};

}  // namespace orv::finding
