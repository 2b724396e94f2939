/*
 * Gathers weighted integer samples, keeping running sums for mean and deviation and the samples
 * themselves for the median.
 */
#include "scanner/finding/CStats.h"

#include <algorithm>
#include <cmath>

namespace orv::finding {

void CStats::AddValue(std::int32_t value, std::int32_t count) {
  if (count <= 0) return;
  m_samples.insert(m_samples.end(), std::size_t(count), value);
  m_sum += double(count) * value;
  m_sumSquares += double(value) * value * count;
  m_count += count;
}

double CStats::Mean() const { return m_count != 0.0 ? m_sum / m_count : 0.0; }

double CStats::StandardDeviation() const {
  if (m_count <= 1.0) return 0.0;
  const double variance = (m_sumSquares - m_sum * m_sum / m_count) / (m_count - 1.0);
  // Rounding in the sums can leave a tiny negative variance, which must not reach sqrt.
  return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

std::int32_t CStats::Median() {
  if (m_samples.empty()) return 0;
  std::sort(m_samples.begin(), m_samples.end());
  // An even number takes the upper middle: 1, 2, 3, 4 gives 3.
  return m_samples[m_samples.size() / 2];
}

}  // namespace orv::finding
