#pragma once
// CWarpStitchAffine2tpl: places one image into the mosaic under an affine
// transform. PrepWarpAffine sizes the patch (the image's corners under the
// linear part) and lets the translation stitcher place it; WarpStitchAffine
// warps the image into the patch (patch mask: where the inverse mapping
// lands inside the image, or the image's own mask there; samples: 4x up-
// sampling, nearest neighbour at the fine scale, 4 x 4 means back) and
// stitches patch and mask through the translation stitcher, along the
// random seam when the direction code is 0. Afterwards the last-frame
// transform maps image pixels into the mosaic (whole-pixel translation).
//
// A transform whose linear part has |det| < 1e-9 is refused with -1009
// before anything is written. The 4x work image is cleared to the sample
// maximum, so pixels next to the covered area are the same on every run.
//
// One instance places one image at a time. The buffer service must
// outlive it; patch and work images live within one call.

#include "stitch/engine/WarpStitchTrans2.h"

namespace orv::stitch {

template <typename T>
class CWarpStitchAffine2tpl : public CWarpStitchTrans2 {
 public:
  CWarpStitchAffine2tpl(int initKey, int channels, int blendMode, int direction, int bitsPerSample,
                        iImageBuffer* buffers);

  // The first two arguments are not read. Answers PrepWarpTrans's 0.
  int PrepWarpAffine(int, int, int w, int h, const double* transform);
  // Source (w x h, mask null or a byte per pixel) into the patch (pw x ph)
  // and its mask. 0, -12 or -1009.
  int WarpAffine(const T* src, const unsigned char* srcMask, int w, int h, T* patch,
                 unsigned char* patchMask, int pw, int ph, const double* transform);
  // Warps with the prepared transform and stitches into the mosaic. 0 or
  // negative (-12, -1009, the stitcher's error).
  int WarpStitchAffine(const T* src, const unsigned char* srcMask, int w, int h, T* mosaic,
                       unsigned char* mosaicMask, int& mw, int& mh);

  int patchWidth() const { return patchW_; }
  int patchHeight() const { return patchH_; }

 private:
  int patchW_ = 0;
  int patchH_ = 0;
};

extern template class CWarpStitchAffine2tpl<unsigned char>;
extern template class CWarpStitchAffine2tpl<unsigned short>;

}  // namespace orv::stitch
