#pragma once
// Regroups strips of any line count into bands of 100 lines: a strip is
// split across bands at any line and a band collects lines of several
// strips. The strip handed to FillBuffer must stay valid until the band
// that takes its last line has been handed out.

#include <cstdint>
#include <vector>

namespace orv::finding {

class RollingBuffer {
 public:
  static constexpr std::int32_t kBandLines = 100;

  // `lines` (the run's announced height) plays no part; `spare` extra lines
  // are allocated beyond the band. ok() is false when the band cannot be had.
  RollingBuffer(std::int32_t lines, std::int32_t lineBytes, std::int32_t spare);

  bool ok() const { return !m_band.empty() || m_lineBytes == 0; }
  void FillBuffer(const std::uint8_t* data, std::int32_t lines);
  // Copies what fits of the strip into the band; whether the band is full.
  bool BufferReadyToProcess();
  // The band and its line count; the band is empty afterwards.
  void GetBuffer(std::uint8_t*& data, std::int32_t& lines);

 private:
  void FillBand();

  std::int32_t m_lineBytes = 0;
  std::vector<std::uint8_t> m_band;
  std::int32_t m_bandLines = 0;
  std::int32_t m_ready = 0;
  const std::uint8_t* m_source = nullptr;
  std::int32_t m_sourceUsed = 0;
  std::int32_t m_sourceLines = 0;
};

}  // namespace orv::finding
