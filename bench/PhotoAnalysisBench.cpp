// The photo stages' analyses on a 200 dpi A4 preview (1700 x 2340, RGB
// with 16-bit samples). The print photo stage's measuring
// (TautoColorPositive::measure over every pixel of the preview) beside
// vips_hist_find on the same pixels, one worker, vips_cache_set_max(0)
// (goal: ratio 1 or more, by throughput); then each analysis's end of pass
// on its measurements (positive, print, slide, colour negative and
// film-response negative; ms a pass, no goal). The negatives measure a
// negative of the same page under an orange mask.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scanner/tone/TautoColorNegative.h"
#include "scanner/tone/TautoColorNegative3.h"
#include "scanner/tone/TautoColorPositive.h"
#include "scanner/tone/TautoColorPrint.h"
#include "scanner/tone/TautoColorTransparency.h"

namespace {

constexpr std::int32_t kWidth = 1700, kHeight = 2340;
constexpr std::int64_t kBytes = std::int64_t(kWidth) * kHeight * 6;

// The preview: a photo-like page (smooth gradients, a colour cast), or its
// negative under an orange mask (red 1, green 0.6, blue 0.35 of the film's
// transmission).
std::vector<std::uint16_t> MakePreview(bool negative) {
  std::vector<std::uint16_t> p(std::size_t(kWidth) * kHeight * 3);
  std::size_t i = 0;
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      const std::int32_t level = (x * 17 + y * 11) % 50000 + 2000;
      const std::int32_t rgb[3] = {std::min(level * 6 / 5, 65535), level, level * 9 / 10};
      const double mask[3] = {1.0, 0.6, 0.35};
      for (int c = 0; c < 3; ++c) {
        p[i++] = negative ? std::uint16_t((65535 - rgb[c]) * mask[c]) : std::uint16_t(rgb[c]);
      }
    }
  }
  return p;
}

const std::vector<std::uint16_t>& Preview(bool negative) {
  static const std::vector<std::uint16_t> positive = MakePreview(false);
  static const std::vector<std::uint16_t> film = MakePreview(true);
  return negative ? film : positive;
}

template <class Analysis>
void MeasureAll(Analysis& analysis, const std::vector<std::uint16_t>& p) {
  for (std::size_t i = 0; i < p.size(); i += 3) analysis.measure(p[i], p[i + 1], p[i + 2]);
}

void Measuring(benchmark::State& state) {
  cCollabMap board;
  TautoColorPositive analysis(&board);
  const std::vector<std::uint16_t>& p = Preview(false);
  for (auto _ : state) {
    if (analysis.init() != 0) {
      state.SkipWithError("the analysis has no storage");
      break;
    }
    MeasureAll(analysis, p);
    benchmark::DoNotOptimize(analysis.fHistogram[0]->data());
  }
  if (analysis.fHistogram[1]->doCount() != kWidth * kHeight) {
    state.SkipWithError("the histograms did not count the preview");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
  state.SetLabel("goal ratio 1 or more");
}

void VipsHistograms(benchmark::State& state) {
  static const bool started = VIPS_INIT("photo_analysis_bench") == 0;
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  const std::vector<std::uint16_t>& p = Preview(false);
  for (auto _ : state) {
    VipsImage* in =
        vips_image_new_from_memory(p.data(), p.size() * 2, kWidth, kHeight, 3, VIPS_FORMAT_USHORT);
    VipsImage* out = nullptr;
    const bool ok =
        in != nullptr && vips_hist_find(in, &out, nullptr) == 0 && vips_image_wio_input(out) == 0;
    for (VipsImage* i : {out, in}) {
      if (i != nullptr) g_object_unref(i);
    }
    if (!ok) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
}

// The analysis at the end of a pass over the preview, on its
// measurements; the curves it leaves are read so that none is skipped.
template <class Analysis, class... Args>
void EndOfPass(benchmark::State& state, bool negative, Args... args) {
  cCollabMap board;
  Analysis analysis(&board, args...);
  if (analysis.init() != 0) {
    state.SkipWithError("the analysis has no storage");
    return;
  }
  MeasureAll(analysis, Preview(negative));
  for (auto _ : state) {
    analysis.analyze(kAnalyzeAll);
    benchmark::DoNotOptimize(analysis.midtone());
  }
  state.SetLabel("ms a pass (no goal)");
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("auto_positive_measure_preview", Measuring)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("auto_positive_measure_preview_reference", VipsHistograms)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("auto_positive_end_of_pass", [](benchmark::State& s) {
    EndOfPass<TautoColorPositive>(s, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("auto_print_end_of_pass", [](benchmark::State& s) {
    EndOfPass<TautoColorPrint>(s, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("auto_slide_end_of_pass", [](benchmark::State& s) {
    EndOfPass<TautoColorTransparency>(s, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("auto_negative_end_of_pass", [](benchmark::State& s) {
    EndOfPass<TautoColorNegative>(s, true, 0.0);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("auto_film_negative_end_of_pass", [](benchmark::State& s) {
    EndOfPass<TautoColorNegative3>(s, true);
  })->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
