#include "driver/raster/TDallowFilter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "driver/raster/formats/RowScanning.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORV_DALLOW_AVX2 1
#else
#define ORV_DALLOW_AVX2 0
#endif

namespace {

typedef std::uint32_t Pixel;

inline int R(Pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int G(Pixel p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int B(Pixel p) { return static_cast<int>((p >> 24) & 0xFE); }
inline bool IsWhite(Pixel p) { return (p & 0xFEFFFF00u) == 0xFEFFFF00u; }

// The three measures Similar holds against T.  They are linear in the
// components, so they are computed from the differences:
// (16Rx − Yx) − (16Ry − Yy) = 16ΔR − ΔY.
struct Measures {
  unsigned y, red, blue;
};
[[gnu::always_inline]] inline Measures MeasuresOf(Pixel x, Pixel y) {
  const int dr = R(x) - R(y), dg = G(x) - G(y), db = B(x) - B(y);
  const int dy = 5 * dr + 9 * dg + 2 * db;
  return {static_cast<unsigned>(std::abs(dy)) >> 4,
          static_cast<unsigned>(std::abs(16 * dr - dy)) >> 5,
          static_cast<unsigned>(std::abs(16 * db - dy)) >> 6};
}

[[gnu::always_inline]] inline bool Similar(Pixel x, Pixel y, unsigned t) {
  const Measures m = MeasuresOf(x, y);
  return m.y <= t && m.red <= t && m.blue <= t;
}

// The same without a branch on each condition.
[[gnu::always_inline]] inline bool SimilarBits(Pixel x, Pixel y, unsigned t) {
  const Measures m = MeasuresOf(x, y);
  return (m.y <= t) & (m.red <= t) & (m.blue <= t);
}

// The colour of the average of two values, without byte 0.
[[gnu::always_inline]] inline Pixel Average(Pixel a, Pixel b, bool roundRedBlueUp) {
  int r, g, bl;
  if (roundRedBlueUp) {
    r = (R(a) + R(b) + 1) / 2;
    g = (G(a) + G(b)) / 2;
    bl = (B(a) + B(b) + 1) / 2;
  } else {
    r = (R(a) + R(b)) / 2;
    g = (G(a) + G(b) + 1) / 2;
    bl = (B(a) + B(b)) / 2;
  }
  return static_cast<Pixel>(bl) << 24 | static_cast<Pixel>(g) << 16 | static_cast<Pixel>(r) << 8;
}

inline void Put(Pixel& target, Pixel color) { target = color | (target & 0xFF); }

// The flags of one column of a pair of rows (fFlags[0]: rows 0 and 1,
// fFlags[1]: rows 2 and 3; "upper" and "lower" are the pair's two rows):
// what its pixels were merged into.  "First" marks the leftmost column of a
// merge, "Second" and "Rest" its others.  The merges of all four rows set
// one bit in each array; those of the first pair ("Top") and of the second
// ("Bottom") differ.
constexpr std::uint32_t kUpperPixel = 1;    // a pixel of the upper row that is not white
constexpr std::uint32_t kLowerPixel = 2;    // the same in the lower row
constexpr std::uint32_t kVerticalPair = 4;  // the column's two pixels merged (1×2)
constexpr std::uint32_t kTopColumn = 8;     // the whole column of four rows merged (1×4)
constexpr std::uint32_t kBottomColumn = 0x10;
constexpr std::uint32_t kUpperPairFirst = 0x20;  // a pair in the upper row (2×1)
constexpr std::uint32_t kUpperPairSecond = 0x40;
constexpr std::uint32_t kLowerPairFirst = 0x80;  // a pair in the lower row
constexpr std::uint32_t kLowerPairSecond = 0x100;
constexpr std::uint32_t kBlock2x2First = 0x200;  // a 2×2 block of the pair of rows
constexpr std::uint32_t kBlock2x2Second = 0x400;
constexpr std::uint32_t kTopBlock2x4First = 0x800;  // a 2×4 block of the four rows
constexpr std::uint32_t kTopBlock2x4Second = 0x1000;
constexpr std::uint32_t kBottomBlock2x4First = 0x2000;
constexpr std::uint32_t kBottomBlock2x4Second = 0x4000;
constexpr std::uint32_t kUpperRunFirst = 0x8000;  // a run of four in the upper row (4×1)
constexpr std::uint32_t kUpperRunRest = 0x10000;
constexpr std::uint32_t kLowerRunFirst = 0x20000;  // in the lower row
constexpr std::uint32_t kLowerRunRest = 0x40000;
constexpr std::uint32_t kBlock4x2First = 0x80000;  // a 4×2 block of the pair of rows
constexpr std::uint32_t kBlock4x2Rest = 0x100000;
constexpr std::uint32_t kTopBlock4x4First = 0x200000;  // a 4×4 block of the four rows
constexpr std::uint32_t kTopBlock4x4Rest = 0x400000;
constexpr std::uint32_t kBottomBlock4x4First = 0x800000;
constexpr std::uint32_t kBottomBlock4x4Rest = 0x1000000;
constexpr std::uint32_t kTopBlock8x4First = 0x2000000;  // an 8×4 block of the four rows
constexpr std::uint32_t kTopBlock8x4Rest = 0x4000000;
constexpr std::uint32_t kBottomBlock8x4First = 0x8000000;
constexpr std::uint32_t kBottomBlock8x4Rest = 0x10000000;
// The group pass finds a lower-row merge of row 1 over the matching
// upper-row merge of row 2 by shifting the lower-row bits onto them.
static_assert(kLowerRunFirst >> 2 == kUpperRunFirst && kLowerPairFirst >> 2 == kUpperPairFirst &&
              kLowerPixel >> 1 == kUpperPixel);

const std::uint32_t kUpperClear =
    kUpperPixel | kUpperPairFirst | kUpperPairSecond | kUpperRunFirst | kUpperRunRest;
const std::uint32_t kLowerClear =
    kLowerPixel | kLowerPairFirst | kLowerPairSecond | kLowerRunFirst | kLowerRunRest;

}  // namespace

constexpr unsigned TDallowFilter::kStartOffsets[8];

TDallowFilter::TDallowFilter(int width, std::uint8_t pixelTypes, unsigned threshold, bool widePaths)
    : fWidth(width > 0 ? width : 0),
      fInputBytesPerPixel(pixelTypes),
      fThreshold(threshold),
#if ORV_DALLOW_AVX2
      fWide(widePaths && __builtin_cpu_supports("avx2")) {
#else
      fWide(false) {
  (void)widePaths;
#endif
  for (auto& row : fRows) row.assign(static_cast<std::size_t>(fWidth), 0);
  for (auto& flags : fFlags) flags.assign(static_cast<std::size_t>(fWidth), 0);
  fMarks.assign(static_cast<std::size_t>(fWidth), 0);
  fAverages.assign(static_cast<std::size_t>(fWidth), 0);
  fBlocks.assign(static_cast<std::size_t>(fWidth), 0);
}

long TDallowFilter::Count(unsigned offset) const {
  return fWidth > static_cast<long>(offset) ? fWidth - offset : 0;
}

// White, as for a single pixel, is the colour bytes 0xFF, the low bit of
// blue and byte 0 of 4-byte pixels aside.
namespace {
#if defined(__SSE2__)
// Bits that do not count in 16 bytes from byte 0 and from byte 8 of a
// block of 3-byte pixels, and in 16 bytes of 4-byte pixels.
alignas(16) constexpr unsigned char kIgnored3[2][16] = {
    {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0},
    {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}};
alignas(16) constexpr unsigned char kIgnored4[16] = {0xFF, 0, 0, 1, 0xFF, 0, 0, 1,
                                                     0xFF, 0, 0, 1, 0xFF, 0, 0, 1};
#endif

// Whether `pixels` pixels (a multiple of 8) of both rows are white; looks
// no further than the first eight that are not.
inline bool WhitePixels(const unsigned char* a, const unsigned char* b, std::size_t bytesPerPixel,
                        long pixels) {
#if defined(__SSE2__)
  const std::size_t bytes = static_cast<std::size_t>(pixels) * bytesPerPixel;
  const __m128i ones = _mm_set1_epi32(-1);
  auto white = [&](std::size_t n, __m128i ignored) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
    return _mm_or_si128(_mm_and_si128(x, y), ignored);
  };
  if (bytesPerPixel == 3) {
    // Eight pixels as bytes 0 … 15 and 8 … 23.
    const __m128i ignored0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kIgnored3[0]));
    const __m128i ignored1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kIgnored3[1]));
    for (std::size_t n = 0; n < bytes; n += 24) {
      const __m128i eight = _mm_and_si128(white(n, ignored0), white(n + 8, ignored1));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(eight, ones)) != 0xFFFF) return false;
    }
  } else {
    const __m128i ignored = _mm_load_si128(reinterpret_cast<const __m128i*>(kIgnored4));
    for (std::size_t n = 0; n < bytes; n += 32) {
      const __m128i eight = _mm_and_si128(white(n, ignored), white(n + 16, ignored));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(eight, ones)) != 0xFFFF) return false;
    }
  }
  return true;
#else
  for (std::size_t n = 0; n < static_cast<std::size_t>(pixels) * bytesPerPixel; ++n) {
    const std::size_t k = bytesPerPixel == 3 ? n % 3 + 1 : n % 4;
    const unsigned ignored = k == 0 ? 0xFF : k == 3 ? 1 : 0;
    if (((a[n] & b[n]) | ignored) != 0xFF) return false;
  }
  return true;
#endif
}
}  // namespace

void TDallowFilter::submitRowToFilter(unsigned char* row) {
  const int n = fBufferedRows;
  fCallerRows[n] = row;
  fBufferedRows = n + 1;
  // A pair of rows is read when its second row comes.
  if (n % 2 == 0) return;
  const unsigned o = kStartOffsets[fOffsetIndex];
  const long skip = std::min<long>(o, fWidth);
  const int pair = n / 2;
  ReadPair(pair, skip, Count(o));
  Filter2RawRows(fRows[n].data() + skip, fRows[n - 1].data() + skip, fSpans[pair],
                 fFlags[pair].data() + skip);
  if (n == 3) {
    Filter2PairsOfFilteredRows(fRows[0].data(), fRows[1].data(), fRows[2].data(), fRows[3].data(),
                               skip);
    fOffsetIndex = (fOffsetIndex + 1) % 8;
    const long clear = std::min<long>(kStartOffsets[fOffsetIndex], fWidth);
    std::fill(fFlags[0].begin(), fFlags[0].begin() + clear, 0);
    std::fill(fFlags[1].begin(), fFlags[1].begin() + clear, 0);
    WritePair(0, skip);
    WritePair(1, skip);
    fBufferedRows = 0;
  }
}

void TDallowFilter::writeBufferedRows() {
  const unsigned o = kStartOffsets[fOffsetIndex];
  const long skip = std::min<long>(o, fWidth), count = Count(o);
  const std::uint8_t size = fInputBytesPerPixel;
  // The row no pair took: read, filtered and written back whole.
  auto alone = [&](int r) {
    ReadRow(r, skip, count);
    Filter1RawRow(fRows[r].data() + skip, count, fFlags[r / 2].data() + skip);
  };
  if (fBufferedRows == 1) {
    alone(0);
  } else if (fBufferedRows == 3) {
    alone(2);
    ClearGaps(0, skip, count);
    Filter3FilteredRows(fRows[0].data(), fRows[1].data(), fRows[2].data());
  }
  if (fBufferedRows >= 2) WritePair(0, skip);
  if (fBufferedRows % 2 == 1) {
    const int r = fBufferedRows - 1;
    CopyRowOut(fCallerRows[r] + skip * size, fRows[r].data() + skip, size, count);
  }
  fBufferedRows = 0;
}

// Columns from .. from + count − 1 of row `index` into the filter.
void TDallowFilter::ReadRow(int index, long from, long count) {
  const unsigned char* row = fCallerRows[index] + from * fInputBytesPerPixel;
  Pixel* work = fRows[index].data() + from;
  if (fInputBytesPerPixel == 4 && std::endian::native == std::endian::little) {
    // The work pixel is the input's four bytes read as one little-endian word.
    std::memcpy(work, row, static_cast<std::size_t>(count) * 4);
  } else if (fInputBytesPerPixel == 4) {
    for (long i = 0; i < count; ++i, row += 4)
      work[i] = Pixel{row[0]} | Pixel{row[1]} << 8 | Pixel{row[2]} << 16 | Pixel{row[3]} << 24;
  } else if (std::endian::native == std::endian::little) {
    // Byte 0 of a work pixel stays 0 (it is never changed for 3-byte rows).
    copy_RGB_to_ARGB(reinterpret_cast<unsigned char*>(work), row, static_cast<std::size_t>(count));
  } else {
    for (long i = 0; i < count; ++i, row += 3)
      work[i] = Pixel{row[0]} << 8 | Pixel{row[1]} << 16 | Pixel{row[2]} << 24;
  }
}

// Finds the pair's spans over `count` columns from `skip`: windows of
// kWindow columns not white in both rows (the last window may be shorter
// and is always taken; white columns inside a window are looked at as
// before), and reads them.  The flags of the columns between spans are left
// as they were, except for the eight before a span, which the pair pass
// and the group pass look back at: they are cleared.
void TDallowFilter::ReadPair(int pair, long skip, long count) {
  constexpr long kWindow = 32;
  Spans& spans = fSpans[pair];
  spans.clear();
  const std::size_t size = fInputBytesPerPixel;
  const unsigned char* upper = fCallerRows[2 * pair] + skip * size;
  const unsigned char* lower = fCallerRows[2 * pair + 1] + skip * size;
  for (long i = 0; i < count; i += kWindow) {
    const long to = std::min(i + kWindow, count);
    const std::size_t at = static_cast<std::size_t>(i) * size;
    if (to - i == kWindow && WhitePixels(upper + at, lower + at, size, kWindow)) continue;
    if (!spans.empty() && spans.back().to == i)
      spans.back().to = to;
    else
      spans.push_back({i, to});
  }
  std::uint32_t* flags = fFlags[pair].data() + skip;
  long done = 0;
  for (const Span& span : spans) {
    std::fill(flags + std::max(done, span.from - 8), flags + span.from, 0);
    ReadRow(2 * pair, skip + span.from, span.to - span.from);
    ReadRow(2 * pair + 1, skip + span.from, span.to - span.from);
    done = span.to;
  }
}

// Clears the flags the pair pass left as they were (between the spans).
void TDallowFilter::ClearGaps(int pair, long skip, long count) {
  std::uint32_t* flags = fFlags[pair].data() + skip;
  long done = 0;
  for (const Span& span : fSpans[pair]) {
    std::fill(flags + done, flags + span.from, 0);
    done = span.to;
  }
  std::fill(flags + done, flags + count, 0);
}

// Writes the pair's spans back into its rows; nothing else of them changed.
void TDallowFilter::WritePair(int pair, long skip) {
  const std::uint8_t size = fInputBytesPerPixel;
  for (int r = 2 * pair; r < 2 * pair + 2; ++r)
    for (const Span& span : fSpans[pair]) {
      const long from = skip + span.from;
      CopyRowOut(fCallerRows[r] + from * size, fRows[r].data() + from, size, span.to - span.from);
    }
}

std::size_t TDallowFilter::CopyRowOut(unsigned char* destination, const Pixel* source,
                                      std::uint8_t bytesPerPixel, long count) {
  if (bytesPerPixel == 4 && std::endian::native == std::endian::little) {
    std::memcpy(destination, source, static_cast<std::size_t>(count) * 4);
  } else if (bytesPerPixel == 4) {
    for (long i = 0; i < count; ++i, destination += 4) {
      destination[0] = static_cast<unsigned char>(source[i]);
      destination[1] = static_cast<unsigned char>(source[i] >> 8);
      destination[2] = static_cast<unsigned char>(source[i] >> 16);
      destination[3] = static_cast<unsigned char>(source[i] >> 24);
    }
  } else if (std::endian::native == std::endian::little) {
    copy_ARGB_to_RGB(destination, reinterpret_cast<const unsigned char*>(source),
                     static_cast<std::size_t>(count));
  } else {
    for (long i = 0; i < count; ++i, destination += 3) {
      destination[0] = static_cast<unsigned char>(source[i] >> 8);
      destination[1] = static_cast<unsigned char>(source[i] >> 16);
      destination[2] = static_cast<unsigned char>(source[i] >> 24);
    }
  }
  return static_cast<std::size_t>(count) * bytesPerPixel;
}

// A horizontal pair (i − 1, i) in one row, then a 4×1 run with the pair at
// (i − 3, i − 2).
void TDallowFilter::TryPair(Pixel* row, long i, std::uint32_t* flags, bool upper) {
  const unsigned t = fThreshold;
  if (!(t > 2) || !Similar(row[i - 1], row[i], t)) return;
  const std::uint32_t clear = upper ? kUpperClear : kLowerClear;
  const std::uint32_t first = upper ? kUpperPairFirst : kLowerPairFirst;
  const std::uint32_t second = upper ? kUpperPairSecond : kLowerPairSecond;
  Pixel pair = Average(row[i - 1], row[i], true);
  Put(row[i - 1], pair);
  Put(row[i], pair);
  flags[i - 1] = (flags[i - 1] & ~clear) | first;
  flags[i] = (flags[i] & ~clear) | second;
  if (i > 2 && (flags[i - 3] & first) && t > 5 && Similar(row[i - 3], pair, t >> 1)) {
    Pixel run = Average(row[i - 3], pair, (i >> 2) & 1);
    for (long c = i - 3; c <= i; ++c) {
      Put(row[c], run);
      flags[c] &= ~clear;
    }
    flags[i - 3] |= upper ? kUpperRunFirst : kLowerRunFirst;
    for (long c = i - 2; c <= i; ++c) flags[c] |= upper ? kUpperRunRest : kLowerRunRest;
  }
}

void TDallowFilter::Filter1RawRow(Pixel* row, long count, std::uint32_t* flags) {
  for (long i = 0; i < count; ++i) {
    const bool white = IsWhite(row[i]);
    flags[i] = white ? 0 : kUpperPixel | kLowerPixel;
    if ((i & 1) && !white) TryPair(row, i, flags, true);
  }
}

// Marks of a column in the pair pass's table.
namespace {
enum : unsigned char { kBothWhite = 1, kVerticalSimilar = 2, kPairSimilar = 4, kGroupDone = 8 };

#if defined(__SSE2__)
// Four pixels at a time in SSE2 registers.  Components as 16-bit lanes:
// after clearing B's low bit, a pixel word shifted right by 8 in each
// 16-bit half holds R in its low lane and B′ in its high lane.
const __m128i kKeep = _mm_set1_epi32(static_cast<int>(0xFEFFFF00u));

struct Parts {
  __m128i rb;  // R, B′ as 16-bit lanes
  __m128i g;   // G as 32-bit lanes
};
inline Parts Split(__m128i x) {
  x = _mm_and_si128(x, kKeep);
  return {_mm_srli_epi16(x, 8), _mm_and_si128(_mm_srli_epi32(x, 16), _mm_set1_epi32(0xFF))};
}

// True lanes where v lies outside −limit … limit.
inline __m128i Outside(__m128i v, __m128i limit) {
  return _mm_or_si128(_mm_cmpgt_epi32(v, limit),
                      _mm_cmpgt_epi32(_mm_sub_epi32(_mm_setzero_si128(), limit), v));
}

// Lanes all ones where the pixels are similar at t (t ≤ 0xFFFF).  |d| ÷ 2^k
// ≤ t is |d| ≤ t · 2^k + 2^k − 1.
inline __m128i VSimilar(const Parts& x, const Parts& y, std::int32_t t) {
  const __m128i drb = _mm_sub_epi16(x.rb, y.rb);
  const __m128i dg = _mm_sub_epi32(x.g, y.g);
  const __m128i dy = _mm_add_epi32(_mm_madd_epi16(drb, _mm_set1_epi32(5 | 2 << 16)),
                                   _mm_add_epi32(_mm_slli_epi32(dg, 3), dg));
  const __m128i red = _mm_sub_epi32(_mm_madd_epi16(drb, _mm_set1_epi32(16)), dy);
  const __m128i blue = _mm_sub_epi32(_mm_madd_epi16(drb, _mm_set1_epi32(16 << 16)), dy);
  const __m128i outside = _mm_or_si128(_mm_or_si128(Outside(dy, _mm_set1_epi32(t << 4 | 15)),
                                                    Outside(red, _mm_set1_epi32(t << 5 | 31))),
                                       Outside(blue, _mm_set1_epi32(t << 6 | 63)));
  return _mm_xor_si128(outside, _mm_set1_epi32(-1));
}

// The averages, red and blue rounded up where `up` (per lane: 1 in both
// 16-bit halves) holds 1, green where it holds 0.
inline __m128i VAverage(const Parts& x, const Parts& y, __m128i up) {
  const __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x.rb, y.rb), up), 1);
  const __m128i downG = _mm_xor_si128(_mm_and_si128(up, _mm_set1_epi32(1)), _mm_set1_epi32(1));
  const __m128i g = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x.g, y.g), downG), 1);
  return _mm_or_si128(_mm_slli_epi16(rb, 8), _mm_slli_epi32(g, 16));
}

inline int Bits(__m128i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }

// Four mark bytes from four lane bits (x86 is little-endian).
struct Spread {
  constexpr Spread() : bytes() {
    for (unsigned b = 0; b < 16; ++b)
      for (unsigned j = 0; j < 4; ++j) bytes[b] |= ((b >> j) & 1u) << (8 * j);
  }
  std::uint32_t bytes[16];
};
constexpr Spread kSpread;

// A group of four columns that all merge vertically, by its 2×2 blocks
// (bit 0: columns 0 and 1, bit 1: columns 2 and 3): where the block value
// replaces the column's average, and the columns' flags.
// Index 4: the two blocks make a 4×2 block.
alignas(16) constexpr std::uint32_t kBlockLanes[5][4] = {
    {0, 0, 0, 0}, {~0u, ~0u, 0, 0}, {0, 0, ~0u, ~0u}, {~0u, ~0u, ~0u, ~0u}, {~0u, ~0u, ~0u, ~0u}};
alignas(16) constexpr std::uint32_t kGroupFlags[5][4] = {
    {kVerticalPair, kVerticalPair, kVerticalPair, kVerticalPair},
    {kBlock2x2First, kBlock2x2Second, kVerticalPair, kVerticalPair},
    {kVerticalPair, kVerticalPair, kBlock2x2First, kBlock2x2Second},
    {kBlock2x2First, kBlock2x2Second, kBlock2x2First, kBlock2x2Second},
    {kBlock4x2First, kBlock4x2Rest, kBlock4x2Rest, kBlock4x2Rest}};

// The pair pass's walk over a group of four columns (from a multiple of 4)
// decided once for every pattern of its marks: white in both rows and
// similar at T for each column, pair similar at T ÷ 2 for the odd ones.  A
// group's outcome depends on its marks and pixels only, not on the group
// before (its first column, even, neither makes a block with the one before
// nor tries a pair).  `flags` the columns' flags before pairs are tried;
// `puts` the columns (bit c) whose pixels take a value: their average, or
// where `blocks` has the bit the block value of their pair of columns;
// `tries` the odd columns (bit 0: column 1, bit 1: column 3) that try
// pairs in each row; `wide` whether both pairs make blocks (a 4×2 block
// when the blocks are similar at T ÷ 4).
struct GroupPlan {
  alignas(16) std::uint32_t flags[4];
  unsigned char puts, blocks, tries;
  bool wide;
};

// Its index: 2 bits for each even column (white, similar), 3 for each odd
// one (white, similar, pair similar), from the four mark bytes.
inline unsigned PlanIndex(std::uint32_t four) {
  return (four & 3u) | (four >> 8 & 7u) << 2 | (four >> 16 & 3u) << 5 | (four >> 24 & 7u) << 7;
}

struct GroupPlans {
  GroupPlans() {
    for (unsigned index = 0; index < 1024; ++index) {
      const unsigned mark[4] = {index & 3u, index >> 2 & 7u, index >> 5 & 3u, index >> 7 & 7u};
      GroupPlan& plan = plans[index];
      plan = {};
      bool merged = false, block = false;
      for (unsigned c = 0; c < 4; ++c) {
        if (mark[c] & 1u) {  // white in both rows
          plan.flags[c] = 0;
          merged = false;
          continue;
        }
        plan.flags[c] = kUpperPixel | kLowerPixel;
        if (mark[c] & 2u) {  // similar at T
          plan.flags[c] = kVerticalPair;
          plan.puts |= static_cast<unsigned char>(1u << c);
          if ((c & 1) && merged && (mark[c] & 4u)) {
            plan.flags[c - 1] = kBlock2x2First;
            plan.flags[c] = kBlock2x2Second;
            plan.blocks |= static_cast<unsigned char>(3u << (c - 1));
            plan.wide = c == 3 && block;
            block = true;
          }
          merged = true;
          continue;
        }
        if ((c & 1) && !merged) plan.tries |= static_cast<unsigned char>(1u << (c / 2));
        merged = false;
      }
    }
  }
  GroupPlan plans[1024];
};

// Lanes all ones where bit c of the index is set.
struct LaneMasks {
  LaneMasks() {
    for (unsigned b = 0; b < 16; ++b)
      for (unsigned c = 0; c < 4; ++c) lanes[b][c] = (b >> c & 1u) ? ~0u : 0u;
  }
  alignas(16) std::uint32_t lanes[16][4];
};

// Four columns from i (a multiple of 4) of the pair pass's table, from
// their pixels, vertical averages and block values as lanes and their lane
// bits: white, similar at T and (at the odd lanes) pair similar at T ÷ 2.
struct Four {
  __m128i u, l, average, block;
  int white, similar, pair;
};
// `Whole(block0, block1, wide)` gives the value of the group's 4×2 block
// and sets `wide` where its two 2×2 blocks are similar at T ÷ 4 (T > 11).
template <class Whole>
[[gnu::always_inline]] inline void StoreGroup(const Four& four, long i, Pixel* upper, Pixel* lower,
                                              std::uint32_t* flags, unsigned char* marks,
                                              Pixel* averages, Pixel* blocks, Whole wholeOf) {
  const __m128i byte0 = _mm_set1_epi32(0xFF);
  const __m128i u = four.u, l = four.l, average = four.average, block = four.block;
  const int white = four.white, similar = four.similar, pair = four.pair;
  if (white == 0xF) {
    // Nothing reads the averages, blocks or other marks of white columns.
    std::memcpy(marks + i, &kSpread.bytes[0xF], 4);
    return;
  }
  __m128i* up = reinterpret_cast<__m128i*>(upper + i);
  __m128i* low = reinterpret_cast<__m128i*>(lower + i);
  const Pixel block0 = static_cast<Pixel>(_mm_cvtsi128_si32(block));
  const Pixel block1 = static_cast<Pixel>(_mm_cvtsi128_si32(_mm_srli_si128(block, 8)));
  if (white == 0 && similar == 0xF) {
    const int twoByTwo = (pair >> 1 & 1) | (pair >> 2 & 2);
    // Both pairs' blocks similar at T ÷ 4 make a 4×2 block (their average in
    // all four columns); chosen without a branch, the blocks' colours being
    // what the pixels of a photograph make of them.
    bool similarBlocks = false;
    const __m128i whole = wholeOf(block0, block1, similarBlocks);
    const bool wide = (twoByTwo == 3) & similarBlocks;
    const int kind = wide ? 4 : twoByTwo;
    const __m128i pairs = _mm_shuffle_epi32(block, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i values = _mm_or_si128(_mm_and_si128(_mm_set1_epi32(-int{wide}), whole),
                                        _mm_andnot_si128(_mm_set1_epi32(-int{wide}), pairs));
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kBlockLanes[kind]));
    const __m128i v = _mm_or_si128(_mm_and_si128(lanes, values), _mm_andnot_si128(lanes, average));
    _mm_storeu_si128(up, _mm_or_si128(v, _mm_and_si128(u, byte0)));
    _mm_storeu_si128(low, _mm_or_si128(v, _mm_and_si128(l, byte0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + i),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(kGroupFlags[kind])));
    marks[i] = kGroupDone;
    return;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(averages + i), average);
  blocks[i / 2] = block0;
  blocks[i / 2 + 1] = block1;
  const std::uint32_t m =
      kSpread.bytes[white] | kSpread.bytes[similar] << 1 | kSpread.bytes[pair] << 2;
  std::memcpy(marks + i, &m, 4);
}

#if ORV_DALLOW_AVX2
// Sixteen columns at a time in 256-bit registers.  The three sums that
// Similar compares (Y = 5R + 9G + 2B′, 16R − Y and 16B′ − Y) are linear in
// the bytes of a pixel, so one multiply-add of the bytes by signed weights
// gives each pixel's two partial sums in 16-bit lanes; a horizontal add
// of two such vectors gives the sums of sixteen pixels, one to a lane (in
// the order of columns 0–3, 8–11 | 4–7, 12–15).  Every sum and difference
// fits 16 bits, and no limit need exceed 0x7FFF.
alignas(32) constexpr std::int8_t kSumWeights[3][32] = {
    {0, 5, 9, 2, 0, 5, 9, 2, 0, 5, 9, 2, 0, 5, 9, 2,
     0, 5, 9, 2, 0, 5, 9, 2, 0, 5, 9, 2, 0, 5, 9, 2},
    {0, 11, -9, -2, 0, 11, -9, -2, 0, 11, -9, -2, 0, 11, -9, -2,
     0, 11, -9, -2, 0, 11, -9, -2, 0, 11, -9, -2, 0, 11, -9, -2},
    {0, -5, -9, 14, 0, -5, -9, 14, 0, -5, -9, 14, 0, -5, -9, 14,
     0, -5, -9, 14, 0, -5, -9, 14, 0, -5, -9, 14, 0, -5, -9, 14}};
// The same weights, negated for the odd column of each pair: summed over a
// pair they give the difference of its two pixels' sums.
alignas(32) constexpr std::int8_t kPairWeights[3][32] = {
    {0, 5, 9, 2, 0, -5, -9, -2, 0, 5, 9, 2, 0, -5, -9, -2,
     0, 5, 9, 2, 0, -5, -9, -2, 0, 5, 9, 2, 0, -5, -9, -2},
    {0, 11, -9, -2, 0, -11, 9, 2, 0, 11, -9, -2, 0, -11, 9, 2,
     0, 11, -9, -2, 0, -11, 9, 2, 0, 11, -9, -2, 0, -11, 9, 2},
    {0, -5, -9, 14, 0, 5, 9, -14, 0, -5, -9, 14, 0, 5, 9, -14,
     0, -5, -9, 14, 0, 5, 9, -14, 0, -5, -9, 14, 0, 5, 9, -14}};

// For the 2×2 blocks of a group of four (at its columns 0 and 2): the
// first block's weights, the second's negated, none elsewhere.
alignas(32) constexpr std::int8_t kBlockWeights[3][32] = {
    {0, 5, 9, 2, 0, 0, 0, 0, 0, -5, -9, -2, 0, 0, 0, 0,
     0, 5, 9, 2, 0, 0, 0, 0, 0, -5, -9, -2, 0, 0, 0, 0},
    {0, 11, -9, -2, 0, 0, 0, 0, 0, -11, 9, 2, 0, 0, 0, 0,
     0, 11, -9, -2, 0, 0, 0, 0, 0, -11, 9, 2, 0, 0, 0, 0},
    {0, -5, -9, 14, 0, 0, 0, 0, 0, 5, 9, -14, 0, 0, 0, 0,
     0, -5, -9, 14, 0, 0, 0, 0, 0, 5, 9, -14, 0, 0, 0, 0}};

// The largest |d| with |d| ÷ 2^shift ≤ t, capped beyond every difference.
inline std::int16_t Limit(std::int32_t t, int shift) {
  return static_cast<std::int16_t>(std::min<std::int32_t>(t << shift | ((1 << shift) - 1), 0x7FFF));
}

// Each pixel's bytes times 32 weights, added in twos (16-bit lanes).
__attribute__((target("avx2"))) inline __m256i Weigh(__m256i pixels, const std::int8_t* weights) {
  return _mm256_maddubs_epi16(pixels, _mm256_load_si256(reinterpret_cast<const __m256i*>(weights)));
}

__attribute__((target("avx2"))) inline int Bits8(__m256i mask) {
  return _mm256_movemask_ps(_mm256_castsi256_ps(mask));
}

// Both vectors' weighted sums, a pixel to a lane (columns 0–3 of `a`, of
// `b` | 4–7 of `a`, of `b`).
__attribute__((target("avx2"))) inline __m256i Sums(__m256i a, __m256i b,
                                                    const std::int8_t* weights) {
  return _mm256_hadd_epi16(Weigh(a, weights), Weigh(b, weights));
}

// Lanes all ones where |d| exceeds the limit.
__attribute__((target("avx2"))) inline __m256i Beyond(__m256i d, __m256i limit) {
  return _mm256_cmpgt_epi16(_mm256_abs_epi16(d), limit);
}

// Per byte, the average of two pixels rounded up, less one where `down`
// has the byte's low bit and the two differ in theirs (rounded down).
__attribute__((target("avx2"))) inline __m256i ByteAverage(__m256i a, __m256i b, __m256i down) {
  return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), down));
}

// The pair pass's table over whole groups of sixteen columns from `from`
// (a multiple of 4); the first column not done.  Each group of four is
// stored as above: its stores touch its own four columns only, so all
// sixteen may be loaded before any is stored.
__attribute__((target("avx2"))) long MarkColumnsAVX2(Pixel* lower, Pixel* upper, long from,
                                                     long count, std::uint32_t* flags, unsigned t,
                                                     unsigned char* marks, Pixel* averages,
                                                     Pixel* blocks) {
  const int vertical = t > 2 ? -1 : 0, pairs = t > 5 ? -1 : 0;
  const std::int32_t t0 = static_cast<std::int32_t>(std::min(t, 0xFFFFu)), t1 = t0 >> 1;
  const __m256i keep = _mm256_set1_epi32(static_cast<int>(0xFEFFFF00u));
  // Even columns round red and blue down, odd ones green; a pair's block
  // rounds as its column pair's index is even or odd.
  const __m256i down = _mm256_setr_epi32(0x01000100, 0x10000, 0x01000100, 0x10000, 0x01000100,
                                         0x10000, 0x01000100, 0x10000);
  const __m256i downPair = _mm256_setr_epi32(0x01000100, 0, 0x10000, 0, 0x01000100, 0, 0x10000, 0);
  const __m256i limitY = _mm256_set1_epi16(Limit(t0, 4)), limitR = _mm256_set1_epi16(Limit(t0, 5)),
                limitB = _mm256_set1_epi16(Limit(t0, 6));
  // The pairs' Y and 16R − Y differences share a vector (lanes 0–3 and
  // 4–7 of each half), their 16B − Y differences another.
  const __m256i pairLimitYR = _mm256_setr_epi16(
      Limit(t1, 4), Limit(t1, 4), Limit(t1, 4), Limit(t1, 4), Limit(t1, 5), Limit(t1, 5),
      Limit(t1, 5), Limit(t1, 5), Limit(t1, 4), Limit(t1, 4), Limit(t1, 4), Limit(t1, 4),
      Limit(t1, 5), Limit(t1, 5), Limit(t1, 5), Limit(t1, 5));
  const __m256i pairLimitB = _mm256_set1_epi16(Limit(t1, 6));
  // A group's two blocks: lanes 0–1 Y, 2–3 16R − Y, 4–7 16B − Y of each half.
  const std::int32_t t2 = t0 >> 2;
  const __m256i blockLimits = _mm256_setr_epi16(
      Limit(t2, 4), Limit(t2, 4), Limit(t2, 5), Limit(t2, 5), Limit(t2, 6), Limit(t2, 6),
      Limit(t2, 6), Limit(t2, 6), Limit(t2, 4), Limit(t2, 4), Limit(t2, 5), Limit(t2, 5),
      Limit(t2, 6), Limit(t2, 6), Limit(t2, 6), Limit(t2, 6));
  const int blocksMerge = t > 11 ? -1 : 0;
  // A 4×2 block rounds as its group's index is even or odd.
  const __m256i downWhole = _mm256_setr_epi32(0x01000100, 0, 0, 0, 0x10000, 0, 0, 0);
  long i = from;
  for (; i + 16 <= count; i += 16) {
    const __m256i u0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + i));
    const __m256i u1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + i + 8));
    const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + i));
    const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + i + 8));
    const int white =
        Bits8(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_and_si256(u0, l0), keep), keep)) |
        Bits8(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_and_si256(u1, l1), keep), keep)) << 8;
    if (white == 0xFFFF) {
      for (int g = 0; g < 16; g += 4) std::memcpy(marks + i + g, &kSpread.bytes[0xF], 4);
      continue;
    }
    const __m256i mu0 = _mm256_and_si256(u0, keep), mu1 = _mm256_and_si256(u1, keep);
    const __m256i ml0 = _mm256_and_si256(l0, keep), ml1 = _mm256_and_si256(l1, keep);
    // Vertical: each sum of the upper pixel less that of the lower one.
    __m256i outside = _mm256_setzero_si256();
    const __m256i* limits[3] = {&limitY, &limitR, &limitB};
    for (int sum = 0; sum < 3; ++sum) {
      const __m256i d = _mm256_hadd_epi16(
          _mm256_sub_epi16(Weigh(mu0, kSumWeights[sum]), Weigh(ml0, kSumWeights[sum])),
          _mm256_sub_epi16(Weigh(mu1, kSumWeights[sum]), Weigh(ml1, kSumWeights[sum])));
      outside = _mm256_or_si256(outside, Beyond(d, *limits[sum]));
    }
    // One byte a column: bytes 0–7 columns 0–3, 8–11; bytes 16–23 columns 4–7, 12–15.
    const int near =
        ~_mm256_movemask_epi8(_mm256_packs_epi16(outside, _mm256_setzero_si256())) & vertical;
    const __m256i a0 = ByteAverage(mu0, ml0, down), a1 = ByteAverage(mu1, ml1, down);
    const __m256i am0 = _mm256_and_si256(a0, keep), am1 = _mm256_and_si256(a1, keep);
    // Pairs: each column's sums, negated at the odd ones, then added by pair.
    const __m256i y = Sums(am0, am1, kPairWeights[0]);
    const __m256i r = Sums(am0, am1, kPairWeights[1]);
    const __m256i b = Sums(am0, am1, kPairWeights[2]);
    const __m256i yr = Beyond(_mm256_hadd_epi16(y, r), pairLimitYR);
    const __m256i pairOutside = _mm256_or_si256(_mm256_or_si256(yr, _mm256_bsrli_epi128(yr, 8)),
                                                Beyond(_mm256_hadd_epi16(b, b), pairLimitB));
    // Bits 0–3: the pairs of columns 0–3, 8–11; bits 16–19: of 4–7, 12–15.
    const int pairNear =
        ~_mm256_movemask_epi8(_mm256_packs_epi16(pairOutside, _mm256_setzero_si256())) & pairs;
    const __m256i block0 = ByteAverage(am0, _mm256_srli_epi64(am0, 32), downPair);
    const __m256i block1 = ByteAverage(am1, _mm256_srli_epi64(am1, 32), downPair);
    // The groups' 4×2 blocks: the two blocks of each group compared and
    // averaged (a group's in lane 0 of its half).
    const __m256i bm0 = _mm256_and_si256(block0, keep), bm1 = _mm256_and_si256(block1, keep);
    const __m256i by = Sums(bm0, bm1, kBlockWeights[0]);
    const __m256i br = Sums(bm0, bm1, kBlockWeights[1]);
    const __m256i bb = Sums(bm0, bm1, kBlockWeights[2]);
    const __m256i blockDifferences =
        _mm256_hadd_epi16(_mm256_hadd_epi16(by, br), _mm256_hadd_epi16(bb, bb));
    // Bit 0 (Y), 2 (16R − Y), 4 (16B − Y) group 0, bits 1, 3, 5 group 2;
    // from bit 16 groups 1 and 3.
    const int blocksOutside = _mm256_movemask_epi8(
        _mm256_packs_epi16(Beyond(blockDifferences, blockLimits), _mm256_setzero_si256()));
    const int similarBlocks =
        ~(blocksOutside | blocksOutside >> 2 | blocksOutside >> 4) & blocksMerge;
    const __m256i whole0 = ByteAverage(bm0, _mm256_bsrli_epi128(bm0, 8), downWhole);
    const __m256i whole1 = ByteAverage(bm1, _mm256_bsrli_epi128(bm1, 8), downWhole);
    const auto whole = [](__m128i half, int similar) {
      return [half, similar](Pixel, Pixel, bool& wide) {
        wide = similar & 1;
        return _mm_shuffle_epi32(half, 0);
      };
    };
    // At the odd columns, as the 4-column groups take them.
    // (bits 1 and 3 of each group's four; from bit 16 groups 1 and 3).
    const auto pairBits = [](int two) { return (two & 0x10001) << 1 | (two & 0x20002) << 2; };
    const int pairsLow = pairBits(pairNear), pairsHigh = pairBits(pairNear >> 2);
    StoreGroup({_mm256_castsi256_si128(u0), _mm256_castsi256_si128(l0), _mm256_castsi256_si128(a0),
                _mm256_castsi256_si128(block0), white & 0xF, near & 0xF, pairsLow & 0xF},
               i, upper, lower, flags, marks, averages, blocks,
               whole(_mm256_castsi256_si128(whole0), similarBlocks));
    StoreGroup({_mm256_extracti128_si256(u0, 1), _mm256_extracti128_si256(l0, 1),
                _mm256_extracti128_si256(a0, 1), _mm256_extracti128_si256(block0, 1),
                white >> 4 & 0xF, near >> 16 & 0xF, pairsLow >> 16 & 0xF},
               i + 4, upper, lower, flags, marks, averages, blocks,
               whole(_mm256_extracti128_si256(whole0, 1), similarBlocks >> 16));
    StoreGroup({_mm256_castsi256_si128(u1), _mm256_castsi256_si128(l1), _mm256_castsi256_si128(a1),
                _mm256_castsi256_si128(block1), white >> 8 & 0xF, near >> 4 & 0xF, pairsHigh & 0xF},
               i + 8, upper, lower, flags, marks, averages, blocks,
               whole(_mm256_castsi256_si128(whole1), similarBlocks >> 1));
    StoreGroup({_mm256_extracti128_si256(u1, 1), _mm256_extracti128_si256(l1, 1),
                _mm256_extracti128_si256(a1, 1), _mm256_extracti128_si256(block1, 1), white >> 12,
                near >> 20 & 0xF, pairsHigh >> 16 & 0xF},
               i + 12, upper, lower, flags, marks, averages, blocks,
               whole(_mm256_extracti128_si256(whole1, 1), similarBlocks >> 17));
  }
  return i;
}
#endif
#endif

}  // namespace

// For columns from … count − 1 of the two rows (from even): whether both pixels are white,
// whether they are similar at T and their vertical average; for each pair
// of columns (2m, 2m + 1), marked at the odd column, whether their averages
// are similar at T ÷ 2 and, at index m of the block table, the average of
// the two (the 2×2 block value).  With SSE2, a group of four columns that
// all merge vertically is merged here at once and marked done: its
// outcome depends on its own pixels only (its first column does not look
// at the one before), and nothing before it reads the columns after.
void TDallowFilter::MarkColumns(Pixel* lower, Pixel* upper, long from, long count,
                                std::uint32_t* flags) {
  const unsigned t = fThreshold;
  const bool vertical = t > 2, pairs = t > 5;
  unsigned char* marks = fMarks.data();
  Pixel* averages = fAverages.data();
  Pixel* blocks = fBlocks.data();
  long i = from;
#if defined(__SSE2__)
  // Beyond 0xFFFF every pair of pixels is similar, as it is at 0xFFFF.
  const std::int32_t t0 = static_cast<std::int32_t>(std::min(t, 0xFFFFu)), t1 = t0 >> 1;
  const __m128i alternate = _mm_set_epi32(0x10001, 0, 0x10001, 0);
  const __m128i byPair = _mm_set_epi32(0x10001, 0x10001, 0, 0);
#if ORV_DALLOW_AVX2
  if (fWide) i = MarkColumnsAVX2(lower, upper, from, count, flags, t, marks, averages, blocks);
#endif
  for (; i + 4 <= count; i += 4) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
    const int white = Bits(_mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(u, kKeep), kKeep),
                                         _mm_cmpeq_epi32(_mm_and_si128(l, kKeep), kKeep)));
    if (white == 0xF) {
      // Nothing reads the averages, blocks or other marks of white columns.
      std::memcpy(marks + i, &kSpread.bytes[0xF], 4);
      continue;
    }
    const Parts pu = Split(u), pl = Split(l);
    const __m128i average = VAverage(pu, pl, alternate);
    const int similar = vertical ? Bits(VSimilar(pu, pl, t0)) : 0;
    int pair = 0;
    __m128i block = average;
    if (pairs) {
      // Lanes 0 and 2 against lanes 1 and 3.
      const Parts even = Split(average), odd = Split(_mm_srli_epi64(average, 32));
      pair = (Bits(VSimilar(even, odd, t1)) & 5) << 1;
      block = VAverage(even, odd, byPair);
    }
    StoreGroup(
        {u, l, average, block, white, similar, pair}, i, upper, lower, flags, marks, averages,
        blocks, [&](Pixel block0, Pixel block1, bool& wide) {
          wide = (t > 11) & SimilarBits(block1, block0, t >> 2);
          return _mm_set1_epi32(static_cast<int>(Average(block1, block0, ((i + 3) >> 2) & 1)));
        });
  }
#else
  (void)flags;
#endif
  for (; i < count; ++i) {
    const Pixel u = upper[i], l = lower[i];
    const Pixel average = Average(u, l, i & 1);
    averages[i] = average;
    marks[i] = static_cast<unsigned char>((IsWhite(u) && IsWhite(l) ? kBothWhite : 0) |
                                          (vertical && Similar(u, l, t) ? kVerticalSimilar : 0));
    if ((i & 1) && pairs) {
      if (Similar(averages[i - 1], average, t >> 1)) marks[i] |= kPairSimilar;
      blocks[i / 2] = Average(averages[i - 1], average, (i >> 1) & 1);
    }
  }
}

// The group pass's merges of whole columns (case 3): over columns
// from … count − 1 (from a multiple of 4), where both flag arrays show a vertical merge, the four
// pixels take the average of rows 0 and 2 when those are similar at T ÷ 2.
// Such a column is never covered by a block, pair or run that the group
// pass meets first, and no other case reads it, so these merges are done
// apart from the walk over the other cases.
void TDallowFilter::MergeWholeColumns(Pixel* const rows[4], long from, long count) {
  const unsigned t = fThreshold >> 1;
  std::uint32_t* f0 = fFlags[0].data();
  std::uint32_t* f1 = fFlags[1].data();
  long i = from;
#if defined(__SSE2__)
  const std::int32_t tt = static_cast<std::int32_t>(std::min(t, 0xFFFFu));
  const __m128i alternate = _mm_set_epi32(0x10001, 0, 0x10001, 0);
  const __m128i four = _mm_set1_epi32(kVerticalPair), byte0 = _mm_set1_epi32(0xFF);
  for (; i + 4 <= count; i += 4) {
    __m128i* a0 = reinterpret_cast<__m128i*>(f0 + i);
    __m128i* a1 = reinterpret_cast<__m128i*>(f1 + i);
    const __m128i flags0 = _mm_loadu_si128(a0), flags1 = _mm_loadu_si128(a1);
    const __m128i both = _mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(flags0, flags1), four), four);
    if (!Bits(both)) continue;
    const Parts p0 = Split(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + i)));
    const Parts p2 = Split(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2] + i)));
    const __m128i merge = _mm_and_si128(both, VSimilar(p0, p2, tt));
    if (!Bits(merge)) continue;
    const __m128i average = VAverage(p0, p2, alternate);
    for (int r = 0; r < 4; ++r) {
      __m128i* at = reinterpret_cast<__m128i*>(rows[r] + i);
      const __m128i old = _mm_loadu_si128(at);
      const __m128i put = _mm_or_si128(average, _mm_and_si128(old, byte0));
      _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(merge, put), _mm_andnot_si128(merge, old)));
    }
    _mm_storeu_si128(a0, _mm_or_si128(flags0, _mm_and_si128(merge, _mm_set1_epi32(kTopColumn))));
    _mm_storeu_si128(a1, _mm_or_si128(flags1, _mm_and_si128(merge, _mm_set1_epi32(kBottomColumn))));
  }
#endif
  for (; i < count; ++i) {
    if (!((f0[i] & kVerticalPair) && (f1[i] & kVerticalPair)) ||
        !Similar(rows[0][i], rows[2][i], t))
      continue;
    const Pixel v = Average(rows[0][i], rows[2][i], i & 1);
    for (int r = 0; r < 4; ++r) Put(rows[r][i], v);
    f0[i] |= kTopColumn;
    f1[i] |= kBottomColumn;
  }
}

#if !defined(__SSE2__)
// Four columns from i (a multiple of 4 from the start) whose pixels are all
// merged vertically: each pair of columns is a 2×2 block or two vertical
// averages, and two blocks may make a 4×2 block.
void TDallowFilter::MergeGroup(Pixel* lower, Pixel* upper, long i, std::uint32_t* flags) {
  const unsigned t = fThreshold;
  const Pixel* averages = fAverages.data() + i;
  const Pixel* blocks = fBlocks.data() + i / 2;
  const bool first = fMarks[i + 1] & kPairSimilar, second = fMarks[i + 3] & kPairSimilar;
  if (first && second && t > 11 && Similar(blocks[1], blocks[0], t >> 2)) {
    // A 4×2 block.
    const Pixel v = Average(blocks[1], blocks[0], ((i + 3) >> 2) & 1);
    for (long c = i; c < i + 4; ++c) {
      Put(upper[c], v);
      Put(lower[c], v);
      flags[c] = c == i ? kBlock4x2First : kBlock4x2Rest;
    }
    return;
  }
  const Pixel v[4] = {first ? blocks[0] : averages[0], first ? blocks[0] : averages[1],
                      second ? blocks[1] : averages[2], second ? blocks[1] : averages[3]};
  for (int c = 0; c < 4; ++c) {
    Put(upper[i + c], v[c]);
    Put(lower[i + c], v[c]);
  }
  flags[i] = first ? kBlock2x2First : kVerticalPair;
  flags[i + 1] = first ? kBlock2x2Second : kVerticalPair;
  flags[i + 2] = second ? kBlock2x2First : kVerticalPair;
  flags[i + 3] = second ? kBlock2x2Second : kVerticalPair;
}
#endif

// The pair pass over the pair's spans.  A span starts after white
// columns (or at the first), as the walk over all columns would meet it.
// With SSE2 its whole groups of four columns are done from their plans
// (GroupPlans), the columns before and after them one at a time.
void TDallowFilter::Filter2RawRows(Pixel* lower, Pixel* upper, const Spans& spans,
                                   std::uint32_t* flags) {
#if defined(__SSE2__)
  static const GroupPlans kPlans;
  static const LaneMasks kLanes;
#endif
  for (const Span& span : spans) {
    const long count = span.to;
    const unsigned t = fThreshold;
    MarkColumns(lower, upper, span.from, count, flags);
    const unsigned char* marks = fMarks.data();
    const Pixel* averages = fAverages.data();
    const Pixel* blocks = fBlocks.data();
    bool previousMerged = false, groupMark = false;
    // Column i as the walk meets it, once its group's own cases are past.
    const auto column = [&](long i) {
      const unsigned mark = marks[i];
      if (mark & kBothWhite) {
        flags[i] = 0;
        previousMerged = false;
        return;
      }
      flags[i] = kUpperPixel | kLowerPixel;
      if (mark & kVerticalSimilar) {
        flags[i] = kVerticalPair;
        // A 2×2 block with the previous column, when it was merged too.
        if ((i & 1) && previousMerged && (mark & kPairSimilar)) {
          flags[i - 1] = kBlock2x2First;
          flags[i] = kBlock2x2Second;
          const Pixel block = blocks[i / 2];
          if (i % 4 == 3 && groupMark && t > 11 && Similar(block, upper[i - 3], t >> 2)) {
            const Pixel wide = Average(block, upper[i - 3], (i >> 2) & 1);
            flags[i - 3] = kBlock4x2First;
            for (long c = i - 2; c <= i; ++c) flags[c] = kBlock4x2Rest;
            for (long c = i - 3; c <= i; ++c) {
              Put(upper[c], wide);
              Put(lower[c], wide);
            }
          } else {
            for (long c = i - 1; c <= i; ++c) {
              Put(upper[c], block);
              Put(lower[c], block);
            }
          }
          groupMark = true;
        } else {
          Put(upper[i], averages[i]);
          Put(lower[i], averages[i]);
        }
        previousMerged = true;
        return;
      }
      const bool before = previousMerged;
      previousMerged = false;
      if ((i & 1) && !before) {
        TryPair(upper, i, flags, true);
        TryPair(lower, i, flags, false);
      }
    };
#if defined(__SSE2__)
    long i = span.from;
    for (; i < count && i % 4 != 0; ++i) column(i);
    const __m128i byte0 = _mm_set1_epi32(0xFF);
    for (; i + 4 <= count; i += 4) {
      // A group whose four columns all merged vertically at once.  (The
      // column after a group, even, does not ask whether the one before
      // it merged.)
      if (marks[i] & kGroupDone) continue;
      std::uint32_t four;
      std::memcpy(&four, marks + i, 4);
      const GroupPlan& plan = kPlans.plans[PlanIndex(four)];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + i),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(plan.flags)));
      if (plan.puts != 0) {
        const Pixel block0 = blocks[i / 2], block1 = blocks[i / 2 + 1];
        const __m128i inBlock =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes.lanes[plan.blocks]));
        const __m128i value = _mm_or_si128(
            _mm_and_si128(inBlock,
                          _mm_set_epi32(static_cast<int>(block1), static_cast<int>(block1),
                                        static_cast<int>(block0), static_cast<int>(block0))),
            _mm_andnot_si128(inBlock,
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(averages + i))));
        const __m128i put =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes.lanes[plan.puts]));
        for (Pixel* row : {upper, lower}) {
          __m128i* at = reinterpret_cast<__m128i*>(row + i);
          const __m128i old = _mm_loadu_si128(at);
          const __m128i taken = _mm_or_si128(value, _mm_and_si128(old, byte0));
          _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(put, taken), _mm_andnot_si128(put, old)));
        }
        if (plan.wide && t > 11 && Similar(block1, block0, t >> 2)) {
          // A 4×2 block.
          const Pixel wide = Average(block1, block0, (i >> 2) & 1);
          flags[i] = kBlock4x2First;
          for (long c = i; c < i + 4; ++c) {
            if (c != i) flags[c] = kBlock4x2Rest;
            Put(upper[c], wide);
            Put(lower[c], wide);
          }
        }
      }
      if (plan.tries & 1) {
        TryPair(upper, i + 1, flags, true);
        TryPair(lower, i + 1, flags, false);
      }
      if (plan.tries & 2) {
        TryPair(upper, i + 3, flags, true);
        TryPair(lower, i + 3, flags, false);
      }
    }
    for (; i < count; ++i) {
      if (i % 4 == 0) groupMark = false;
      column(i);
    }
#else
    for (long i = span.from; i < count; ++i) {
      if (i % 4 == 0) {
        groupMark = false;
        // Four white columns.
        std::uint32_t four;
        if (i + 4 <= count &&
            (std::memcpy(&four, marks + i, 4), (four & 0x01010101u) == 0x01010101u)) {
          std::memset(flags + i, 0, 4 * sizeof *flags);
          previousMerged = false;
          i += 3;
          continue;
        }
        // A group whose four columns all merge vertically at once.  The
        // group's first column does not depend on the one before it.
        if (i + 4 <= count &&
            (std::memcpy(&four, marks + i, 4), (four & 0x03030303u) == 0x02020202u)) {
          MergeGroup(lower, upper, i, flags);
          previousMerged = true;
          i += 3;
          continue;
        }
      }
      column(i);
    }
#endif
  }
}

// Cases between the lower row of the first pair and the upper row of the
// second (rows 1 and 2); false when none applies at column i.
bool TDallowFilter::LowerCases(Pixel* row1, Pixel* row2, long& i) {
  const unsigned t = fThreshold;
  std::uint32_t* f0 = fFlags[0].data();
  std::uint32_t* f1 = fFlags[1].data();
  if ((f0[i] & kLowerRunFirst) && (f1[i] & kUpperRunFirst)) {
    if (t > 11 && Similar(row1[i], row2[i], t >> 2)) {
      const Pixel v = Average(row1[i], row2[i], (i >> 2) & 1);
      for (long c = i; c < i + 4; ++c) {
        Put(row1[c], v);
        Put(row2[c], v);
        f0[c] &= ~std::uint32_t{kLowerRunFirst | kLowerRunRest};
        f1[c] &= ~std::uint32_t{kUpperRunFirst | kUpperRunRest};
      }
    }
    i += 4;
    return true;
  }
  if ((f0[i] & kLowerPairFirst) && (f1[i] & kUpperPairFirst)) {
    if (t > 5 && Similar(row1[i], row2[i], t >> 1)) {
      const Pixel v = Average(row1[i], row2[i], (i >> 1) & 1);
      for (long c = i; c < i + 2; ++c) {
        Put(row1[c], v);
        Put(row2[c], v);
        f0[c] &= ~std::uint32_t{kLowerPairFirst | kLowerPairSecond};
        f1[c] &= ~std::uint32_t{kUpperPairFirst | kUpperPairSecond};
      }
    }
    i += 2;
    return true;
  }
  if ((f0[i] & kLowerPixel) && (f1[i] & kUpperPixel)) {
    if (t > 2 && Similar(row1[i], row2[i], t)) {
      const Pixel v = Average(row1[i], row2[i], i & 1);
      Put(row1[i], v);
      Put(row2[i], v);
      f0[i] &= ~std::uint32_t{kLowerPixel};
      f1[i] &= ~std::uint32_t{kUpperPixel};
    }
    i += 1;
    return true;
  }
  return false;
}

// The group pass.  Every case covers only columns that no case matches
// (the other columns of its block, pair or run), so looking at every column
// in turn gives what stepping over the covered ones gives; this lets the
// whole-column merges go first and the other cases be found four columns
// at a time.  Every case needs both flag arrays set at its column, so only
// columns in spans of both pairs are looked at.
void TDallowFilter::Filter2PairsOfFilteredRows(Pixel* row0, Pixel* row1, Pixel* row2, Pixel* row3,
                                               long skip) {
  const unsigned t = fThreshold;
  std::uint32_t* f0 = fFlags[0].data();
  std::uint32_t* f1 = fFlags[1].data();
  Pixel* rows[4] = {row0, row1, row2, row3};
  auto fill = [&](long from, long to, Pixel v) {
    for (Pixel* row : rows)
      for (long c = from; c < to; ++c) Put(row[c], v);
  };
  const long end = fWidth - 3;
  fBoth.clear();
  for (auto a = fSpans[0].begin(), b = fSpans[1].begin();
       a != fSpans[0].end() && b != fSpans[1].end();) {
    const long from = skip + std::max(a->from, b->from);
    const long to = std::min(skip + std::min(a->to, b->to), end);
    if (from < to) fBoth.push_back({from, to});
    if (a->to < b->to)
      ++a;
    else
      ++b;
  }
  if (t > 5)
    for (const Span& span : fBoth) MergeWholeColumns(rows, span.from & ~3L, span.to);
  auto at = [&](long i) {
    if ((f0[i] & kBlock4x2First) && (f1[i] & kBlock4x2First)) {
      if (t > 23 && Similar(row0[i], row2[i], t >> 3)) {
        const Pixel v = Average(row0[i], row2[i], (i >> 2) & 1);
        fill(i, i + 4, v);
        f0[i] |= kTopBlock4x4First;
        f1[i] |= kBottomBlock4x4First;
        for (long c = i + 1; c < i + 4; ++c) {
          f0[c] |= kTopBlock4x4Rest;
          f1[c] |= kBottomBlock4x4Rest;
        }
        if (i > 3 && (f0[i - 4] & kTopBlock4x4First) && t > 47 && Similar(v, row0[i - 4], t >> 4)) {
          const Pixel w = Average(row0[i - 4], v, (i >> 3) & 1);
          fill(i - 4, i + 4, w);
          f0[i - 4] |= kTopBlock8x4First;
          f1[i - 4] |= kBottomBlock8x4First;
          for (long c = i - 3; c < i + 4; ++c) {
            f0[c] |= kTopBlock8x4Rest;
            f1[c] |= kBottomBlock8x4Rest;
          }
        }
      }
      return;
    }
    if ((f0[i] & kBlock2x2First) && (f1[i] & kBlock2x2First)) {
      if (t > 11 && Similar(row0[i], row2[i], t >> 2)) {
        fill(i, i + 2, Average(row0[i], row2[i], (i >> 1) & 1));
        f0[i] |= kTopBlock2x4First;
        f0[i + 1] |= kTopBlock2x4Second;
        f1[i] |= kBottomBlock2x4First;
        f1[i + 1] |= kBottomBlock2x4Second;
      }
      return;
    }
    // Whole columns (both 4) were done by MergeWholeColumns.
    if ((f0[i] & kVerticalPair) && (f1[i] & kVerticalPair)) return;
    LowerCases(row1, row2, i);
  };
#if defined(__SSE2__)
  // Columns where a case other than the whole-column merge may merge at
  // this threshold: a 4×2 or a 2×2 block in both arrays, or a run, a pair
  // or an unmerged pixel in row 1 over one in row 2 (array 0's lower-row
  // bits shifted onto array 1's upper-row ones).  A
  // case that cannot merge does nothing, so its columns need no look.
  const __m128i blocks =
      _mm_set1_epi32((t > 23 ? kBlock4x2First : 0) | (t > 11 ? kBlock2x2First : 0));
  const __m128i runsAndPairs =
      _mm_set1_epi32((t > 11 ? kUpperRunFirst : 0) | (t > 5 ? kUpperPairFirst : 0));
  const __m128i single = _mm_set1_epi32(t > 2 ? kUpperPixel : 0), zero = _mm_setzero_si128();
#endif
  for (const Span& span : fBoth) {
    long i = span.from;
#if defined(__SSE2__)
    for (; i + 4 <= span.to; i += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f0 + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f1 + i));
      const __m128i any = _mm_or_si128(
          _mm_and_si128(_mm_and_si128(a, b), blocks),
          _mm_and_si128(b, _mm_or_si128(_mm_and_si128(_mm_srli_epi32(a, 2), runsAndPairs),
                                        _mm_and_si128(_mm_srli_epi32(a, 1), single))));
      for (unsigned found = ~static_cast<unsigned>(Bits(_mm_cmpeq_epi32(any, zero))) & 0xF; found;
           found &= found - 1)
        at(i + __builtin_ctz(found));
    }
#endif
    for (; i < span.to; ++i) at(i);
  }
}

void TDallowFilter::Filter3FilteredRows(Pixel*, Pixel* row1, Pixel* row2) {
  for (long i = 0; i < fWidth - 3;)
    if (!LowerCases(row1, row2, i)) ++i;
}
