// The mosaic engine beside OpenCV, one thread each:
// - CMotionEst::ProcNewFrame on a pair of generator frames, 4000 x 3000 and
//   640 x 480 RGB (overlap 0.3, photo row to the right, gain compensation
//   and colour matching on, as the multi-pass stage sets it), beside
//   cv::phaseCorrelate on the same pair as grey CV_32F; each one's
//   translation error against the truth as the counter error_px;
// - CBlend::BlendImage at depth 5 on a 750 x 3000 RGB box with a seam down
//   its middle, beside cv::detail::MultiBandBlender (5 bands) on the same
//   images and masks.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/blenders.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "stitch/engine/Blend.h"
#include "stitch/engine/Blendtpl.h"
#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/MotionEst.h"
#include "tests/support/stitch/TileGenerator.h"

namespace {

using orv::stitch::CBlend;
using orv::stitch::CMotionEst;
using orv::stitch::iImageBuffer;
namespace test = orv::stitch::test;

struct Pair {
  test::Image<unsigned char> a, b;
  int dx = 0, dy = 0;  // the truth: b's pixel (r, c) lies on a's (r + dy, c + dx)
};

// Two frames of one scene, the second 0.7 of a width to the right with a
// small vertical jitter and a gain of 1.1.
const Pair& PairOf(int w, int h) {
  static std::unique_ptr<Pair> pairs[2];
  std::unique_ptr<Pair>& p = pairs[w > 1000 ? 1 : 0];
  if (!p) {
    p = std::make_unique<Pair>();
    p->dx = static_cast<int>(w * 0.7) + 3;
    p->dy = 5;
    const test::Scene scene = test::MakeScene(w + p->dx + 16, h + p->dy + 16, 3, 2027);
    p->a = test::Crop<unsigned char>(scene, 8, 8, w, h);
    p->b = test::Crop<unsigned char>(scene, 8 + p->dx, 8 + p->dy, w, h, 1.1);
  }
  return *p;
}

void MotionEst(benchmark::State& state, int width, int height) {
  const Pair& p = PairOf(width, height);
  const int w = p.a.width, h = p.a.height;
  iImageBuffer buffers;
  CMotionEst est(2, 1, 0.3, 1, 1, 8, &buffers);
  int dx = 0, dy = 0;
  std::memcpy(est.allocBuffer(w, h, 3), p.a.data(), p.a.px.size());
  est.ProcNewFrame(dx, dy);
  est.setRefFrame();
  std::memcpy(est.allocBuffer(w, h, 3), p.b.data(), p.b.px.size());
  int tx = 0, ty = 0;
  for (auto _ : state) {
    if (est.ProcNewFrame(dx, dy) < 0) state.SkipWithError("ProcNewFrame failed");
    est.getTranslation(tx, ty);
    benchmark::DoNotOptimize(tx);
  }
  state.counters["error_px"] = std::hypot(tx - p.dx, ty - p.dy);
}

void MotionEstReference(benchmark::State& state, int width, int height) {
  cv::setNumThreads(1);
  const Pair& p = PairOf(width, height);
  const int w = p.a.width, h = p.a.height;
  auto grey = [&](const test::Image<unsigned char>& img) {
    cv::Mat rgb(h, w, CV_8UC3, const_cast<unsigned char*>(img.data())), g, f;
    cv::cvtColor(rgb, g, cv::COLOR_RGB2GRAY);
    g.convertTo(f, CV_32F);
    return f;
  };
  const cv::Mat a = grey(p.a), b = grey(p.b);
  cv::Point2d shift;
  for (auto _ : state) {
    shift = cv::phaseCorrelate(a, b);
    benchmark::DoNotOptimize(shift);
  }
  // The correlation is circular: b's content lies -shift away, read as the
  // offset to the right that the photo row's direction says it has.
  double dx = -shift.x, dy = -shift.y;
  if (dx < 0) dx += w;
  if (dy > h / 2.0) dy -= h;
  state.counters["error_px"] = std::hypot(dx - p.dx, dy - p.dy);
}

struct BlendBox {
  static constexpr int kW = 750, kH = 3000;
  test::Image<unsigned char> a, b;
  std::vector<unsigned char> seam;  // 2 right of the middle
};

const BlendBox& Box() {
  static std::unique_ptr<BlendBox> box;
  if (!box) {
    box = std::make_unique<BlendBox>();
    const test::Scene scene = test::MakeScene(BlendBox::kW + 40, BlendBox::kH, 3, 75);
    box->a = test::Crop<unsigned char>(scene, 0, 0, BlendBox::kW, BlendBox::kH);
    box->b = test::Crop<unsigned char>(scene, 40, 0, BlendBox::kW, BlendBox::kH, 1.15);
    box->seam.assign(static_cast<std::size_t>(BlendBox::kW) * BlendBox::kH, 1);
    for (int y = 0; y < BlendBox::kH; ++y)
      for (int x = BlendBox::kW / 2 + y % 7; x < BlendBox::kW; ++x)
        box->seam[static_cast<std::size_t>(y) * BlendBox::kW + x] = 2;
  }
  return *box;
}

void Blend(benchmark::State& state) {
  const BlendBox& box = Box();
  iImageBuffer buffers;
  CBlend blend(3, 8, &buffers, 0);
  std::vector<unsigned char> first(box.a.px), out(box.a.px.size());
  for (auto _ : state) {
    if (blend.BlendImage(first.data(), box.kW, box.kH, nullptr, nullptr, box.b.data(), box.kW,
                         box.kH, nullptr, box.kW, box.kH, box.seam.data(), out.data(), 3, 1) != 0)
      state.SkipWithError("BlendImage failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["depth"] = blend.engine8()->depth;
}

void BlendReference(benchmark::State& state) {
  cv::setNumThreads(1);
  const BlendBox& box = Box();
  cv::Mat a, b;
  cv::Mat(box.kH, box.kW, CV_8UC3, const_cast<unsigned char*>(box.a.data())).convertTo(a, CV_16SC3);
  cv::Mat(box.kH, box.kW, CV_8UC3, const_cast<unsigned char*>(box.b.data())).convertTo(b, CV_16SC3);
  cv::Mat seam(box.kH, box.kW, CV_8U, const_cast<unsigned char*>(box.seam.data()));
  const cv::Mat maskA = seam != 2, maskB = seam == 2;
  cv::Mat out, outMask;
  for (auto _ : state) {
    cv::detail::MultiBandBlender blender(false, 5);
    blender.prepare(cv::Rect(0, 0, box.kW, box.kH));
    blender.feed(a, maskA, cv::Point(0, 0));
    blender.feed(b, maskB, cv::Point(0, 0));
    blender.blend(out, outMask);
    benchmark::DoNotOptimize(out.data);
  }
}

}  // namespace

void Motion4000(benchmark::State& state) { MotionEst(state, 4000, 3000); }
void Motion4000Reference(benchmark::State& state) { MotionEstReference(state, 4000, 3000); }
void Motion640(benchmark::State& state) { MotionEst(state, 640, 480); }
void Motion640Reference(benchmark::State& state) { MotionEstReference(state, 640, 480); }

BENCHMARK(Motion4000)->Name("stitch_motion_4000x3000")->Unit(benchmark::kMillisecond);
BENCHMARK(Motion4000Reference)
    ->Name("stitch_motion_4000x3000_reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Motion640)->Name("stitch_motion_640x480")->Unit(benchmark::kMillisecond);
BENCHMARK(Motion640Reference)
    ->Name("stitch_motion_640x480_reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Blend)->Name("stitch_blend_750x3000")->Unit(benchmark::kMillisecond);
BENCHMARK(BlendReference)->Name("stitch_blend_750x3000_reference")->Unit(benchmark::kMillisecond);
