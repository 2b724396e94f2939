/*
 * Tells whether raw raster rows hold anything but a given value, estimates how much ink a band
 * has, and repacks pixels between three and four bytes. The find_if_not scanners and the pixel
 * copies ask HaveAVX2 where the vector code is built and let it do whole blocks; scalar code then
 * finishes from the first element or pixel not done, so both routes give the same result. The
 * Plain functions go straight to the scalar code. Nothing is kept between calls but the cached
 * processor check, and the buffers must be as long as the counts say.
 */
#include "driver/raster/formats/RowScanning.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The vector code needs the target attribute and __builtin_cpu_supports, so it is built only for
// x86-64 and compilers that define __GNUC__. The macro is defined as 0 or 1 either way, because
// later lines test its value with #if.
#define ORV_SCAN_AVX2 1
#else
#define ORV_SCAN_AVX2 0
#endif

namespace {

inline std::uint32_t Load32(const unsigned char* p) {
  std::uint32_t word;
  // The copy through memcpy allows any address; reading through a cast 32-bit pointer would need
  // alignment.
  std::memcpy(&word, p, 4);
  // Little-endian meaning whatever the host.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&word);
  // Bytes 11 22 33 44 (hex) in memory give 0x44332211 on every host, so the mask 0x000000FF picks
  // 0x11, the first byte.
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

// Unlike Load32 this keeps the host's byte order. The masked scanner therefore calls it only on
// little-endian hosts, while the byte scanner compares with a pattern of eight equal bytes, which
// reads the same in either order.
inline std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Blocks of 64 bytes are compared whole, without a branch inside a block,
// so that the compiler can use the vector unit; a difference is found at
// the end of its block.
constexpr std::size_t kBlockBytes = 64;

// Compares in three steps of falling size: blocks of 16 elements, groups of four, single elements.
// With count 23 these cover elements 0 to 15, 16 to 19 and 20 to 22. On a big-endian host the
// block step is left out and the other two do all the work.
template <std::uint32_t kMask>
bool FindIfNotMaskedPlain(const void* elements, std::uint32_t value, std::size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(elements);
  // Bits of value outside the mask are dropped first. Otherwise value 0xFFFFFFFF under mask
  // 0x000000FF could never equal a masked element, which is at most 0xFF.
  const std::uint32_t want = value & kMask;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Each 64-bit load holds two elements, so mask and wanted value are repeated in both halves.
    constexpr std::uint64_t kMask64 = std::uint64_t{kMask} << 32 | kMask;
    const std::uint64_t want64 = std::uint64_t{want} << 32 | want;
    for (; i + kBlockBytes / 4 <= count; i += kBlockBytes / 4) {
      std::uint64_t differ = 0;
      for (std::size_t k = 0; k < kBlockBytes; k += 8) {
        // Here i counts elements and k counts bytes, hence the factor 4 on i alone. A bit set in
        // differ stays set, so one test after the block is enough.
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

bool FindIfNotBytesPlain(const unsigned char* bytes, unsigned char value, std::size_t count) {
  std::size_t i = 0;
  if (count >= 8) {
    // The multiplication copies value into all eight bytes: 0xAB becomes 0xABABABABABABABAB.
    std::uint64_t pattern = 0x0101010101010101ull * value;
    for (; i + kBlockBytes <= count; i += kBlockBytes) {
      std::uint64_t differ = 0;
      for (std::size_t k = 0; k < kBlockBytes; k += 8) {
        differ |= Load64(bytes + i + k) ^ pattern;
      }
      if (differ != 0) return true;
    }
    // Whole words left after the blocks, then single bytes: with count 100 the blocks cover bytes
    // 0 to 63, this loop 64 to 95 and the last loop 96 to 99.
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

#if ORV_SCAN_AVX2
// Blocks of 128 bytes in four 256-bit loads; the rest, under 128 bytes, by
// the plain code.
bool HaveAVX2() {
  // The processor is asked once, on the first call; initialisation of a local static is thread
  // safe. Every call of an AVX2 function must stay behind this check, as a processor without those
  // instructions would fault on them.
  static const bool kHave = __builtin_cpu_supports("avx2");
  return kHave;
}

__attribute__((target("avx2"))) inline bool Differs(const unsigned char* p, __m256i want,
                                                    __m256i mask) {
  const __m256i* v = reinterpret_cast<const __m256i*>(p);
  const __m256i differ =
      _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(v), want),
                                      _mm256_xor_si256(_mm256_loadu_si256(v + 1), want)),
                      _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(v + 2), want),
                                      _mm256_xor_si256(_mm256_loadu_si256(v + 3), want)));
  // testz gives 1 when differ and mask share no set bit, so the negation means that some bit under
  // the mask differs. Differences outside the mask are dropped here, not in the loads.
  return !_mm256_testz_si256(differ, mask);
}

template <std::uint32_t kMask>
__attribute__((target("avx2"))) bool FindIfNotMaskedAVX2(const void* elements, std::uint32_t value,
                                                         std::size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(elements);
  const __m256i want = _mm256_set1_epi32(static_cast<int>(value & kMask));
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(kMask));
  std::size_t i = 0;
  // 32 elements are the 128 bytes that Differs reads. The bound keeps the loads inside the row,
  // and at most 31 elements go on to the plain scanner.
  for (; i + 32 <= count; i += 32)
    if (Differs(p + 4 * i, want, mask)) return true;
  return FindIfNotMaskedPlain<kMask>(p + 4 * i, value, count - i);
}

__attribute__((target("avx2"))) bool FindIfNotBytesAVX2(const unsigned char* bytes,
                                                        unsigned char value, std::size_t count) {
  const __m256i want = _mm256_set1_epi8(static_cast<char>(value));
  // All bits set: the byte scanner has no mask of its own, but Differs expects one.
  const __m256i mask = _mm256_set1_epi8(-1);
  std::size_t i = 0;
  for (; i + 128 <= count; i += 128)
    if (Differs(bytes + i, want, mask)) return true;
  return FindIfNotBytesPlain(bytes + i, value, count - i);
}
#endif

// The mask is a template argument, so each exported scanner gets loops with its mask built in as a
// constant. The choice of path is made once per call, not per block.
template <std::uint32_t kMask>
bool FindIfNotMasked(const void* elements, std::uint32_t value, std::size_t count) {
#if ORV_SCAN_AVX2
  if (HaveAVX2()) return FindIfNotMaskedAVX2<kMask>(elements, value, count);
#endif
  return FindIfNotMaskedPlain<kMask>(elements, value, count);
}

// Pixels `from` … `pixels` − 1 of 4-byte pixels into 3-byte pixels: the
// bytes kSkip … kSkip + 2 of each.
template <unsigned kSkip>
void PackPlain(unsigned char* destination, const unsigned char* source, std::size_t from,
               std::size_t pixels) {
  // Starts at from so that it can finish a row whose earlier pixels are already packed; with from
  // 0 it does the whole row.
  for (std::size_t i = from; i < pixels; ++i) {
    destination[3 * i] = source[4 * i + kSkip];
    destination[3 * i + 1] = source[4 * i + kSkip + 1];
    destination[3 * i + 2] = source[4 * i + kSkip + 2];
  }
}

template <unsigned kSkip>
void PackRest(unsigned char* destination, const unsigned char* source, std::size_t i,
              std::size_t pixels) {
  if constexpr (std::endian::native == std::endian::little) {
    // A word per pixel, its spilled fourth byte overwritten by the next
    // pixel; the last pixel below, so that nothing past the row is
    // written.
    for (; i + 1 < pixels; ++i) {
      std::uint32_t word;
      std::memcpy(&word, source + 4 * i, 4);
      // Moves the wanted bytes to the low end, which is stored first on a little-endian host. With
      // kSkip 1 the bytes X R G B become R G B 0; with kSkip 0 nothing moves and the fourth source
      // byte is the one that spills.
      word >>= 8 * kSkip;
      // Pixels must go in ascending order: pixel 0 writes bytes 0 to 3, and pixel 1 then puts its
      // own first byte over byte 3.
      std::memcpy(destination + 3 * i, &word, 4);
    }
  }
  PackPlain<kSkip>(destination, source, i, pixels);
}

// With kPad the first byte of each destination pixel becomes 0xFF, else
// it is left as it was.
template <bool kPad>
void ExpandPlain(unsigned char* destination, const unsigned char* source, std::size_t from,
                 std::size_t pixels) {
  for (std::size_t i = from; i < pixels; ++i) {
    // Without kPad this byte is never touched, so whatever the caller stored there survives.
    if (kPad) destination[4 * i] = 0xFF;
    destination[4 * i + 1] = source[3 * i];
    destination[4 * i + 2] = source[3 * i + 1];
    destination[4 * i + 3] = source[3 * i + 2];
  }
}

template <bool kPad>
void ExpandRest(unsigned char* destination, const unsigned char* source, std::size_t i,
                std::size_t pixels) {
  if constexpr (std::endian::native == std::endian::little) {
    // A word read at each pixel holds its three bytes low; all but the
    // last pixel, so that nothing past the row is read.
    for (; i + 1 < pixels; ++i) {
      // With kPad old stays 0xFF and the destination is not read; without it old takes the
      // destination pixel, whose first byte must be kept.
      std::uint32_t word, old = 0xFF;
      std::memcpy(&word, source + 3 * i, 4);
      if (!kPad) std::memcpy(&old, destination + 4 * i, 4);
      // The shift drops the fourth byte read, which belongs to the next source pixel, and frees
      // the low byte for the padding or the old value. Source bytes R G B R' become old R G B in
      // memory.
      word = word << 8 | (old & 0xFF);
      std::memcpy(destination + 4 * i, &word, 4);
    }
  }
  ExpandPlain<kPad>(destination, source, i, pixels);
}

#if ORV_SCAN_AVX2
// Eight pixels at a time.  The 32 bytes read or stored at a 3-byte pixel
// reach 11 pixels on: only while they stay inside the row.  Returns the
// first pixel not done.
template <unsigned kSkip>
__attribute__((target("avx2"))) std::size_t PackAVX2(unsigned char* destination,
                                                     const unsigned char* source,
                                                     std::size_t pixels) {
  // In each 128-bit half, four pixels' bytes to its first twelve bytes.
  const __m256i bytes =
      _mm256_setr_epi8(kSkip, kSkip + 1, kSkip + 2, kSkip + 4, kSkip + 5, kSkip + 6, kSkip + 8,
                       kSkip + 9, kSkip + 10, kSkip + 12, kSkip + 13, kSkip + 14, -1, -1, -1, -1,
                       kSkip, kSkip + 1, kSkip + 2, kSkip + 4, kSkip + 5, kSkip + 6, kSkip + 8,
                       kSkip + 9, kSkip + 10, kSkip + 12, kSkip + 13, kSkip + 14, -1, -1, -1, -1);
  // The halves' twelve bytes together; the eight bytes after them belong
  // to the next pixels and are written again.
  const __m256i words = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  std::size_t i = 0;
  // The store is what limits this loop: 32 bytes from 3 * i end inside pixel i + 10. For 20 pixels
  // it runs at i = 0 and i = 8 and returns 16, leaving four pixels to PackRest.
  for (; i + 11 <= pixels; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
    // The byte shuffle works within each 128-bit half and cannot close the gap between them; the
    // word permutation that follows does, giving 24 packed bytes and then eight zero bytes.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 3 * i),
                        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, bytes), words));
  }
  return i;
}

template <bool kPad>
__attribute__((target("avx2"))) std::size_t ExpandAVX2(unsigned char* destination,
                                                       const unsigned char* source,
                                                       std::size_t pixels) {
  // Source bytes 0 … 15 to the low half, 12 … 27 to the high half; in each
  // half, four pixels' bytes to bytes 1 … 3 of their words.
  const __m256i words = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
  // An index of -1 yields a zero byte, so the first byte of each pixel is empty and can be filled
  // by the OR below.
  const __m256i bytes = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  const __m256i first = _mm256_set1_epi32(0xFF);
  std::size_t i = 0;
  // Here the load sets the limit: eight pixels need 24 source bytes but 32 are read. The store
  // covers exactly the eight destination pixels.
  for (; i + 11 <= pixels; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 3 * i));
    __m256i* out = reinterpret_cast<__m256i*>(destination + 4 * i);
    const __m256i rgb = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, words), bytes);
    // Without kPad the old first bytes are read from the destination and stored back with the new
    // colour bytes.
    _mm256_storeu_si256(
        out, _mm256_or_si256(rgb, kPad ? first : _mm256_and_si256(_mm256_loadu_si256(out), first)));
  }
  return i;
}
#endif

// The vector step reports how far it came, and ExpandRest goes on from there. Rows under 11 pixels
// get 0 back and are done wholly by ExpandRest.
template <bool kPad>
void Expand(unsigned char* destination, const unsigned char* source, std::size_t pixels) {
  std::size_t i = 0;
#if ORV_SCAN_AVX2
  if (HaveAVX2()) i = ExpandAVX2<kPad>(destination, source, pixels);
#endif
  ExpandRest<kPad>(destination, source, i, pixels);
}

}  // namespace

bool PlainFindIfNotUint8(const unsigned char* bytes, unsigned char value, std::size_t count) {
  return FindIfNotBytesPlain(bytes, value, count);
}

bool PlainFindIfNotUint32(const void* elements, std::uint32_t value, std::uint32_t mask,
                          std::size_t count) {
  // The mask is a template argument of the scanner, so a run-time value has to be matched to a
  // ready instance. A further mask needs its own case here, or it falls to the default and reports
  // no difference.
  switch (mask) {
    case 0xFFFFFFFFu:
      return FindIfNotMaskedPlain<0xFFFFFFFFu>(elements, value, count);
    case 0x000000FFu:
      return FindIfNotMaskedPlain<0x000000FFu>(elements, value, count);
    case 0xFF000000u:
      return FindIfNotMaskedPlain<0xFF000000u>(elements, value, count);
    case 0x00FFFFFFu:
      return FindIfNotMaskedPlain<0x00FFFFFFu>(elements, value, count);
    case 0xFFFFFF00u:
      return FindIfNotMaskedPlain<0xFFFFFF00u>(elements, value, count);
    default:
      return false;
  }
}

bool InkedEnoughToSplit(const unsigned char* rows, std::size_t stride, std::size_t pixels,
                        unsigned pixelSize, unsigned colour, std::size_t height,
                        const unsigned char* whiteFlags) {
  // With no pixels or no rows the final test would be 0 >= 0 and ask for a split of an empty band.
  if (rows == nullptr || pixels == 0 || height == 0) return false;
  std::size_t sampled = 0, inked = 0;
  for (std::size_t r = 0; r < height; r += 8) {
    // Rounded up to match the inner loop: 100 pixels are sampled at 0, 16, up to 96, which is 7,
    // and (100 + 15) / 16 is 7. It is added before the flag test so that flagged rows count as
    // samples without ink.
    sampled += (pixels + 15) / 16;
    if (whiteFlags != nullptr && whiteFlags[r] == 0xFF) continue;
    const unsigned char* pixel = rows + r * stride + colour;
    // The AND of the three colour bytes is 0xFF only when each of them is 0xFF, so a pixel with
    // any lower component counts as inked.
    for (std::size_t x = 0; x < pixels; x += 16, pixel += 16 * pixelSize)
      if ((pixel[0] & pixel[1] & pixel[2]) != 0xFF) ++inked;
  }
  // A quarter without division. A band of 20 rows and 100 pixels samples rows 0, 8 and 16, 21
  // pixels in all; 6 inked pass (24 >= 21), 5 do not (20).
  return 4 * inked >= sampled;
}

extern "C" {

bool find_if_not_uint8(const unsigned char* bytes, unsigned char value, std::size_t count) {
#if ORV_SCAN_AVX2
  if (HaveAVX2()) return FindIfNotBytesAVX2(bytes, value, count);
#endif
  return FindIfNotBytesPlain(bytes, value, count);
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
  // Groups of four only speed up the equal run; the byte loop then finds the exact place. When the
  // first difference is at byte 6, the first loop stops at 4 and the second at 6.
  std::size_t i = 0;
  while (i + 4 <= count && std::memcmp(a + i, b + i, 4) == 0) i += 4;
  while (i < count && a[i] == b[i]) ++i;
  return i;
}

void invert_uint8(unsigned char* bytes, std::size_t count) {
  // The complement is computed as an int, so the cast takes it back to one byte: 0x0F becomes
  // 0xF0. A second call restores the row.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
}

void copy_RGBA_to_RGB(unsigned char* destination, const unsigned char* source, std::size_t pixels) {
  std::size_t i = 0;
#if ORV_SCAN_AVX2
  if (HaveAVX2()) i = PackAVX2<0>(destination, source, pixels);
#endif
  // Begins at the first pixel the vector step left, or at 0 when that step did not run.
  PackRest<0>(destination, source, i, pixels);
}

void copy_ARGB_to_RGB(unsigned char* destination, const unsigned char* source, std::size_t pixels) {
  std::size_t i = 0;
#if ORV_SCAN_AVX2
  if (HaveAVX2()) i = PackAVX2<1>(destination, source, pixels);
#endif
  PackRest<1>(destination, source, i, pixels);
}

// The first byte of each destination pixel may be read and written back, so the destination must
// hold defined values before the call.
void copy_RGB_to_ARGB(unsigned char* destination, const unsigned char* source, std::size_t pixels) {
  Expand<false>(destination, source, pixels);
}

void copy_RGB_to_XRGB(unsigned char* destination, const unsigned char* source, std::size_t pixels) {
  Expand<true>(destination, source, pixels);
}
}

void PlainCopyRGBAToRGB(unsigned char* destination, const unsigned char* source,
                        std::size_t pixels) {
  // Starting at 0 sends every pixel through the byte loop, past the word-at-a-time code of
  // PackRest as well.
  PackPlain<0>(destination, source, 0, pixels);
}

void PlainCopyARGBToRGB(unsigned char* destination, const unsigned char* source,
                        std::size_t pixels) {
  PackPlain<1>(destination, source, 0, pixels);
}

void PlainCopyRGBToARGB(unsigned char* destination, const unsigned char* source,
                        std::size_t pixels) {
  ExpandPlain<false>(destination, source, 0, pixels);
}

void PlainCopyRGBToXRGB(unsigned char* destination, const unsigned char* source,
                        std::size_t pixels) {
  ExpandPlain<true>(destination, source, 0, pixels);
}
