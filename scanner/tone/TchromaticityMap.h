#pragma once
// The chromaticity map of the automatic analyses: a 128 x 128 histogram of
// colour differences in density (red minus green by row, blue minus green
// by column, 1024 density units a cell), brighter samples weighing more.
// Its grey world is the mean colour as two linear channel ratios (red and
// blue against green). Not a board participant; main thread only.

#include "scanner/tone/Tdensity.h"

#include <cstdint>
#include <memory>

class TchromaticityMap {
 public:
  static constexpr std::int32_t kSide = 128;
  static constexpr std::int32_t kCells = kSide * kSide;

  TchromaticityMap();
  TchromaticityMap(const TchromaticityMap&) = delete;
  TchromaticityMap& operator=(const TchromaticityMap&) = delete;

  // Zeroes the counts; 0, or 2 when the counts or the density tables are
  // missing.
  std::int16_t init();
  // One sample; ignored when a channel is at or below the minimum level.
  void measure(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    if (!fReady || r <= fMinimumLevel || g <= fMinimumLevel || b <= fMinimumLevel) return;
    const std::int32_t dr = Tdensity::m_toDensity[r], dg = Tdensity::m_toDensity[g],
                       db = Tdensity::m_toDensity[b];
    const std::int32_t row = ((dr - dg) >> 10) + 64, column = ((db - dg) >> 10) + 64;
    fCounts[row * kSide + column] += ((std::int32_t(r) + g + b) >> 13) + 2;
  }
  // The mean colour: red / green and blue / green as linear ratios.
  void grayWorld(double& redRatio, double& blueRatio) const;

  std::int32_t count(std::int32_t row, std::int32_t column) const {
    return fCounts != nullptr ? fCounts[row * kSide + column] : 0;
  }
  bool ready() const { return fReady; }

  std::unique_ptr<std::int32_t[]> fCounts;
  std::unique_ptr<Tdensity> fDensity;
  std::uint16_t fMinimumLevel = 327;

 private:
  bool fReady = false;  // counts and tables exist
};
