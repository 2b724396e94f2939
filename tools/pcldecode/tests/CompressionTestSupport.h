#pragma once
// Encoders of the driver run into outputs exactly as large as their stated
// worst case plus one guard byte, so any write past the bound shows (and
// ASan sees any write past the storage).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/pdl/Compression/AMode2Compressor.h"
#include "driver/pdl/Compression/AMode9Compression.h"
#include "driver/pdl/Compression/TamselCompress.h"

namespace compression_test {

using Bytes = std::vector<std::uint8_t>;
using com_orv_cups_tessel1_util_1_0::ABuffer;

constexpr std::uint8_t kGuard = 0xA5;

inline ABuffer GuardedOutput(std::size_t bound) {
  ABuffer out(bound + 1);
  out[bound] = kGuard;
  return out;
}

inline void ExpectGuardKept(const ABuffer& out, std::size_t bound, std::size_t written) {
  EXPECT_LE(written, bound);
  ASSERT_EQ(out.size(), bound + 1) << "the output was grown although it was large enough";
  EXPECT_EQ(out[bound], kGuard) << "written past the bound";
}

inline Bytes Mode9(const Bytes& row, const Bytes& seed) {
  std::size_t const bound = MaxMode9Size(row.size());
  ABuffer out = GuardedOutput(bound);
  std::size_t written = 99;
  AMode9Compression().Mode9Compress(row.data(), row.size(), written,
                                    ABuffer(seed.data(), seed.size()), out);
  ExpectGuardKept(out, bound, written);
  return Bytes(out.data(), out.data() + written);
}

inline Bytes Mode2(const Bytes& row) {
  std::size_t const bound = MaxMode2Size(row.size());
  ABuffer out = GuardedOutput(bound);
  std::size_t written = 0;
  const bool any = AMode2Compressor::EncodeLineMode2(row.data(), out.data(), row.size(), written);
  EXPECT_EQ(any, written > 0);
  ExpectGuardKept(out, bound, written);
  return Bytes(out.data(), out.data() + written);
}

using TamselEncoder = std::size_t (*)(unsigned char*, const ABuffer&, ABuffer&, std::size_t,
                                      std::size_t);

// Also checks that the row comes back exactly as it was given.
inline Bytes Tamsel(Bytes row, const Bytes& seed, TamselEncoder encode = TamselCompress) {
  const Bytes given = row;
  std::size_t const bound = MaxTamselSize(row.size() / 3);
  ABuffer out = GuardedOutput(bound);
  std::size_t const written =
      encode(row.data(), ABuffer(seed.data(), seed.size()), out, row.size(), 3);
  ExpectGuardKept(out, bound, written);
  EXPECT_EQ(row, given) << "the row was left changed";
  return Bytes(out.data(), out.data() + written);
}

// The row with bit 0 of every third byte cleared: what Tamsel carries.
inline Bytes Masked(Bytes row) {
  for (std::size_t i = 2; i < row.size(); i += 3) {
    row[i] &= 0xFE;
  }
  return row;
}

}  // namespace compression_test
