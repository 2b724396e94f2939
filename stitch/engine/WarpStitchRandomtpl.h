#pragma once
// CWarpStitchRandomtpl: pastes a new image into the mosaic when nothing is
// known about the side it lies on. It marks in the mosaic mask what the new
// image supplies (2), what both images cover inside the overlap box (10:
// the seam search decides) and leaves the rest (0 empty, other values kept);
// the seam search labels the 10s, and the pixels marked 2 are copied and
// marked 1. The bound of everything pasted so far is kept.
//
// Mosaic mask values: 0 none, 1 (and any other value left by earlier steps)
// kept, 2 from the new image, 10 for the seam search. Edge flags {left,
// right, top, bottom}: 2 the new image reaches beyond the previous bound on
// that side, 1 it stays inside, 10 flush.
//
// One instance serves a sequence of images. The buffer service must
// outlive it; the seam mask lives within one call.

#include "stitch/engine/StitchLineBase.h"

namespace orv::stitch {

template <typename T>
class CWarpStitchRandomtpl : public CStitchLineBase<T> {
 public:
  CWarpStitchRandomtpl(int initKey, int channels, int bitsPerSample, iImageBuffer* buffers);

  // Pastes img (w x h, imgMask null or one byte per pixel, 0 never taken)
  // with its top-left pixel at (ox, oy) of the mosaic (mw x mh, mosaicMask
  // required). bound: in, the previous image's bound; out, this one's.
  // overlap: trimmed in place to sides that are multiples of 4. edges: the
  // four edge flags. 0, -12 or the seam search's error (the mask then holds
  // the marks, the mosaic is untouched).
  int WarpStitchRandom(const T* img, const unsigned char* imgMask, int w, int h, T* mosaic,
                       unsigned char* mosaicMask, int mw, int mh, int ox, int oy, int* bound,
                       int* overlap, const int* edges);
  // The marks and the seam (all but the copy). 0, -12 or the seam's error.
  int SetMask(const T* img, const unsigned char* imgMask, int w, int h, T* mosaic,
              unsigned char* mosaicMask, int mw, int mh, int ox, int oy, int* overlap,
              const int* edges);
  // Resolves `rings` rings of the box in the mosaic mask, outside in, then
  // copies the box of the mosaic mask into the seam mask.
  void InitMask(unsigned char* seam, const unsigned char* cover, int mw, int mh, const int* box,
                int rings) override;
  // One ring {x0, x1, y0, y1}: each 10 on its top row takes the byte above,
  // then bottom row below, left column left, right column right (a side on
  // the mosaic's edge is skipped).
  void SetInitMask(unsigned char* mosaicMask, int mw, int mh, const int* ring);

  const int* accumulatedBound() const { return accumulated_; }
  const T* blank() const { return blank_; }

 private:
  int accumulated_[4] = {0, 0, 0, 0};
  const T* blank_;
  // The mask SetMask hands the seam search: its rings are resolved in it.
  unsigned char* working_ = nullptr;
};

extern template class CWarpStitchRandomtpl<unsigned char>;
extern template class CWarpStitchRandomtpl<unsigned short>;

}  // namespace orv::stitch
