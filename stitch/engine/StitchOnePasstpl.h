#pragma once
// CStitchOnePasstpl: a one-row panorama in one pass. InitStitchImage sizes
// the canvas from the frame count and the expected overlap (sides cut to
// multiples of 16), clears it to the sample maximum and places the first
// frame at the edge the row starts from; each StitchImage pastes the next
// frame, at its offset from the previous one, through the translation
// stitcher (direct stitching, no canvas mask). The covered rectangle is
// the part every frame so far covers across the motion, from the first
// frame's outer edge to the newest one's along it.
//
// The facade CStitchOnePass fills the fields. The buffer service must
// outlive the object. Cancel (the facade's CancelMakeFinalImage) may come
// from another thread while a frame is pasted.

#include "stitch/engine/ImageBuffer.h"

#include <atomic>
#include <memory>

namespace orv::stitch {

class CWarpStitchTrans2;

template <typename T>
class CStitchOnePasstpl {
 public:
  CStitchOnePasstpl(int mode, int format, int direction, double overlap, int blendMode,
                    int frameCount, iImageBuffer* buffers, int bitsPerSample);
  CStitchOnePasstpl(const CStitchOnePasstpl&) = delete;
  CStitchOnePasstpl& operator=(const CStitchOnePasstpl&) = delete;
  virtual ~CStitchOnePasstpl();

  // 0 or -12 (no canvas for a direction outside 1..4).
  int InitStitchImage(const T* frame, int w, int h);
  // (dx, dy): the frame's offset from the previous frame. 0 or the
  // stitcher's negative result; the covered rectangle changes only on 0.
  int StitchImage(const T* frame, int w, int h, int dx, int dy);
  // Writes -10 into the cancel word and cancels the translation stitcher.
  void Cancel();

  T* canvas() const { return canvas_; }
  int canvasWidth() const { return canvasW_; }
  int canvasHeight() const { return canvasH_; }
  int samplesPerPixel() const { return channels_; }
  int sampleMaximum() const { return maximum_; }
  int cancelStatus() const { return cancel_.load(std::memory_order_relaxed); }
  // Covered rectangle: x0, y0, width, height.
  const int* covered() const { return covered_; }
  CWarpStitchTrans2* stitcher() const { return stitcher_.get(); }

 private:
  int mode_;
  int format_;
  int direction_;
  double overlap_;
  int blendMode_;
  int frameCount_;
  iImageBuffer* buffers_;
  int channels_;
  T* canvas_ = nullptr;
  int canvasW_ = 0;
  int canvasH_ = 0;
  int covered_[4] = {0, 0, 0, 0};
  std::unique_ptr<CWarpStitchTrans2> stitcher_;
  std::atomic<CWarpStitchTrans2*> stitcherSeen_{nullptr};
  int bits_;
  int maximum_;
  std::atomic<int> cancel_{0};
};

extern template class CStitchOnePasstpl<unsigned char>;
extern template class CStitchOnePasstpl<unsigned short>;

}  // namespace orv::stitch
