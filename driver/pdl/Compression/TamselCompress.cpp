#include "driver/pdl/Compression/TamselCompress.h"

#include <bit>
#include <cstring>
#include <memory>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORV_TAMSEL_AVX2 1
#else
#define ORV_TAMSEL_AVX2 0
#endif

#include "driver/pdl/Compression/SeedScan.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;

namespace {

constexpr std::uint32_t kWhite = 0xFEFFFF00u;

enum Source : unsigned char { kNew = 0, kWest = 1, kNorthEast = 2, kCached = 3 };

inline std::uint32_t PixelAt(const unsigned char* pixels, std::size_t index) {
  const unsigned char* p = pixels + 3 * index;
  return (std::uint32_t{p[2]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 8) &
         kTamselPixelMask;
}

// The same for a pixel that is not the row's last one: one 4-byte load.
inline std::uint32_t InnerPixelAt(const unsigned char* pixels, std::size_t index) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, pixels + 3 * index, sizeof v);
    return (v << 8) & kTamselPixelMask;
  } else {
    return PixelAt(pixels, index);
  }
}

inline unsigned char* Extension(unsigned char* out, std::size_t value) {
  while (value >= 255) {
    *out++ = 255;
    value -= 255;
  }
  *out++ = static_cast<unsigned char>(value);
  return out;
}

// A command byte: run or literal, where its first pixel's colour comes
// from, and how many pixels equal to the seed's it skips (3 and more go on
// in extension bytes).
inline unsigned char* Command(unsigned char* out, bool run, Source source, std::size_t offset) {
  *out++ =
      static_cast<unsigned char>((run ? 0x80 : 0) | source << 5 | (offset < 3 ? offset : 3) << 3);
  return offset >= 3 ? Extension(out, offset - 3) : out;
}

// The command byte of a run of `count` pixels (2 and more; 9 and more go
// on in an extension byte after its colour).
inline unsigned char* RunCommand(unsigned char* out, Source source, std::size_t offset,
                                 std::size_t count) {
  unsigned char* const commandByte = out;
  out = Command(out, true, source, offset);
  *commandByte |= static_cast<unsigned char>(count - 2 < 7 ? count - 2 : 7);
  return out;
}

// A colour (a masked pixel value) relative to the seed's at its position:
// the 2-byte difference (high byte first) when red and green differ by
// -16..15 and blue by -32..30, else the 3-byte 23-bit colour.
inline unsigned char* Colour(unsigned char* out, std::uint32_t pixel, std::uint32_t seed) {
  const int p0 = static_cast<int>((pixel >> 8) & 0xFF);
  const int p1 = static_cast<int>((pixel >> 16) & 0xFF);
  const int p2 = static_cast<int>(pixel >> 24);
  const int dr = p0 - static_cast<int>((seed >> 8) & 0xFF);
  const int dg = p1 - static_cast<int>((seed >> 16) & 0xFF);
  const int db = p2 - static_cast<int>(seed >> 24);
  if (dr >= -16 && dr <= 15 && dg >= -16 && dg <= 15 && db >= -32 && db <= 30) {
    const unsigned v = 0x8000u | static_cast<unsigned>(dr & 0x1F) << 10 |
                       static_cast<unsigned>(dg & 0x1F) << 5 |
                       static_cast<unsigned>((db / 2) & 0x1F);
    out[0] = static_cast<unsigned char>(v >> 8);
    out[1] = static_cast<unsigned char>(v);
    return out + 2;
  }
  out[0] = static_cast<unsigned char>(p0 >> 1);
  out[1] = static_cast<unsigned char>((p0 << 7 | p1 >> 1) & 0xFF);
  out[2] = static_cast<unsigned char>((p1 << 7 | p2 >> 1) & 0xFF);
  return out + 3;
}

// The scans of a literal go eight pixels at a time.  A block of pixels
// 0-7 from `row` and `seed` gives:
//   - the stops: bit k set when pixel k equals pixel k + 1, the seed's pixel
//     k or k + 1, or the cached colour (`cached` is the masked value >> 8);
//   - the far pixels: bit k set when pixel k's colour needs the 3-byte form;
//   - 16 bytes at `out`: the 2-byte colours of pixels 0-7 (those of far
//     pixels are of no use), or with `fromSecond` those of pixels 1-7 first.
// It reads 31 bytes of the row and of the seed, and writes 16 at `out`.
struct BlockScan {
  std::uint32_t stops;
  std::uint32_t far;
};

// One pixel at a time, for processors without the vector kernel.
struct PlainBlocks {
  // How many bytes from the start (at most `limit`) equal the seed's.
  static std::size_t CountEqual(const unsigned char* row, const unsigned char* seed,
                                std::size_t limit) {
    return pdl_compression::CountEqualBytes(row, seed, limit);
  }

  static BlockScan Scan(const unsigned char* row, const unsigned char* seed, std::uint32_t cached,
                        bool fromSecond, unsigned char* out) {
    BlockScan scan{0, 0};
    unsigned char codes[17];  // a far pixel 7 writes 3 bytes
    for (unsigned k = 0; k < 8; ++k) {
      std::uint32_t const c = InnerPixelAt(row, k);
      std::uint32_t const s = InnerPixelAt(seed, k);
      if (c == InnerPixelAt(row, k + 1) || c == s || c == InnerPixelAt(seed, k + 1) ||
          c == cached << 8) {
        scan.stops |= 1u << k;
      }
      if (Colour(codes + 2 * k, c, s) != codes + 2 * k + 2) {
        scan.far |= 1u << k;
      }
    }
    std::memcpy(out, codes + (fromSecond ? 2 : 0), fromSecond ? 14 : 16);
    return scan;
  }

  // The 3-byte colours of pixels 0-7 of `row`: 24 bytes at `out`.
  static void Full(const unsigned char* row, unsigned char* out) {
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned p0 = row[3 * k];
      const unsigned p1 = row[3 * k + 1];
      const unsigned p2 = row[3 * k + 2] & 0xFEu;
      out[3 * k] = static_cast<unsigned char>(p0 >> 1);
      out[3 * k + 1] = static_cast<unsigned char>((p0 << 7 | p1 >> 1) & 0xFF);
      out[3 * k + 2] = static_cast<unsigned char>((p1 << 7 | p2 >> 1) & 0xFF);
    }
  }
};

#if ORV_TAMSEL_AVX2
// The same with 256-bit vectors: the eight pixels as 32-bit lanes (byte 0,
// byte 1, byte 2 without its bit 0), four in each half.
struct VectorBlocks {
  static bool Available() {
    static const bool kHave = __builtin_cpu_supports("avx2");
    return kHave;
  }

  // 32 bytes at a time; the rest, under 32 bytes, a word at a time.
  __attribute__((target("avx2"))) static std::size_t CountEqual(const unsigned char* row,
                                                                const unsigned char* seed,
                                                                std::size_t limit) {
    std::size_t n = 0;
    for (; n + 32 <= limit; n += 32) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + n));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(seed + n));
      std::uint32_t const differ =
          ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
      if (differ != 0) {
        return n + static_cast<std::size_t>(std::countr_zero(differ));
      }
    }
    return n + pdl_compression::CountEqualBytes(row + n, seed + n, limit - n);
  }

  __attribute__((target("avx2"))) static __m256i Pixels(const unsigned char* p) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    return _mm256_and_si256(_mm256_shuffle_epi8(v, spread), _mm256_set1_epi32(0x00FEFFFF));
  }

  __attribute__((target("avx2"))) static std::uint32_t Bits(__m256i lanes) {
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
  }

  __attribute__((target("avx2"))) static BlockScan Scan(const unsigned char* row,
                                                        const unsigned char* seed,
                                                        std::uint32_t cached, bool fromSecond,
                                                        unsigned char* out) {
    const __m256i c = Pixels(row);
    const __m256i s = Pixels(seed);
    const __m256i stop = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi32(c, Pixels(row + 3)), _mm256_cmpeq_epi32(c, s)),
        _mm256_or_si256(_mm256_cmpeq_epi32(c, Pixels(seed + 3)),
                        _mm256_cmpeq_epi32(c, _mm256_set1_epi32(static_cast<int>(cached)))));
    // The differences of the three bytes, each in its lane.
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i d0 = _mm256_sub_epi32(_mm256_and_si256(c, byte), _mm256_and_si256(s, byte));
    const __m256i d1 = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 8), byte),
                                        _mm256_and_si256(_mm256_srli_epi32(s, 8), byte));
    const __m256i d2 = _mm256_sub_epi32(_mm256_srli_epi32(c, 16), _mm256_srli_epi32(s, 16));
    // Near: d0 + 16 and d1 + 16 in 0..31, d2 + 32 in 0..63.
    const __m256i outside = _mm256_or_si256(
        _mm256_andnot_si256(_mm256_set1_epi32(31),
                            _mm256_or_si256(_mm256_add_epi32(d0, _mm256_set1_epi32(16)),
                                            _mm256_add_epi32(d1, _mm256_set1_epi32(16)))),
        _mm256_andnot_si256(_mm256_set1_epi32(63), _mm256_add_epi32(d2, _mm256_set1_epi32(32))));
    const __m256i five = _mm256_set1_epi32(31);
    __m256i code = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(d0, five), 10),
                                   _mm256_slli_epi32(_mm256_and_si256(d1, five), 5));
    code = _mm256_or_si256(code, _mm256_and_si256(_mm256_srai_epi32(d2, 1), five));
    code = _mm256_or_si256(code, _mm256_set1_epi32(0x8000));
    // High byte first, the four codes of each half in its low 8 bytes, then
    // both halves in the low 16 bytes.
    const __m256i order =
        _mm256_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1, 1, 0, 5, 4, 9, 8,
                         13, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    __m128i codes =
        _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(code, order), 0x08));
    static constexpr unsigned char kShift[2][16] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
        {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x80, 0x80}};
    codes = _mm_shuffle_epi8(
        codes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShift[fromSecond ? 1 : 0])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), codes);
    return {Bits(stop), Bits(_mm256_cmpeq_epi32(outside, _mm256_setzero_si256())) ^ 0xFFu};
  }

  // The 3-byte colours of pixels 0-7 of `row`: the 23 bits b0 b1 b2 >> 1 of
  // each, high byte first; 24 bytes at `out` (it writes 28).
  __attribute__((target("avx2"))) static void Full(const unsigned char* row, unsigned char* out) {
    const __m256i c = Pixels(row);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i bits = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(c, byte), 15),
                        _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 8), byte), 7)),
        _mm256_srli_epi32(c, 17));
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i bytes = _mm256_shuffle_epi8(bits, order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(bytes, 1));
  }
};
#endif

// The colours of pixels [from, to) one at a time: the path of a block that
// holds both near and far pixels.
unsigned char* Colours(unsigned char* out, const unsigned char* row, const unsigned char* seed,
                       std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    out = Colour(out, InnerPixelAt(row, i), InnerPixelAt(seed, i));
  }
  return out;
}

// Encodes pixels 0 .. n - 1 (n >= 1) of `row` against `seed` from `start`,
// writing nothing at or past `limit` (start + MaxTamselSize(n)); returns
// the number of bytes written.
template <class Blocks>
[[gnu::always_inline]] inline std::size_t EncodeRow(unsigned char* row, const unsigned char* seed,
                                                    std::size_t n, unsigned char* const start,
                                                    unsigned char* const limit) {
  std::size_t const L = n - 1;
  // The last pixel is made to differ from its left neighbour and from the
  // seed, so that every scan below ends at it; its own bytes come back when
  // the encoding reaches it.
  unsigned char saved[3];
  std::memcpy(saved, row + 3 * L, 3);
  std::uint32_t const last = PixelAt(row, L);
  auto restore = [&] { std::memcpy(row + 3 * L, saved, 3); };
  while ((L > 0 && PixelAt(row, L) == PixelAt(row, L - 1)) || PixelAt(row, L) == PixelAt(seed, L)) {
    std::uint32_t v = PixelAt(row, L);
    v = (v & 0xFF00FFFFu) | ((v + 0x10000u) & 0x00FF0000u);
    putPixel(row, L, 3, v);
  }

  // Every pixel but the last is read with one 4-byte load.
  auto rowPixel = [&](std::size_t i) { return i < L ? InnerPixelAt(row, i) : PixelAt(row, i); };
  auto seedPixel = [&](std::size_t i) { return i < L ? InnerPixelAt(seed, i) : PixelAt(seed, i); };

  std::uint32_t cached = kWhite;
  auto chooseSource = [&](std::uint32_t colour, std::size_t x) {
    if (colour == cached) {
      return kCached;
    }
    if (colour == seedPixel(x + 1)) {
      return kNorthEast;
    }
    if (x > 0 && colour == rowPixel(x - 1)) {
      return kWest;
    }
    cached = colour;
    return kNew;
  };
  // A block of eight pixels from pixel i reads up to byte 3 * i + 30.
  auto blockFits = [n](std::size_t i) { return i + 11 <= n; };

  unsigned char* out = start;
  std::size_t p = 0;
  while (p <= L) {
    // The pixels equal to the seed's: most offsets are short, so the first
    // few are compared a pixel at a time, longer ones a word at a time
    // (equal bytes are equal pixels).  The last pixel differs from the seed.
    std::size_t x = p;
    while (x < L && x < p + 4 && InnerPixelAt(row, x) == InnerPixelAt(seed, x)) {
      ++x;
    }
    if (x == p + 4) {
      x += Blocks::CountEqual(row + 3 * x, seed + 3 * x, 3 * (L - x)) / 3;
      while (x < L && InnerPixelAt(row, x) == InnerPixelAt(seed, x)) {
        ++x;
      }
    }
    std::size_t const offset = x - p;
    if (x == L) {
      restore();
      if (last != PixelAt(seed, L)) {
        out = Command(out, false, kNew, offset);
        out = Colour(out, last, PixelAt(seed, L));
      }
      break;
    }
    std::uint32_t const colour = InnerPixelAt(row, x);
    if (rowPixel(x + 1) == colour) {
      std::size_t end = x + 1;
      while (rowPixel(end + 1) == colour) {
        ++end;
      }
      if (end + 1 == L && last == colour) {
        restore();
        end = L;
      }
      const Source source = chooseSource(colour, x);
      std::size_t const count = end - x + 1;
      out = RunCommand(out, source, offset, count);
      if (source == kNew) {
        out = Colour(out, colour, InnerPixelAt(seed, x));
      }
      if (count >= 9) {
        out = Extension(out, count - 9);
      }
      p = end + 1;
      continue;
    }

    // A literal from x: it ends before the first pixel that equals the next
    // one, the seed's here or to the north-east, or the cached colour; the
    // last pixel always joins it.  Its colours are written as it grows,
    // with a byte of pixels still to come after the 8th and after every
    // further 255, filled in once its end is known.
    const Source source = chooseSource(colour, x);
    const bool sendFirst = source == kNew;
    unsigned char* const commandByte = out;
    out = Command(out, false, source, offset);
    std::uint32_t const cachedBytes = cached >> 8;
    std::size_t i = x + 1;           // the next pixel to take
    std::size_t untilCount = 7;      // pixels to take before the next count byte
    unsigned char* count = nullptr;  // the last count byte
    auto countByte = [&] {
      if (count != nullptr) {
        *count = 255;
      }
      count = out++;
      untilCount = 255;
    };
    bool ended = false;
    if (blockFits(x) && limit - out >= 16) {
      // The first block holds the first pixel, which never stops the literal.
      const BlockScan scan = Blocks::Scan(row + 3 * x, seed + 3 * x, cachedBytes, !sendFirst, out);
      std::uint32_t const stops = scan.stops & 0xFEu;
      std::size_t const taken = stops != 0 ? static_cast<std::size_t>(std::countr_zero(stops)) : 8;
      std::uint32_t const sent = ((1u << taken) - 1) & (sendFirst ? 0xFFu : 0xFEu);
      if ((scan.far & sent) == sent && sent != 0 && limit - out >= 32) {
        Blocks::Full(row + 3 * (sendFirst ? x : x + 1), out);
        out += 3 * taken - (sendFirst ? 0 : 3);
      } else if ((scan.far & sent) != 0) {
        out = Colours(out, row, seed, sendFirst ? x : x + 1, x + taken);
      } else {
        out += 2 * taken - (sendFirst ? 0 : 2);
      }
      i = x + taken;
      ended = stops != 0;
      if (!ended) {
        countByte();
        while (blockFits(i) && limit - out >= 16) {
          std::size_t const room = untilCount < 8 ? untilCount : 8;
          const BlockScan next = Blocks::Scan(row + 3 * i, seed + 3 * i, cachedBytes, false, out);
          std::uint32_t const nextStops = next.stops & ((1u << room) - 1);
          std::size_t const k =
              nextStops != 0 ? static_cast<std::size_t>(std::countr_zero(nextStops)) : room;
          std::uint32_t const sent = (1u << k) - 1;
          if ((next.far & sent) == sent && k != 0 && limit - out >= 32) {
            Blocks::Full(row + 3 * i, out);
            out += 3 * k;
          } else if ((next.far & sent) != 0) {
            out = Colours(out, row, seed, i, i + k);
          } else {
            out += 2 * k;
          }
          i += k;
          if (nextStops != 0) {
            ended = true;
            break;
          }
          untilCount -= k;
          if (untilCount == 0) {
            countByte();
          }
        }
      }
    } else if (sendFirst) {
      out = Colour(out, colour, InnerPixelAt(seed, x));
    }
    // Near the row's end (or the output's), a pixel at a time.
    while (!ended) {
      if (i == L) {
        restore();
        out = Colour(out, last, PixelAt(seed, L));
        ++i;
        if (--untilCount == 0) {
          countByte();
        }
        break;
      }
      std::uint32_t const c = InnerPixelAt(row, i);
      std::uint32_t const s = InnerPixelAt(seed, i);
      if (c == rowPixel(i + 1) || c == s || c == seedPixel(i + 1) || c == cached) {
        break;
      }
      out = Colour(out, c, s);
      ++i;
      if (--untilCount == 0) {
        countByte();
      }
    }
    std::size_t const pixels = i - x;
    *commandByte |= static_cast<unsigned char>(pixels - 1 < 7 ? pixels - 1 : 7);
    if (count != nullptr) {
      *count = static_cast<unsigned char>((pixels - 8) % 255);
    }
    p = i;
  }
  restore();
  return static_cast<std::size_t>(out - start);
}

// What the encoder asks of each pixel i of a row against its seed, found
// for the whole row before it is encoded, as bit masks (bit i of a mask is
// bit i % 8 of its byte i / 8): `differ` pixel i differs from the seed's
// pixel i; `runEnds` it differs from pixel i + 1 (a run ends at it);
// `stops` it equals the seed's pixel, the next pixel or the seed's next
// (any of the three ends a literal).  The last pixel's bit and every bit
// past it are set in all three, so that a search for the next set bit from
// any pixel of the row ends at the last pixel at the latest (the encoder
// handles that pixel).  `pixels` the masked values (kColour) with, in the
// low byte they leave free, the pixel's runEnds bit (kRunEnd) and, in the
// command byte's place (kSource), where its colour comes from unless it is
// the cached one: north-east when it equals the seed's pixel i + 1, else
// west when it equals pixel i - 1, else new; one load gives all;
// `colours` the bytes of the pixel's colour
// (Colour against the seed's pixel i) in memory order, with their count in
// the top byte; `pixels` and `colours` filled for pixels 0 .. n - 2, with
// room for eight past the row.
struct RowFacts {
  static constexpr unsigned char kRunEnd = 1;
  static constexpr unsigned char kSource = 3 << 5;
  static constexpr std::uint32_t kColour = ~std::uint32_t{0xFF};

  // The widest row held (wider rows take the block scans): every fact
  // lies at a fixed place from the start, so that the encoder's loop keeps
  // one pointer to them all.
  static constexpr std::size_t kMaxPixels = kTamselFactsPixels;
  // Eight bytes are read from any byte of a mask up to the last pixel's.
  static std::size_t MaskBytes(std::size_t n) { return n / 8 + 9; }
  static constexpr std::size_t kMaskBytes = kMaxPixels / 8 + 9;

  unsigned char differ[kMaskBytes], runEnds[kMaskBytes], stops[kMaskBytes];
  alignas(32) std::uint32_t pixels[kMaxPixels + 8];
  alignas(32) std::uint32_t colours[kMaxPixels + 8];

  // Sets the bits of the masks from the last pixel (`last`) on.
  void EndAt(std::size_t last) {
    for (unsigned char* bits : {differ, runEnds, stops}) {
      bits[last / 8] |= static_cast<unsigned char>(0xFFu << (last % 8));
      std::memset(bits + last / 8 + 1, 0xFF, MaskBytes(last + 1) - last / 8 - 1);
    }
    pixels[last] = kRunEnd;
  }
};

// The first pixel from `from` on whose bit is set (there is one).
inline std::size_t NextSetBit(const unsigned char* bits, std::size_t from) {
  for (;;) {
    std::uint64_t word;
    std::memcpy(&word, bits + from / 8, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
      word = __builtin_bswap64(word);
    }
    word >>= from % 8;
    if (word != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(word));
    }
    from = (from & ~std::size_t{7}) + 64;
  }
}

// A colour's bytes (Colour) and their count in the top byte.
inline std::uint32_t PackedColour(std::uint32_t pixel, std::uint32_t seed) {
  unsigned char bytes[3] = {0, 0, 0};
  std::size_t const count = static_cast<std::size_t>(Colour(bytes, pixel, seed) - bytes);
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         static_cast<std::uint32_t>(count) << 24;
}

// The facts of pixels [from, n - 1) one at a time (`from` a multiple of 8),
// then the last pixel's bits; those of pixels below `from` are already in
// place.
void PixelFacts(const unsigned char* row, const unsigned char* seed, std::size_t n,
                std::size_t from, RowFacts& facts) {
  std::size_t const L = n - 1;
  auto rowPixel = [&](std::size_t i) { return i < L ? InnerPixelAt(row, i) : PixelAt(row, i); };
  auto seedPixel = [&](std::size_t i) { return i < L ? InnerPixelAt(seed, i) : PixelAt(seed, i); };
  for (unsigned char* bits : {facts.differ, facts.runEnds, facts.stops}) {
    std::memset(bits + from / 8, 0, RowFacts::MaskBytes(n) - from / 8);
  }
  for (std::size_t i = from; i < L; ++i) {
    std::uint32_t const c = InnerPixelAt(row, i);
    std::uint32_t const s = InnerPixelAt(seed, i);
    const unsigned bit = 1u << (i % 8);
    const bool seedEqual = c == s;
    const bool nextEqual = c == rowPixel(i + 1);
    const bool northEastEqual = c == seedPixel(i + 1);
    const bool westEqual = i > 0 && c == InnerPixelAt(row, i - 1);
    facts.differ[i / 8] |= static_cast<unsigned char>(seedEqual ? 0 : bit);
    facts.runEnds[i / 8] |= static_cast<unsigned char>(nextEqual ? 0 : bit);
    facts.stops[i / 8] |=
        static_cast<unsigned char>(seedEqual || nextEqual || northEastEqual ? bit : 0);
    facts.pixels[i] = c | (nextEqual ? 0u : RowFacts::kRunEnd) |
                      static_cast<unsigned>(northEastEqual ? kNorthEast
                                            : westEqual    ? kWest
                                                           : kNew)
                          << 5;
    facts.colours[i] = PackedColour(c, s);
  }
  facts.EndAt(L);
}

#if ORV_TAMSEL_AVX2
// The same eight pixels at a time with 256-bit vectors, the pixels as
// 32-bit lanes (byte 0, byte 1, byte 2 without its bit 0).
struct VectorFacts {
  static bool Available() {
    static const bool kHave = __builtin_cpu_supports("avx2");
    return kHave;
  }

  // Pixels 0-7 at `p` (reads 28 bytes).
  __attribute__((target("avx2"))) static __m256i Pixels(const unsigned char* p) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    return _mm256_and_si256(_mm256_shuffle_epi8(v, spread), _mm256_set1_epi32(0x00FEFFFF));
  }

  // The lanes' top bits, lane k's as bit k.
  __attribute__((target("avx2"))) static std::uint32_t Bits(__m256i lanes) {
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
  }

  // Blocks of eight while a block's reads (31 bytes of the row and of the
  // seed from the block's first pixel) stay in the row, then the rest.
  __attribute__((target("avx2"), noinline)) static void Compute(const unsigned char* row,
                                                                const unsigned char* seed,
                                                                std::size_t n, RowFacts& facts) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i five = _mm256_set1_epi32(31);
    // A near colour's two bytes, high byte first; a far colour's three.
    const __m256i nearOrder =
        _mm256_setr_epi8(1, 0, -1, -1, 5, 4, -1, -1, 9, 8, -1, -1, 13, 12, -1, -1, 1, 0, -1, -1, 5,
                         4, -1, -1, 9, 8, -1, -1, 13, 12, -1, -1);
    const __m256i farOrder =
        _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1, 2, 1, 0, -1, 6, 5,
                         4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    // Lane k of `next` moved to lane k + 1: whether pixel i + k equals pixel
    // i + k - 1; lane 0 from the block before (none before the first).
    const __m256i up = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    __m256i before = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 11 <= n; i += 8) {
      const unsigned char* const r = row + 3 * i;
      const unsigned char* const z = seed + 3 * i;
      const __m256i c = Pixels(r);
      const __m256i s = Pixels(z);
      // One bit a pixel, pixel i's the lowest of byte i / 8.
      const __m256i next = _mm256_cmpeq_epi32(c, Pixels(r + 3));
      const __m256i northEast = _mm256_cmpeq_epi32(c, Pixels(z + 3));
      std::uint32_t const seedEqual = Bits(_mm256_cmpeq_epi32(c, s));
      std::uint32_t const nextEqual = Bits(next);
      std::uint32_t const northEastEqual = Bits(northEast);
      facts.differ[i / 8] = static_cast<unsigned char>(~seedEqual);
      facts.runEnds[i / 8] = static_cast<unsigned char>(~nextEqual);
      facts.stops[i / 8] = static_cast<unsigned char>(seedEqual | nextEqual | northEastEqual);
      const __m256i moved = _mm256_permutevar8x32_epi32(next, up);
      const __m256i west = _mm256_blend_epi32(moved, before, 1);
      before = moved;
      // The flags in each value's low byte.
      const __m256i source = _mm256_or_si256(
          _mm256_and_si256(northEast, _mm256_set1_epi32(kNorthEast << 5)),
          _mm256_andnot_si256(northEast, _mm256_and_si256(west, _mm256_set1_epi32(kWest << 5))));
      const __m256i flags =
          _mm256_or_si256(_mm256_andnot_si256(next, _mm256_set1_epi32(RowFacts::kRunEnd)), source);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(facts.pixels + i),
                          _mm256_or_si256(_mm256_slli_epi32(c, 8), flags));
      // The differences of the three bytes, each in its lane.
      const __m256i d0 = _mm256_sub_epi32(_mm256_and_si256(c, byte), _mm256_and_si256(s, byte));
      const __m256i d1 = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 8), byte),
                                          _mm256_and_si256(_mm256_srli_epi32(s, 8), byte));
      const __m256i d2 = _mm256_sub_epi32(_mm256_srli_epi32(c, 16), _mm256_srli_epi32(s, 16));
      // Far: d0 + 16 or d1 + 16 outside 0..31, or d2 + 32 outside 0..63.
      const __m256i outside = _mm256_or_si256(
          _mm256_andnot_si256(five, _mm256_or_si256(_mm256_add_epi32(d0, _mm256_set1_epi32(16)),
                                                    _mm256_add_epi32(d1, _mm256_set1_epi32(16)))),
          _mm256_andnot_si256(_mm256_set1_epi32(63), _mm256_add_epi32(d2, _mm256_set1_epi32(32))));
      const __m256i far = _mm256_xor_si256(_mm256_cmpeq_epi32(outside, _mm256_setzero_si256()),
                                           _mm256_set1_epi32(-1));
      __m256i code = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(d0, five), 10),
                                     _mm256_slli_epi32(_mm256_and_si256(d1, five), 5));
      code = _mm256_or_si256(code, _mm256_and_si256(_mm256_srai_epi32(d2, 1), five));
      code = _mm256_or_si256(code, _mm256_set1_epi32(0x8000));
      const __m256i near =
          _mm256_or_si256(_mm256_shuffle_epi8(code, nearOrder), _mm256_set1_epi32(2 << 24));
      // The 23 bits b0 b1 b2 >> 1.
      const __m256i bits = _mm256_or_si256(
          _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(c, byte), 15),
                          _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(c, 8), byte), 7)),
          _mm256_srli_epi32(c, 17));
      const __m256i full =
          _mm256_or_si256(_mm256_shuffle_epi8(bits, farOrder), _mm256_set1_epi32(3 << 24));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(facts.colours + i),
                          _mm256_blendv_epi8(near, full, far));
    }
    PixelFacts(row, seed, n, i, facts);
  }
};

// A packed colour's bytes at `out`: four stored where they fit, else its own.
inline unsigned char* ColourBytes(unsigned char* out, const unsigned char* limit,
                                  std::uint32_t packed) {
  if (limit - out >= 4) {
    std::memcpy(out, &packed, 4);
    return out + (packed >> 24);
  }
  for (std::uint32_t k = 0; k < packed >> 24; ++k) {
    *out++ = static_cast<unsigned char>(packed >> (8 * k));
  }
  return out;
}

// Encodes pixels 0 .. n - 1 (n >= 1) of `row` against `seed` from `start`,
// writing nothing at or past `limit` (start + MaxTamselSize(n)); returns
// the number of bytes written.  `ComputeFacts` finds the row's facts first.
template <void (*ComputeFacts)(const unsigned char*, const unsigned char*, std::size_t, RowFacts&)>
[[gnu::always_inline]] inline std::size_t EncodeDenseRow(unsigned char* row,
                                                         const unsigned char* seed, std::size_t n,
                                                         unsigned char* const start,
                                                         unsigned char* const limit) {
  std::size_t const L = n - 1;
  // The last pixel is made to differ from its left neighbour and from the
  // seed, so that every scan below ends at it; its own value is encoded
  // when the encoding reaches it.
  unsigned char saved[3];
  std::memcpy(saved, row + 3 * L, 3);
  std::uint32_t const last = PixelAt(row, L);
  while ((L > 0 && PixelAt(row, L) == PixelAt(row, L - 1)) || PixelAt(row, L) == PixelAt(seed, L)) {
    std::uint32_t v = PixelAt(row, L);
    v = (v & 0xFF00FFFFu) | ((v + 0x10000u) & 0x00FF0000u);
    putPixel(row, L, 3, v);
  }
  if (L > 0 && std::memcmp(row, seed, 3 * L) == 0) {
    // A row whose bytes are the seed's up to its last pixel.
    std::memcpy(row + 3 * L, saved, 3);
    unsigned char* out = start;
    if (last != PixelAt(seed, L)) {
      *out++ = static_cast<unsigned char>(kNew << 5 | (L < 3 ? L : 3) << 3);
      out = L >= 3 ? Extension(out, L - 3) : out;
      out = Colour(out, last, PixelAt(seed, L));
    }
    return static_cast<std::size_t>(out - start);
  }
  thread_local std::unique_ptr<RowFacts> held;
  if (held == nullptr) {
    held = std::make_unique<RowFacts>();
  }
  RowFacts& facts = *held;
  ComputeFacts(row, seed, n, facts);
  std::memcpy(row + 3 * L, saved, 3);

  // Each command's bounds come from the masks: its offset ends at the next
  // pixel that differs from the seed's, a run at the next pixel that differs
  // from its right neighbour, a literal at the next pixel that stops one or
  // holds the cached colour.  Colours are stored four bytes at a time,
  // whether or not they are kept, where the output has room for it: the
  // path of every row but those near the worst case.
  std::uint32_t cached = kWhite;
  unsigned char* out = start;
  std::size_t p = 0;
  while (p <= L) {
    std::size_t const x = NextSetBit(facts.differ, p);
    std::size_t const offset = x - p;
    if (x == L) {
      if (last != PixelAt(seed, L)) {
        out = Command(out, false, kNew, offset);
        out = Colour(out, last, PixelAt(seed, L));
      }
      break;
    }
    std::uint32_t const entry = facts.pixels[x];
    std::uint32_t const colour = entry & RowFacts::kColour;
    const unsigned here = entry & 0xFFu;
    // The source in the command byte's place: cached (all its bits), else
    // the facts' one.
    const unsigned source =
        (here | (0u - static_cast<unsigned>(colour == cached))) & RowFacts::kSource;
    const bool sendFirst = source == kNew;
    cached = sendFirst ? colour : cached;
    unsigned char* const commandByte = out;
    if (offset < 258 && limit - out >= 2) {
      // The offset's extension byte is stored whether or not it is kept.
      out[0] = static_cast<unsigned char>(source | (offset < 3 ? offset : 3) << 3);
      out[1] = static_cast<unsigned char>(offset - 3);
      out += offset < 3 ? 1 : 2;
    } else {
      out = Command(out, false, static_cast<Source>(source >> 5), offset);
    }
    const bool roomy = limit - out >= 16;
    if (roomy) {
      std::memcpy(out, &facts.colours[x], 4);
      out += (facts.colours[x] >> 24) & (0u - static_cast<unsigned>(sendFirst));
    } else if (sendFirst) {
      out = ColourBytes(out, limit, facts.colours[x]);
    }

    if ((here & RowFacts::kRunEnd) == 0) {
      // A run: it ends before the last pixel, which differs from it, or
      // takes the last pixel too when that pixel's own value is the run's.
      std::size_t end = NextSetBit(facts.runEnds, x + 1);
      if (end + 1 == L && last == colour) {
        end = L;
      }
      std::size_t const count = end - x + 1;
      *commandByte |= static_cast<unsigned char>(0x80 | (count - 2 < 7 ? count - 2 : 7));
      if (count >= 9) {
        out = Extension(out, count - 9);
      }
      p = end + 1;
      continue;
    }

    // A literal from x: it ends before the first pixel that equals the next
    // one, the seed's here or to the north-east, or the cached colour; the
    // last pixel always joins it.  A byte of pixels still to come follows
    // the 8th pixel and every further 255, filled in once its end is known.
    std::size_t const stop = NextSetBit(facts.stops, x + 1);
    if (stop == x + 1 && stop != L) {
      // A literal of one pixel, the commonest on a photograph: its colour
      // is in place and its command byte counts it already.
      p = stop;
      continue;
    }
    std::size_t end = stop;
    {
      // The cached colour among the pixels before the stop, four at a time
      // (the facts hold room past the row).
      const __m128i wanted = _mm_set1_epi32(static_cast<int>(cached));
      const __m128i colourBits = _mm_set1_epi32(static_cast<int>(RowFacts::kColour));
      for (std::size_t i = x + 1;; i += 4) {
        const __m128i four = _mm_and_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(facts.pixels + i)), colourBits);
        const unsigned found =
            static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted))));
        if (stop - i <= 4) {
          std::size_t const at = i + static_cast<std::size_t>(std::countr_zero(found | 16u));
          end = at < stop ? at : stop;
          break;
        }
        if (found != 0) {
          end = i + static_cast<std::size_t>(std::countr_zero(found));
          break;
        }
      }
    }
    const bool withLast = end == L;
    std::size_t const taken = end - x + (withLast ? 1 : 0);
    std::size_t i = x + 1;
    // The literal's first eight pixels hold no count byte: their colours
    // (up to seven after the first) go four at a time, each kept when the
    // literal takes it.
    std::size_t const firstTo = end < x + 8 ? end : x + 8;
    if (roomy && limit - out >= 32) {
      // Pixel x + 1 + k is kept when k < kept.
      std::size_t const kept = firstTo - i;
      auto put = [&](std::size_t k) {
        std::uint32_t const packed = facts.colours[i + k];
        std::memcpy(out, &packed, 4);
        out += (packed >> 24) & (0u - static_cast<std::uint32_t>(k < kept));
      };
      put(0), put(1), put(2), put(3);
      if (kept > 4) {
        put(4), put(5), put(6);
      }
      i = firstTo;
    } else {
      for (; i < firstTo; ++i) {
        out = ColourBytes(out, limit, facts.colours[i]);
      }
    }
    unsigned char* count = nullptr;  // the last count byte
    std::size_t countAfter = x + 7;  // the pixel after which the next count byte goes
    while (i == countAfter + 1) {
      if (count != nullptr) {
        *count = 255;
      }
      count = out++;
      countAfter += 255;
      std::size_t const to = end < countAfter + 1 ? end : countAfter + 1;
      for (; i < to; ++i) {
        out = ColourBytes(out, limit, facts.colours[i]);
      }
    }
    if (withLast) {
      out = Colour(out, last, PixelAt(seed, L));
      if (L == countAfter) {
        if (count != nullptr) {
          *count = 255;
        }
        count = out++;
      }
    }
    *commandByte |= static_cast<unsigned char>(taken - 1 < 7 ? taken - 1 : 7);
    if (count != nullptr) {
      *count = static_cast<unsigned char>((taken - 8) % 255);
    }
    p = x + taken;
  }
  return static_cast<std::size_t>(out - start);
}

#endif

std::size_t EncodePlain(unsigned char* row, const unsigned char* seed, std::size_t n,
                        unsigned char* start, unsigned char* limit) {
  return EncodeRow<PlainBlocks>(row, seed, n, start, limit);
}

#if ORV_TAMSEL_AVX2
// Rows after a dense one (more than a byte of code for every eight pixels,
// as on photographs, where commands cover a few pixels each) are encoded
// from their facts; the others, mostly equal to their seed or made of long
// runs, with the block scans.  Both give the same bytes.
// With the bit instructions of the processors that have AVX2 (a shift by a
// register's count and the trailing zero count in one instruction each).
bool FactsAvailable() {
  static const bool kHave =
      VectorFacts::Available() && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return kHave;
}

__attribute__((target("avx2,bmi,bmi2"))) std::size_t EncodeFacts(unsigned char* row,
                                                                 const unsigned char* seed,
                                                                 std::size_t n,
                                                                 unsigned char* start,
                                                                 unsigned char* limit) {
  if (n > RowFacts::kMaxPixels) {
    return EncodeRow<VectorBlocks>(row, seed, n, start, limit);
  }
  return EncodeDenseRow<VectorFacts::Compute>(row, seed, n, start, limit);
}

std::size_t EncodeVector(unsigned char* row, const unsigned char* seed, std::size_t n,
                         unsigned char* start, unsigned char* limit) {
  thread_local bool dense = false;
  std::size_t const length = dense && FactsAvailable()
                                 ? EncodeFacts(row, seed, n, start, limit)
                                 : EncodeRow<VectorBlocks>(row, seed, n, start, limit);
  dense = length > n / 8;
  return length;
}
#endif

}  // namespace

void putPixel(unsigned char* row, std::size_t index, std::size_t bytesPerPixel,
              std::uint32_t value) {
  if (bytesPerPixel == 3) {
    unsigned char* p = row + 3 * index;
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 24) & 0xFE;
  } else {
    unsigned char* p = row + 4 * index;
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
  }
}

namespace {

using Encoder = std::size_t (*)(unsigned char*, const unsigned char*, std::size_t, unsigned char*,
                                unsigned char*);

std::size_t Encode(Encoder encoder, unsigned char* row, const unsigned char* seed,
                   std::size_t seedLength, ABuffer& output, std::size_t length,
                   std::size_t bytesPerPixel) {
  if (bytesPerPixel != 3) {
    throw AOrvBadParameterException("TamselCompress codes 3 bytes a pixel only");
  }
  std::size_t const n = length / 3;
  if (n == 0) {
    return 0;
  }
  if (seed == nullptr || seedLength < 3 * n) {
    throw AOrvBadParameterException("Seed row shorter than the row in TamselCompress");
  }
  if (output.size() < MaxTamselSize(n)) {
    output.resize(MaxTamselSize(n), false);
  }
  output.MakeUnique();
  unsigned char* const start = output.data();
  return encoder(row, seed, n, start, start + MaxTamselSize(n));
}

}  // namespace

std::size_t TamselCompress(unsigned char* row, const unsigned char* seed, std::size_t seedLength,
                           ABuffer& output, std::size_t length, std::size_t bytesPerPixel) {
#if ORV_TAMSEL_AVX2
  if (VectorFacts::Available()) {
    return Encode(EncodeVector, row, seed, seedLength, output, length, bytesPerPixel);
  }
#endif
  return Encode(EncodePlain, row, seed, seedLength, output, length, bytesPerPixel);
}

std::size_t TamselCompress(unsigned char* row, const ABuffer& seedRow, ABuffer& output,
                           std::size_t length, std::size_t bytesPerPixel) {
  return TamselCompress(row, seedRow.data(), seedRow.size(), output, length, bytesPerPixel);
}

std::size_t TamselCompressPlainScans(unsigned char* row, const ABuffer& seedRow, ABuffer& output,
                                     std::size_t length, std::size_t bytesPerPixel) {
  return Encode(EncodePlain, row, seedRow.data(), seedRow.size(), output, length, bytesPerPixel);
}

std::size_t TamselCompressFromFacts(unsigned char* row, const ABuffer& seedRow, ABuffer& output,
                                    std::size_t length, std::size_t bytesPerPixel) {
#if ORV_TAMSEL_AVX2
  if (FactsAvailable()) {
    return Encode(EncodeFacts, row, seedRow.data(), seedRow.size(), output, length, bytesPerPixel);
  }
#endif
  return Encode(EncodePlain, row, seedRow.data(), seedRow.size(), output, length, bytesPerPixel);
}
