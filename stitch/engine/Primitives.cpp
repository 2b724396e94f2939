#include "stitch/engine/Primitives.h"

#include "stitch/engine/EngineTypes.h"

#include <algorithm>
#include <cstring>

namespace orv::stitch {

template <typename T>
void getIntensityDataRGB(const T* rgb, T* out, unsigned long n) {
  for (unsigned long i = 0; i < n; ++i, rgb += 3)
    out[i] = static_cast<T>((rgb[0] + 2 * rgb[1] + rgb[2] + 2) >> 2);
}

template <typename T>
void getIntensityDataRGBBound(const T* rgb, T* out, int stride, int /*height*/, const int* rect) {
  const long n = rect[kBoxRight] - rect[kBoxLeft] + 1;
  for (int y = rect[kBoxTop]; y <= rect[kBoxBottom]; ++y, out += n)
    getIntensityDataRGB(rgb + (static_cast<long>(y) * stride + rect[kBoxLeft]) * 3, out,
                        static_cast<unsigned long>(n));
}

template <typename T>
void getBound(const T* img, T* out, int stride, int /*height*/, const int* rect, int channels) {
  const long n = static_cast<long>(rect[kBoxRight] - rect[kBoxLeft] + 1) * channels;
  for (int y = rect[kBoxTop]; y <= rect[kBoxBottom]; ++y, out += n)
    std::memcpy(out, img + (static_cast<long>(y) * stride + rect[kBoxLeft]) * channels,
                static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
void FillBlankBlock(T* img, int stride, int channels, int y0, int y1, int x0, int x1,
                    const T* value) {
  for (int y = y0; y <= y1; ++y) {
    T* p = img + (static_cast<long>(y) * stride + x0) * channels;
    for (int x = x0; x <= x1; ++x)
      for (int c = 0; c < channels; ++c) *p++ = value[c];
  }
}

template <typename T>
void FillBlanks(const int* a, const int* b, const int* m, T* img, int stride, int /*height*/,
                int channels, const T* value) {
  enum { L = kBoxLeft, R = kBoxRight, Tp = kBoxTop, B = kBoxBottom };
  auto fill = [&](int y0, int y1, int x0, int x1) {
    FillBlankBlock(img, stride, channels, y0, y1, x0, x1, value);
  };
  if (m[L] < a[L] && m[Tp] < b[Tp])
    fill(m[Tp], b[Tp] - 1, m[L], a[L] - 1);
  else if (m[L] < b[L] && m[Tp] < a[Tp])
    fill(m[Tp], a[Tp] - 1, m[L], b[L] - 1);
  if (a[R] < m[R] && m[Tp] < b[Tp])
    fill(m[Tp], b[Tp] - 1, a[R] + 1, m[R]);
  else if (b[R] < m[R] && m[Tp] < a[Tp])
    fill(m[Tp], a[Tp] - 1, b[R] + 1, m[R]);
  if (m[L] < a[L] && b[B] < m[B])
    fill(b[B] + 1, m[B], m[L], a[L] - 1);
  else if (m[L] < b[L] && a[B] < m[B])
    fill(a[B] + 1, m[B], m[L], b[L] - 1);
  if (a[R] < m[R] && b[B] < m[B])
    fill(b[B] + 1, m[B], a[R] + 1, m[R]);
  else if (b[R] < m[R] && a[B] < m[B])
    fill(a[B] + 1, m[B], b[R] + 1, m[R]);
}

namespace {

// One line of n samples, step apart, through the mirrored 5-tap kernel.
template <typename T>
void Filter5Line(const T* s, long step, int n, T* d) {
  if (n < 4) {
    for (int i = 0; i < n; ++i) d[i * step] = s[i * step];
    return;
  }
  auto at = [&](int i) { return static_cast<unsigned>(s[i * step]); };
  d[0] = static_cast<T>((6 * at(0) + 8 * at(1) + 2 * at(2)) >> 4);
  d[step] = static_cast<T>((4 * at(0) + 7 * at(1) + 4 * at(2) + at(3)) >> 4);
  for (int i = 2; i < n - 2; ++i)
    d[i * step] =
        static_cast<T>((at(i - 2) + 4 * at(i - 1) + 6 * at(i) + 4 * at(i + 1) + at(i + 2)) >> 4);
  d[(n - 2) * step] =
      static_cast<T>((at(n - 4) + 4 * at(n - 3) + 7 * at(n - 2) + 4 * at(n - 1)) >> 4);
  d[(n - 1) * step] = static_cast<T>((2 * at(n - 3) + 8 * at(n - 2) + 6 * at(n - 1)) >> 4);
}

}  // namespace

template <typename T>
int LowPassFilter5tap(const T* src, int w, int h, T* dst, iImageBuffer* buffers) {
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  T* tmp = static_cast<T*>(buffers->mosaic_new(n * sizeof(T)));
  if (tmp == nullptr) return kStitchNoMemory;
  for (int y = 0; y < h; ++y)
    Filter5Line(src + static_cast<long>(y) * w, 1, w, tmp + static_cast<long>(y) * w);
  for (int x = 0; x < w; ++x) Filter5Line(tmp + x, w, h, dst + x);
  buffers->mosaic_delete(tmp);
  return kStitchOK;
}

template <typename T>
void UpSample2X(const T* src, int w, int h, T* dst, int channels) {
  if (w <= 0 || h <= 0) return;
  const long ow = 2L * w * channels;  // output row in samples
  for (int y = 0; y < h; ++y) {
    const T* s = src + static_cast<long>(y) * w * channels;
    T* d = dst + 2L * y * ow;
    for (int x = 0; x < w - 1; ++x)
      for (int c = 0; c < channels; ++c) {
        const unsigned a = s[x * channels + c], b = s[(x + 1) * channels + c];
        d[2L * x * channels + c] = static_cast<T>(a);
        d[(2L * x + 1) * channels + c] = static_cast<T>((a + b + 1) >> 1);
      }
    for (int c = 0; c < channels; ++c) {
      const T last = s[static_cast<long>(w - 1) * channels + c];
      d[2L * (w - 1) * channels + c] = last;
      d[(2L * (w - 1) + 1) * channels + c] = last;
    }
  }
  for (int y = 0; y < h - 1; ++y) {
    const T* up = dst + 2L * y * ow;
    const T* down = up + 2 * ow;
    T* d = dst + (2L * y + 1) * ow;
    for (long i = 0; i < ow; ++i)
      d[i] = static_cast<T>((static_cast<unsigned>(up[i]) + down[i] + 1) >> 1);
  }
  std::memcpy(dst + (2L * h - 1) * ow, dst + (2L * h - 2) * ow,
              static_cast<std::size_t>(ow) * sizeof(T));
}

template <typename T>
int UpSample4X(const T* src, int w, int h, T* dst, int channels, iImageBuffer* buffers) {
  const std::size_t n = 4 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                        static_cast<std::size_t>(channels);
  T* tmp = static_cast<T*>(buffers->mosaic_new(n * sizeof(T)));
  if (tmp == nullptr) return kStitchNoMemory;
  UpSample2X(src, w, h, tmp, channels);
  UpSample2X(tmp, 2 * w, 2 * h, dst, channels);
  buffers->mosaic_delete(tmp);
  return kStitchOK;
}

template <typename T>
void DownSample2X(const T* src, int w, int h, T* dst, int channels) {
  const int hw = w / 2, hh = h / 2;
  const long row = static_cast<long>(w) * channels;
  for (int y = 0; y < hh; ++y) {
    const T* a = src + 2L * y * row;
    const T* b = a + row;
    T* d = dst + static_cast<long>(y) * hw * channels;
    for (int x = 0; x < hw; ++x)
      for (int c = 0; c < channels; ++c) {
        const long i = 2L * x * channels + c;
        d[static_cast<long>(x) * channels + c] = static_cast<T>(
            (static_cast<unsigned>(a[i]) + a[i + channels] + b[i] + b[i + channels] + 2) >> 2);
      }
  }
}

template <typename T>
int DownSample4X(const T* src, int w, int h, T* dst, int channels, iImageBuffer* buffers) {
  const int hw = w / 2, hh = h / 2;
  const std::size_t n = static_cast<std::size_t>(hw) * static_cast<std::size_t>(hh) *
                        static_cast<std::size_t>(channels);
  T* tmp = static_cast<T*>(buffers->mosaic_new(n * sizeof(T)));
  if (tmp == nullptr) return kStitchNoMemory;
  DownSample2X(src, w, h, tmp, channels);
  DownSample2X(tmp, hw, hh, dst, channels);
  buffers->mosaic_delete(tmp);
  return kStitchOK;
}

template <typename T>
int fixbmpdata(T* img, int w, int h, int channels, int direction) {
  if (channels != 1 && channels != 3) return kStitchBadChannels;
  const long packed = static_cast<long>(w) * channels;
  const long padded = (packed + 3) / 4 * 4;
  if (packed == padded) return kStitchOK;
  if (direction == 1) {
    for (long y = 1; y < h; ++y)
      std::memmove(img + y * packed, img + y * padded,
                   static_cast<std::size_t>(packed) * sizeof(T));
  } else {
    for (long y = h - 1; y >= 1; --y)
      for (long i = packed - 1; i >= 0; --i) img[y * padded + i] = img[y * packed + i];
  }
  return kStitchOK;
}

void OverlapAlong(int d, int n1, int n2, int& start1, int& start2, int& length) {
  if (d > 0) {
    start1 = d;
    start2 = 0;
    length = std::min(n1 - d, n2);
  } else {
    start1 = 0;
    start2 = -d;
    length = std::min(n2 + d, n1);
  }
}

void UnionBox(const int* a, const int* b, int* out) {
  const int u[4] = {std::min(a[kBoxLeft], b[kBoxLeft]), std::max(a[kBoxRight], b[kBoxRight]),
                    std::min(a[kBoxTop], b[kBoxTop]), std::max(a[kBoxBottom], b[kBoxBottom])};
  std::memcpy(out, u, sizeof u);
}

void NextBounds(int* accumulated, int* bound, int* all, int ox, int oy, int w, int h, int mw,
                int mh) {
  if (accumulated[kBoxBottom] == 0) std::memcpy(accumulated, bound, 4 * sizeof(int));
  bound[kBoxLeft] = std::max(ox, 0);
  bound[kBoxRight] = std::min(mw - 1, w + ox - 1);
  bound[kBoxTop] = std::max(oy, 0);
  bound[kBoxBottom] = std::min(mh - 1, h + oy - 1);
  UnionBox(accumulated, bound, all);
}

#define ORV_STITCH_PRIMITIVES(T)                                                                \
  template void getIntensityDataRGB<T>(const T*, T*, unsigned long);                            \
  template void getIntensityDataRGBBound<T>(const T*, T*, int, int, const int*);                \
  template void getBound<T>(const T*, T*, int, int, const int*, int);                           \
  template void FillBlankBlock<T>(T*, int, int, int, int, int, int, const T*);                  \
  template void FillBlanks<T>(const int*, const int*, const int*, T*, int, int, int, const T*); \
  template int LowPassFilter5tap<T>(const T*, int, int, T*, iImageBuffer*);                     \
  template void UpSample2X<T>(const T*, int, int, T*, int);                                     \
  template int UpSample4X<T>(const T*, int, int, T*, int, iImageBuffer*);                       \
  template void DownSample2X<T>(const T*, int, int, T*, int);                                   \
  template int DownSample4X<T>(const T*, int, int, T*, int, iImageBuffer*);                     \
  template int fixbmpdata<T>(T*, int, int, int, int);
ORV_STITCH_PRIMITIVES(unsigned char)
ORV_STITCH_PRIMITIVES(unsigned short)
#undef ORV_STITCH_PRIMITIVES

}  // namespace orv::stitch
