#pragma once
// The word-at-a-time scans shared by the row encoders: how many bytes from
// the start equal the seed's, and the helpers that find the first byte of a
// word that meets a test.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pdl_compression {

constexpr std::size_t kWord = sizeof(std::uint64_t);

inline std::uint64_t LoadWord(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The high bit of each byte of `x` that is zero, and no other bit.
inline std::uint64_t ZeroBytes(std::uint64_t x) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  return ~(((x & kLow7) + kLow7) | x) & ~kLow7;
}

// The index, in memory order, of the first byte of a loaded word in which
// `mask` has a bit set (`mask` is not zero).
inline std::size_t FirstSetByte(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

// How many bytes from `p` (at most `limit`) equal `value`.
inline std::size_t CountBytesEqualTo(const unsigned char* p, unsigned char value,
                                     std::size_t limit) {
  std::uint64_t const pattern = 0x0101010101010101u * value;
  std::size_t n = 0;
  while (n + kWord <= limit) {
    std::uint64_t const differ = LoadWord(p + n) ^ pattern;
    if (differ != 0) {
      return n + FirstSetByte(differ);
    }
    n += kWord;
  }
  while (n < limit && p[n] == value) {
    ++n;
  }
  return n;
}

inline std::size_t CountEqualBytes(const unsigned char* row, const unsigned char* seed,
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
