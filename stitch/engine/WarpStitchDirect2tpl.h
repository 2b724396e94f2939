#pragma once
// CWarpStitchDirect2tpl: pastes a new image into the mosaic when the row's
// direction is known (1 the new image lies to the right, 2 left, 3 below,
// 4 above). The seam placer narrows the overlap to a stitch box; the blend
// mode chooses the blend region and how it is composed:
//
//   mode <= 0  stitch box, cut in the middle, hard cut
//   1 .. 3     stitch box, cut in the middle, cross-fade
//   4          stitch box, the seam, hard cut
//   5, 6       widened across the motion, the seam, cross-fade
//   >= 7       widened, the seam, multi-band blending
//
// then the part of the new image beyond the blend region is copied. A blend
// region (or stitch box) of 3 pixels or fewer along the motion lowers the
// mode to 0 (or 1) for good; that image then blends over the stitch box.
//
// One instance serves one row of images. The buffer service must outlive
// it. Cancel may be called from any thread; the stitch reads the word at
// entry, before the blend mask exists, after the blended region exists and
// after blending, and leaves the mosaic untouched when it stops there.

#include "stitch/engine/ImageBuffer.h"

#include <atomic>
#include <memory>

namespace orv::stitch {

class CSetStitchLine2;

template <typename T>
class CWarpStitchDirect2tpl {
 public:
  CWarpStitchDirect2tpl(int initKey, int channels, int blendMode, int direction, int bitsPerSample,
                        iImageBuffer* buffers);
  CWarpStitchDirect2tpl(const CWarpStitchDirect2tpl&) = delete;
  CWarpStitchDirect2tpl& operator=(const CWarpStitchDirect2tpl&) = delete;
  virtual ~CWarpStitchDirect2tpl();

  // Pastes img (w x h) with its top-left pixel at (ox, oy) of the mosaic
  // (mw x mh; mosaicMask may be null: all content). bound: in, the previous
  // image's bound; out, this one's. overlap: the two images' overlap box.
  // 0, -10, -12, -105 (nothing beyond the blend region; the blended region
  // is written, the bounds are not) or the seam placer's or blender's error.
  int WarpStitchDirect(const T* img, int w, int h, T* mosaic, unsigned char* mosaicMask, int mw,
                       int mh, int ox, int oy, int* bound, const int* overlap);
  // Fills the blend mask and the blended-region buffer. 0 or negative.
  int StitchBoxDirect(T* mosaic, const unsigned char* mosaicMask, int mw, int mh, const T* img,
                      int w, int h, unsigned char* blendMask, int ox, int oy);
  // The blend mask of the widened region from the stitch box's seam mask.
  void extendblendmask(const unsigned char* mosaicMask, int mw, int mh, const unsigned char* seam,
                       unsigned char* blendMask) const;
  // The blend mask cutting the blend region in the middle.
  void splitblendmask(const unsigned char* mosaicMask, int mw, int mh,
                      unsigned char* blendMask) const;
  // Paints the blank colour where the new image reaches beyond the content
  // across the motion, inside the blend region.
  void FixEdges(T* mosaic, int mw, int mh, int channels, const T* blank, const int* accumulated,
                const int* next, const int* blend) const;

  int* getBlendBound() { return blendBound_; }
  void Cancel() { cancel_.store(-10, std::memory_order_relaxed); }

  const int* stitchBox() const { return stitchBox_; }
  const int* accumulatedBound() const { return accumulated_; }
  int blendMode() const { return blendMode_; }
  int direction() const { return direction_; }
  int channels() const { return channels_; }
  const T* blankColour() const { return blank_; }
  // Test hook: the blend bound may be set to shape the masks.
  void setBlendBound(const int* b) {
    for (int i = 0; i < 4; ++i) blendBound_[i] = b[i];
  }
  void setStitchBox(const int* b) {
    for (int i = 0; i < 4; ++i) stitchBox_[i] = b[i];
  }

 private:
  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed) == -10; }
  // The mosaic side of a blend mask pixel at mosaic (x, y).
  unsigned char MosaicSide(const unsigned char* mosaicMask, int mw, int x, int y) const;

  std::unique_ptr<CSetStitchLine2> seam_;
  int stitchBox_[4] = {0, 0, 0, 0};
  int blendBound_[4] = {0, 0, 0, 0};
  int initKey_;
  int channels_;
  int blendMode_;
  int direction_;
  int bits_;
  iImageBuffer* buffers_;
  int accumulated_[4] = {0, 0, 0, 0};
  const T* blank_ = nullptr;
  T* blended_ = nullptr;
  std::atomic<int> cancel_{0};
};

extern template class CWarpStitchDirect2tpl<unsigned char>;
extern template class CWarpStitchDirect2tpl<unsigned short>;

}  // namespace orv::stitch
