// Reading, converting and slicing a 5100 × 6600 photo page (Letter at
// 600 dpi) held in memory, from the CUPS raster stream to printing bands;
// for RGBW with the Dallow filter also a text page.
// Reference: copying the page's pixel bytes once.  The stream is written
// uncompressed, so the figures are the driver's own work; the _compressed
// benchmark shows what libcups's decoding of a compressed stream adds.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/RasterFixtures.h"

namespace {

const unsigned kWidth = 5100, kHeight = 6600;

// A Letter page at 600 dpi, RGB or RGBW, every byte `fill`.
orv_test::PageSpec LetterPage(bool rgbw, unsigned char fill) {
  orv_test::PageSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.resolution = 600;
  spec.colorSpace = rgbw ? CUPS_CSPACE_RGBW : CUPS_CSPACE_RGB;
  spec.bitsPerPixel = rgbw ? 32 : 24;
  spec.pixels.assign(std::size_t{kWidth} * kHeight * (spec.bitsPerPixel / 8), fill);
  return spec;
}

// A photo-like page: smooth gradients with fine noise; for RGBW a W byte
// that is mostly 255 with black text-like strokes and grey shading.
orv_test::PageSpec PhotoPage(bool rgbw) {
  orv_test::PageSpec spec = LetterPage(rgbw, 0);
  const unsigned size = spec.bitsPerPixel / 8;
  unsigned seed = 1;
  for (unsigned y = 0; y < kHeight; ++y) {
    unsigned char* row = spec.pixels.data() + std::size_t{y} * kWidth * size;
    for (unsigned x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      const unsigned noise = (seed >> 16) & 7;
      unsigned char* p = row + x * size;
      p[0] = static_cast<unsigned char>((x * 255 / kWidth + noise) & 0xFF);
      p[1] = static_cast<unsigned char>((y * 255 / kHeight + noise) & 0xFF);
      p[2] = static_cast<unsigned char>(((x + y) / 40 + noise) & 0xFF);
      if (rgbw) p[3] = (y % 50 < 3) ? 0 : ((x / 300) % 4 == 0 ? 200 : 255);
    }
  }
  return spec;
}

// A text-like RGBW page: white, with lines of glyph-like strokes inside
// the margins, black in W, every fourth line in a colour instead.
orv_test::PageSpec TextPage() {
  orv_test::PageSpec spec = LetterPage(true, 0xFF);
  for (unsigned y = 300; y + 300 < kHeight; ++y) {
    const unsigned line = y / 150, inLine = y % 150;
    if (inLine >= 60) continue;
    unsigned char* row = spec.pixels.data() + std::size_t{y} * kWidth * 4;
    for (unsigned x = 300; x + 300 < kWidth; ++x) {
      if (x % 60 >= 40 || (x / 7 + inLine / 5) % 3 != 0) continue;
      unsigned char* p = row + x * 4;
      if (line % 4 == 3) {
        p[0] = 200;
        p[1] = 30;
        p[2] = 30;
      } else {
        p[3] = 0;
      }
    }
  }
  return spec;
}

// A page's raster stream and its pixel bytes.
struct Page {
  Page(const orv_test::PageSpec& spec, bool compressed)
      : stream(orv_test::WriteRaster({spec}, compressed)), bytes(spec.pixels.size()) {}
  std::vector<unsigned char> stream;
  std::size_t bytes;
};

const Page& RGBWTextPage() {
  static const Page page(TextPage(), false);
  return page;
}

const Page& RGBPage() {
  static const Page page(PhotoPage(false), false);
  return page;
}
const Page& RGBWPage() {
  static const Page page(PhotoPage(true), false);
  return page;
}
const Page& CompressedRGBPage() {
  static const Page page(PhotoPage(false), true);
  return page;
}

void ReadPage(benchmark::State& state, const Page& page, RasterFormatCreator output, bool dallow) {
  for (auto _ : state) {
    orv_test::MemoryStream raster(page.stream.data(), page.stream.size());
    CUPS::ARasterPageJob job;
    job.inputResolution = PMResolution{600, 600};
    job.paperRect = job.pageRect = PMRect{0, 0, 792, 612};
    job.bandHeightMax = 64;  // the Tessel_C620 band geometry
    job.bandHeightMultiply = 8;
    job.performDallow = dallow;
    job.dallowSlope = 1000;  // its threshold: (1000 × 600 + 50000) / 100000 = 6
    job.dallowIntercept = 50000;
    CUPS::ARasterPage reader;
    reader.Configure(job, output());
    reader.Attach(raster.get());
    ARasterDataSourceImplCUPS source(&reader);
    source.BeginPage(&reader);
    std::size_t bands = 0;
    while (!source.AtEOF()) bands += source.GetBandRef()->bands.size();
    source.EndPage(false);
    benchmark::DoNotOptimize(bands);
  }
}

void CopyPage(benchmark::State& state, const Page& page) {
  std::vector<unsigned char> from(page.bytes, 1), to(page.bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}

void BM_RGB8_to_RGB24(benchmark::State& state) {
  ReadPage(state, RGBPage(), CreateRasterFormatRGB24, false);
}
void BM_RGB8_to_RGB24_reference(benchmark::State& state) { CopyPage(state, RGBPage()); }
void BM_RGBW8_to_RGB24_K1(benchmark::State& state) {
  ReadPage(state, RGBWPage(), CreateRasterFormatRGB24K1, false);
}
void BM_RGBW8_to_RGB24_K1_reference(benchmark::State& state) { CopyPage(state, RGBWPage()); }
// Dallow's extra cost: the same road with the filter on at the Tessel_C620
// threshold, against the road without it.
void BM_RGBW8_to_RGB24_K1_Dallow(benchmark::State& state) {
  ReadPage(state, RGBWPage(), CreateRasterFormatRGB24K1, true);
}
void BM_RGBW8_to_RGB24_K1_Dallow_reference(benchmark::State& state) {
  ReadPage(state, RGBWPage(), CreateRasterFormatRGB24K1, false);
}

// A text page: mostly white rows, and rows mostly white between strokes.
void BM_RGBW8_text_to_RGB24_K1_Dallow(benchmark::State& state) {
  ReadPage(state, RGBWTextPage(), CreateRasterFormatRGB24K1, true);
}
void BM_RGBW8_text_to_RGB24_K1_Dallow_reference(benchmark::State& state) {
  CopyPage(state, RGBWTextPage());
}

void BM_RGB8_to_RGB24_compressed(benchmark::State& state) {
  ReadPage(state, CompressedRGBPage(), CreateRasterFormatRGB24, false);
}
void BM_RGB8_to_RGB24_compressed_reference(benchmark::State& state) {
  ReadPage(state, RGBPage(), CreateRasterFormatRGB24, false);
}

}  // namespace

BENCHMARK(BM_RGB8_to_RGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGB8_to_RGB24_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGBW8_to_RGB24_K1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGBW8_to_RGB24_K1_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGBW8_to_RGB24_K1_Dallow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGBW8_to_RGB24_K1_Dallow_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGBW8_text_to_RGB24_K1_Dallow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGBW8_text_to_RGB24_K1_Dallow_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGB8_to_RGB24_compressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGB8_to_RGB24_compressed_reference)->Unit(benchmark::kMillisecond);
