// The image-finding engine's intake and legacy lid removal, one thread:
// - ImageStrip16 in 37-line strips and DoAnalysis in analysis mode 3 (the
//   whole bed: the intake alone) on a 16-bit A4 prescan at 150 and 300 dpi,
//   beside OpenCV's convertTo to 8 bits and a nearest-pixel resize to 75
//   dpi of the same samples;
// - the legacy lid removal (tone map, then each pixel matched against the
//   lid's 13 × 19 window) on the A4 analysis image at 75 dpi whose lid is
//   its own lid bitmap, beside OpenCV's LUT of the same tone map.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "scanner/finding/CLidRemoval.h"
#include "scanner/finding/CTonemap.h"
#include "scanner/finding/VardeenImpl.h"
#include "scanner/finding/WriteDebugBmp.h"

namespace {

constexpr double kA4Width = 8.27, kA4Height = 11.69;

// A prescan with some texture: a gradient and a checker of photos.
std::vector<std::uint16_t> Prescan(int width, int height) {
  std::vector<std::uint16_t> s(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool photo = ((x / 300) + (y / 300)) % 3 == 0;
      for (int c = 0; c < 3; ++c) {
        s[(std::size_t(y) * width + x) * 3 + c] =
            photo ? std::uint16_t((x * 37 + y * 11 + c * 5000) % 60000) : std::uint16_t(61000);
      }
    }
  }
  return s;
}

void Intake(benchmark::State& state) {
  const int dpi = int(state.range(0));
  const int width = int(kA4Width * dpi), height = int(kA4Height * dpi);
  const std::vector<std::uint16_t> samples = Prescan(width, height);
  const std::string model = "Z950", xpa = "Unknown";
  for (auto _ : state) {
    orv::finding::VardeenImpl engine;
    engine.SetParameter(2, width);
    engine.SetParameter(3, height);
    engine.SetParameter(4, 24);
    engine.SetParameter(5, dpi);
    engine.SetParameter(8, 3);
    engine.SetParameter(66, 240);
    engine.SetParameter(68, reinterpret_cast<std::intptr_t>(model.c_str()));
    engine.SetParameter(69, reinterpret_cast<std::intptr_t>(xpa.c_str()));
    engine.Init();
    for (int y = 0; y < height; y += 37) {
      engine.ImageStrip16(samples.data() + std::size_t(y) * width * 3, std::min(37, height - y));
    }
    engine.DoAnalysis();
    benchmark::DoNotOptimize(engine.GetParameter(9));
  }
}

void IntakeReference(benchmark::State& state) {
  const int dpi = int(state.range(0));
  const int width = int(kA4Width * dpi), height = int(kA4Height * dpi);
  std::vector<std::uint16_t> samples = Prescan(width, height);
  const cv::Mat in(height, width, CV_16UC3, samples.data());
  cv::Mat eight, small;
  for (auto _ : state) {
    in.convertTo(eight, CV_8UC3, 1.0 / 256.0);
    cv::resize(eight, small, cv::Size(width * 75 / dpi, height * 75 / dpi), 0, 0,
               cv::INTER_NEAREST);
    benchmark::DoNotOptimize(small.data);
  }
}

// The A4 analysis image, its lid bitmap in a private support folder.
struct LidBed {
  int width = int(kA4Width * 75), height = int(kA4Height * 75);
  std::vector<std::uint8_t> image;
  std::string root;
  LidBed() {
    char pattern[] = "/tmp/finding-bench.XXXXXX";
    root = ::mkdtemp(pattern);
    const std::string support = root + "/Library/Application Support/Orvane/Scanwise/Support/";
    std::filesystem::create_directories(support);
    ::setenv("ORV_ROOT", root.c_str(), 1);
    image.resize(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool photo = ((x / 75) + (y / 75)) % 3 == 0;
        for (int c = 0; c < 3; ++c) {
          image[(std::size_t(y) * width + x) * 3 + c] =
              photo ? std::uint8_t((x * 7 + y * 3 + c * 40) % 200) : std::uint8_t(240 - (x % 3));
        }
      }
    }
    // The lid: the bed without photos, through the tone map.
    orv::finding::CTonemap map;
    map.MakeTonemap(2.2, 4);
    std::vector<std::uint8_t> bmp = orv::finding::BitmapHeader(width, height, 75);
    const std::size_t padded = ((std::size_t(width) * 24 + 31) / 32) * 4;
    for (int y = 0; y < height; ++y) {
      std::vector<std::uint8_t> row(padded, 0);
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) row[std::size_t(x) * 3 + c] = map.curve()[240 - (x % 3)];
      }
      bmp.insert(bmp.end(), row.begin(), row.end());
    }
    std::ofstream(support + "lid75.xqa", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
  }
  ~LidBed() { std::filesystem::remove_all(root); }
};

void LegacyLid(benchmark::State& state) {
  static LidBed bed;
  orv::finding::cDataCollab table;
  static const std::string model = "Z907", xpa = "Unknown";
  static orv::finding::LidRecord record;
  table.CoPutValue(31, bed.width);
  table.CoPutValue(32, bed.height);
  table.CoPutValue(30, 75);
  table.CoPutValue(4, 24);
  table.CoPutValue(66, 240);
  table.CoPutPointer(68, model.c_str());
  table.CoPutPointer(69, xpa.c_str());
  table.CoPutPointer(44, &record);
  std::vector<std::uint8_t> image;
  for (auto _ : state) {
    image = bed.image;
    orv::finding::CLidRemoval lid;
    lid.doLidRemoval(image.data(), bed.height);
    benchmark::DoNotOptimize(image.data());
  }
}

void LegacyLidReference(benchmark::State& state) {
  static LidBed bed;
  orv::finding::CTonemap map;
  map.MakeTonemap(2.2, 4);
  const cv::Mat lut(1, 256, CV_8U, const_cast<std::uint8_t*>(map.curve().data()));
  cv::Mat out;
  for (auto _ : state) {
    const cv::Mat in(bed.height, bed.width, CV_8UC3, bed.image.data());
    cv::LUT(in, lut, out);
    benchmark::DoNotOptimize(out.data);
  }
}

}  // namespace

BENCHMARK(Intake)->Arg(150)->Name("finding_intake_a4_150")->Unit(benchmark::kMillisecond);
BENCHMARK(IntakeReference)
    ->Arg(150)
    ->Name("finding_intake_a4_150_reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Intake)->Arg(300)->Name("finding_intake_a4_300")->Unit(benchmark::kMillisecond);
BENCHMARK(IntakeReference)
    ->Arg(300)
    ->Name("finding_intake_a4_300_reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LegacyLid)->Name("finding_legacy_lid_a4")->Unit(benchmark::kMillisecond);
BENCHMARK(LegacyLidReference)
    ->Name("finding_legacy_lid_a4_reference")
    ->Unit(benchmark::kMillisecond);
