// The histogram measurement and threshold stages at full size: an A4 page
// at 300 dpi (2550 x 3510), RGB with 16-bit samples. ThistoTran counting the
// page's three histograms through the stage harness beside vips_hist_find
// on the same pixels (goal: throughput ratio 1 or more); Tthreshold making
// line art of the page's 16-bit grey beside libvips relational_const (more)
// and a cast to 8 bits, one worker each. Throughput in bytes of input.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <vector>

#include "scanner/tone/ThistoTran.h"
#include "scanner/tone/Tthreshold.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

namespace {

constexpr std::int32_t kWidth = 2550, kHeight = 3510;

std::uint16_t Sample(std::int32_t x, std::int32_t y, std::int32_t c) {
  return std::uint16_t(x * 23 + y * 17 + c * 5000);
}

const TransformMap& Map(IMAGE_TYPE type) {
  static const TransformMap rgb = orv_test::MakeMap(kTypeRGB16, kFormat16Bit, kWidth, kHeight);
  static const TransformMap grey = orv_test::MakeMap(kTypeGray16, kFormat16Bit, kWidth, kHeight);
  return type == kTypeRGB16 ? rgb : grey;
}

const std::vector<std::uint8_t>& Page(IMAGE_TYPE type) {
  static const std::vector<std::uint8_t> rgb = orv_test::Rows16(Map(kTypeRGB16), Sample);
  static const std::vector<std::uint8_t> grey = orv_test::Rows16(Map(kTypeGray16), Sample);
  return type == kTypeRGB16 ? rgb : grey;
}

void Processed(benchmark::State& state, IMAGE_TYPE type) {
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Page(type).size()));
}

// One pass of a stage over the page through the harness; the engine's
// values are returned for a check of what the stage published.
template <typename Stage>
void Pull(benchmark::State& state, IMAGE_TYPE type, IMAGE_TYPE expected,
          std::initializer_list<std::pair<const COLLAB_MSG, COLLAB_VALUE>> values,
          bool countsThePage = false) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, values);
  Stage stage(&board);
  // The scanner's source: its rows are copied into each band, as a scan's
  // are; the sink hands each band on, as a scan's does.
  orv_test::ImageSource source(&board, Map(type), Page(type));
  stage.connectInput(&source);
  for (auto _ : state) {
    const orv_test::Drained out = orv_test::Drain(&stage, 64);
    if (out.result != 0 || out.lines != kHeight || out.type != expected) {
      state.SkipWithError("the pull failed");
      break;
    }
  }
  stage.connectInput(nullptr);
  // The histograms counted every pixel of the page: the stage measured.
  if (countsThePage &&
      CollabInt(engine.CoGetValue(kIMautoExposeHistoPixCount)) != kWidth * kHeight) {
    state.SkipWithError("the histograms did not count the page");
  }
  Processed(state, type);
}

void Histograms(benchmark::State& state) {
  Pull<ThistoTran>(state, kTypeRGB16, kTypeRGB16, {{kIMcollectHistogram, 1}}, true);
  state.SetLabel("goal ratio 1 or more");
}

void Threshold(benchmark::State& state) {
  Pull<Tthreshold>(state, kTypeGray16, kTypeLineArt, {{kIMimageType, 0}});
}

bool VipsStarted() {
  static const bool started = VIPS_INIT("histogram_bench") == 0;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  return started;
}

// libvips on the same pixels: the histograms, or the threshold to 8 bits.
void Vips(benchmark::State& state, bool histograms) {
  if (!VipsStarted()) {
    state.SkipWithError("libvips did not start");
    return;
  }
  const IMAGE_TYPE type = histograms ? kTypeRGB16 : kTypeGray16;
  const std::vector<std::uint8_t>& page = Page(type);
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(page.data(), page.size(), kWidth, kHeight,
                                               histograms ? 3 : 1, VIPS_FORMAT_USHORT);
    VipsImage *a = nullptr, *b = nullptr;
    const double threshold = Tthreshold::kDefaultThreshold;
    bool ok = in != nullptr;
    if (histograms) {
      ok = ok && vips_hist_find(in, &a, nullptr) == 0;
    } else {
      ok = ok &&
           vips_relational_const(in, &a, VIPS_OPERATION_RELATIONAL_MORE, &threshold, 1, nullptr) ==
               0 &&
           vips_cast(a, &b, VIPS_FORMAT_UCHAR, nullptr) == 0;
    }
    std::size_t bytes = 0;
    void* out = ok ? vips_image_write_to_memory(histograms ? a : b, &bytes) : nullptr;
    ok = ok && out != nullptr;
    g_free(out);
    for (VipsImage* i : {b, a, in}) {
      if (i != nullptr) g_object_unref(i);
    }
    if (!ok) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
    benchmark::DoNotOptimize(bytes);
  }
  Processed(state, type);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("histo_tran_a4", Histograms)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("histo_tran_a4_reference",
                               [](benchmark::State& s) { Vips(s, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("threshold_a4", Threshold)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("threshold_a4_reference",
                               [](benchmark::State& s) { Vips(s, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
