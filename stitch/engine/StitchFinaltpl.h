#pragma once
// CStitchFinaltpl: the final mosaic of a panorama shot in several scans.
// The constructor sizes it from the frames' offsets and sizes (scaled as
// the strips are); the first strip is placed at once, each later one is
// predicted from the previous strip's placement, refined against the mosaic
// (rotation and translation) and warped in along a random seam. The mosaic
// starts white (sample maximum) with an empty mask; its sides are
// multiples of 16, so a few right and bottom pixels of the estimate can
// fall outside.
//
// A transform whose linear part has |det| < 1e-9 (a first-frame transform
// to invert, a refined placement) is refused with -1009, the mosaic as it
// was. The buffer service must outlive the object.

#include "stitch/engine/ImageBuffer.h"

namespace orv::stitch {

template <typename T>
class CStitchFinaltpl {
 public:
  // Entry i of the arrays describes frame i: its width and height before
  // scaling and its move against frame i - 1 (entry 0 of the moves is not
  // read).
  CStitchFinaltpl(int initKey, int channels, int n, const int* dxs, const int* dys,
                  const int* widths, const int* heights, double scaleW, double scaleH,
                  iImageBuffer* buffers, int bitsPerSample, int blendMode);
  CStitchFinaltpl(const CStitchFinaltpl&) = delete;
  CStitchFinaltpl& operator=(const CStitchFinaltpl&) = delete;
  virtual ~CStitchFinaltpl();

  // Places one strip (mask null: all content). first, last: the strip's
  // first and last frame in strip pixels; (dx, dy): the strip's first
  // frame against the previous strip's last, unscaled. 0 or negative.
  int RunStitchFinal(const T* strip, const unsigned char* mask, int w, int h, const double* first,
                     const double* last, int dx, int dy);
  // 0 or -12.
  int InitMosaic(const T* strip, const unsigned char* mask, int w, int h, const double* first,
                 const double* last);
  // out = current after shift (p, q) after first^-1. 0, or -1009 with out
  // untouched.
  static int EstimateNewWarp(const double* first, const double* current, int p, int q, double* out);

  T* GetMosaicImage(int& w, int& h) const {
    w = mw_;
    h = mh_;
    return mosaic_;
  }
  unsigned char* GetMosaicMask() const { return mask_; }
  const double* currentTransform() const { return current_; }
  const int* contentBound() const { return bound_; }
  int mosaicWidth() const { return mw_; }
  int mosaicHeight() const { return mh_; }

 private:
  T* mosaic_ = nullptr;
  unsigned char* mask_ = nullptr;
  int mw_ = 0;
  int mh_ = 0;
  double current_[6];
  int bound_[4] = {0, 0, 0, 0};
  int initKey_;
  int channels_;
  iImageBuffer* buffers_;
  int bits_;
  int maximum_;
  int blendMode_;
};

extern template class CStitchFinaltpl<unsigned char>;
extern template class CStitchFinaltpl<unsigned short>;

}  // namespace orv::stitch
