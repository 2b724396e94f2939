#include "driver/pdl/Compression/AMode2Compressor.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#define ORV_MODE2_SSE2 1
#else
#define ORV_MODE2_SSE2 0
#endif

#include "driver/pdl/Compression/SeedScan.h"

using com_orv_cups_tessel1_util_1_0::ABufferRef;

namespace {

using pdl_compression::kWord;
constexpr auto Load = pdl_compression::LoadWord;

// How many bytes at the end, in memory order, of a loaded word are zero (8
// for a zero word).
inline std::size_t ZeroBytesAtEnd(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countl_zero(word)) / 8;
  } else {
    return static_cast<std::size_t>(std::countr_zero(word)) / 8;
  }
}

// The row is encoded a stretch at a time.  For each stretch two bit masks
// are made first, 64 bytes a word: `equal` has bit k set when byte k equals
// byte k + 1, `triple` when bytes k, k + 1 and k + 2 are equal (both only
// inside the row).  A repeat's length is then the count of set `equal` bits
// from its start, and a literal ends at the first set `triple` bit after its
// first byte, so each command costs a few bit operations whatever its length.
constexpr std::size_t kStretchWords = 64;
constexpr std::size_t kStretch = 64 * kStretchWords;
// How far past its start a command reads the masks (a literal: two windows
// of 64 bits from its second byte), with room to spare.
constexpr std::size_t kReach = 256;
// Zero words past the stretch, for the windows read near its end.
constexpr std::size_t kPadWords = 5;
constexpr std::size_t kMaskWords = kStretchWords + kPadWords;

struct Masks {
  std::uint64_t equal[kMaskWords];
  std::uint64_t triple[kMaskWords];
};

// Bit k: byte k of `p` equals byte k + 1, for k = 0..63 (65 bytes read):
// 16 bytes a compare with SSE2, else byte by byte.
inline std::uint64_t EqualBits(const unsigned char* p) {
  std::uint64_t bits = 0;
#if ORV_MODE2_SSE2
  for (unsigned part = 0; part < 4; ++part) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part + 1));
    bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))}
            << (16 * part);
  }
#else
  for (unsigned k = 0; k < 64; ++k) {
    bits |= std::uint64_t{p[k] == p[k + 1]} << k;
  }
#endif
  return bits;
}

// Fills `masks` for the stretch at `input`, which is `left` bytes (at least
// 1) from the row's end.
void MakeMasks(const unsigned char* input, std::size_t left, Masks& masks) {
  // Bytes 0 .. compared - 1 are each compared with the next.
  std::size_t const compared = left - 1 < kStretch ? left - 1 : kStretch;
  std::size_t const full = compared / 64;
  for (std::size_t w = 0; w < full; ++w) {
    masks.equal[w] = EqualBits(input + 64 * w);
  }
  // The last part word: from the row's last 65 bytes, shifted into place,
  // or from a copy of a shorter row.
  std::size_t const rest = compared % 64;
  masks.equal[full] = 0;
  if (rest != 0 && left >= 65) {
    masks.equal[full] = EqualBits(input + left - 65) >> (64 - rest);
  } else if (rest != 0) {
    unsigned char tail[65] = {};
    std::memcpy(tail, input + 64 * full, rest + 1);
    masks.equal[full] = EqualBits(tail) & ((std::uint64_t{1} << rest) - 1);
  }
  for (std::size_t w = full + 1; w <= full + 4; ++w) {
    masks.equal[w] = 0;
  }
  for (std::size_t w = 0; w <= full + 3; ++w) {
    masks.triple[w] = masks.equal[w] & (masks.equal[w] >> 1 | masks.equal[w + 1] << 63);
  }
  masks.triple[full + 4] = 0;
}

// The 64 bits of `mask` from bit `at` on.
inline std::uint64_t Window(const std::uint64_t* mask, std::size_t at) {
  std::size_t const word = at / 64;
  const unsigned shift = at % 64;
  return mask[word] >> shift | (mask[word + 1] << 1) << (63 - shift);
}

// One past the last non-zero byte of `input` below `top`, scanning back
// no further than `floor` (`floor` when those bytes are all zero).
inline std::size_t BackToNonZero(const unsigned char* input, std::size_t top, std::size_t floor) {
  while (top >= floor + kWord && Load(input + top - kWord) == 0) {
    top -= kWord;
  }
  while (top > floor && input[top - 1] == 0) {
    --top;
  }
  return top;
}

// One past the last non-zero byte of the `length` bytes at `input` (0 when
// all are zero): trailing zero bytes are not encoded.  When the last word
// is zero, the row is first read forward 64 bytes at a time with SSE2 (which
// the processor's prefetch follows) for its last block that is not zero.
std::size_t EndOfNonZero(const unsigned char* input, std::size_t length) {
  if (length >= kWord) {
    std::uint64_t const last = Load(input + length - kWord);
    if (last != 0) {
      return length - ZeroBytesAtEnd(last);
    }
  }
  std::size_t blocks = 0;    // bytes read in blocks
  std::size_t blockEnd = 0;  // the end of the last block that is not zero
#if ORV_MODE2_SSE2
  for (; blocks + 64 <= length; blocks += 64) {
    const auto* p = reinterpret_cast<const __m128i*>(input + blocks);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                     _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    const bool zero = _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
    blockEnd = zero ? blockEnd : blocks + 64;
  }
#endif
  std::size_t const end = BackToNonZero(input, length, blocks);
  return end > blocks ? end : BackToNonZero(input, blockEnd, 0);
}

}  // namespace

void AMode2Compressor::ResizeCompressBuffer(std::size_t length) {
  std::size_t const wanted = 2 * length > MaxMode2Size(length) ? 2 * length : MaxMode2Size(length);
  if (fBuffer.size() < wanted) {
    fBuffer.resize(wanted, false);
  }
}

bool AMode2Compressor::CompressRow(const ABufferRef& input, ABufferRef& output) {
  ResizeCompressBuffer(input.size);
  std::size_t written = 0;
  if (input.size == 0 || !EncodeLineMode2(input.data, fBuffer.data(), input.size, written)) {
    output = ABufferRef();
    return false;
  }
  output = ABufferRef(fBuffer.data(), written);
  return true;
}

bool AMode2Compressor::EncodeLineMode2(const unsigned char* input, unsigned char* output,
                                       std::size_t length, std::size_t& outLength) {
  // Literal bytes are copied 16 at a time, up to 15 past the literal's end,
  // while the input holds at least 128 + 16 more bytes from the literal's
  // start i.  The output then has room too: the commands before i took at
  // most MaxMode2Size(i) bytes (the worst-case proof holds for them), and
  // the control byte and copy take at most 1 + 128 + 15, so all of it stays
  // within MaxMode2Size(i + 144) <= MaxMode2Size(length).
  const unsigned char* const inputEnd = input + length;
  length = EndOfNonZero(input, length);
  unsigned char* out = output;
  auto repeat = [&](std::size_t i, std::size_t run) {
    out[0] = static_cast<unsigned char>(-static_cast<int>(run - 1));
    out[1] = input[i];
    out += 2;
  };
  auto literal = [&](std::size_t i, std::size_t count) {
    *out++ = static_cast<unsigned char>(count - 1);
    unsigned char const* from = input + i;
    if (inputEnd - from >= 128 + 16) {
      std::size_t k = 0;
      do {
        std::memcpy(out + k, from + k, 16);
        k += 16;
      } while (k < count);
    } else {
      std::memcpy(out, from, count);
    }
    out += count;
  };
  Masks masks;
  std::size_t i = 0;
  while (i < length) {
    std::size_t const base = i;
    MakeMasks(input + base, length - base, masks);
    std::size_t const stop = length - base <= kStretch ? length : base + kStretch - kReach;
    while (i < stop) {
      // The commands that end inside 64 bits of the masks from here take
      // them from two registers, shifted as the commands go on: `valid`
      // bits of them lie inside the window.
      std::uint64_t equal = Window(masks.equal, i - base);
      std::uint64_t triple = Window(masks.triple, i - base);
      std::size_t valid = 64;
      for (;;) {
        std::size_t step;
        if (equal & 1) {
          step = static_cast<std::size_t>(std::countr_one(equal)) + 1;
          if (step >= valid) break;
          repeat(i, step);
        } else {
          std::uint64_t const ends = triple & ~std::uint64_t{1};
          if (ends == 0) break;
          step = static_cast<std::size_t>(std::countr_zero(ends));
          literal(i, step);
        }
        i += step;
        if (i >= stop) break;
        equal >>= step;
        triple >>= step;
        valid -= step;
      }
      if (i >= stop) break;
      // One command that may reach past the window.
      std::size_t const at = i - base;
      std::uint64_t const equalHere = Window(masks.equal, at);
      if (equalHere & 1) {
        // No literal is open here: two equal bytes start a repeat.
        std::size_t more = static_cast<std::size_t>(std::countr_one(equalHere));
        if (more == 64) {
          more += static_cast<std::size_t>(std::countr_one(Window(masks.equal, at + 64)));
        }
        std::size_t const run = more < 127 ? more + 1 : 128;
        repeat(i, run);
        i += run;
        continue;
      }
      // A literal: a pair stays in it; it ends before three equal bytes, at
      // 128 bytes or at the row's end.
      std::size_t count;
      std::uint64_t ends = Window(masks.triple, at + 1);
      if (ends != 0) {
        count = 1 + static_cast<std::size_t>(std::countr_zero(ends));
      } else {
        ends = Window(masks.triple, at + 65);
        count = ends != 0 ? 65 + static_cast<std::size_t>(std::countr_zero(ends)) : 128;
      }
      count = count < length - i ? count : length - i;
      literal(i, count);
      i += count;
    }
  }
  outLength = static_cast<std::size_t>(out - output);
  return outLength > 0;
}
