// The noise estimator against a direct evaluation of its definition, its
// zeros (flats, ramps, borders, narrow lines) and its failures.

#include "scanner/enhance/NoiseEst.h"
#include "tests/support/scan/RefusedAllocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using Image = std::vector<std::vector<std::uint16_t>>;  // rows of interleaved samples

// The fields from width to lag go to init in this order. The delay is how many lines the window's
// centre trails the newest line, and the lag is the distance from a pixel to the neighbours its
// second differences use.
struct Shape {
  int width, height, channels, hWindow, vWindow, delay, lag;
};

// Values are clamped to 16 bits, so loud noise sticks at 0 or 65535 instead of wrapping. f is
// called in row, pixel, channel order, which fixes the image a random f produces.
Image Make(const Shape& s, const std::function<int(int x, int y, int c)>& f) {
  Image image(std::size_t(s.height), std::vector<std::uint16_t>(std::size_t(s.width * s.channels)));
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      for (int c = 0; c < s.channels; ++c) {
        image[y][std::size_t(x * s.channels + c)] =
            static_cast<std::uint16_t>(std::clamp(f(x, y, c), 0, 65535));
      }
    }
  }
  return image;
}

// The noise lines the estimator hands out after each fed line.
std::vector<std::vector<std::uint16_t>> Estimate(const Shape& s, const Image& image) {
  NoiseEst est;
  EXPECT_EQ(est.init(s.width, s.height, s.channels, s.hWindow, s.vWindow, s.delay, s.lag), 0);
  std::vector<std::vector<std::uint16_t>> lines;
  for (const auto& row : image) {
    est.PutImageLine(row.data());
    const std::uint16_t* noise = est.GetNoise();
    // Copied at once, so the comparison does not depend on the estimator's line surviving the next
    // fed line.
    lines.emplace_back(noise, noise + s.width);
  }
  return lines;
}

// The definition, pixel by pixel: spreads of the second differences, the
// square root of the smaller index, box sums by plain loops.
std::int64_t Spread(std::int64_t a, std::int64_t b, std::int64_t c) {
  // The mean is an integer that rounds toward zero, and the result depends on it. For 0, 0 and 384
  // it is 128, the squares add up to 98304 and the shift leaves 6. A second difference can reach
  // 131070 either way, so the squares need 64 bits.
  const std::int64_t m = (a + b + c) / 3;
  return ((a - m) * (a - m) + (b - m) * (b - m) + (c - m) * (c - m)) >> 14;
}

std::int64_t Root(std::int64_t index) {
  // The cap keeps the result in 15 bits: index 196607 gives 32767, the next one would give 32768.
  // The factor 16384 undoes the shift in Spread and the 3 averages the squares, so index 6 gives
  // 181, the root of 98304 / 3.
  index = std::min<std::int64_t>(index, 196607);
  return static_cast<std::int64_t>(std::sqrt(double(index) * 16384.0 / 3.0));
}

// The caller must keep r + lag within the lines fed so far; the other three sides are checked here
// and give 0.
std::int64_t PixelNoise(const Shape& s, const Image& im, int x, int r) {
  const int d = s.lag;
  if (r < d || x < d || x >= s.width - d) return 0;
  auto at = [&](int row, int col, int c) -> std::int64_t {
    return im[row][std::size_t(col * s.channels + c)];
  };
  // With one or two channels the three values compared are the same difference taken at three
  // places side by side. A clean vertical edge has vertical differences of 0, so the smaller index
  // is 0 however large the horizontal ones are.
  if (s.channels < 3) {
    auto v = [&](int col) { return at(r - d, col, 0) + at(r + d, col, 0) - 2 * at(r, col, 0); };
    auto h = [&](int row) { return at(row, x - d, 0) + at(row, x + d, 0) - 2 * at(row, x, 0); };
    return Root(std::min(Spread(v(x - d), v(x), v(x + d)), Spread(h(r - d), h(r), h(r + d))));
  }
  // The four directions through the pixel. Here the spread is taken over the first three channels,
  // so a change common to them cancels: differences of 600, 600 and 600 give 0. A fourth channel
  // is ignored.
  const int pairs[4][4] = {{r, x - d, r, x + d},
                           {r - d, x - d, r + d, x + d},
                           {r - d, x, r + d, x},
                           {r - d, x + d, r + d, x - d}};
  std::int64_t best = INT64_MAX;
  for (const auto& p : pairs) {
    std::int64_t dk[3];
    for (int c = 0; c < 3; ++c) dk[c] = at(p[0], p[1], c) + at(p[2], p[3], c) - 2 * at(r, x, c);
    best = std::min(best, Spread(dk[0], dk[1], dk[2]));
  }
  return Root(best);
}

std::vector<std::uint16_t> Reference(const Shape& s, const Image& im, int n) {
  const int half = s.vWindow / 2;
  // After line n the last row with a value is n - lag, so a short delay leaves less room below the
  // centre. Delay 2 with lag 2 cuts a window of 5 to 1 row, delay 3 with lag 2 cuts it to 3, and
  // delay 2 with lag 1 keeps 3.
  const int window = s.delay < s.lag + half ? 2 * (s.delay - s.lag) + 1 : s.vWindow;
  const int h = window / 2;
  const int centre = n - s.delay;
  const int hh = s.hWindow / 2;
  std::vector<std::uint16_t> out(std::size_t(s.width));
  for (int x = 0; x < s.width; ++x) {
    std::int64_t sum = 0;
    std::int64_t columns = 0;
    // Columns are clipped at the image's sides and counted: with hWindow 5, x = 0 averages over 3
    // columns.
    for (int c = std::max(0, x - hh); c <= std::min(s.width - 1, x + hh); ++c) {
      ++columns;
      for (int r = centre - h; r <= centre + h; ++r) {
        if (r >= 0 && r <= n - s.lag) sum += PixelNoise(s, im, c, r);
      }
    }
    // Unlike the columns, rows above the page stay in the divisor and count as zeros, so the
    // estimate rises gradually over the first lines.
    out[x] = static_cast<std::uint16_t>(sum / (columns * window));
  }
  return out;
}

struct ReferenceCase {
  const char* name;
  Shape shape;
  int sigma;
};

TEST(NoiseEstTest, MatchesTheDirectEvaluation) {
  const ReferenceCase cases[] = {
      {"smoothing's gray window", {23, 14, 1, 5, 3, 2, 1}, 900},
      {"smoothing's colour window", {19, 12, 3, 5, 3, 2, 1}, 700},
      {"two channels measure the first", {17, 11, 2, 5, 3, 2, 1}, 800},
      {"sharpening's window, kernel 7", {25, 16, 3, 5, 5, 3, 2}, 600},
      {"delay shortens the window", {21, 13, 1, 5, 5, 2, 2}, 1200},
      {"loud noise saturates", {15, 10, 1, 5, 3, 2, 1}, 40000},
      {"four samples a pixel", {13, 10, 4, 3, 3, 2, 1}, 500},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, c.sigma);
    // Away from the clamp the slopes cancel in the second differences, so what is measured is the
    // noise on top.
    const Image image = Make(c.shape, [&](int x, int y, int ch) {
      return 20000 + 300 * x + 170 * y + 2000 * ch + int(noise(random));
    });
    const auto lines = Estimate(c.shape, image);
    for (int n = 0; n < c.shape.height; ++n) {
      ASSERT_EQ(lines[std::size_t(n)], Reference(c.shape, image, n)) << "after line " << n;
    }
  }
}

TEST(NoiseEstTest, FlatsAndRampsHaveNoNoise) {
  // None of the images below may reach the clamp, which would put a kink into a ramp. The extremes
  // are 1000 + 3000 * 15 + 500 * 2 = 47000 across and 60000 - 4000 * 11 = 16000 down.
  const Shape gray{16, 12, 1, 5, 3, 2, 1};
  const Shape colour{16, 12, 3, 5, 5, 3, 2};
  const struct {
    const char* name;
    std::function<int(int, int, int)> f;
  } images[] = {
      {"flat", [](int, int, int) { return 31000; }},
      {"ramp across", [](int x, int, int c) { return 1000 + 3000 * x + 500 * c; }},
      {"ramp down", [](int, int y, int) { return 60000 - 4000 * y; }},
      {"diagonal ramp", [](int x, int y, int c) { return 500 * x + 700 * y + 9 * c; }},
  };
  for (const auto& image : images) {
    for (const Shape& s : {gray, colour}) {
      SCOPED_TRACE(std::string(image.name) + (s.channels == 1 ? " gray" : " colour"));
      for (const auto& line : Estimate(s, Make(s, image.f))) {
        EXPECT_EQ(line, std::vector<std::uint16_t>(std::size_t(s.width), 0));
      }
    }
  }
}

TEST(NoiseEstTest, BordersAndNarrowLinesHaveNoValueOfTheirOwn) {
  // A line no wider than twice the lag: nothing is computed.
  const Shape narrow{4, 10, 1, 5, 5, 3, 2};
  std::mt19937 random(3);
  const Image loud = Make(narrow, [&](int, int, int) { return int(random() % 65536); });
  for (const auto& line : Estimate(narrow, loud)) {
    EXPECT_EQ(line, std::vector<std::uint16_t>(4, 0));
  }
  // The border columns alone carry noise: with a one-column window the
  // estimate there stays 0.
  const Shape wide{9, 8, 1, 1, 1, 1, 1};
  const Image border =
      Make(wide, [&](int x, int y, int) { return (x == 0 || x == 8) && (y % 2) == 0 ? 65535 : 0; });
  const auto lines = Estimate(wide, border);
  for (int n = 2; n < 8; ++n) {
    EXPECT_EQ(lines[std::size_t(n)][0], 0);
    EXPECT_EQ(lines[std::size_t(n)][8], 0);
  }
}

TEST(NoiseEstTest, SquareRootTableAndSaturation) {
  const std::uint16_t* table = NoiseEst::SqrtTable();
  EXPECT_EQ(table[0], 0);
  // Entry 3 is the root of 3 * 16384 / 3, exactly 128.
  EXPECT_EQ(table[3], 128);
  EXPECT_EQ(table[NoiseEst::kSqrtEntries - 1], 32767);
  // A checkerboard's second differences run far past the table.
  const std::uint16_t top[3] = {0, 65535, 0};
  const std::uint16_t middle[3] = {65535, 0, 65535};
  // The pointers stand on the middle pixel because the samples one lag to either side are read
  // too. The differences are -131070, 131070 and -131070, an index of 2796117 against the last
  // entry's 196607.
  EXPECT_EQ(NoiseEst::graydist(top + 1, middle + 1, top + 1, 1, 1), 32767);
}

TEST(NoiseEstTest, WithoutInitOrMemoryThereIsNoEstimate) {
  NoiseEst zeroed;
  const std::uint16_t line[8] = {};
  zeroed.PutImageLine(line);
  EXPECT_EQ(zeroed.GetNoise(), nullptr);
  // Four arrays, then two history lines and three noise lines.
  for (int nth = 1; nth <= 9; ++nth) {
    SCOPED_TRACE(nth);
    NoiseEst est;
    orv_test::RefusedAllocation refuse(nth);
    EXPECT_EQ(est.init(8, 4, 1, 5, 3, 2, 1), 2);
    EXPECT_FALSE(est.initialised());
    est.PutImageLine(line);
    EXPECT_EQ(est.GetNoise(), nullptr);
  }
  // Calling term on an estimator that holds nothing, and calling it again, must do no harm.
  zeroed.term();
  zeroed.term();
}

}  // namespace
