// One row of six generator tiles (640 x 480 and 4000 x 3000 RGB, overlap
// 0.3, jitter across the row, gains 0.9 .. 1.1) stitched in memory through
// C1xNapi as the front end configures it, beside cv::Stitcher in SCANS
// mode on the same tiles, one thread each. The counter error_px is the
// largest error of a tile centre against the truth, relative to the first
// tile: ours from GetDisplace, OpenCV's from its cameras (R is the inverse
// of a tile's affine map into the reference tile at the work scale
// ws = min(1, sqrt(0.6e6 / tile area)); centre c maps to R^-1 (ws c) / ws).

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/stitching.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "stitch/engine/C1xNapi.h"
#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/ImageIOMxN.h"
#include "tests/support/stitch/TileGenerator.h"

namespace {

namespace test = orv::stitch::test;

struct TileSet {
  std::vector<test::Image<unsigned char>> tiles;
  std::vector<std::pair<double, double>> at;  // top-left corners in the scene
  std::vector<std::array<char, 260>> names;
};

// Made once per run for each size.
const TileSet& TilesOf(int w, int h) {
  static std::unique_ptr<TileSet> sets[2];
  std::unique_ptr<TileSet>& s = sets[w > 1000 ? 1 : 0];
  if (!s) {
    s = std::make_unique<TileSet>();
    test::GridSpec g;
    g.rows = 1;
    g.columns = 6;
    g.tileW = w;
    g.tileH = h;
    g.overlap = 0.3;
    g.jitterY = h * 3 / 100;
    g.gainLow = 0.9;
    g.gainHigh = 1.1;
    g.seed = 2027;
    int sw = 0, sh = 0;
    test::GridSceneSize(g, sw, sh);
    const test::Scene scene = test::MakeScene(sw, sh, 3, 2027);
    test::Grid<unsigned char> grid = test::MakeGrid<unsigned char>(scene, g);
    s->tiles = std::move(grid.tiles);
    for (const auto& t : grid.truth) s->at.push_back({t.x, t.y});
    for (int i = 0; i < 6; ++i) {
      std::array<char, 260> name{};
      std::snprintf(name.data(), name.size(), "%d", i);
      s->names.push_back(name);
    }
  }
  return *s;
}

void Ours(benchmark::State& state, int w, int h) {
  const TileSet& s = TilesOf(w, h);
  std::vector<test::Image<unsigned char>> tiles = s.tiles;
  double worst = 0;
  for (auto _ : state) {
    orv::stitch::iImageBuffer buffers;
    orv::stitch::CImageIOMxN reader(6, 4, 8);
    for (int i = 0; i < 6; ++i) reader.setImageBuffer(tiles[i].px.data(), w, h, i);
    orv::stitch::C1xNapi api(0, &buffers, &reader, 8);
    api.InitImageParam(1, 0.0, 0, 9, 6, 1);
    if (api.MakeFinalImage(reinterpret_cast<const char(*)[260]>(s.names.data()), nullptr, 0, 0) <
        0) {
      state.SkipWithError("MakeFinalImage failed");
      break;
    }
    int x = 0, y = 0, cw = 0, ch = 0;
    api.AutoCrop(x, y, cw, ch, 1);
    double px = 0, py = 0;
    worst = 0;
    for (int i = 1; i < 6; ++i) {
      int dx = 0, dy = 0;
      api.GetDisplace(dx, dy, i);
      px += dx;
      py += dy;
      worst = std::max(worst, std::hypot(px - (s.at[i].first - s.at[0].first),
                                         py - (s.at[i].second - s.at[0].second)));
    }
    int mw = 0, mh = 0, planes = 0;
    benchmark::DoNotOptimize(api.GetMosaicImage(mw, mh, planes));
  }
  state.counters["error_px"] = worst;
}

void Reference(benchmark::State& state, int w, int h) {
  const TileSet& s = TilesOf(w, h);
  cv::setNumThreads(1);
  std::vector<cv::Mat> images;
  for (const auto& t : s.tiles) {
    cv::Mat rgb(h, w, CV_8UC3, const_cast<unsigned char*>(t.data()));
    images.push_back(rgb.clone());
  }
  double worst = 0;
  for (auto _ : state) {
    cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
    cv::Mat pano;
    if (stitcher->stitch(images, pano) != cv::Stitcher::OK) {
      state.SkipWithError("cv::Stitcher failed");
      break;
    }
    const double ws = std::min(1.0, std::sqrt(0.6e6 / (static_cast<double>(w) * h)));
    const std::vector<cv::detail::CameraParams> cams = stitcher->cameras();
    const std::vector<int> used = stitcher->component();
    auto centre = [&](std::size_t k) {
      cv::Mat R;
      cams[k].R.convertTo(R, CV_64F);
      const cv::Mat p = R.inv() * (cv::Mat_<double>(3, 1) << ws * w / 2.0, ws * h / 2.0, 1.0);
      return std::pair<double, double>(p.at<double>(0) / p.at<double>(2) / ws,
                                       p.at<double>(1) / p.at<double>(2) / ws);
    };
    worst = 0;
    if (used.size() != 6) worst = 1e9;
    for (std::size_t k = 1; k < cams.size() && used.size() == 6; ++k) {
      const auto c0 = centre(0), ck = centre(k);
      worst =
          std::max(worst, std::hypot(ck.first - c0.first - (s.at[k].first - s.at[0].first),
                                     ck.second - c0.second - (s.at[k].second - s.at[0].second)));
    }
    benchmark::DoNotOptimize(pano.data);
  }
  state.counters["error_px"] = worst;
}

void Pano640(benchmark::State& state) { Ours(state, 640, 480); }
void Pano640Reference(benchmark::State& state) { Reference(state, 640, 480); }
void Pano4000(benchmark::State& state) { Ours(state, 4000, 3000); }
void Pano4000Reference(benchmark::State& state) { Reference(state, 4000, 3000); }

}  // namespace

BENCHMARK(Pano640)->Name("stitch_pano_1x6_640x480")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Pano640Reference)
    ->Name("stitch_pano_1x6_640x480_reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Pano4000)
    ->Name("stitch_pano_1x6_4000x3000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(Pano4000Reference)
    ->Name("stitch_pano_1x6_4000x3000_reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
