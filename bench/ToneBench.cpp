// The tone and colour stages at full size: an A4 page at 300 dpi (2550 x
// 3510), RGB with 16-bit samples, pulled through the print linearisation,
// the print colour matrix (pastel blending off, then on) and the output
// gamma by the stage harness; beside libvips doing maplut, recomb, maplut
// and a cast on one worker (its reference). The LUT loop alone (Tlut's
// three curves over the page) beside vips_maplut. Throughput in MPx/s.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Tlut.h"
#include "scanner/tone/TapplyStandardGamma.h"
#include "scanner/tone/TlinearizePrint.h"
#include "scanner/tone/TmatrPrint.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

namespace {

constexpr std::int32_t kWidth = 2550, kHeight = 3510;
constexpr double kMegapixels = double(kWidth) * kHeight / 1e6;

const TransformMap& PageMap() {
  static const TransformMap map = orv_test::MakeMap(kTypeRGB16, kFormat16Bit, kWidth, kHeight);
  return map;
}

const std::vector<std::uint8_t>& Page() {
  static const std::vector<std::uint8_t> rows =
      orv_test::Rows16(PageMap(), [](std::int32_t x, std::int32_t y, std::int32_t c) {
        return std::uint16_t(x * 23 + y * 17 + c * 5000);
      });
  return rows;
}

void Rate(benchmark::State& state) {
  state.counters["MPx_per_s"] =
      benchmark::Counter(double(state.iterations()) * kMegapixels, benchmark::Counter::kIsRate);
}

// The three stages, the scanner's values on the board.
void Stages(benchmark::State& state, bool pastel) {
  cCollabMap board;
  const double print[9] = {1.1, -0.05, -0.05, -0.05, 1.1, -0.05, -0.05, -0.05, 1.1};
  orv_test::TableParticipant scanner(&board, {{kIMreflUseFixedAlgorithm, 1},
                                              {kIMreflGammaRed, DoubleToFix(1.1)},
                                              {kIMreflOffsetGreen, DoubleToFix(2.0)},
                                              {kIMswPrintMatrix, CollabAddress(print)},
                                              {kIMuseFixAlgorithm, pastel ? 1 : 0}});
  TlinearizePrint linearize(&board);
  TmatrPrint matrix(&board);
  TapplyStandardGamma gamma(&board);
  // The scanner's source copies its rows into each band, and the sink hands
  // each band on, as a scan's do.
  orv_test::ImageSource source(&board, PageMap(), Page());
  orv_test::Chain chain{&source, &linearize, &matrix, &gamma};
  for (auto _ : state) {
    const orv_test::Drained out = orv_test::Drain(chain.last(), 64);
    if (out.result != 0 || out.lines != kHeight) {
      state.SkipWithError("the pull failed");
      break;
    }
  }
  Rate(state);
}

bool VipsStarted() {
  static const bool started = VIPS_INIT("tone_bench") == 0;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  return started;
}

// A 65536-entry curve as a one-band 16-bit vips LUT.
VipsImage* Lut(std::vector<std::uint16_t>& entries) {
  return vips_image_new_from_memory(entries.data(), entries.size() * 2, int(entries.size()), 1, 1,
                                    VIPS_FORMAT_USHORT);
}

void VipsChain(benchmark::State& state, bool lutOnly) {
  if (!VipsStarted()) {
    state.SkipWithError("libvips did not start");
    return;
  }
  std::vector<std::uint16_t> linear(65536), encode(65536);
  Ttonemap srgb(65536, kGammaFormulaPlain);
  srgb.sRGBgamma();
  for (int i = 0; i < 65536; ++i) {
    linear[std::size_t(i)] = std::uint16_t(i);
    encode[std::size_t(i)] = srgb[i];
  }
  double m[9] = {1.1, -0.05, -0.05, -0.05, 1.1, -0.05, -0.05, -0.05, 1.1};
  const std::vector<std::uint8_t>& page = Page();
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(page.data(), page.size(), kWidth, kHeight, 3,
                                               VIPS_FORMAT_USHORT);
    VipsImage* lut1 = Lut(linear);
    VipsImage* lut2 = Lut(encode);
    VipsImage* matrix = vips_image_new_matrix_from_array(3, 3, m, 9);
    VipsImage *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    bool ok = in != nullptr && vips_maplut(in, &a, lut1, nullptr) == 0;
    if (!lutOnly) {
      ok = ok && vips_recomb(a, &b, matrix, nullptr) == 0 &&
           vips_maplut(b, &c, lut2, nullptr) == 0 &&
           vips_cast(c, &d, VIPS_FORMAT_USHORT, nullptr) == 0;
    }
    std::size_t bytes = 0;
    void* out = ok ? vips_image_write_to_memory(lutOnly ? a : d, &bytes) : nullptr;
    ok = ok && out != nullptr;
    g_free(out);
    for (VipsImage* i : {d, c, b, a, matrix, lut2, lut1, in}) {
      if (i != nullptr) g_object_unref(i);
    }
    if (!ok) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
    benchmark::DoNotOptimize(bytes);
  }
  Rate(state);
}

// Tlut's three-curve loop over the page held in one buffer.
void LutLoop(benchmark::State& state) {
  cCollabMap board;
  Tlut lut(&board);
  lut.fChannelMode = 3;
  lut.fRed = new Ttonemap(65536, kGammaFormulaPlain);
  lut.fGreen = new Ttonemap(65536, kGammaFormulaPlain);
  lut.fBlue = new Ttonemap(65536, kGammaFormulaPlain);
  for (Ttonemap* curve : {lut.fRed, lut.fGreen, lut.fBlue}) curve->gamma(1.8);
  lut.fInputMap = PageMap();
  std::vector<std::uint8_t> rows = Page();
  Tbuffer buffer(&lut.fInputMap, kHeight, rows.data());
  for (auto _ : state) {
    lut.doLut3(&buffer, kHeight);
    benchmark::DoNotOptimize(rows.data());
  }
  Rate(state);
}

const bool kRegistered = [] {
  for (const bool pastel : {false, true}) {
    const std::string name = pastel ? "tone_chain_a4_pastel" : "tone_chain_a4";
    benchmark::RegisterBenchmark(name.c_str(), [pastel](benchmark::State& s) { Stages(s, pastel); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "_reference").c_str(),
                                 [](benchmark::State& s) { VipsChain(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("tone_lut3_a4", LutLoop)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("tone_lut3_a4_reference",
                               [](benchmark::State& s) { VipsChain(s, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
