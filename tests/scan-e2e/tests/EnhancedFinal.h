#pragma once
// The red samples of a 16-bit colour final, from the raw file the engine
// leaves (the enhancement rows).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/FileBytes.h"

namespace scan_e2e {

// A 16-bit colour final, the red samples of its rows.
struct Final {
  std::int32_t width = 0, rows = 0;
  std::vector<int> red;
  int at(int x, int y) const { return red[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// The raw file a 16-bit colour final left (empty when it is not one).
inline Final ReadFinal() {
  Final final;
  const std::vector<std::uint8_t> raw =
      orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
  if (raw.size() < 20 || raw[6] != 16) return final;
  final.width = Le32(raw.data() + 12);
  final.rows = Le32(raw.data() + 16);
  const std::size_t rowBytes = std::size_t(final.width) * 6;
  if (raw.size() < 20 + rowBytes * std::size_t(final.rows)) return Final{};
  for (std::int32_t y = 0; y < final.rows; ++y) {
    for (std::int32_t x = 0; x < final.width; ++x) {
      const std::size_t at = 20 + std::size_t(y) * rowBytes + std::size_t(x) * 6;
      final.red.push_back(int(raw[at]) | int(raw[at + 1]) << 8);
    }
  }
  return final;
}

}  // namespace scan_e2e
