/*
 * Maps a flat frame onto a cylinder by walking the output pixels and fetching the source pixel for
 * each. GeometryOf fixes the focal length, centre and half sizes for both the projection and
 * ProjectedSize, so a caller can learn beforehand the size cylinderwarp will set. Cylinder works
 * out once what depends on the column alone and reuses it on each row.
 */
#include "stitch/engine/Warp.h"

#include "stitch/engine/EngineTypes.h"

#include <cmath>
#include <vector>

namespace orv::stitch {
namespace {

// The projection's rounding: add 0.5, truncate toward zero.
int RoundHalfUp(double v) { return static_cast<int>(v + 0.5); }

struct Geometry {
  double f;
  int cx, cy, xmax, ymax;
};

// A 640 x 480 frame has f 640 and centre (320, 240), which gives xmax 296 and ymax 214, so 592 x
// 428 output pixels. A side of 1 to 3 pixels projects to 0.
Geometry GeometryOf(int w, int h) {
  Geometry g;
  g.f = static_cast<double>(w > h ? w : h);
  g.cx = w / 2;
  g.cy = h / 2;
  g.xmax = RoundHalfUp(g.f * std::atan((g.cx - 1) / g.f));
  g.ymax = RoundHalfUp(g.f * (g.cy - 1) / std::sqrt(g.f * g.f + static_cast<double>(g.cx) * g.cx));
  return g;
}

template <typename T>
void Cylinder(const T* src, int& w, int& h, T* dst, int channels) {
  const Geometry g = GeometryOf(w, h);
  const T white = static_cast<T>(kSampleMax<T>);
  // Per column: the source column and the row scale sqrt((f t)^2 + f^2) / f.
  std::vector<int> sxOf(static_cast<std::size_t>(2 * g.xmax > 0 ? 2 * g.xmax : 0));
  std::vector<double> scaleOf(sxOf.size());
  for (int xx = -g.xmax; xx < g.xmax; ++xx) {
    const double t = std::tan(xx / g.f);
    const double ft = g.f * t;
    sxOf[static_cast<std::size_t>(xx + g.xmax)] = RoundHalfUp(ft + g.cx);
    // The root is stored undivided, as v below already carries the division by f.
    scaleOf[static_cast<std::size_t>(xx + g.xmax)] = std::sqrt(ft * ft + g.f * g.f);
  }
  T* d = dst;
  for (int yy = -g.ymax; yy < g.ymax; ++yy) {
    const double v = yy / g.f;
    for (int xx = -g.xmax; xx < g.xmax; ++xx) {
      const std::size_t k = static_cast<std::size_t>(xx + g.xmax);
      const int sx = sxOf[k];
      const int sy = RoundHalfUp(v * scaleOf[k] + g.cy);
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
        const T* s = src + (static_cast<long>(sy) * w + sx) * channels;
        for (int c = 0; c < channels; ++c) *d++ = s[c];
      } else {
        for (int c = 0; c < channels; ++c) *d++ = white;
      }
    }
  }
  // The size is replaced only now, since the loops above check against the source size.
  w = 2 * g.xmax;
  h = 2 * g.ymax;
}

}  // namespace

void CWarp::ProjectedSize(int w, int h, int& outW, int& outH) {
  const Geometry g = GeometryOf(w, h);
  outW = 2 * g.xmax;
  outH = 2 * g.ymax;
}

void CWarp::cylinderwarp(const unsigned char* src, int& w, int& h, unsigned char* dst,
                         int channels) {
  Cylinder(src, w, h, dst, channels);
}
void CWarp::cylinderwarp(const unsigned short* src, int& w, int& h, unsigned short* dst,
                         int channels) {
  Cylinder(src, w, h, dst, channels);
}

}  // namespace orv::stitch
