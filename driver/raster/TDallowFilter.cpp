#include "driver/raster/TDallowFilter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

typedef std::uint32_t Pixel;

inline int R(Pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int G(Pixel p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int B(Pixel p) { return static_cast<int>((p >> 24) & 0xFE); }
inline bool IsWhite(Pixel p) { return (p & 0xFEFFFF00u) == 0xFEFFFF00u; }

// The three conditions are linear in the components, so they are computed
// from the differences: (16Rx − Yx) − (16Ry − Yy) = 16ΔR − ΔY.
[[gnu::always_inline]] inline bool Similar(Pixel x, Pixel y, unsigned t) {
  const int dr = R(x) - R(y), dg = G(x) - G(y), db = B(x) - B(y);
  const int dy = 5 * dr + 9 * dg + 2 * db;
  return (static_cast<unsigned>(std::abs(dy)) >> 4) <= t &&
         (static_cast<unsigned>(std::abs(16 * dr - dy)) >> 5) <= t &&
         (static_cast<unsigned>(std::abs(16 * db - dy)) >> 6) <= t;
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

const std::uint32_t kUpperClear = 1 | 0x20 | 0x40 | 0x8000 | 0x10000;
const std::uint32_t kLowerClear = 2 | 0x80 | 0x100 | 0x20000 | 0x40000;

}  // namespace

constexpr unsigned TDallowFilter::kStartOffsets[8];

TDallowFilter::TDallowFilter(int width, std::uint8_t pixelTypes, unsigned threshold)
    : fWidth(width > 0 ? width : 0), fInputBytesPerPixel(pixelTypes), fThreshold(threshold) {
  for (auto& row : fRows) row.assign(static_cast<std::size_t>(fWidth), 0);
  for (auto& flags : fFlags) flags.assign(static_cast<std::size_t>(fWidth), 0);
}

long TDallowFilter::Count(unsigned offset) const {
  return fWidth > static_cast<long>(offset) ? fWidth - offset : 0;
}

void TDallowFilter::submitRowToFilter(unsigned char* row) {
  const int n = fBufferedRows;
  fCallerRows[n] = row;
  Pixel* work = fRows[n].data();
  if (fInputBytesPerPixel == 4 && std::endian::native == std::endian::little) {
    // The work pixel is the input's four bytes read as one little-endian word.
    std::memcpy(work, row, static_cast<std::size_t>(fWidth) * 4);
  } else if (fInputBytesPerPixel == 4) {
    for (long i = 0; i < fWidth; ++i, row += 4)
      work[i] = Pixel{row[0]} | Pixel{row[1]} << 8 | Pixel{row[2]} << 16 | Pixel{row[3]} << 24;
  } else {
    long i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // A word read at each pixel holds its three bytes low; all but the
      // last pixel, so that nothing past the row is read.
      for (; i + 1 < fWidth; ++i, row += 3) {
        std::uint32_t word;
        std::memcpy(&word, row, 4);
        work[i] = word << 8;
      }
    }
    for (; i < fWidth; ++i, row += 3)
      work[i] = Pixel{row[0]} << 8 | Pixel{row[1]} << 16 | Pixel{row[2]} << 24;
  }
  fBufferedRows = n + 1;
  const unsigned o = kStartOffsets[fOffsetIndex];
  const long skip = std::min<long>(o, fWidth);
  if (fBufferedRows == 2) {
    Filter2RawRows(fRows[1].data() + skip, fRows[0].data() + skip, Count(o),
                   fFlags[0].data() + skip);
  } else if (fBufferedRows == 4) {
    Filter2RawRows(fRows[3].data() + skip, fRows[2].data() + skip, Count(o),
                   fFlags[1].data() + skip);
    Filter2PairsOfFilteredRows(fRows[0].data(), fRows[1].data(), fRows[2].data(), fRows[3].data());
    fOffsetIndex = (fOffsetIndex + 1) % 8;
    const long clear = std::min<long>(kStartOffsets[fOffsetIndex], fWidth);
    std::fill(fFlags[0].begin(), fFlags[0].begin() + clear, 0);
    std::fill(fFlags[1].begin(), fFlags[1].begin() + clear, 0);
    for (int r = 0; r < 4; ++r)
      CopyRowOut(fCallerRows[r], fRows[r].data(), fInputBytesPerPixel, fWidth);
    fBufferedRows = 0;
  }
}

void TDallowFilter::writeBufferedRows() {
  const unsigned o = kStartOffsets[fOffsetIndex];
  const long skip = std::min<long>(o, fWidth);
  if (fBufferedRows == 1) {
    Filter1RawRow(fRows[0].data() + skip, Count(o), fFlags[0].data() + skip);
  } else if (fBufferedRows == 3) {
    Filter1RawRow(fRows[2].data() + skip, Count(o), fFlags[1].data() + skip);
    Filter3FilteredRows(fRows[0].data(), fRows[1].data(), fRows[2].data());
  }
  for (int r = 0; r < fBufferedRows; ++r)
    CopyRowOut(fCallerRows[r], fRows[r].data(), fInputBytesPerPixel, fWidth);
  fBufferedRows = 0;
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
  } else {
    long i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Each word written spills one byte that the next pixel overwrites;
      // the last pixel below, so that nothing past the row is written.
      for (; i + 1 < count; ++i, destination += 3) {
        const std::uint32_t word = source[i] >> 8;
        std::memcpy(destination, &word, 4);
      }
    }
    for (; i < count; ++i, destination += 3) {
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
  const std::uint32_t first = upper ? 0x20 : 0x80, second = upper ? 0x40 : 0x100;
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
    flags[i - 3] |= upper ? 0x8000 : 0x20000;
    for (long c = i - 2; c <= i; ++c) flags[c] |= upper ? 0x10000 : 0x40000;
  }
}

void TDallowFilter::Filter1RawRow(Pixel* row, long count, std::uint32_t* flags) {
  for (long i = 0; i < count; ++i) {
    const bool white = IsWhite(row[i]);
    flags[i] = white ? 0 : 3;
    if ((i & 1) && !white) TryPair(row, i, flags, true);
  }
}

void TDallowFilter::Filter2RawRows(Pixel* lower, Pixel* upper, long count, std::uint32_t* flags) {
  const unsigned t = fThreshold;
  bool previousMerged = false, groupMark = false;
  Pixel previousAverage = 0;
  for (long i = 0; i < count; ++i) {
    if (i % 4 == 0) groupMark = false;
    const Pixel u = upper[i], l = lower[i];
    if (IsWhite(u) && IsWhite(l)) {
      flags[i] = 0;
      previousMerged = false;
      continue;
    }
    flags[i] = 3;
    if (t > 2 && Similar(u, l, t)) {
      flags[i] = 4;
      const Pixel average = Average(u, l, i & 1);
      if ((i & 1) && previousMerged && t > 5 && Similar(previousAverage, average, t >> 1)) {
        flags[i - 1] = 0x200;
        flags[i] = 0x400;
        const Pixel block = Average(previousAverage, average, (i >> 1) & 1);
        if (i % 4 == 3 && groupMark && t > 11 && Similar(block, upper[i - 3], t >> 2)) {
          const Pixel wide = Average(block, upper[i - 3], (i >> 2) & 1);
          flags[i - 3] = 0x80000;
          for (long c = i - 2; c <= i; ++c) flags[c] = 0x100000;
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
        Put(upper[i], average);
        Put(lower[i], average);
      }
      previousMerged = true;
      previousAverage = average;
      continue;
    }
    const bool before = previousMerged;
    previousMerged = false;
    if ((i & 1) && !before) {
      TryPair(upper, i, flags, true);
      TryPair(lower, i, flags, false);
    }
  }
}

// Cases between the lower row of the first pair and the upper row of the
// second (rows 1 and 2); false when none applies at column i.
bool TDallowFilter::LowerCases(Pixel* row1, Pixel* row2, long& i) {
  const unsigned t = fThreshold;
  std::uint32_t* f0 = fFlags[0].data();
  std::uint32_t* f1 = fFlags[1].data();
  if ((f0[i] & 0x20000) && (f1[i] & 0x8000)) {
    if (t > 11 && Similar(row1[i], row2[i], t >> 2)) {
      const Pixel v = Average(row1[i], row2[i], (i >> 2) & 1);
      for (long c = i; c < i + 4; ++c) {
        Put(row1[c], v);
        Put(row2[c], v);
        f0[c] &= ~std::uint32_t{0x20000 | 0x40000};
        f1[c] &= ~std::uint32_t{0x8000 | 0x10000};
      }
    }
    i += 4;
    return true;
  }
  if ((f0[i] & 0x80) && (f1[i] & 0x20)) {
    if (t > 5 && Similar(row1[i], row2[i], t >> 1)) {
      const Pixel v = Average(row1[i], row2[i], (i >> 1) & 1);
      for (long c = i; c < i + 2; ++c) {
        Put(row1[c], v);
        Put(row2[c], v);
        f0[c] &= ~std::uint32_t{0x80 | 0x100};
        f1[c] &= ~std::uint32_t{0x20 | 0x40};
      }
    }
    i += 2;
    return true;
  }
  if ((f0[i] & 2) && (f1[i] & 1)) {
    if (t > 2 && Similar(row1[i], row2[i], t)) {
      const Pixel v = Average(row1[i], row2[i], i & 1);
      Put(row1[i], v);
      Put(row2[i], v);
      f0[i] &= ~std::uint32_t{2};
      f1[i] &= ~std::uint32_t{1};
    }
    i += 1;
    return true;
  }
  return false;
}

void TDallowFilter::Filter2PairsOfFilteredRows(Pixel* row0, Pixel* row1, Pixel* row2, Pixel* row3) {
  const unsigned t = fThreshold;
  std::uint32_t* f0 = fFlags[0].data();
  std::uint32_t* f1 = fFlags[1].data();
  Pixel* rows[4] = {row0, row1, row2, row3};
  auto fill = [&](long from, long to, Pixel v) {
    for (Pixel* row : rows)
      for (long c = from; c < to; ++c) Put(row[c], v);
  };
  for (long i = 0; i < fWidth - 3;) {
    if ((f0[i] & 0x80000) && (f1[i] & 0x80000)) {
      if (t > 23 && Similar(row0[i], row2[i], t >> 3)) {
        const Pixel v = Average(row0[i], row2[i], (i >> 2) & 1);
        fill(i, i + 4, v);
        f0[i] |= 0x200000;
        f1[i] |= 0x800000;
        for (long c = i + 1; c < i + 4; ++c) {
          f0[c] |= 0x400000;
          f1[c] |= 0x1000000;
        }
        if (i > 3 && (f0[i - 4] & 0x200000) && t > 47 && Similar(v, row0[i - 4], t >> 4)) {
          const Pixel w = Average(row0[i - 4], v, (i >> 3) & 1);
          fill(i - 4, i + 4, w);
          f0[i - 4] |= 0x2000000;
          f1[i - 4] |= 0x8000000;
          for (long c = i - 3; c < i + 4; ++c) {
            f0[c] |= 0x4000000;
            f1[c] |= 0x10000000;
          }
        }
      }
      i += 4;
      continue;
    }
    if ((f0[i] & 0x200) && (f1[i] & 0x200)) {
      if (t > 11 && Similar(row0[i], row2[i], t >> 2)) {
        fill(i, i + 2, Average(row0[i], row2[i], (i >> 1) & 1));
        f0[i] |= 0x800;
        f0[i + 1] |= 0x1000;
        f1[i] |= 0x2000;
        f1[i + 1] |= 0x4000;
      }
      i += 2;
      continue;
    }
    if ((f0[i] & 4) && (f1[i] & 4)) {
      if (t > 5 && Similar(row0[i], row2[i], t >> 1)) {
        fill(i, i + 1, Average(row0[i], row2[i], i & 1));
        f0[i] |= 8;
        f1[i] |= 16;
      }
      i += 1;
      continue;
    }
    if (!LowerCases(row1, row2, i)) ++i;
  }
}

void TDallowFilter::Filter3FilteredRows(Pixel*, Pixel* row1, Pixel* row2) {
  for (long i = 0; i < fWidth - 3;)
    if (!LowerCases(row1, row2, i)) ++i;
}
