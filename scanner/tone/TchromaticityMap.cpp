/*
 * Owns the colour difference counts and a reference to the density tables, and reduces the counts
 * to two channel ratios. init must succeed before measure or grayWorld does any work.
 */
#include "scanner/tone/TchromaticityMap.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

TchromaticityMap::TchromaticityMap() {
  if (orv::carbon::MayAllocate(std::int64_t(kCells) * sizeof(std::int32_t))) {
    fCounts.reset(new (std::nothrow) std::int32_t[kCells]);
  }
  if (orv::carbon::MayAllocate(sizeof(Tdensity))) fDensity.reset(new (std::nothrow) Tdensity);
  init();
}

std::int16_t TchromaticityMap::init() {
  // buildTables runs only when both allocations succeeded; fDensity then keeps the shared tables
  // alive for this map.
  fReady = fCounts != nullptr && fDensity != nullptr && fDensity->buildTables();
  if (fCounts != nullptr) std::memset(fCounts.get(), 0, sizeof(std::int32_t) * kCells);
  return fReady ? 0 : 2;
}

void TchromaticityMap::grayWorld(double& redRatio, double& blueRatio) const {
  redRatio = blueRatio = 0.0;
  if (!fReady) return;
  // 64-bit sums: a preview's weighted counts pass 2^31.
  std::int64_t total = 0, rowSum = 0, columnSum = 0;
  for (std::int32_t row = 0; row < kSide; ++row) {
    for (std::int32_t column = 0; column < kSide; ++column) {
      const std::int64_t n = fCounts[row * kSide + column];
      if (n == 0) continue;
      total += n;
      rowSum += n * row;
      columnSum += n * column;
    }
  }
  const double meanRow = total != 0 ? double(rowSum) / double(total) : double(rowSum);
  const double meanColumn = total != 0 ? double(columnSum) / double(total) : double(columnSum);
  const double base = Tdensity::m_toDensity[1000];
  auto ratio = [&](double mean) {
    // Cell 64 starts at difference 0, and 512 is half a cell. The offset is added to the density
    // of level 1000, so dividing the radiance by 1000 gives a ratio; one row more lowers it by a
    // factor of about 0.84. An empty map has mean 0, which clamps to index 0 and yields 65.535.
    const auto index = static_cast<std::int32_t>((mean - 64) * 1024 + 512 + base);
    return Tdensity::m_toRadiance[std::clamp(index, 0, 65535)] / 1000.0;
  };
  redRatio = ratio(meanRow);
  blueRatio = ratio(meanColumn);
}
