// The image-finding engine's transparency run, one thread: ImageStrip16 in
// 37-line strips through DoAnalysis on the generated slide template and
// strip template at 150 dpi (the K4 adapter's records, multi-photo), beside
// OpenCV's job on the same 16-bit prescans: convertTo 8 bits, resize to 75
// dpi, grey, Otsu threshold, the external contours above 0.5 square inch
// and their minAreaRect. No goal; each side's label gives its IoU per
// frame of the truth (its best match among the boxes it found, 0 for none).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scanner/finding/VardeenImpl.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/ScanTruth.h"

namespace {

using orv_scan_images::Point;
using orv_scan_images::Quad;

// A template bed with its 16-bit samples and its truth's frames in 1/300 in.
struct XpaBed {
  explicit XpaBed(int type) {
    orv_scan_images::BedOptions o;
    o.resolution = 150;
    o.values.emplace("template", std::to_string(type));
    const orv_scan_images::Bed bed = orv_scan_images::MakeBed("xpa", o);
    width = bed.picture.width;
    height = bed.picture.height;
    negative = type == 2;
    samples.reserve(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
          const std::uint16_t v = bed.picture.at(x, y, bed.picture.channels == 1 ? 0 : c);
          samples.push_back(bed.picture.depth == 16 ? v : std::uint16_t(v * 257));
        }
      }
    }
    const orv_scan_images::Truth& regions = bed.truth["regions"];
    for (std::size_t i = 0; i < regions.size(); ++i)
      truth.push_back(regions.at(i)["corners"].corners());
  }
  int width = 0, height = 0;
  bool negative = false;
  std::vector<std::uint16_t> samples;
  std::vector<Quad> truth;
};

const XpaBed& Bed(int type) {
  static const XpaBed slides(1), strips(2);
  return type == 1 ? slides : strips;
}

// The engine's private support folder, made once for the whole run.
void SupportRoot() {
  static const std::string root = [] {
    char pattern[] = "/tmp/xpa-finding-bench.XXXXXX";
    const std::string made = ::mkdtemp(pattern);
    std::filesystem::create_directories(made +
                                        "/Library/Application Support/Orvane/Scanwise/Support");
    ::setenv("ORV_ROOT", made.c_str(), 1);
    return made;
  }();
  (void)root;
}

// Each truth frame's IoU with its best match among `found`, as the label's text.
std::string IoULabel(const std::vector<Quad>& truth, const std::vector<Quad>& found) {
  std::string label = "IoU per frame";
  for (const Quad& t : truth) {
    double best = 0.0;
    for (const Quad& f : found) best = std::max(best, orv_scan_images::IoU(t, f));
    char text[16];
    std::snprintf(text, sizeof text, " %.2f", best);
    label += text;
  }
  return label;
}

Quad Box(double left, double top, double right, double bottom) {
  return {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}};
}

void XpaRun(benchmark::State& state) {
  SupportRoot();
  const XpaBed& bed = Bed(int(state.range(0)));
  const std::string model = "Z907", xpa = "K4",
                    config = "VardeenConfig\n" + orv_scan_images::TransparencyRecords();
  std::vector<Quad> found;
  for (auto _ : state) {
    orv::finding::VardeenImpl engine;
    engine.SetParameter(2, bed.width);
    engine.SetParameter(3, bed.height);
    engine.SetParameter(4, 24);
    engine.SetParameter(5, 150);
    engine.SetParameter(63, 1);
    engine.SetParameter(65, bed.negative ? 1 : 0);
    engine.SetParameter(66, 240);
    engine.SetParameter(67, 1);
    engine.SetParameter(68, reinterpret_cast<std::intptr_t>(model.c_str()));
    engine.SetParameter(69, reinterpret_cast<std::intptr_t>(xpa.c_str()));
    engine.SetParameter(77, reinterpret_cast<std::intptr_t>(config.c_str()));
    engine.Init();
    for (int y = 0; y < bed.height; y += 37) {
      engine.ImageStrip16(bed.samples.data() + std::size_t(y) * std::size_t(bed.width) * 3,
                          std::min(37, bed.height - y));
    }
    engine.DoAnalysis();
    state.PauseTiming();
    found.clear();
    for (std::int32_t i = 0; i < std::int32_t(engine.GetParameter(9)); ++i) {
      orv::finding::RegionTypedef r{};
      engine.GetRegion(i, &r);
      found.push_back(Box(r.left * 2.0, r.top * 2.0, (r.right + 1) * 2.0, (r.bottom + 1) * 2.0));
    }
    state.ResumeTiming();
  }
  state.SetLabel(IoULabel(bed.truth, found));
}

void XpaRunReference(benchmark::State& state) {
  const XpaBed& bed = Bed(int(state.range(0)));
  std::vector<std::uint16_t> samples = bed.samples;
  const cv::Mat in(bed.height, bed.width, CV_16UC3, samples.data());
  cv::Mat eight, small, grey, binary;
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::RotatedRect> rects;
  const double minArea = 0.5 * 75 * 75;  // 0.5 sq in at 75 dpi
  for (auto _ : state) {
    in.convertTo(eight, CV_8UC3, 1.0 / 256.0);
    cv::resize(eight, small, cv::Size(bed.width / 2, bed.height / 2), 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, grey, cv::COLOR_RGB2GRAY);
    cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    rects.clear();
    for (const auto& c : contours) {
      if (cv::contourArea(c) > minArea) rects.push_back(cv::minAreaRect(c));
    }
    benchmark::DoNotOptimize(rects.data());
  }
  // minAreaRect's corners at 75 dpi, in 1/300 in.
  std::vector<Quad> found;
  for (const cv::RotatedRect& r : rects) {
    cv::Point2f p[4];
    r.points(p);
    Quad q;
    for (int i = 0; i < 4; ++i) q[std::size_t(i)] = Point{p[i].x * 4.0, p[i].y * 4.0};
    found.push_back(q);
  }
  state.SetLabel(IoULabel(bed.truth, found));
}

}  // namespace

BENCHMARK(XpaRun)->Arg(1)->Name("finding_xpa_slides_150")->Unit(benchmark::kMillisecond);
BENCHMARK(XpaRunReference)
    ->Arg(1)
    ->Name("finding_xpa_slides_150_reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(XpaRun)->Arg(2)->Name("finding_xpa_strips_150")->Unit(benchmark::kMillisecond);
BENCHMARK(XpaRunReference)
    ->Arg(2)
    ->Name("finding_xpa_strips_150_reference")
    ->Unit(benchmark::kMillisecond);
