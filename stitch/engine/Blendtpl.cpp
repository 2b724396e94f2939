/*
 * Joins two overlapping images along a seam by a Laplacian pyramid. BlendImage fixes the depth and
 * fills holes in the first image, then Blend halves both images and the seam mask, calls itself on
 * the halves down to that depth, and joins the coarsest level directly. On the way back
 * GetLaplacian writes the detail of each level into the output and Reconstruct adds the blended
 * coarser level to it. The depth is kept in the object, so one object can run only one blend at a
 * time. Scratch blocks go back to the buffers object on failure too.
 */
#include "stitch/engine/Blendtpl.h"

#include "stitch/engine/EngineTypes.h"

#include <cstring>

namespace orv::stitch {
namespace {

// The offset of box pixel (x, y): through rect in an image of the given
// stride, or packed with the box width.
inline long At(const int* rect, int stride, int boxW, int x, int y, int channels) {
  // Without a rectangle the image is the packed box itself and `stride` is ignored. With top 5,
  // left 10, stride 100 and 3 channels, box pixel (2, 1) lies at (6 * 100 + 12) * 3 = 1836.
  if (rect == nullptr) return (static_cast<long>(y) * boxW + x) * channels;
  return ((static_cast<long>(y) + rect[kBoxTop]) * stride + x + rect[kBoxLeft]) * channels;
}

// [1 2 1]/4 at the even pixels of a row of n >= 2 pixels, mirrored borders
// (pixel -1 is pixel 1, pixel n is pixel n - 2), per channel.
template <typename T>
void FilterDownRow(const T* s, int n, T* d, int channels) {
  const int m = (n + 1) / 2;
  for (int i = 0; i < m; ++i) {
    // At i = 0 pixel 1 stands in for pixel -1. For n = 5 the last output, i = 2, has no pixel 5
    // and takes pixel 3 twice.
    const int l = i == 0 ? 1 : 2 * i - 1, r = 2 * i + 1 < n ? 2 * i + 1 : 2 * i - 1;
    const T* pl = s + l * channels;
    const T* pc = s + 2 * i * channels;
    const T* pr = s + r * channels;
    T* o = d + i * channels;
    for (int c = 0; c < channels; ++c)
      o[c] = static_cast<T>((static_cast<unsigned>(pl[c]) + 2u * pc[c] + pr[c] + 2) >> 2);
  }
}

// The same down the columns, row by row: output row i from the rows 2i - 1,
// 2i and 2i + 1 of `rows` rows of `step` samples.
template <typename T>
void FilterDownColumns(const T* s, long step, int rows, T* d) {
  const int m = (rows + 1) / 2;
  for (int i = 0; i < m; ++i) {
    const int l = i == 0 ? 1 : 2 * i - 1, r = 2 * i + 1 < rows ? 2 * i + 1 : 2 * i - 1;
    const T* pl = s + l * step;
    const T* pc = s + 2L * i * step;
    const T* pr = s + r * step;
    T* o = d + i * step;
    for (long k = 0; k < step; ++k)
      o[k] = static_cast<T>((static_cast<unsigned>(pl[k]) + 2u * pc[k] + pr[k] + 2) >> 2);
  }
}

// The upsampling of ceil(n / 2) pixels to n: inputs at the even places, the
// truncated mean of two neighbours at the odd ones, the last input repeated
// at an even end. Per channel.
template <typename T>
void FilterUpRow(const T* s, int n, T* d, int channels) {
  const int m = (n + 1) / 2;
  for (int i = 0; i < m; ++i) {
    const T* a = s + i * channels;
    // The last input has no right neighbour and stands in for it. Five pixels from 10, 20, 31
    // become 10, 15, 20, 25, 31; four from 10, 20 become 10, 15, 20, 20.
    const T* b = i + 1 < m ? a + channels : a;
    T* e = d + 2L * i * channels;
    for (int c = 0; c < channels; ++c) e[c] = a[c];
    if (2 * i + 1 < n)
      for (int c = 0; c < channels; ++c)
        e[channels + c] = static_cast<T>((static_cast<unsigned>(a[c]) + b[c]) >> 1);
  }
}

// The input rows behind output row y of an upsampling to `rows` rows: one
// row (b null) at even places and at the end, else two.
template <typename T>
void UpRowsOf(const T* s, long step, int rows, int y, const T*& a, const T*& b) {
  a = s + static_cast<long>(y / 2) * step;
  // With 4 rows, y = 3 is odd but its second row would be input row 2, which isn't there, so the
  // last row is repeated instead.
  b = (y % 2 == 0 || y == rows - 1) ? nullptr : a + step;
}

}  // namespace

template <typename T>
CBlendtpl<T>::CBlendtpl(int initKind, int bitsPerSample, iImageBuffer* buffers_, int extra_)
    : maximum(SampleMaximum(bitsPerSample)),
      buffers(buffers_),
      extra(extra_),
      background(static_cast<const T*>(buffers_->get_initvalue(initKind, bitsPerSample))) {}

template <typename T>
int CBlendtpl<T>::DepthOf(int w, int h) const {
  int d = 0;
  // Counts the halvings that bring the shorter side to 8 or less, and stops at 5. A side of 100
  // goes 50, 25, 13, 7, so the depth is 4.
  for (int n = w < h ? w : h; n > 8 && d <= 4; n = (n + 1) / 2) ++d;
  return multiBand == 0 ? 0 : d;
}

template <typename T>
int CBlendtpl<T>::BlendImage(T* img1, int w1, int h1, const int* rect1, unsigned char* holeMask,
                             const T* img2, int w2, int h2, const int* rect2, int w, int h,
                             const unsigned char* seam, T* out, int channels, int mode) {
  depth = DepthOf(w, h);
  const bool directed = mode >= 1 && mode <= 4;
  if (directed && depth >= 1) {
    // Holes are filled before the pyramid is built, because its filters would otherwise mix their
    // content into the pixels around them. Both img1 and holeMask are changed by it.
    if (holeMask != nullptr) {
      const int r = Remove0mask(img1, w1, h1, rect1, w, h, channels, holeMask);
      if (r < 0) return r;
    }
    const int r =
        Blend(img1, w1, h1, rect1, img2, w2, h2, rect2, w, h, seam, out, channels, mode, 0);
    if (r < 0) return r;
    // Pixels with seam 0 have picked up colour from the blend by now, so they are set back to the
    // background.
    if (holeMask != nullptr && background != nullptr) {
      const long n = static_cast<long>(w) * h;
      for (long i = 0; i < n; ++i)
        if (seam[i] == 0) std::memcpy(out + i * channels, background, sizeof(T) * channels);
    }
    return kStitchOK;
  }
  // Reached at depth 0, when the box is too small or multiBand is off, or when the mode names no
  // direction. holeMask isn't used on this path.
  if (directed && crossFade != 0)
    AlphaBlending(img1, w1, h1, rect1, img2, w2, h2, rect2, w, h, seam, out, channels, mode);
  else
    FillSamples(img1, w1, h1, rect1, img2, w2, h2, rect2, w, h, seam, out, channels);
  return kStitchOK;
}

template <typename T>
void CBlendtpl<T>::AlphaBlending(const T* img1, int w1, int /*h1*/, const int* rect1, const T* img2,
                                 int w2, int /*h2*/, const int* rect2, int w, int h,
                                 const unsigned char* /*seam*/, T* out, int channels, int mode) {
  const float spanX = static_cast<float>(w - 1), spanY = static_cast<float>(h - 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float a = 0.5f;  // a one-pixel ramp weighs both images alike
      // `a` is the weight of img1: it falls to the right in mode 1, rises to the right in 2, falls
      // downwards in 3 and rises downwards otherwise. In mode 1 with w = 5, column 1 gets 3/4.
      switch (mode) {
        case 1:
          if (w > 1) a = static_cast<float>(w - 1 - x) / spanX;
          break;
        case 2:
          if (w > 1) a = static_cast<float>(x) / spanX;
          break;
        case 3:
          if (h > 1) a = static_cast<float>(h - 1 - y) / spanY;
          break;
        default:
          if (h > 1) a = static_cast<float>(y) / spanY;
          break;
      }
      const T* p1 = img1 + At(rect1, w1, w, x, y, channels);
      const T* p2 = img2 + At(rect2, w2, w, x, y, channels);
      T* o = out + (static_cast<long>(y) * w + x) * channels;
      for (int c = 0; c < channels; ++c)
        o[c] = static_cast<T>(static_cast<int>(a * static_cast<float>(p1[c]) +
                                               (1.0f - a) * static_cast<float>(p2[c]) + 0.5f));
    }
}

template <typename T>
void CBlendtpl<T>::FillSamples(const T* img1, int w1, int /*h1*/, const int* rect1, const T* img2,
                               int w2, int /*h2*/, const int* rect2, int w, int h,
                               const unsigned char* seam, T* out, int channels) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Just 2 selects img2; any other label, 0 included, reads img1.
      const T* p = seam[static_cast<long>(y) * w + x] == 2
                       ? img2 + At(rect2, w2, w, x, y, channels)
                       : img1 + At(rect1, w1, w, x, y, channels);
      std::memcpy(out + (static_cast<long>(y) * w + x) * channels, p, sizeof(T) * channels);
    }
}

// Fills each hole pixel (mask 0) of img1 from a filled neighbour and marks it 255, so the fill
// grows inwards from the edge of the known area. A failed allocation returns before the image or
// the mask is touched.
template <typename T>
int CBlendtpl<T>::Remove0mask(T* img1, int w1, int /*h1*/, const int* rect1, int w, int h,
                              int channels, unsigned char* hole) {
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  int* list = static_cast<int*>(buffers->mosaic_new(n * sizeof(int)));
  if (list == nullptr) return kStitchNoMemory;
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (hole[i] == 0) list[count++] = static_cast<int>(i);
  // Below, above, right, left.
  static constexpr int kDx[4] = {0, 0, 1, -1};
  static constexpr int kDy[4] = {1, -1, 0, 0};
  bool filled = true;
  // A round in which no pixel was filled ends the loop; without that test a mask with no filled
  // pixel would run for ever.
  while (count != 0 && filled) {
    filled = false;
    for (int s = 0; s < 4; ++s) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k < count; ++k) {
        const int idx = list[k];
        const int x = idx % w, y = idx / w;
        const int nx = x + kDx[s], ny = y + kDy[s];
        if (nx >= 0 && nx < w && ny >= 0 && ny < h) {
          const unsigned char m = hole[static_cast<long>(ny) * w + nx];
          if (m == 1 || m == 255) {
            // Marking the pixel at once lets the next one in the same sweep copy from it. In a
            // single row with mask 1 0 0 0 the sweep that looks to the left neighbour fills all
            // three.
            hole[idx] = 255;
            std::memcpy(img1 + At(rect1, w1, w, x, y, channels),
                        img1 + At(rect1, w1, w, nx, ny, channels), sizeof(T) * channels);
            filled = true;
            continue;
          }
        }
        list[kept++] = idx;
      }
      count = kept;
    }
  }
  buffers->mosaic_delete(list);
  return kStitchOK;
}

template <typename T>
int CBlendtpl<T>::filterdownsample(const T* src, int stride, const int* rect, int w, int h, T* dst,
                                   int channels) {
  const int hw = (w + 1) / 2;
  const long step = static_cast<long>(hw) * channels;
  T* tmp = static_cast<T*>(buffers->mosaic_new(static_cast<std::size_t>(step) * h * sizeof(T)));
  if (tmp == nullptr) return kStitchNoMemory;
  for (int y = 0; y < h; ++y)
    FilterDownRow(src + At(rect, stride, w, 0, y, channels), w, tmp + y * step, channels);
  FilterDownColumns(tmp, step, h, dst);
  buffers->mosaic_delete(tmp);
  return kStitchOK;
}

// Takes over a and b: both are released here on success and on failure, so the caller must not use
// or free them again. `out` gets the detail of each pixel, taken from the image that owns it by
// the seam.
template <typename T>
int CBlendtpl<T>::GetLaplacian(T* a, T* b, int w, int h, const T* img1, int w1, const int* rect1,
                               const T* img2, int w2, const int* rect2, const unsigned char* seam,
                               T* out, int channels) {
  const int hw = (w + 1) / 2;
  const long step = static_cast<long>(hw) * channels;
  const std::size_t bytes = static_cast<std::size_t>(step) * h * sizeof(T);
  // Each half image upsampled down the columns to the full height.
  T* up[2] = {nullptr, nullptr};
  T* halves[2] = {a, b};
  int result = kStitchOK;
  for (int k = 0; k < 2; ++k) {
    up[k] = static_cast<T*>(buffers->mosaic_new(bytes));
    if (up[k] == nullptr) {
      result = kStitchNoMemory;
      break;
    }
    for (int y = 0; y < h; ++y) {
      const T *r0, *r1;
      UpRowsOf<T>(halves[k], step, h, y, r0, r1);
      T* d = up[k] + y * step;
      if (r1 == nullptr)
        std::memcpy(d, r0, static_cast<std::size_t>(step) * sizeof(T));
      else
        for (long i = 0; i < step; ++i)
          d[i] = static_cast<T>((static_cast<unsigned>(r0[i]) + r1[i]) >> 1);
    }
    // Each half goes back as soon as it is upsampled, and its pointer is cleared so the cleanup at
    // the end doesn't release it twice.
    buffers->mosaic_delete(halves[k]);
    halves[k] = nullptr;
  }
  if (result == kStitchOK) {
    // Along each row the upsampling is completed on the fly, from the
    // owner's image of each pixel: out = offset + source - upsampled.
    const int offset = (maximum + 1) / 2;
    const int top = maximum;
    for (int y = 0; y < h; ++y) {
      const T* rowA = up[0] + y * step;
      const T* rowB = up[1] + y * step;
      const T* s1 = img1 + At(rect1, w1, w, 0, y, channels);
      const T* s2 = img2 + At(rect2, w2, w, 0, y, channels);
      const unsigned char* m = seam + static_cast<long>(y) * w;
      T* o = out + static_cast<long>(y) * w * channels;
      for (int x = 0; x < w; ++x) {
        const bool second = m[x] == 2;
        const T* u = (second ? rowB : rowA) + (x / 2) * channels;
        const T* src = (second ? s2 : s1) + x * channels;
        T* d = o + x * channels;
        // An odd column lies between two half pixels and takes their mean. The last column of an
        // even width has no half pixel to its right, so it repeats the left one.
        const bool between = (x % 2 != 0) && x != w - 1;
        for (int c = 0; c < channels; ++c) {
          const int uv = between ? (static_cast<int>(u[c]) + u[channels + c]) >> 1 : u[c];
          // The offset keeps negative detail in an unsigned sample. With a maximum of 255, source
          // 120 over an upsampled 100 is stored as 128 + 20 = 148; detail beyond the range is
          // clamped.
          const int v = offset + src[c] - uv;
          d[c] = static_cast<T>(v < 0 ? 0 : (v > top ? top : v));
        }
      }
    }
  }
  for (int k = 0; k < 2; ++k) {
    if (halves[k] != nullptr) buffers->mosaic_delete(halves[k]);
    if (up[k] != nullptr) buffers->mosaic_delete(up[k]);
  }
  return result;
}

// `out` holds the detail from GetLaplacian on entry and the finished level on return, so
// GetLaplacian must have run first. `o` is the blended half-size level.
template <typename T>
int CBlendtpl<T>::Reconstruct(const T* o, T* out, int w, int h, int channels) {
  const int hw = (w + 1) / 2, hh = (h + 1) / 2;
  const long step = static_cast<long>(w) * channels;
  T* tmp = static_cast<T*>(buffers->mosaic_new(static_cast<std::size_t>(step) * hh * sizeof(T)));
  if (tmp == nullptr) return kStitchNoMemory;
  for (int y = 0; y < hh; ++y)
    FilterUpRow(o + static_cast<long>(y) * hw * channels, w, tmp + y * step, channels);
  const int offset = (maximum + 1) / 2;
  const int top = maximum;
  for (int y = 0; y < h; ++y) {
    const T *r0, *r1;
    UpRowsOf<T>(tmp, step, h, y, r0, r1);
    T* row = out + y * step;
    if (r1 == nullptr) {
      for (long i = 0; i < step; ++i) {
        // Takes the offset off again: 148 - 128 + 100 gives back 120.
        const int v = static_cast<int>(row[i]) - offset + r0[i];
        row[i] = static_cast<T>(v < 0 ? 0 : (v > top ? top : v));
      }
    } else {
      for (long i = 0; i < step; ++i) {
        const int v = static_cast<int>(row[i]) - offset + ((static_cast<int>(r0[i]) + r1[i]) >> 1);
        row[i] = static_cast<T>(v < 0 ? 0 : (v > top ? top : v));
      }
    }
  }
  buffers->mosaic_delete(tmp);
  return kStitchOK;
}

template <typename T>
int CBlendGaussian<T>::Blend(const T* img1, int w1, int h1, const int* rect1, const T* img2, int w2,
                             int h2, const int* rect2, int w, int h, const unsigned char* seam,
                             T* out, int channels, int mode, int level) {
  // The cross-fade is applied only at this coarsest level; the finer levels pick their detail by
  // the seam.
  if (level == this->depth) {
    if (mode >= 1 && mode <= 4 && this->crossFade != 0)
      this->AlphaBlending(img1, w1, h1, rect1, img2, w2, h2, rect2, w, h, seam, out, channels,
                          mode);
    else
      this->FillSamples(img1, w1, h1, rect1, img2, w2, h2, rect2, w, h, seam, out, channels);
    return kStitchOK;
  }
  iImageBuffer* buffers = this->buffers;
  const int hw = (w + 1) / 2, hh = (h + 1) / 2;
  const std::size_t half = static_cast<std::size_t>(hw) * hh;
  const std::size_t halfBytes = half * channels * sizeof(T);
  T* a = static_cast<T*>(buffers->mosaic_new(halfBytes));
  if (a == nullptr) return kStitchNoMemory;
  int r = this->filterdownsample(img1, w1, rect1, w, h, a, channels);
  T* b = r < 0 ? nullptr : static_cast<T*>(buffers->mosaic_new(halfBytes));
  if (r == 0 && b == nullptr) r = kStitchNoMemory;
  if (r == 0) r = this->filterdownsample(img2, w2, rect2, w, h, b, channels);
  auto* m = r < 0 ? nullptr : static_cast<unsigned char*>(buffers->mosaic_new(half));
  if (r == 0 && m == nullptr) r = kStitchNoMemory;
  T* o = r < 0 ? nullptr : static_cast<T*>(buffers->mosaic_new(halfBytes));
  if (r == 0 && o == nullptr) r = kStitchNoMemory;
  // `o` isn't released here because it is the last allocation: when r is negative at this point, o
  // is null.
  if (r < 0) {
    buffers->mosaic_delete(a);
    if (b != nullptr) buffers->mosaic_delete(b);
    if (m != nullptr) buffers->mosaic_delete(m);
    return r;
  }
  // The mask is sampled at every second pixel and not filtered, since a mean of seam labels would
  // be no label. hw and hh round up, but 2 * x and 2 * y stay inside the box.
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < hw; ++x) m[static_cast<long>(y) * hw + x] = seam[2L * y * w + 2 * x];
  r = Blend(a, hw, hh, nullptr, b, hw, hh, nullptr, hw, hh, m, o, channels, mode, level + 1);
  buffers->mosaic_delete(m);
  if (r < 0) {
    buffers->mosaic_delete(a);
    buffers->mosaic_delete(b);
    buffers->mosaic_delete(o);
    return r;
  }
  r = this->GetLaplacian(a, b, w, h, img1, w1, rect1, img2, w2, rect2, seam, out, channels);
  if (r == 0) r = this->Reconstruct(o, out, w, h, channels);
  buffers->mosaic_delete(o);
  return r;
}

// The templates are defined in this source file, so other sources can link only against the types
// instantiated here.
template class CBlendtpl<unsigned char>;
template class CBlendtpl<unsigned short>;
template class CBlendGaussian<unsigned char>;
template class CBlendGaussian<unsigned short>;

}  // namespace orv::stitch
