// The enhancement stages at full size: an A4 page at 300 dpi (2550 x
// 3510), RGB with 16-bit samples, pulled through each stage by the stage
// harness, beside OpenCV on one thread: TsharpMap beside a 3 x 3 unsharp
// mask (GaussianBlur, addWeighted) and beside the same four-neighbour
// operator by filter2D; the automatic sharpening, the smoothing, the
// descreening, the de-echo and the adaptive lighting's apply beside a
// 3 x 3 GaussianBlur. Throughput in MPx/s.

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scanner/enhance/Tautosharp.h"
#include "scanner/enhance/TbiselSmooth5.h"
#include "scanner/enhance/TdeEcho.h"
#include "scanner/enhance/Tdescreen.h"
#include "scanner/enhance/Tretinex.h"
#include "scanner/enhance/TsharpMap.h"
#include "scanner/enhance/TsharpMeasure.h"
#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/Tbuffer.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

namespace {

const bool kSmall = std::getenv("ORV_BENCH_SMALL") != nullptr;
const std::int32_t kWidth = kSmall ? 255 : 2550;
const std::int32_t kHeight = kSmall ? 351 : 3510;
const double kMegapixels = double(kWidth) * kHeight / 1e6;

const TransformMap& PageMap() {
  static const TransformMap map = orv_test::MakeMap(kTypeRGB16, kFormat16Bit, kWidth, kHeight, 300);
  return map;
}

const std::vector<std::uint8_t>& Page() {
  static const std::vector<std::uint8_t> rows =
      orv_test::Rows16(PageMap(), [](std::int32_t x, std::int32_t y, std::int32_t c) {
        const int edge = ((x / 37) + (y / 41)) % 2 != 0 ? 40000 : 12000;
        return std::uint16_t(edge + ((x * 23 + y * 17 + c * 5000) % 3001));
      });
  return rows;
}

void Rate(benchmark::State& state) {
  state.counters["MPx_per_s"] =
      benchmark::Counter(double(state.iterations()) * kMegapixels, benchmark::Counter::kIsRate);
}

// The page pulled through the stage (and `between`, when given, above it)
// in bands of 64 lines, each band handed on and not kept, as a scan's sink
// takes them.
void Pull(benchmark::State& state, cCollabMap& board, Transform& stage,
          Transform* between = nullptr) {
  // One source for every round: it serves the same page from its start,
  // copying its rows into each band as a scanner's source does.
  orv_test::ImageSource source(&board, PageMap(), Page());
  for (auto _ : state) {
    if (between != nullptr) between->connectInput(&source);
    stage.connectInput(between != nullptr ? between : &source);
    const orv_test::Drained drained = orv_test::Drain(&stage, 64);
    stage.connectInput(nullptr);
    if (drained.result != 0 || drained.lines != kHeight) {
      state.SkipWithError("the pull failed");
      break;
    }
  }
  Rate(state);
}

// The board of a final at 300 dpi with the scanner's strengths.
struct Board {
  Board()
      : values(&map, {{kIMsharpenStrength0, 0},
                      {kIMsharpenStrength1, 40},
                      {kIMsharpenStrength2, 80},
                      {kIMsharpenStrength3, 150},
                      {kIMsharpenStrength4, 400},
                      {kIMfinalResolution, 300},
                      {kIMpercentScale, 100 << 16},
                      {kIMsoftwareSharpenNeeded, 1},
                      {kIMdeEchoFilterReflective, 2},
                      {kIMdestreakCount, 1},
                      {kIMdestreakCoeffs, reinterpret_cast<COLLAB_VALUE>(rows)},
                      {kIMisPreview, 1}}) {}
  _DESTREAK_COEFFS rows[1] = {{2400, 2, 3, 4000, 60000}};
  cCollabMap map;
  orv_test::TableParticipant values;
};

void SharpMap(benchmark::State& state) {
  Board board;
  TsharpMap stage(&board.map);
  stage.CoPutValue(kIMsharpenLevel, 3);
  Pull(state, board.map, stage);
}

void Autosharp(benchmark::State& state) {
  Board board;
  TsharpMeasure measure(&board.map);
  Tautosharp stage(&board.map, &measure);
  stage.CoPutValue(kIMsharpenLevel, 2);
  measure.fResult = 0.02f;
  measure.fComplete = true;
  Pull(state, board.map, stage);
}

void Smooth(benchmark::State& state) {
  Board board;
  TbiselSmooth5 stage(&board.map, 1);
  stage.CoPutValue(kIMnoiseReductionEnabled, 1);
  Pull(state, board.map, stage);
}

void Descreen(benchmark::State& state) {
  Board board;
  Tdescreen stage(&board.map);
  stage.CoPutValue(kIMscannerGeomScaled, 1);
  Pull(state, board.map, stage);
}

void DeEcho(benchmark::State& state) {
  Board board;
  TdeEcho stage(&board.map);
  Pull(state, board.map, stage);
}

void RetinexApply(benchmark::State& state) {
  Board board;
  Tretinex stage(&board.map);
  stage.CoPutValue(kIMretinexEnabled, 1);
  stage.CoPutValue(kIMretinexMask, 50);
  if (!stage.fScaled.Resize(kWidth, kHeight)) {
    state.SkipWithError("no memory");
    return;
  }
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x)
      stage.fScaled.at(x, y) = std::uint16_t((x + y) % 8000);
  }
  // A mask valid for every pass: prepared, and nothing to prepare again.
  struct Keep : TransformSW {
    explicit Keep(cCollabMap* b, Tretinex* s) : TransformSW(b), stage(s) {}
    std::int16_t postInit() override {
      stage->fMaskPrepared = 1;
      return 0;
    }
    Tretinex* stage;
  };
  Keep keep(&board.map, &stage);
  Pull(state, board.map, stage, &keep);
}

cv::Mat PageMat() {
  return cv::Mat(kHeight, kWidth, CV_16UC3, const_cast<std::uint8_t*>(Page().data()));
}

void UnsharpReference(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat page = PageMat();
  cv::Mat blurred, out;
  for (auto _ : state) {
    cv::GaussianBlur(page, blurred, cv::Size(3, 3), 0);
    cv::addWeighted(page, 2.5, blurred, -1.5, 0, out);
    benchmark::DoNotOptimize(out.data);
  }
  Rate(state);
}

void Filter2DReference(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat page = PageMat();
  const float g = 1.8f;
  const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -g, 0, -g, 1 + 4 * g, -g, 0, -g, 0);
  cv::Mat out;
  for (auto _ : state) {
    cv::filter2D(page, out, -1, kernel);
    benchmark::DoNotOptimize(out.data);
  }
  Rate(state);
}

void BlurReference(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat page = PageMat();
  cv::Mat out;
  for (auto _ : state) {
    cv::GaussianBlur(page, out, cv::Size(3, 3), 0);
    benchmark::DoNotOptimize(out.data);
  }
  Rate(state);
}

const bool kRegistered = [] {
  using Fn = void (*)(benchmark::State&);
  const struct {
    const char* name;
    Fn stage;
    Fn reference;
  } rows[] = {
      {"enhance_sharpmap_a4", &SharpMap, &UnsharpReference},
      {"enhance_sharpmap_filter2d_a4", &SharpMap, &Filter2DReference},
      {"enhance_autosharp_a4", &Autosharp, &BlurReference},
      {"enhance_smooth_a4", &Smooth, &BlurReference},
      {"enhance_descreen_a4", &Descreen, &BlurReference},
      {"enhance_deecho_a4", &DeEcho, &BlurReference},
      {"enhance_retinex_apply_a4", &RetinexApply, &BlurReference},
  };
  for (const auto& r : rows) {
    benchmark::RegisterBenchmark(r.name, r.stage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(r.name) + "_reference").c_str(), r.reference)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
