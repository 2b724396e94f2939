/*
 * Computes expected results sample by sample, keeping no state between calls, so tests may use the
 * functions in any order. The vector templates take packed, interleaved samples and return a new
 * buffer. The pyramid functions work on Plane instead: ToPlane widens an image, Depth gives the
 * number of halvings for its size, and Blend, started at level 0, recurses that far, merges the
 * coarsest planes with CrossFade or BySeam and adds the finer detail back on the way up. Rounding
 * and the order of passes are part of each result.
 */
#pragma once
// Reference loops for the mosaic engine's tests: each formula of the
// primitives, the projection, the cross-fade and the blend pyramid written
// straight, per output pixel, without the engine's shortcuts (whole-kernel
// sums with mirrored indices instead of border cases, per-pixel geometry
// instead of tables).

#include "tests/support/stitch/TileGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::stitch::test::ref {

// Chosen by size alone: two-byte types get 65535, every other type 255, so T is meant to be an
// unsigned 8-bit or 16-bit sample.
template <typename T>
constexpr int Max() {
  return sizeof(T) == 2 ? 65535 : 255;
}

// Mirror an index into 0 .. n - 1 (-1 -> 1, n -> n - 2).
inline int Mirror(int i, int n) {
  // Each end reflects once, without repeating the border sample: with n = 5, index -2 reads 2 and
  // index 6 reads 2 * 5 - 2 - 6 = 2. The reach past either end must stay below n; with n = 1 even
  // a step of one lands on -1.
  if (i < 0) i = -i;
  if (i >= n) i = 2 * n - 2 - i;
  return i;
}

// Green counts double, and the added 2 makes the division round to nearest: (10, 20, 33) gives (10
// + 40 + 33 + 2) / 4 = 21.
template <typename T>
std::vector<T> Intensity(const std::vector<T>& rgb) {
  std::vector<T> out(rgb.size() / 3);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<T>((rgb[3 * i] + 2 * rgb[3 * i + 1] + rgb[3 * i + 2] + 2) / 4);
  return out;
}

// The 5-tap filter along one direction of n samples; fewer than 4 copied.
template <typename T>
std::vector<T> LowPass(const std::vector<T>& src, int w, int h) {
  // The weights sum to 16 and the division truncates. At x = 0 the row 10, 20, 30, 40 mirrors to 6
  // * 10 + 8 * 20 + 2 * 30 = 280, which gives 17.
  static const int k[5] = {1, 4, 6, 4, 1};
  std::vector<T> mid(src.size()), out(src.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Width and height are tested separately, so an image 3 wide and 10 high is still filtered
      // vertically.
      if (w < 4) {
        mid[y * w + x] = src[y * w + x];
        continue;
      }
      int s = 0;
      for (int t = -2; t <= 2; ++t) s += k[t + 2] * src[y * w + Mirror(x + t, w)];
      mid[y * w + x] = static_cast<T>(s / 16);
    }
  // This pass reads values already truncated to T, so swapping the passes or keeping fractions
  // between them could change the result.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (h < 4) {
        out[y * w + x] = mid[y * w + x];
        continue;
      }
      int s = 0;
      for (int t = -2; t <= 2; ++t) s += k[t + 2] * mid[Mirror(y + t, h) * w + x];
      out[y * w + x] = static_cast<T>(s / 16);
    }
  return out;
}

// Doubles both sides: even places copy, odd places take the rounded mean with the next sample, and
// the last odd place repeats the border. A row 10, 13 becomes 10, 12, 13, 13.
template <typename T>
std::vector<T> Up2(const std::vector<T>& s, int w, int h, int ch) {
  auto across = [&](int y, int X, int c) -> int {
    const int x = X / 2;
    if (X % 2 == 0 || x >= w - 1) return s[(y * w + x) * ch + c];
    return (s[(y * w + x) * ch + c] + s[(y * w + x + 1) * ch + c] + 1) / 2;
  };
  std::vector<T> out(s.size() * 4);
  for (int Y = 0; Y < 2 * h; ++Y)
    for (int X = 0; X < 2 * w; ++X)
      for (int c = 0; c < ch; ++c) {
        const int y = Y / 2;
        // Places odd in both directions round twice: rows 0, 1 and 0, 0 give 1 and 0 across, then
        // (1 + 0 + 1) / 2 = 1, although the mean of the four is 0.25.
        const int v = (Y % 2 == 0 || y >= h - 1) ? across(y, X, c)
                                                 : (across(y, X, c) + across(y + 1, X, c) + 1) / 2;
        out[(static_cast<std::size_t>(Y) * 2 * w + X) * ch + c] = static_cast<T>(v);
      }
  return out;
}

template <typename T>
std::vector<T> Down2(const std::vector<T>& s, int w, int h, int ch) {
  // An odd side loses its last column or row: a width of 5 gives 2 output columns and column 4 is
  // never read.
  const int hw = w / 2, hh = h / 2;
  std::vector<T> out(static_cast<std::size_t>(hw) * hh * ch);
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < hw; ++x)
      for (int c = 0; c < ch; ++c) {
        auto at = [&](int xx, int yy) {
          return s[(static_cast<std::size_t>(yy) * w + xx) * ch + c];
        };
        out[(static_cast<std::size_t>(y) * hw + x) * ch + c] =
            static_cast<T>((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                            at(2 * x + 1, 2 * y + 1) + 2) /
                           4);
      }
  return out;
}

// The cylinder projection, every pixel computed on its own.
template <typename T>
std::vector<T> Cylinder(const std::vector<T>& src, int w, int h, int ch, int& ow, int& oh) {
  const double f = std::max(w, h);
  const int cx = w / 2, cy = h / 2;
  // The output size comes from projecting the source edge forward. The height is measured at the
  // side edge, where the cylinder shortens columns most. A 160 x 120 source has f = 160, xmax = 73
  // and ymax = 53, hence 146 x 106.
  const int xmax = static_cast<int>(f * std::atan((cx - 1) / f) + 0.5);
  const int ymax = static_cast<int>(f * (cy - 1) / std::sqrt(f * f + double(cx) * cx) + 0.5);
  ow = 2 * xmax;
  oh = 2 * ymax;
  std::vector<T> out(static_cast<std::size_t>(ow) * oh * ch);
  std::size_t k = 0;
  for (int yy = -ymax; yy < ymax; ++yy)
    for (int xx = -xmax; xx < xmax; ++xx) {
      // Runs the projection backwards, from output pixel to nearest source pixel, so no output
      // place is left unfilled. A source position outside the image gives the maximum in every
      // channel.
      const double t = std::tan(xx / f);
      const int sx = static_cast<int>(f * t + cx + 0.5);
      const int sy = static_cast<int>((yy / f) * std::sqrt((f * t) * (f * t) + f * f) + cy + 0.5);
      const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
      for (int c = 0; c < ch; ++c)
        out[k++] = inside ? src[(static_cast<std::size_t>(sy) * w + sx) * ch + c]
                          : static_cast<T>(Max<T>());
    }
  return out;
}

// One plane of a blend pyramid level, as ints, with its size.
struct Plane {
  // Samples are interleaved; the signed, wide type lets sums and differences go beyond the range
  // of T before they are clamped.
  int w = 0, h = 0, ch = 1;
  std::vector<long> v;
  long& at(int x, int y, int c) { return v[(static_cast<std::size_t>(y) * w + x) * ch + c]; }
  long at(int x, int y, int c) const { return v[(static_cast<std::size_t>(y) * w + x) * ch + c]; }
};

inline Plane MakePlane(int w, int h, int ch) {
  Plane p;
  p.w = w;
  p.h = h;
  p.ch = ch;
  p.v.assign(static_cast<std::size_t>(w) * h * ch, 0);
  return p;
}

// [1 2 1]/4 at the even places, rows then columns, mirrored borders.
inline Plane FilterDown(const Plane& s) {
  // Sides halve rounding up, so 9 gives 5 places, 0 to 8 in steps of 2, and the last one mirrors
  // its missing neighbour 9 to 7.
  const int hw = (s.w + 1) / 2, hh = (s.h + 1) / 2;
  Plane mid = MakePlane(hw, s.h, s.ch), out = MakePlane(hw, hh, s.ch);
  for (int y = 0; y < s.h; ++y)
    for (int i = 0; i < hw; ++i)
      for (int c = 0; c < s.ch; ++c)
        mid.at(i, y, c) = (s.at(Mirror(2 * i - 1, s.w), y, c) + 2 * s.at(2 * i, y, c) +
                           s.at(Mirror(2 * i + 1, s.w), y, c) + 2) >>
                          2;
  for (int i = 0; i < hh; ++i)
    for (int x = 0; x < hw; ++x)
      for (int c = 0; c < s.ch; ++c)
        out.at(x, i, c) = (mid.at(x, Mirror(2 * i - 1, s.h), c) + 2 * mid.at(x, 2 * i, c) +
                           mid.at(x, Mirror(2 * i + 1, s.h), c) + 2) >>
                          2;
  return out;
}

// The upsampling of one index: even places copy, odd places the truncated
// mean of the two neighbours (the last one repeated past the end).
inline long UpOf(long a, long b, int X) { return X % 2 == 0 ? a : (a + b) >> 1; }

// The caller names the target height because 9 and 10 both halve to 5. A column 10, 13 brought to
// height 4 becomes 10, 11, 13, 13.
inline Plane UpColumns(const Plane& s, int h) {
  Plane out = MakePlane(s.w, h, s.ch);
  for (int Y = 0; Y < h; ++Y)
    for (int x = 0; x < s.w; ++x)
      for (int c = 0; c < s.ch; ++c)
        out.at(x, Y, c) = UpOf(s.at(x, Y / 2, c), s.at(x, std::min(Y / 2 + 1, s.h - 1), c), Y);
  return out;
}
inline Plane UpRows(const Plane& s, int w) {
  Plane out = MakePlane(w, s.h, s.ch);
  for (int y = 0; y < s.h; ++y)
    for (int X = 0; X < w; ++X)
      for (int c = 0; c < s.ch; ++c)
        out.at(X, y, c) = UpOf(s.at(X / 2, y, c), s.at(std::min(X / 2 + 1, s.w - 1), y, c), X);
  return out;
}

inline long ClampTo(long v, int maximum) { return v < 0 ? 0 : (v > maximum ? maximum : v); }

// The cross-fade of blend direction mode.
template <typename T>
Plane CrossFade(const Plane& a, const Plane& b, int mode) {
  Plane out = MakePlane(a.w, a.h, a.ch);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      // wgt is the share of a. Mode 1 fades from a at the left to b at the right, mode 2 the
      // reverse; 3 and 4 do the same from top to bottom. With width 5 mode 1 gives 1, 0.75, 0.5,
      // 0.25, 0. Other modes, or a side of 1 that would divide by zero, keep the even mix.
      float wgt = 0.5f;
      if ((mode == 1 || mode == 2) && a.w > 1)
        wgt = mode == 1 ? float(a.w - 1 - x) / float(a.w - 1) : float(x) / float(a.w - 1);
      if ((mode == 3 || mode == 4) && a.h > 1)
        wgt = mode == 3 ? float(a.h - 1 - y) / float(a.h - 1) : float(y) / float(a.h - 1);
      for (int c = 0; c < a.ch; ++c)
        out.at(x, y, c) = static_cast<long>(wgt * float(a.at(x, y, c)) +
                                            (1.0f - wgt) * float(b.at(x, y, c)) + 0.5f);
    }
  return out;
}

// Only the seam value 2 selects b; any other value keeps a. The map holds one byte per pixel,
// without row padding.
inline Plane BySeam(const Plane& a, const Plane& b, const std::vector<unsigned char>& seam) {
  Plane out = a;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (seam[static_cast<std::size_t>(y) * a.w + x] == 2)
        for (int c = 0; c < a.ch; ++c) out.at(x, y, c) = b.at(x, y, c);
  return out;
}

// The blend pyramid: level `level` of `depth`, on packed boxes.
template <typename T>
Plane Blend(const Plane& a, const Plane& b, const std::vector<unsigned char>& seam, int mode,
            int level, int depth) {
  // The direction matters only at the coarsest level; on finer levels the seam picks whose detail
  // is kept, even in modes 1 to 4.
  const bool directed = mode >= 1 && mode <= 4;
  if (level == depth) return directed ? CrossFade<T>(a, b, mode) : BySeam(a, b, seam);
  const Plane ha = FilterDown(a), hb = FilterDown(b);
  // The seam is subsampled, not filtered, because its bytes are labels and a mean of two labels
  // would have no meaning.
  std::vector<unsigned char> hm(static_cast<std::size_t>(ha.w) * ha.h);
  for (int y = 0; y < ha.h; ++y)
    for (int x = 0; x < ha.w; ++x)
      hm[static_cast<std::size_t>(y) * ha.w + x] = seam[(2 * y) * a.w + 2 * x];
  const Plane o = Blend<T>(ha, hb, hm, mode, level + 1, depth);
  const Plane ua = UpRows(UpColumns(ha, a.h), a.w), ub = UpRows(UpColumns(hb, a.h), a.w);
  // Detail is stored around mid-range, 128 for 8 bits, and clamped. A sample 200 over an upsampled
  // 60 would need 268, is held at 255, and returns as 255 - 128 + 60 = 187.
  const long offset = (Max<T>() + 1) / 2;
  Plane out = MakePlane(a.w, a.h, a.ch);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const bool second = seam[static_cast<std::size_t>(y) * a.w + x] == 2;
      for (int c = 0; c < a.ch; ++c)
        out.at(x, y, c) = ClampTo(
            offset + (second ? b.at(x, y, c) - ub.at(x, y, c) : a.at(x, y, c) - ua.at(x, y, c)),
            Max<T>());
    }
  // Here rows go first, while ua and ub do columns first. Truncation makes the order visible: for
  // 1, 1 over 2, 0 the middle is 1 this way and 0 the other.
  const Plane uo = UpColumns(UpRows(o, a.w), a.h);
  for (std::size_t i = 0; i < out.v.size(); ++i)
    out.v[i] = ClampTo(out.v[i] - offset + uo.v[i], Max<T>());
  return out;
}

template <typename T>
Plane ToPlane(const Image<T>& img) {
  Plane p = MakePlane(img.width, img.height, img.channels);
  for (std::size_t i = 0; i < img.px.size(); ++i) p.v[i] = img.px[i];
  return p;
}

// The pyramid depth of a box.
inline int Depth(int w, int h) {
  int d = 0;
  // Halves with the same rounding as FilterDown until the shorter side is 8 or less, at most five
  // times: 120, 60, 30, 15, 8 gives depth 4. A halved side is thus never below 5, which keeps
  // Mirror within its reach.
  for (int n = std::min(w, h); n > 8 && d <= 4; n = (n + 1) / 2) ++d;
  return d;
}

// Mean of a box of an image (grey samples, or (R + 2G + B) / 4).
template <typename T>
double BoxMean(const Image<T>& img, int x0, int y0, int w, int h) {
  double sum = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      // The box must lie inside the image and not be empty. Unlike Intensity, the colour mix is
      // not rounded per pixel.
      const T* p = img.px.data() + (static_cast<std::size_t>(y) * img.width + x) * img.channels;
      sum += img.channels == 1 ? p[0] : (p[0] + 2.0 * p[1] + p[2]) / 4.0;
    }
  return sum / (static_cast<double>(w) * h);
}

}  // namespace orv::stitch::test::ref
