/*
 * Reduces an affine placement to a translation one: the image is resampled into an upright patch,
 * and the inherited translation stitcher does the rest. The six-number transform keeps its
 * translation in elements 0 and 3 and its linear part in 1, 2, 4 and 5. PrepWarpAffine must run
 * before WarpStitchAffine, since it leaves behind the patch size and an image-to-patch transform
 * that the later call reads. Temporary images come from the shared buffer service and are handed
 * back before return.
 */
#include "stitch/engine/WarpStitchAffine2tpl.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::stitch {
namespace {

// The inverse of a transform's linear part {a, b, c, d}; false when it has
// none.
bool InverseLinear(const double* m, double* inv) {
  const double det = m[1] * m[5] - m[2] * m[4];
  // The comparison is negated so that a NaN determinant fails it too and counts as singular.
  if (!(std::fabs(det) >= kSingularDeterminant)) return false;
  inv[0] = m[5] / det;
  inv[1] = -m[2] / det;
  inv[2] = -m[4] / det;
  inv[3] = m[1] / det;
  return true;
}

}  // namespace

template <typename T>
CWarpStitchAffine2tpl<T>::CWarpStitchAffine2tpl(int initKey, int channels, int blendMode,
                                                int direction, int bitsPerSample,
                                                iImageBuffer* buffers)
    : CWarpStitchTrans2(initKey, channels, blendMode, direction, bitsPerSample, buffers) {}

// The corners are taken with pixel (0, 0) at the origin, so a mirrored or rotated image reaches
// negative coordinates. With w = 4, m[1] = -1 and m[2] = 0 the x values are 0 and -3, which gives
// xmin = -3 and a patch 4 wide.
template <typename T>
int CWarpStitchAffine2tpl<T>::PrepWarpAffine(int, int, int w, int h, const double* m) {
  const int xs[4] = {0, RoundEngine((w - 1) * m[1]), RoundEngine((h - 1) * m[2]),
                     RoundEngine((w - 1) * m[1] + (h - 1) * m[2])};
  const int ys[4] = {0, RoundEngine((w - 1) * m[4]), RoundEngine((h - 1) * m[5]),
                     RoundEngine((w - 1) * m[4] + (h - 1) * m[5])};
  const int xmin = *std::min_element(xs, xs + 4), xmax = *std::max_element(xs, xs + 4);
  const int ymin = *std::min_element(ys, ys + 4), ymax = *std::max_element(ys, ys + 4);
  patchW_ = xmax - xmin + 1;
  patchH_ = ymax - ymin + 1;
  // The patch's top-left corner lies (xmin, ymin) away from where pixel (0, 0) lands, so the
  // translation passed on includes that offset.
  const int r = PrepWarpTrans(patchW_, patchH_, xmin + m[0], ymin + m[3]);
  double* last = get_lastframe_transform();
  std::memcpy(last, m, 6 * sizeof(double));
  // From here the transform maps image pixels into the patch instead of the mosaic. With xmin = -3
  // and m[1] = -1 the translation is 3, and image column 3 lands on patch column 0.
  last[0] = -xmin;
  last[3] = -ymin;
  return r;
}

// Works backwards from each patch pixel to the source, so an enlarging transform leaves no holes.
// The mask is complete before the first allocation, so it has already been written when memory
// runs out.
template <typename T>
int CWarpStitchAffine2tpl<T>::WarpAffine(const T* src, const unsigned char* srcMask, int w, int h,
                                         T* patch, unsigned char* patchMask, int pw, int ph,
                                         const double* m) {
  double inv[4];
  if (!InverseLinear(m, inv)) return kStitchSingularTransform;
  const double a = inv[0], b = inv[1], c = inv[2], d = inv[3];
  for (int Y = 0; Y < ph; ++Y) {
    const double dy = RoundEngine(Y - m[3]);
    for (int X = 0; X < pw; ++X) {
      const double dx = RoundEngine(X - m[0]);
      const int xs = RoundEngine(a * dx + b * dy), ys = RoundEngine(c * dx + d * dy);
      unsigned char& out = patchMask[static_cast<std::size_t>(Y) * pw + X];
      if (xs >= 0 && xs < w && ys >= 0 && ys < h)
        out = srcMask != nullptr ? srcMask[static_cast<std::size_t>(ys) * w + xs] : 1;
      else
        out = 0;
    }
  }
  const int ch = samplesPerPixel();
  iImageBuffer* buffers = this->buffers();
  // Four times the width and four times the height make 16 fine samples for each source sample: a
  // 10 x 10 image with 3 channels needs 4800.
  const std::size_t upSamples = 16 * static_cast<std::size_t>(w) * h * ch;
  T* up = static_cast<T*>(buffers->mosaic_new(upSamples * sizeof(T)));
  if (up == nullptr) return kStitchNoMemory;
  int r = UpSample4X(src, w, h, up, ch, buffers);
  if (r < 0) {
    buffers->mosaic_delete(up);
    return r;
  }
  const int W4 = 4 * pw, H4 = 4 * ph, w4 = 4 * w, h4 = 4 * h;
  const std::size_t workSamples = static_cast<std::size_t>(W4) * H4 * ch;
  T* work = static_cast<T*>(buffers->mosaic_new(workSamples * sizeof(T)));
  if (work == nullptr) {
    buffers->mosaic_delete(up);
    return kStitchNoMemory;
  }
  std::fill(work, work + workSamples, static_cast<T>(sampleMaximum()));
  // Source and patch are enlarged alike, so the linear inverse holds unchanged and just the
  // translation is scaled. A shift of 2.25 pixels becomes 9 fine pixels, a position that
  // whole-pixel rounding would lose.
  const double tx = 4 * m[0], ty = 4 * m[3];
  for (int Y = 0; Y < H4; ++Y) {
    const double dy = RoundEngine(Y - ty);
    for (int X = 0; X < W4; ++X) {
      const double dx = RoundEngine(X - tx);
      const int xs = RoundEngine(a * dx + b * dy), ys = RoundEngine(c * dx + d * dy);
      // Cells without a source keep the maximum set above, so a patch pixel on the image's edge
      // averages its covered cells with that value.
      if (xs < 0 || xs >= w4 || ys < 0 || ys >= h4) continue;
      std::memcpy(work + (static_cast<std::size_t>(Y) * W4 + X) * ch,
                  up + (static_cast<std::size_t>(ys) * w4 + xs) * ch, sizeof(T) * ch);
    }
  }
  buffers->mosaic_delete(up);
  r = DownSample4X(work, W4, H4, patch, ch, buffers);
  buffers->mosaic_delete(work);
  return r;
}

template <typename T>
int CWarpStitchAffine2tpl<T>::WarpStitchAffine(const T* src, const unsigned char* srcMask, int w,
                                               int h, T* mosaic, unsigned char* mosaicMask, int& mw,
                                               int& mh) {
  iImageBuffer* buffers = this->buffers();
  const std::size_t pixels = static_cast<std::size_t>(patchW_) * patchH_;
  T* patch = static_cast<T*>(buffers->mosaic_new(pixels * samplesPerPixel() * sizeof(T)));
  if (patch == nullptr) return kStitchNoMemory;
  auto* patchMask = static_cast<unsigned char*>(buffers->mosaic_new(pixels));
  if (patchMask == nullptr) {
    buffers->mosaic_delete(patch);
    return kStitchNoMemory;
  }
  // The patch size and the inherited transform must come from the same PrepWarpAffine call, or the
  // image would not fit the patch.
  int r =
      WarpAffine(src, srcMask, w, h, patch, patchMask, patchW_, patchH_, get_lastframe_transform());
  // A failed warp skips the stitch, so its patch never reaches the mosaic, and both buffers are
  // still released below.
  if (r >= 0) r = WarpStitchTrans(patch, patchMask, patchW_, patchH_, mosaic, mosaicMask, mw, mh);
  buffers->mosaic_delete(patchMask);
  buffers->mosaic_delete(patch);
  return r;
}

template class CWarpStitchAffine2tpl<unsigned char>;
template class CWarpStitchAffine2tpl<unsigned short>;

}  // namespace orv::stitch
