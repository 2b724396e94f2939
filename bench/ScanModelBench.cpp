// The image model's file branch saving a 35 mm frame scanned at 4800 dpi
// (6800 x 4528, the scanner double's 16-bit RGB) as TIFF: the foreground
// pass through the final pipe, the raw scan file and its conversion by the
// image-converter plug-in (beside the benchmark). The reference: libvips
// saving the same 8-bit pixels as an uncompressed TIFF from memory on one
// worker. The save writes the image twice and reads it once: goal 3.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "scanner/pipeline/model/cImageModel.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/EngineDouble.h"
#include "tests/support/scan/ScannerDouble.h"
#include "tests/support/scan/SelectionMapDouble.h"

namespace {

// 425 x 283 300-dpi units of the bed.
constexpr std::int32_t kWidth = 6800;
constexpr std::int32_t kHeight = 4528;
constexpr std::int32_t kDpi = 4800;

CFURLRef Url(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), false);
}

void SaveFrame(benchmark::State& state) {
  orv_test::TempFolder folder("scan-model-bench");
  const std::string target = folder.PathOf("frame.tif");
  orv::cf::CFHolder<CFURLRef> url(Url(target));
  cCollabMap board;
  orv_test::ScannerMaker scanner;
  orv_test::SelectionMapMaker selection;
  orv_test::EngineDouble engine(&board);
  {
    orv::model::cImageModel model(&board);
    engine.Startup();
    engine.CoPutValue(kIMfinalResolution, kDpi);
    engine.CoPutValue(kIMbedWidth, DoubleToFix(double(kWidth) / kDpi));
    engine.CoPutValue(kIMbedHeight, DoubleToFix(double(kHeight) / kDpi));
    const Trect area(0, 0, kHeight * 300 / kDpi, kWidth * 300 / kDpi);
    engine.CoPutValue(kIMscanRect, static_cast<const TrectBase&>(area));
    for (auto _ : state) {
      ::unlink(target.c_str());
      engine.SaveToFile(0, CollabAddress(&url));
      struct stat written {};
      if (CollabInt(engine.CoGetValue(kIMerrorCode)) != 0 || model.linesWritten() != kHeight ||
          ::stat(target.c_str(), &written) != 0 ||
          written.st_size < std::int64_t(kWidth) * kHeight * 3) {
        state.SkipWithError("the save failed");
        break;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 3);
  // Compared with its reference in real time too, against this goal ratio.
  state.counters["real_time_goal_ratio"] = 3;
}

void VipsSave(benchmark::State& state) {
  static const bool started = VIPS_INIT("scan_model_bench") == 0;
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 3);
  for (std::int64_t y = 0; y < kHeight; ++y) {
    for (std::int64_t x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 3; ++c) {
        pixels[std::size_t((y * kWidth + x) * 3 + c)] =
            std::uint8_t(orv_test::ScannerDouble::Sample(std::int32_t(x), std::int32_t(y), c) >> 8);
      }
    }
  }
  orv_test::TempFolder folder("scan-model-bench");
  const std::string target = folder.PathOf("frame.tif");
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), kWidth, kHeight, 3,
                                               VIPS_FORMAT_UCHAR);
    const bool ok =
        in != nullptr && vips_tiffsave(in, target.c_str(), "compression",
                                       VIPS_FOREIGN_TIFF_COMPRESSION_NONE, nullptr) == 0;
    if (in != nullptr) g_object_unref(in);
    if (!ok) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(pixels.size()));
}

BENCHMARK(SaveFrame)
    ->Name("scan_model_save_frame_tiff")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(VipsSave)
    ->Name("scan_model_save_frame_tiff_reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
