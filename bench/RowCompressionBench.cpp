// The row encoders on the rows of a 600 dpi Letter page (5100 pixels: K
// rows of 638 bytes at 1 bit a pixel, RGB rows of 15300 bytes), streamed
// from a page-sized buffer with the previous row as the seed.  Each line
// gives the encoder's GB/s of CPU time on one core, memcpy of the same rows
// measured in the same run (also by CPU time), and their ratio.  Row sets:
// text-like (white pages with sparse strokes), photo-like (smooth tones with
// small noise) and noisy (random bytes, reported only).

#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "driver/pdl/Compression/AMode2Compressor.h"
#include "driver/pdl/Compression/AMode9Compression.h"
#include "driver/pdl/Compression/TamselCompress.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABuffer;

constexpr std::size_t kPixels = 5100;
constexpr std::size_t kRows = 6600;
constexpr std::size_t kKRow = (kPixels + 7) / 8;  // 638
constexpr std::size_t kRGBRow = 3 * kPixels;      // 15300

enum class Kind { kText, kPhoto, kNoise };

// K rows: 1 bit a pixel, 1 = black.
std::vector<std::uint8_t> KPage(Kind kind) {
  std::vector<std::uint8_t> page(kRows * kKRow, 0);
  std::mt19937 random(1);
  for (std::size_t y = 0; y < kRows; ++y) {
    std::uint8_t* row = page.data() + y * kKRow;
    if (kind == Kind::kNoise) {
      for (std::size_t i = 0; i < kKRow; ++i) row[i] = static_cast<std::uint8_t>(random());
    } else if (kind == Kind::kText) {
      // Lines of text: 60 rows of glyphs every 100 rows, strokes that
      // change every few rows.
      if (y % 100 < 60 && y > 300 && y < kRows - 300) {
        std::uint32_t const band = static_cast<std::uint32_t>(y / 7);
        for (std::size_t i = 40; i < kKRow - 40; ++i) {
          std::uint32_t const h = (band * 2654435761u) ^ static_cast<std::uint32_t>(i * 40503u);
          row[i] = (h >> 7) % 5 == 0 ? static_cast<std::uint8_t>(h >> 13) : 0;
        }
      }
    } else {
      // A dithered photograph: a smooth tone through an ordered pattern.
      for (std::size_t i = 0; i < kKRow; ++i) {
        const double tone = 0.5 + 0.4 * std::sin(double(i) / 37.0 + double(y) / 53.0);
        std::uint8_t byte = 0;
        for (int b = 0; b < 8; ++b) {
          const double threshold = ((y % 4) * 4 + ((i * 8 + b) % 4)) / 16.0;
          byte = static_cast<std::uint8_t>(byte << 1 | (tone > threshold ? 1 : 0));
        }
        row[i] = byte;
      }
    }
  }
  return page;
}

std::vector<std::uint8_t> RGBPage(Kind kind) {
  std::vector<std::uint8_t> page(kRows * kRGBRow, 0xFF);
  std::mt19937 random(2);
  for (std::size_t y = 0; y < kRows; ++y) {
    std::uint8_t* row = page.data() + y * kRGBRow;
    for (std::size_t x = 0; x < kPixels; ++x) {
      std::uint8_t* p = row + 3 * x;
      if (kind == Kind::kNoise) {
        p[0] = static_cast<std::uint8_t>(random());
        p[1] = static_cast<std::uint8_t>(random());
        p[2] = static_cast<std::uint8_t>(random());
      } else if (kind == Kind::kText) {
        if (y % 100 < 60 && y > 300 && y < kRows - 300 && x > 300 && x < kPixels - 300) {
          std::uint32_t const h =
              static_cast<std::uint32_t>((y / 7) * 2654435761u ^ (x / 3) * 40503u);
          if ((h >> 9) % 6 == 0) {
            p[0] = p[1] = p[2] = (h >> 20) % 3 == 0 ? 0x20 : 0x00;
          }
        }
      } else {
        const double r = 128 + 100 * std::sin(double(x) / 300.0 + double(y) / 500.0);
        const double g = 128 + 90 * std::sin(double(x) / 410.0 - double(y) / 330.0);
        const double b = 128 + 80 * std::cos(double(x + y) / 520.0);
        p[0] = static_cast<std::uint8_t>(r + random() % 5);
        p[1] = static_cast<std::uint8_t>(g + random() % 5);
        p[2] = static_cast<std::uint8_t>(b + random() % 5);
      }
    }
  }
  return page;
}

// The CPU time of this thread in seconds: like the encoders' figures, the
// reference is not slowed by other work on a shared machine.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// memcpy of the same rows from the same page, in GB/s of CPU time.
double MemcpyGBps(const std::vector<std::uint8_t>& page, std::size_t rowBytes) {
  std::vector<std::uint8_t> row(rowBytes);
  double best = 0;
  for (int pass = 0; pass < 5; ++pass) {
    const double start = ThreadSeconds();
    for (std::size_t y = 0; y < kRows; ++y) {
      std::memcpy(row.data(), page.data() + y * rowBytes, rowBytes);
      benchmark::DoNotOptimize(row.data());
      benchmark::ClobberMemory();
    }
    const double seconds = ThreadSeconds() - start;
    best = std::max(best, double(page.size()) / seconds / 1e9);
  }
  return best;
}

void Report(benchmark::State& state, const std::vector<std::uint8_t>& page, std::size_t rowBytes,
            std::size_t outBytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  const double reference = MemcpyGBps(page, rowBytes);
  state.counters["GBps"] = benchmark::Counter(
      static_cast<double>(state.iterations() * page.size()) / 1e9, benchmark::Counter::kIsRate);
  state.counters["memcpy_GBps"] = reference;
  state.counters["out_ratio"] = double(outBytes) / double(page.size());
}

void Mode9(benchmark::State& state, Kind kind) {
  const std::vector<std::uint8_t> page = KPage(kind);
  AMode9Compression encoder;
  ABuffer seed(kKRow);
  ABuffer out(MaxMode9Size(kKRow));
  std::size_t total = 0;
  for (auto _ : state) {
    std::memset(seed.data(), 0, kKRow);
    total = 0;
    for (std::size_t y = 0; y < kRows; ++y) {
      const unsigned char* row = page.data() + y * kKRow;
      std::size_t written = 0;
      encoder.Mode9Compress(row, kKRow, written, seed, out);
      std::memcpy(seed.data(), row, kKRow);
      total += written;
    }
    benchmark::DoNotOptimize(total);
  }
  Report(state, page, kKRow, total);
}

void Mode2(benchmark::State& state, Kind kind) {
  std::vector<std::uint8_t> page = KPage(kind);
  AMode2Compressor encoder;
  std::size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (std::size_t y = 0; y < kRows; ++y) {
      com_orv_cups_tessel1_util_1_0::ABufferRef out;
      encoder.CompressRow({page.data() + y * kKRow, kKRow}, out);
      total += out.size;
    }
    benchmark::DoNotOptimize(total);
  }
  Report(state, page, kKRow, total);
}

void Tamsel(benchmark::State& state, Kind kind) {
  std::vector<std::uint8_t> page = RGBPage(kind);
  ABuffer seed(kRGBRow);
  ABuffer out(MaxTamselSize(kPixels));
  std::size_t total = 0;
  for (auto _ : state) {
    std::memset(seed.data(), 0xFF, kRGBRow);
    total = 0;
    for (std::size_t y = 0; y < kRows; ++y) {
      unsigned char* row = page.data() + y * kRGBRow;
      total += TamselCompress(row, seed, out, kRGBRow, 3);
      std::memcpy(seed.data(), row, kRGBRow);
    }
    benchmark::DoNotOptimize(total);
  }
  Report(state, page, kRGBRow, total);
}

BENCHMARK_CAPTURE(Mode9, K_text, Kind::kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Mode9, K_photo, Kind::kPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Mode9, K_noise, Kind::kNoise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Mode2, K_text, Kind::kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Mode2, K_photo, Kind::kPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Mode2, K_noise, Kind::kNoise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tamsel, RGB_text, Kind::kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tamsel, RGB_photo, Kind::kPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tamsel, RGB_noise, Kind::kNoise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
