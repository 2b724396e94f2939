#include "driver/raster/formats/RowScanning.h"

#include <bit>
#include <cstring>

namespace {

inline std::uint32_t Load32(const unsigned char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  // Little-endian meaning whatever the host.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&word);
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

inline std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Blocks of 64 bytes are compared whole, without a branch inside a block,
// so that the compiler can use the vector unit; a difference is found at
// the end of its block.
constexpr std::size_t kBlockBytes = 64;

template <std::uint32_t kMask>
bool FindIfNotMasked(const void* elements, std::uint32_t value, std::size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(elements);
  const std::uint32_t want = value & kMask;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kMask64 = std::uint64_t{kMask} << 32 | kMask;
    const std::uint64_t want64 = std::uint64_t{want} << 32 | want;
    for (; i + kBlockBytes / 4 <= count; i += kBlockBytes / 4) {
      std::uint64_t differ = 0;
      for (std::size_t k = 0; k < kBlockBytes; k += 8) {
        differ |= (Load64(p + 4 * i + k) & kMask64) ^ want64;
      }
      if (differ != 0) return true;
    }
  }
  for (; i + 4 <= count; i += 4) {
    std::uint32_t a = Load32(p + 4 * i), b = Load32(p + 4 * i + 4), c = Load32(p + 4 * i + 8),
                  d = Load32(p + 4 * i + 12);
    if (((a & kMask) ^ want) | ((b & kMask) ^ want) | ((c & kMask) ^ want) | ((d & kMask) ^ want))
      return true;
  }
  for (; i < count; ++i)
    if ((Load32(p + 4 * i) & kMask) != want) return true;
  return false;
}

}  // namespace

extern "C" {

bool find_if_not_uint8(const unsigned char* bytes, unsigned char value, std::size_t count) {
  std::size_t i = 0;
  if (count >= 8) {
    std::uint64_t pattern = 0x0101010101010101ull * value;
    for (; i + kBlockBytes <= count; i += kBlockBytes) {
      std::uint64_t differ = 0;
      for (std::size_t k = 0; k < kBlockBytes; k += 8) {
        differ |= Load64(bytes + i + k) ^ pattern;
      }
      if (differ != 0) return true;
    }
    for (; i + 8 <= count; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (word != pattern) return true;
    }
  }
  for (; i < count; ++i)
    if (bytes[i] != value) return true;
  return false;
}

bool find_if_not_uint32(const void* elements, std::uint32_t value, std::size_t count) {
  return FindIfNotMasked<0xFFFFFFFFu>(elements, value, count);
}
bool find_if_not_uint32_by_mask_0x000000FF(const void* elements, std::uint32_t value,
                                           std::size_t count) {
  return FindIfNotMasked<0x000000FFu>(elements, value, count);
}
bool find_if_not_uint32_by_mask_0xFF000000(const void* elements, std::uint32_t value,
                                           std::size_t count) {
  return FindIfNotMasked<0xFF000000u>(elements, value, count);
}
bool find_if_not_uint32_by_mask_0x00FFFFFF(const void* elements, std::uint32_t value,
                                           std::size_t count) {
  return FindIfNotMasked<0x00FFFFFFu>(elements, value, count);
}
bool find_if_not_uint32_by_mask_0xFFFFFF00(const void* elements, std::uint32_t value,
                                           std::size_t count) {
  return FindIfNotMasked<0xFFFFFF00u>(elements, value, count);
}

std::size_t count_while_equal_uint8(const unsigned char* a, const unsigned char* b,
                                    std::size_t count) {
  std::size_t i = 0;
  while (i + 4 <= count && std::memcmp(a + i, b + i, 4) == 0) i += 4;
  while (i < count && a[i] == b[i]) ++i;
  return i;
}

void invert_uint8(unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
}

void copy_RGBA_to_RGB(unsigned char* destination, const unsigned char* source, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, destination += 3, source += 4) {
    destination[0] = source[0];
    destination[1] = source[1];
    destination[2] = source[2];
  }
}

void copy_ARGB_to_RGB(unsigned char* destination, const unsigned char* source, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, destination += 3, source += 4) {
    destination[0] = source[1];
    destination[1] = source[2];
    destination[2] = source[3];
  }
}

void copy_RGB_to_ARGB(unsigned char* destination, const unsigned char* source, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, destination += 4, source += 3) {
    destination[1] = source[0];
    destination[2] = source[1];
    destination[3] = source[2];
  }
}
}
