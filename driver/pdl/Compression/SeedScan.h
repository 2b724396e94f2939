#pragma once
// The seed comparison shared by the seed-row encoders: how many bytes from
// the start equal the seed's, a machine word at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pdl_compression {

inline std::size_t CountEqualBytes(unsigned char const* row, unsigned char const* seed,
                                   std::size_t limit) {
  std::size_t n = 0;
  while (n + sizeof(std::uint64_t) <= limit) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, row + n, sizeof a);
    std::memcpy(&b, seed + n, sizeof b);
    if (a != b) {
      break;
    }
    n += sizeof(std::uint64_t);
  }
  while (n < limit && row[n] == seed[n]) {
    ++n;
  }
  return n;
}

}  // namespace pdl_compression
