/*
 * Joins the strips of several scans on one canvas whose size is fixed in advance. The constructor
 * lays out the frames by their moves to find that size; the first RunStitchFinal copies its strip
 * in through InitMosaic, and later ones predict a transform with EstimateNewWarp, refine it
 * against the mosaic and warp the strip in. Between calls current_ holds the last placed frame's
 * transform into the mosaic and bound_ the box covered so far, so strips must come in scan order.
 * In a transform t, x becomes t[0] + t[1] * x + t[2] * y, and entries 3 to 5 do the same for y.
 */
#include "stitch/engine/StitchFinaltpl.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/Primitives.h"
#include "stitch/engine/RefineMotion.h"
#include "stitch/engine/WarpStitchAffine2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace orv::stitch {

template <typename T>
CStitchFinaltpl<T>::CStitchFinaltpl(int initKey, int channels, int n, const int* dxs,
                                    const int* dys, const int* widths, const int* heights,
                                    double scaleW, double scaleH, iImageBuffer* buffers,
                                    int bitsPerSample, int blendMode)
    : initKey_(initKey),
      channels_(channels),
      buffers_(buffers),
      bits_(bitsPerSample),
      maximum_(SampleMaximum(bitsPerSample)),
      blendMode_(blendMode) {
  std::memcpy(current_, kIdentityTransform, sizeof current_);
  if (n <= 0) return;
  int w = RoundEngine(widths[0] * scaleW), h = RoundEngine(heights[0] * scaleH);
  std::unique_ptr<CWarpStitchAffine2> size(new (std::nothrow) CWarpStitchAffine2(
      initKey, channels, blendMode, 0, bitsPerSample, buffers));
  if (!size || size->base() == nullptr) return;
  int x = 0, y = 0;
  // x and y add up the scaled moves. A negative position goes to EstSizeTrans as it is and is then
  // set to 0, since the grown canvas starts at that frame's edge: a move of -50 from 0 is passed
  // as -50, and the next move counts from 0.
  for (int i = 1; i < n; ++i) {
    x += RoundEngine(scaleW * dxs[i]);
    y += RoundEngine(scaleH * dys[i]);
    size->EstSizeTrans(w, h, RoundEngine(scaleW * widths[i]), RoundEngine(scaleH * heights[i]), x,
                       y);
    w = size->get_mosaicw();
    h = size->get_mosaich();
    x = std::max(x, 0);
    y = std::max(y, 0);
  }
  // The sides are cut down to multiples of 16, so 1000 becomes 992. A width under 16 gives 0, and
  // with mw_ at 0 RunStitchFinal refuses the strip.
  mw_ = w / 16 * 16;
  mh_ = h / 16 * 16;
  const double* origin = size->get_firstframe_transform();
  current_[0] = std::trunc(origin[0]);
  current_[3] = std::trunc(origin[3]);
}

template <typename T>
CStitchFinaltpl<T>::~CStitchFinaltpl() {
  if (mosaic_ != nullptr) buffers_->FreeBuffer(mosaic_);
  if (mask_ != nullptr) buffers_->mosaic_delete(mask_);
}

// Solves out(A(x)) = T_(x + (p, q)): A places the new strip's first frame in the strip, T_ the
// last placed frame in the mosaic, and p, q is the move between the two. With pure shifts, A at
// (10, 0), T_ at (500, 20) and a move of (30, 0) put the strip at (520, 20).
template <typename T>
int CStitchFinaltpl<T>::EstimateNewWarp(const double* A, const double* T_, int p, int q,
                                        double* out) {
  const double det = A[1] * A[5] - A[2] * A[4];
  // Written as a negated >= so that a NaN determinant is refused too.
  if (!(std::fabs(det) >= kSingularDeterminant)) return kStitchSingularTransform;
  const double i11 = A[5] / det, i12 = -A[2] / det, i21 = -A[4] / det, i22 = A[1] / det;
  double o[6];
  o[1] = T_[1] * i11 + T_[2] * i21;
  o[2] = T_[1] * i12 + T_[2] * i22;
  o[4] = T_[4] * i11 + T_[5] * i21;
  o[5] = T_[4] * i12 + T_[5] * i22;
  o[0] = T_[0] + T_[1] * p + T_[2] * q - (o[1] * A[0] + o[2] * A[3]);
  o[3] = T_[3] + T_[4] * p + T_[5] * q - (o[4] * A[0] + o[5] * A[3]);
  std::memcpy(out, o, sizeof o);
  return kStitchOK;
}

template <typename T>
int CStitchFinaltpl<T>::InitMosaic(const T* strip, const unsigned char* mask, int w, int h,
                                   const double* A, const double* B) {
  if (buffers_ == nullptr) return kStitchNoMemory;
  mosaic_ = static_cast<T*>(buffers_->GetBuffer(mw_, mh_, channels_ * static_cast<int>(sizeof(T))));
  if (mosaic_ == nullptr) return kStitchNoMemory;
  const std::size_t pixels = static_cast<std::size_t>(mw_) * mh_;
  std::fill(mosaic_, mosaic_ + pixels * channels_, static_cast<T>(maximum_));
  mask_ = static_cast<unsigned char*>(buffers_->mosaic_new(pixels));
  if (mask_ == nullptr) {
    // Nothing placed: the next strip starts the mosaic again.
    buffers_->FreeBuffer(mosaic_);
    mosaic_ = nullptr;
    return kStitchNoMemory;
  }
  std::memset(mask_, 0, pixels);
  // Puts the strip where its first frame lands on current_, in whole pixels so that rows can be
  // copied. With x0 = -8, c0 is 8 and strip column 8 becomes mosaic column 0.
  const int x0 = RoundEngine(current_[0] - A[0]), y0 = RoundEngine(current_[3] - A[3]);
  const int c0 = std::max(0, -x0), c1 = std::min(w - 1, mw_ - x0 - 1);
  const int r0 = std::max(0, -y0), r1 = std::min(h - 1, mh_ - y0 - 1);
  for (int r = r0; r <= r1 && c0 <= c1; ++r) {
    const std::size_t to = static_cast<std::size_t>(y0 + r) * mw_ + x0 + c0;
    const std::size_t from = static_cast<std::size_t>(r) * w + c0;
    const std::size_t n = static_cast<std::size_t>(c1 - c0 + 1);
    std::memcpy(mosaic_ + to * channels_, strip + from * channels_, n * channels_ * sizeof(T));
    if (mask != nullptr)
      std::memcpy(mask_ + to, mask + from, n);
    else
      std::memset(mask_ + to, 1, n);
  }
  std::memcpy(current_, B, sizeof current_);
  // B places the last frame within the strip; adding the strip's origin turns that into the mosaic
  // position the next strip continues from.
  current_[0] += x0;
  current_[3] += y0;
  bound_[kBoxLeft] = std::max(x0, 0);
  bound_[kBoxRight] = std::min(x0 + w - 1, mw_ - 1);
  bound_[kBoxTop] = std::max(y0, 0);
  bound_[kBoxBottom] = std::min(y0 + h - 1, mh_ - 1);
  return kStitchOK;
}

template <typename T>
int CStitchFinaltpl<T>::RunStitchFinal(const T* strip, const unsigned char* mask, int w, int h,
                                       const double* A, const double* B, int dx, int dy) {
  if (mw_ == 0) return kStitchNoMemory;
  if (mosaic_ == nullptr) return InitMosaic(strip, mask, w, h, A, B);
  double E[6];
  int r = EstimateNewWarp(A, current_, dx, dy, E);
  if (r < 0) return r;
  std::unique_ptr<CRefineMotion> refiner(new (std::nothrow)
                                             CRefineMotion(2, 0.1, 5.0, bits_, buffers_));
  if (!refiner || refiner->get_affine() == nullptr) return kStitchNoMemory;
  r = refiner->RefineMotion(mosaic_, mw_, mh_, mask_, bound_, strip, w, h, mask, E);
  if (r < 0) return r;
  std::unique_ptr<CWarpStitchAffine2> stitcher(
      new (std::nothrow) CWarpStitchAffine2(initKey_, channels_, blendMode_, 0, bits_, buffers_));
  if (!stitcher || stitcher->base() == nullptr) return kStitchNoMemory;
  std::memcpy(stitcher->get_newpatch(), bound_, sizeof bound_);
  // Takes the refiner's own array, so it has to come before the reset, which gives up the refiner
  // ahead of the warp.
  stitcher->PrepWarpAffine(mw_, mh_, w, h, refiner->get_affine());
  refiner.reset();
  int mw = mw_, mh = mh_;
  r = stitcher->WarpStitchAffine(strip, mask, w, h, mosaic_, mask_, mw, mh);
  if (r < 0) return r;
  // bound_ and current_ change only once the warp has succeeded, so a refused strip leaves both as
  // they were.
  UnionBox(bound_, stitcher->get_newpatch(), bound_);
  const double* L = stitcher->get_lastframe_transform();
  // Applies B, frame to strip, and then L, strip to mosaic: with pure shifts, L at (520, 20) and B
  // at (300, 4) give (820, 24).
  const double c[6] = {L[0] + L[1] * B[0] + L[2] * B[3], L[1] * B[1] + L[2] * B[4],
                       L[1] * B[2] + L[2] * B[5],        L[3] + L[4] * B[0] + L[5] * B[3],
                       L[4] * B[1] + L[5] * B[4],        L[4] * B[2] + L[5] * B[5]};
  std::memcpy(current_, c, sizeof c);
  return r;
}

template class CStitchFinaltpl<unsigned char>;
template class CStitchFinaltpl<unsigned short>;

}  // namespace orv::stitch
