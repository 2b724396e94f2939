// The enhancement stages at full size: an A4 page at 300 dpi (2550 x
// 3510), RGB with 16-bit samples, pulled through each stage by the stage
// harness, beside OpenCV on one thread: TsharpMap beside a 3 x 3 unsharp
// mask (GaussianBlur, addWeighted) and beside the same four-neighbour
// operator by filter2D; the automatic sharpening, the smoothing, the
// descreening, the de-echo and the adaptive lighting's apply beside a
// 3 x 3 GaussianBlur. Throughput in MPx/s.
//
// The film stages on a 35 mm frame at 4800 dpi (6720 x 4512, 16-bit
// samples) of a slide with 0.5 % of it under dust, one thread: the
// software dust removal (kernel 9) beside OpenCV doing the equal job (the
// 8-bit luminance's medianBlur with k = 9, a threshold of the difference,
// inpaint Telea on the 8-bit picture); its exact median alone at k = 5
// beside medianBlur on 16 bits, at k = 9 and 11 beside libvips' median on
// 16 bits (OpenCV takes 16 bits only up to k = 5; its 8-bit median is
// shown); the infrared stage on the frame with infrared from a source that
// makes its lines, beside OpenCV's inpaint plus bilateralFilter (5,
// CV_32FC3). The two stages report their resident memory before the pass
// and their peak above it (MiB) with the bound of 2.5 times the frame.

#include <benchmark/benchmark.h>
#include <vips/vips.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scanner/device/ScanAttribRecords.h"
#include "scanner/enhance/Tautosharp.h"
#include "scanner/enhance/TbiselSmooth5.h"
#include "scanner/enhance/TdeEcho.h"
#include "scanner/enhance/Tdescreen.h"
#include "scanner/enhance/Tdustnscratch.h"
#include "scanner/enhance/ThwDustnScratchnSmooth.h"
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

// ---- The film stages on a 35 mm frame at 4800 dpi ----------------------

const std::int32_t kFrameWidth = kSmall ? 672 : 6720;
const std::int32_t kFrameHeight = kSmall ? 451 : 4512;
const double kFrameMegapixels = double(kFrameWidth) * kFrameHeight / 1e6;

void FrameRate(benchmark::State& state) {
  state.counters["MPx_per_s"] = benchmark::Counter(double(state.iterations()) * kFrameMegapixels,
                                                   benchmark::Counter::kIsRate);
}

// Where the frame lies under dust: specks of radius 2 to 6 until 0.5 % of
// it is covered.
const std::vector<std::uint8_t>& FrameDust() {
  static const std::vector<std::uint8_t> dust = [] {
    std::vector<std::uint8_t> d(std::size_t(kFrameWidth) * std::size_t(kFrameHeight), 0);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(8, kFrameWidth - 9), y(8, kFrameHeight - 9), r(2, 6);
    const auto wanted = static_cast<std::size_t>(0.005 * double(d.size()));
    std::size_t covered = 0;
    while (covered < wanted) {
      const int cx = x(random), cy = y(random), radius = r(random);
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          if (dx * dx + dy * dy > radius * radius) continue;
          std::uint8_t& at =
              d[std::size_t(cy + dy) * std::size_t(kFrameWidth) + std::size_t(cx + dx)];
          covered += at == 0 ? 1 : 0;
          at = 1;
        }
      }
    }
    return d;
  }();
  return dust;
}

bool UnderDust(std::int32_t x, std::int32_t y) {
  return FrameDust()[std::size_t(y) * std::size_t(kFrameWidth) + std::size_t(x)] != 0;
}

// The slide's clean sample: soft gradients, a few edges and some grain.
std::uint16_t Slide(std::int32_t x, std::int32_t y, std::int32_t c) {
  const int base = 9000 + (x * 7 + y * 5) % 30000 + (((x / 900) + (y / 700)) % 2) * 15000;
  const int grain = int((std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u) >> 23) - 256;
  return std::uint16_t(std::clamp(base + 2500 * c + grain, 0, 65535));
}

// Makes the frame's lines as it is asked for them: RGB, or RGB with
// infrared (clear film near full scale less a tenth of the red density);
// under dust the visible samples x 0.15 and the infrared 5 % of clear.
class FrameSource : public TransformSW {
 public:
  FrameSource(cCollabMap* board, bool infrared) : TransformSW(board), fInfrared(infrared) {
    fOutputMap = orv_test::MakeMap(infrared ? kTypeRGBI16 : kTypeRGB16, kFormat16Bit, kFrameWidth,
                                   kFrameHeight, 4800);
    fOutputMap.fXScale = fOutputMap.fYScale = 100;
    fInputMap = fOutputMap;
  }
  std::int16_t init() override {
    fNext = 0;
    fOutputMap.height(kFrameHeight);
    return Transform::init();
  }
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override {
    const std::int32_t lines = std::max(0, std::min(*count, kFrameHeight - fNext));
    const std::int32_t spp = fInfrared ? 4 : 3;
    for (std::int32_t i = 0; i < lines; ++i) {
      auto* row = reinterpret_cast<std::uint16_t*>(out->buf8(0, i));
      const std::int32_t y = fNext + i;
      for (std::int32_t x = 0; x < kFrameWidth; ++x) {
        const bool dust = UnderDust(x, y);
        std::uint16_t* px = row + std::size_t(x) * std::size_t(spp);
        for (std::int32_t c = 0; c < 3; ++c) {
          const std::uint16_t v = Slide(x, y, c);
          px[c] = dust ? std::uint16_t(v * 0.15) : v;
        }
        if (fInfrared) {
          const double density = -std::log10(std::max<double>(Slide(x, y, 0), 1) / 65535.0);
          px[3] = std::uint16_t(dust ? 3100 : 62000 * std::pow(10.0, -0.1 * density));
        }
      }
    }
    fNext += lines;
    *count = lines;
    return 0;
  }

 private:
  bool fInfrared;
  std::int32_t fNext = 0;
};

// The resident memory of this process in KiB ("VmRSS" or "VmHWM").
long Resident(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  }
  return 0;
}

// The stage pulled over the frame in bands of 64 lines; the resident
// memory before each pass and the peak above it (the peak mark reset
// first), with the bound of 2.5 times the frame in memory.
void PullFrame(benchmark::State& state, cCollabMap& board, Transform& stage, bool infrared) {
  FrameSource source(&board, infrared);
  FrameDust();
  long before = 0, above = 0;
  for (auto _ : state) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    before = Resident("VmRSS:");
    stage.connectInput(&source);
    const orv_test::Drained drained = orv_test::Drain(&stage, 64);
    stage.connectInput(nullptr);
    above = std::max(above, Resident("VmHWM:") - before);
    if (drained.result != 0 || drained.lines != kFrameHeight) {
      state.SkipWithError("the pull failed");
      break;
    }
  }
  const double frame = double(kFrameWidth) * kFrameHeight * (infrared ? 8 : 6) / (1024.0 * 1024);
  state.counters["rss_before_MiB"] = double(before) / 1024;
  state.counters["peak_above_MiB"] = double(above) / 1024;
  state.counters["bound_MiB"] = 2.5 * frame;
  char label[160];
  std::snprintf(label, sizeof label,
                "resident %.0f MiB before the pass, peak %.0f MiB above it (bound 2.5 x %.0f MiB "
                "= %.0f MiB)",
                double(before) / 1024, double(above) / 1024, frame, 2.5 * frame);
  state.SetLabel(label);
  FrameRate(state);
}

const _DUSTNSCRATCH_COEFFS kDustRecords[] = {{0, 9, 4, 10}};
const _HW_DUSTNSCRATCH_COEFFS kIrRecords[] = {{0, 5, -3.0, -1.0}};

// The board of a slide's final with dust removal at level 2.
struct FilmBoard {
  cCollabMap map;
  orv_test::TableParticipant values{&map,
                                    {{kIMxpaScanEnabled, 1},
                                     {kIMkodachromeEnabled, 0},
                                     {kIMhwDustAndScratchEnabled, 1},
                                     {kIMhwDustAndScratchCapable, 1},
                                     {kIMdustnscratchCount, 1},
                                     {kIMdustnscratchCoeffs, CollabAddress(kDustRecords)},
                                     {kIMhwDustnscratchCount, 1},
                                     {kIMhwDustnscratchCoeffs, CollabAddress(kIrRecords)}}};
};

void Dust(benchmark::State& state) {
  FilmBoard board;
  Tdustnscratch stage(&board.map);
  board.values.CoPostMessage(kIMxpaScanEnabled);
  board.values.CoPutValue(kIMdustAndScratchEnabled, 1);
  PullFrame(state, board.map, stage, false);
}

void InfraredDust(benchmark::State& state) {
  FilmBoard board;
  ThwDustnScratchnSmooth stage(&board.map);
  board.values.CoPutValue(kIMhwDustAndScratchEnabled, 0);
  PullFrame(state, board.map, stage, true);
}

// The frame's visible samples, 8 bits, and where the infrared says dust.
cv::Mat Frame8() {
  cv::Mat m(kFrameHeight, kFrameWidth, CV_8UC3);
  for (std::int32_t y = 0; y < kFrameHeight; ++y) {
    auto* row = m.ptr<std::uint8_t>(y);
    for (std::int32_t x = 0; x < kFrameWidth; ++x) {
      for (std::int32_t c = 0; c < 3; ++c) {
        const std::uint16_t v = Slide(x, y, c);
        row[x * 3 + c] = std::uint8_t((UnderDust(x, y) ? std::uint16_t(v * 0.15) : v) >> 8);
      }
    }
  }
  return m;
}

// The frame's 16-bit luminance (green), as the software stage's median
// takes it.
const std::vector<std::uint16_t>& FrameLuminance() {
  static const std::vector<std::uint16_t> plane = [] {
    std::vector<std::uint16_t> p(std::size_t(kFrameWidth) * std::size_t(kFrameHeight));
    for (std::int32_t y = 0; y < kFrameHeight; ++y) {
      for (std::int32_t x = 0; x < kFrameWidth; ++x) {
        const std::uint16_t v = Slide(x, y, 1);
        p[std::size_t(y) * std::size_t(kFrameWidth) + std::size_t(x)] =
            UnderDust(x, y) ? std::uint16_t(v * 0.15) : v;
      }
    }
    return p;
  }();
  return plane;
}

void DustReference(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat frame = Frame8();
  cv::Mat luminance, median, difference, mask, out;
  for (auto _ : state) {
    cv::cvtColor(frame, luminance, cv::COLOR_RGB2GRAY);
    cv::medianBlur(luminance, median, 9);
    cv::subtract(median, luminance, difference);
    cv::threshold(difference, mask, 10, 255, cv::THRESH_BINARY);
    cv::inpaint(frame, mask, out, 3, cv::INPAINT_TELEA);
    benchmark::DoNotOptimize(out.data);
  }
  FrameRate(state);
}

void InfraredDustReference(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat frame = Frame8();
  cv::Mat mask(kFrameHeight, kFrameWidth, CV_8UC1);
  for (std::int32_t y = 0; y < kFrameHeight; ++y) {
    for (std::int32_t x = 0; x < kFrameWidth; ++x)
      mask.at<std::uint8_t>(y, x) = UnderDust(x, y) ? 255 : 0;
  }
  cv::Mat repaired, floats, out;
  for (auto _ : state) {
    cv::inpaint(frame, mask, repaired, 3, cv::INPAINT_TELEA);
    repaired.convertTo(floats, CV_32FC3, 1.0 / 255);
    cv::bilateralFilter(floats, out, 5, 0.1, 5);
    benchmark::DoNotOptimize(out.data);
  }
  FrameRate(state);
}

template <int K>
void Median(benchmark::State& state) {
  const std::vector<std::uint16_t>& in = FrameLuminance();
  std::vector<std::uint16_t> out(in.size());
  for (auto _ : state) {
    const std::int16_t result = Tdustnscratch::Median(in.data(), kFrameWidth, kFrameHeight, K,
                                                      out.data(), [] { return false; });
    if (result != 0) {
      state.SkipWithError("the median failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  FrameRate(state);
}

// OpenCV's median on the 16-bit plane (k = 5), or on its 8-bit copy.
template <int K, bool kEight>
void CvMedian(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat plane(kFrameHeight, kFrameWidth, CV_16UC1,
                      const_cast<std::uint16_t*>(FrameLuminance().data()));
  cv::Mat in, out;
  if (kEight) {
    plane.convertTo(in, CV_8UC1, 1.0 / 257);
  } else {
    in = plane;
  }
  for (auto _ : state) {
    cv::medianBlur(in, out, K);
    benchmark::DoNotOptimize(out.data);
  }
  FrameRate(state);
}

// libvips' median of the 16-bit plane, on one worker, into memory.
template <int K>
void VipsMedian(benchmark::State& state) {
  static const bool started = VIPS_INIT("enhance_bench") == 0;
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  vips_concurrency_set(1);
  const std::vector<std::uint16_t>& plane = FrameLuminance();
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(plane.data(), plane.size() * 2, kFrameWidth,
                                               kFrameHeight, 1, VIPS_FORMAT_USHORT);
    VipsImage* out = nullptr;
    std::size_t length = 0;
    void* bytes = nullptr;
    if (in != nullptr && vips_median(in, &out, K, nullptr) == 0) {
      bytes = vips_image_write_to_memory(out, &length);
    }
    if (bytes == nullptr) {
      state.SkipWithError("libvips failed");
    }
    g_free(bytes);
    if (out != nullptr) g_object_unref(out);
    if (in != nullptr) g_object_unref(in);
  }
  FrameRate(state);
}

const bool kFilmRegistered = [] {
  using Fn = void (*)(benchmark::State&);
  const struct {
    const char* name;
    Fn run;
    bool goal;  // a goal of 1 or more beside the reference
  } rows[] = {
      {"enhance_dust_35mm", &Dust, true},
      {"enhance_dust_35mm_reference", &DustReference, false},
      {"enhance_median5_35mm", &Median<5>, true},
      {"enhance_median5_35mm_reference", &CvMedian<5, false>, false},
      {"enhance_median9_35mm", &Median<9>, true},
      {"enhance_median9_35mm_reference", &VipsMedian<9>, false},
      {"enhance_median9_35mm_opencv8", &CvMedian<9, true>, false},
      {"enhance_median11_35mm", &Median<11>, true},
      {"enhance_median11_35mm_reference", &VipsMedian<11>, false},
      {"enhance_median11_35mm_opencv8", &CvMedian<11, true>, false},
      {"enhance_irdust_35mm", &InfraredDust, false},
      {"enhance_irdust_35mm_reference", &InfraredDustReference, false},
  };
  // libvips works in a thread of its own even on one worker: every film
  // row is timed by the wall clock, single-threaded each.
  for (const auto& r : rows) {
    benchmark::RegisterBenchmark(r.name,
                                 [r](benchmark::State& state) {
                                   r.run(state);
                                   if (r.goal) state.counters["real_time_goal_ratio"] = 1;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  }
  return true;
}();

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
