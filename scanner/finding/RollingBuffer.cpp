/*
 * Collects incoming strips into full bands: FillBuffer records the strip, BufferReadyToProcess
 * copies from it, and GetBuffer hands the band out. The caller repeats the last two until no band
 * is ready, since a new FillBuffer drops whatever was not yet copied.
 */
#include "scanner/finding/RollingBuffer.h"

#include "scanner/finding/FindingMemory.h"

#include <algorithm>
#include <cstring>

namespace orv::finding {

RollingBuffer::RollingBuffer(std::int32_t, std::int32_t lineBytes, std::int32_t spare)
    : m_lineBytes(std::max(lineBytes, 0)) {
  Allocate(m_band, std::size_t(m_lineBytes) * std::size_t(std::max(spare, 0) + kBandLines));
}

void RollingBuffer::FillBuffer(const std::uint8_t* data, std::int32_t lines) {
  m_source = data;
  m_sourceUsed = 0;
  m_sourceLines = data != nullptr ? std::max(lines, 0) : 0;
}

void RollingBuffer::FillBand() {
  if (m_band.empty() || m_sourceUsed >= m_sourceLines) return;
  // With 50 lines held, a 70-line strip gives 50 now and its last 20 after GetBuffer; a band still
  // full makes k zero.
  const std::int32_t k = std::min(kBandLines - m_bandLines, m_sourceLines - m_sourceUsed);
  std::memcpy(m_band.data() + std::size_t(m_bandLines) * std::size_t(m_lineBytes),
              m_source + std::size_t(m_sourceUsed) * std::size_t(m_lineBytes),
              std::size_t(k) * std::size_t(m_lineBytes));
  m_sourceUsed += k;
  m_bandLines += k;
  if (m_bandLines == kBandLines) m_ready = 2;
}

bool RollingBuffer::BufferReadyToProcess() {
  FillBand();
  return m_ready == 2;
}

void RollingBuffer::GetBuffer(std::uint8_t*& data, std::int32_t& lines) {
  data = m_band.data();
  lines = m_bandLines;
  m_bandLines = 0;
  m_ready = 0;
}

}  // namespace orv::finding
