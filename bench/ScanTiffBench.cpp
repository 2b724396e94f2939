// The scanner's TIFF files at full size: a 35 mm frame scanned at 4800 dpi
// (6803 x 4535, RGB with 16-bit samples, 185 MB) written uncompressed
// through TIFFFile and read back, beside `tiffcp -c none` copying the same
// file (read and written once each); and an A4 page at 300 dpi (2480 x
// 3508, 8-bit RGB, a photo-like page with text bands) written with LZW and
// the predictor, beside `tiffcp -c lzw:2` compressing it. Throughput by
// wall time, the files in the private temporary folder (the page cache
// serves both sides alike).

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/win32compat/Win32Files.h"
#include "scanner/pipeline/TIFFFile.h"

extern char** environ;

namespace {

struct Image {
  std::uint32_t width, height;
  std::uint16_t samples, bits;
  std::vector<std::uint8_t> pixels;
  std::uint32_t RowBytes() const { return width * samples * bits / 8; }
};

constexpr std::int32_t kBand = 64;

std::string TempFile(const char* name) {
  char folder[MAX_PATH];
  GetTempPath(sizeof folder, folder);
  return std::string(folder) + name;
}

const Image& Frame() {
  static const Image frame = [] {
    Image image{6803, 4535, 3, 16, {}};
    image.pixels.resize(std::size_t(image.RowBytes()) * image.height);
    auto* samples = reinterpret_cast<std::uint16_t*>(image.pixels.data());
    for (std::uint32_t y = 0; y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width * 3; ++x) {
        samples[std::size_t(y) * image.width * 3 + x] = std::uint16_t(x * 11 + y * 7);
      }
    }
    return image;
  }();
  return frame;
}

// Smooth tones with a little noise, and bands of text-like strokes.
const Image& Page() {
  static const Image page = [] {
    Image image{2480, 3508, 3, 8, {}};
    image.pixels.resize(std::size_t(image.RowBytes()) * image.height);
    std::mt19937 random(7);
    for (std::uint32_t y = 0; y < image.height; ++y) {
      const bool text = (y / 40) % 5 == 0;
      for (std::uint32_t x = 0; x < image.width; ++x) {
        for (std::uint32_t c = 0; c < 3; ++c) {
          double v = 128 + 90 * std::sin(x / (300.0 + 40 * c)) * std::cos(y / 410.0) +
                     int(random() % 9) - 4;
          if (text) v = ((x / 3 + y) % 17 < 4) ? 20 : 240;
          image.pixels[(std::size_t(y) * image.width + x) * 3 + c] =
              std::uint8_t(std::clamp(v, 0.0, 255.0));
        }
      }
    }
    return image;
  }();
  return page;
}

bool Write(const Image& image, const std::string& path, std::uint16_t compression) {
  ::unlink(path.c_str());
  TIFFFile file(path.c_str(), 0x4949);
  cTiffLibrary* codec = file.codec();
  if (codec == nullptr) return false;
  cTiffLibrary::Subfile& s = codec->fSubfile;
  s.imageWidth = image.width;
  s.imageLength = image.height;
  s.samplesPerPixel = image.samples;
  for (int i = 0; i < image.samples; ++i) s.bitsPerSample[i] = image.bits;
  s.photometricInterpretation = 2;
  s.compression = compression;
  s.rowsPerStrip = compression == 1 ? std::int32_t(image.height) : 16;
  if (compression == 5 && codec->MakeEntry(317, cTiffLibrary::kShort, 2, 1) != 0) return false;
  if (codec->PutSubfile() != 0) return false;
  for (std::uint32_t row = 0; row < image.height; row += kBand) {
    if (!file.writeLines(image.pixels.data() + std::size_t(row) * image.RowBytes(),
                         std::int32_t(row), kBand)) {
      return false;
    }
  }
  return file.closeFile() == 0;
}

bool ReadBack(const Image& image, const std::string& path) {
  TIFFFile file(path.c_str(), 0x4949);
  if (file.codec() == nullptr) return false;
  std::vector<std::uint8_t> band(std::size_t(image.RowBytes()) * kBand);
  for (std::uint32_t row = 0; row < image.height; row += kBand) {
    const auto count = std::int32_t(std::min<std::uint32_t>(kBand, image.height - row));
    if (!file.readLines(band.data(), std::int32_t(row), count)) return false;
  }
  benchmark::DoNotOptimize(band.data());
  return file.closeFile() == 0;
}

bool Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void scan_tiff_frame(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("target ratio 0.9");
  const Image& frame = Frame();
  const std::string path = TempFile("bench-frame.tif");
  for (auto _ : state) {
    if (!Write(frame, path, 1) || !ReadBack(frame, path)) state.SkipWithError("TIFFFile failed");
  }
  ::unlink(path.c_str());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * std::int64_t(frame.pixels.size()));
}
BENCHMARK(scan_tiff_frame)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// tiffcp with `options` over the image in an uncompressed file; `copies`
// times the image's bytes each run.
void Tiffcp(benchmark::State& state, const Image& image, const std::vector<std::string>& options,
            std::int64_t copies) {
  const std::string in = TempFile("bench-tiffcp-in.tif");
  const std::string out = TempFile("bench-tiffcp-out.tif");
  if (!Write(image, in, 1)) state.SkipWithError("cannot write the input");
  std::vector<std::string> command = {"tiffcp"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(in);
  command.push_back(out);
  for (auto _ : state) {
    if (!Run(command)) state.SkipWithError("tiffcp failed");
    ::unlink(out.c_str());
  }
  ::unlink(in.c_str());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * copies *
                          std::int64_t(image.pixels.size()));
}

void scan_tiff_frame_reference(benchmark::State& state) {
  Tiffcp(state, Frame(), {"-c", "none"}, 2);
}
BENCHMARK(scan_tiff_frame_reference)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void scan_tiff_page_lzw(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("target ratio 0.9");
  const Image& page = Page();
  const std::string path = TempFile("bench-page.tif");
  for (auto _ : state) {
    if (!Write(page, path, 5)) state.SkipWithError("TIFFFile failed");
  }
  ::unlink(path.c_str());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.pixels.size()));
}
BENCHMARK(scan_tiff_page_lzw)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void scan_tiff_page_lzw_reference(benchmark::State& state) {
  Tiffcp(state, Page(), {"-c", "lzw:2", "-r", "16"}, 1);
}
BENCHMARK(scan_tiff_page_lzw_reference)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
