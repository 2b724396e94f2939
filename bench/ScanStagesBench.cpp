// The scan pipeline's stages at full size: an A4 page at 300 dpi (2480 x
// 3508) and a 35 mm frame at 4800 dpi (6803 x 4535), RGB with 16-bit
// samples held in memory, pulled through input buffering, decompression,
// resampling to half size along and across the lines, a quarter turn, the
// conversion to DIB rows and the file branch's line gathering; beside
// libvips doing crop, linear resize to half, a 90-degree rotation and a cast
// to 8 bits from memory. The reference runs on one worker (one pipeline
// thread, as the stages); libvips with its default threads is shown too.
// Throughput in input bytes.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/TransformMap.h"
#include "scanner/pipeline/stages/Tconv8.h"
#include "scanner/pipeline/stages/Tgeom.h"
#include "scanner/pipeline/stages/TinpBuf.h"
#include "scanner/pipeline/stages/ToutpBuf.h"
#include "scanner/pipeline/stages/Trotate90.h"
#include "scanner/pipeline/stages/TscaleX.h"
#include "scanner/pipeline/stages/TscaleY.h"
#include "scanner/pipeline/stages/TunCompress.h"

namespace {

struct Size {
  std::int32_t width, height;
};
constexpr Size kSizes[] = {{2480, 3508}, {6803, 4535}};

const std::vector<std::uint16_t>& Image(int which) {
  static std::vector<std::uint16_t> images[2];
  std::vector<std::uint16_t>& image = images[which];
  if (image.empty()) {
    const Size s = kSizes[which];
    image.resize(std::size_t(s.width) * s.height * 3);
    for (std::int64_t y = 0; y < s.height; ++y) {
      for (std::int64_t x = 0; x < s.width * 3; ++x) {
        image[std::size_t(y * s.width * 3 + x)] = std::uint16_t(x * 11 + y * 7);
      }
    }
  }
  return image;
}

// The source: rows straight from memory.
class MemorySource final : public TransformSW {
 public:
  MemorySource(cCollabMap* board, const std::uint16_t* rows, Size size)
      : TransformSW(board), fRows(reinterpret_cast<const std::uint8_t*>(rows)) {
    fOutputMap.format(kFormat16Bit);
    fOutputMap.type(kTypeRGB16);
    fOutputMap.width(size.width);
    fOutputMap.height(size.height);
    fOutputMap.fXResolution = fOutputMap.fYResolution = 300;
    fOutputMap.fXScale = fOutputMap.fYScale = 100;
    fHeight = size.height;
  }
  std::int16_t init() override {
    fNext = 0;
    fOutputMap.height(fHeight);
    return Transform::init();
  }
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override {
    const std::int32_t n = std::min(*count, fHeight - fNext);
    const std::int64_t bytes = fOutputMap.fBytesPerRow;
    std::memcpy(out->data(), fRows + fNext * bytes, std::size_t(n * bytes));
    fNext += n;
    *count = n;
    return 0;
  }

 private:
  const std::uint8_t* fRows;
  std::int32_t fHeight;
  std::int32_t fNext = 0;
};

class Engine final : public cCollaborator {
 public:
  explicit Engine(cCollabMap* board) : cCollaborator(board) { CoPublish(kIMscanMode); }
  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override { return id == kIMscanMode ? 2 : 0; }
};

void Stages(benchmark::State& state, int which) {
  // The line bench.sh prints under the figure.
  state.SetLabel("goal ratio 1");
  const Size size = kSizes[which];
  const std::vector<std::uint16_t>& image = Image(which);
  cCollabMap board;
  Engine engine(&board);
  Tgeom geom(&board);
  geom.fPreview = 0;
  geom.putResolution(300);
  geom.putWidthHeight(size.width / 2, size.height / 2);
  MemorySource source(&board, image.data(), size);
  TinpBuf input(&board);
  TunCompress decompress(&board);
  TscaleX scaleX(&board);
  TscaleY scaleY(&board);
  Trotate90 rotate(&board);
  Tconv8 conv(&board);
  conv.putFormat(kFormatDIB);
  ToutpBuf gather(&board);
  Transform* chain[] = {&source, &input, &decompress, &scaleX, &scaleY, &rotate, &conv, &gather};
  for (std::size_t i = 1; i < std::size(chain); ++i) chain[i]->connectInput(chain[i - 1]);
  rotate.CoPublisherPutValue(kIMrotateTo90, 90);
  for (auto _ : state) {
    if (gather.init() != 0) {
      state.SkipWithError("init failed");
      break;
    }
    TransformMap map = *gather.getOutputMap();
    Tbuffer band(&map);
    band.resize(64);
    std::int64_t lines = 0;
    for (;;) {
      std::int32_t count = 64;
      if (gather.getImage(&count, &band) != 0 || count <= 0) break;
      lines += count;
    }
    gather.term();
    benchmark::DoNotOptimize(lines);
    if (lines != size.width / 2) state.SkipWithError("short output");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(image.size()) * 2);
  state.counters["input_MPx_per_s"] = benchmark::Counter(
      double(state.iterations()) * size.width * size.height / 1e6, benchmark::Counter::kIsRate);
}

void Vips(benchmark::State& state, int which, int concurrency) {
  static const bool started = VIPS_INIT("scan_stages_bench") == 0;
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  vips_concurrency_set(concurrency);
  vips_cache_set_max(0);
  const Size size = kSizes[which];
  const std::vector<std::uint16_t>& image = Image(which);
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(image.data(), image.size() * 2, size.width,
                                               size.height, 3, VIPS_FORMAT_USHORT);
    VipsImage *crop = nullptr, *half = nullptr, *turned = nullptr, *cast = nullptr;
    bool ok = in != nullptr && vips_crop(in, &crop, 0, 0, size.width, size.height, nullptr) == 0 &&
              vips_resize(crop, &half, 0.5, "kernel", VIPS_KERNEL_LINEAR, nullptr) == 0 &&
              vips_rot(half, &turned, VIPS_ANGLE_D90, nullptr) == 0 &&
              vips_cast(turned, &cast, VIPS_FORMAT_UCHAR, nullptr) == 0;
    std::size_t bytes = 0;
    void* out = ok ? vips_image_write_to_memory(cast, &bytes) : nullptr;
    ok = ok && out != nullptr;
    g_free(out);
    for (VipsImage* i : {cast, turned, half, crop, in}) {
      if (i != nullptr) g_object_unref(i);
    }
    if (!ok) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(image.size()) * 2);
  state.counters["input_MPx_per_s"] = benchmark::Counter(
      double(state.iterations()) * size.width * size.height / 1e6, benchmark::Counter::kIsRate);
}

// The page and the frame, each beside libvips on one worker (its
// reference) and with its default threads.
const bool kRegistered = [] {
  const char* names[] = {"scan_stages_a4", "scan_stages_frame"};
  for (int which = 0; which < 2; ++which) {
    const std::string name = names[which];
    benchmark::RegisterBenchmark(name.c_str(), [which](benchmark::State& s) { Stages(s, which); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "_reference").c_str(),
                                 [which](benchmark::State& s) { Vips(s, which, 1); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "_vips_default_threads").c_str(),
                                 [which](benchmark::State& s) { Vips(s, which, 0); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
