// The 5 x 5 median of a row, sixteen pixels at a time: a selection network
// for the middle of 25 values, taken from Batcher's odd-even merge sort of
// 32 places (the 7 places past 25 hold the largest value and never move,
// so their comparisons go) with every comparison that cannot reach the
// middle place dropped. Whole-number minima and maxima: exactly the value
// a sorted window has in its middle.

#include "scanner/enhance/Tdustnscratch.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct Comparison {
  int low, high;
};

struct Network {
  std::array<Comparison, 256> steps{};
  int count = 0;
};

constexpr Network MiddleOf25() {
  constexpr int kPlaces = 32, kValues = 25, kMiddle = 12;
  Network sort;
  for (int p = 1; p < kPlaces; p += p) {
    for (int k = p; k > 0; k /= 2) {
      for (int j = k % p; j + k < kPlaces; j += k + k) {
        for (int i = 0; i < k && i + j + k < kPlaces; ++i) {
          if ((i + j) / (p + p) != (i + j + k) / (p + p)) continue;
          if (i + j + k < kValues) sort.steps[std::size_t(sort.count++)] = {i + j, i + j + k};
        }
      }
    }
  }
  // Backwards from the middle: what reaches it.
  std::array<bool, kPlaces> reaches{};
  reaches[kMiddle] = true;
  std::array<bool, 256> kept{};
  for (int s = sort.count - 1; s >= 0; --s) {
    const Comparison c = sort.steps[std::size_t(s)];
    if (!reaches[std::size_t(c.low)] && !reaches[std::size_t(c.high)]) continue;
    kept[std::size_t(s)] = true;
    reaches[std::size_t(c.low)] = reaches[std::size_t(c.high)] = true;
  }
  Network middle;
  for (int s = 0; s < sort.count; ++s) {
    if (kept[std::size_t(s)])
      middle.steps[std::size_t(middle.count++)] = sort.steps[std::size_t(s)];
  }
  return middle;
}

constexpr Network kNetwork = MiddleOf25();

using Lanes = std::uint16_t __attribute__((vector_size(32)));
constexpr std::int32_t kLanes = 16;

template <int S>
[[gnu::always_inline]] inline void Run(Lanes* v) {
  if constexpr (S < kNetwork.count) {
    constexpr Comparison c = kNetwork.steps[S];
    const Lanes a = v[c.low], b = v[c.high];
    v[c.low] = a < b ? a : b;
    v[c.high] = a < b ? b : a;
    Run<S + 1>(v);
  }
}

// Sixteen medians from x: rows[r][x + c] for r, c 0 ... 4.
[[gnu::always_inline]] inline void Block(const std::uint16_t* const* rows, std::int32_t x,
                                         std::uint16_t* out) {
  Lanes v[25];
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) std::memcpy(&v[r * 5 + c], rows[r] + x + c, sizeof(Lanes));
  }
  Run<0>(v);
  std::memcpy(out + x, &v[12], sizeof(Lanes));
}

[[gnu::always_inline]] inline void Row(const std::uint16_t* const* rows, std::int32_t width,
                                       std::uint16_t* out) {
  std::int32_t x = 0;
  for (; x + kLanes <= width; x += kLanes) Block(rows, x, out);
  // The last pixels: one more block ending at the row's end.
  if (x < width) Block(rows, width - kLanes, out);
}

__attribute__((target("avx2"))) void RowAVX2(const std::uint16_t* const* rows, std::int32_t width,
                                             std::uint16_t* out) {
  Row(rows, width, out);
}

void RowPlain(const std::uint16_t* const* rows, std::int32_t width, std::uint16_t* out) {
  Row(rows, width, out);
}

}  // namespace

namespace dust {

void Median5Row(const std::uint16_t* const* rows, std::int32_t width, std::uint16_t* out) {
  static const bool kHave = __builtin_cpu_supports("avx2");
  if (kHave) {
    RowAVX2(rows, width, out);
  } else {
    RowPlain(rows, width, out);
  }
}

}  // namespace dust
