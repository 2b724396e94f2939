#pragma once
// CWarpStitchTrans2: the translation stitcher's geometry. It keeps the
// mosaic's size, the first- and last-frame transforms and the new-patch
// box, and works out where the next frame lands (rounded position, overlap
// box, edge codes). WarpStitchTrans pastes the frame through the direct
// stitcher when the direction code is not 0 and through the random-seam
// stitcher (with the frame's mask and the edge codes) when it is 0; each is
// made on first use.

#include "stitch/engine/ImageBuffer.h"

#include <atomic>
#include <memory>

namespace orv::stitch {

class CWarpStitchDirect2;
class CWarpStitchRandom;

// The area every pasted frame covers, {left, top, width, height}, after a
// frame of w x h at (x, y) of a mw x mh mosaic was pasted with the blend
// bound `blend`: along the motion it reaches the new frame's outer edge
// (within the mosaic), across it shrinks to the blend bound.
void UpdateCoveredArea(int* area, int direction, int mw, int mh, double x, double y, int w, int h,
                       const int* blend);

class CWarpStitchTrans2 {
 public:
  // initKey: the init-value key (the callers' data format code); mode
  // (direction code): non-zero stitches directly, 0 through the random
  // seam, which alone needs the edge codes.
  CWarpStitchTrans2(int initKey, int samplesPerPixel, int blendMode, int mode, int bitsPerSample,
                    iImageBuffer* buffers);
  virtual ~CWarpStitchTrans2();

  // The mosaic holding a w1 x h1 frame at the origin and a w2 x h2 frame at
  // (dx, dy); a negative offset moves the first frame by its opposite.
  void EstSizeTrans(int w1, int h1, int w2, int h2, int dx, int dy);
  // Rounds (x, y), works out the overlap with the new patch and the edge
  // codes, and resets the last-frame transform. Answers 0.
  int PrepWarpTrans(int w, int h, double x, double y);

  int get_mosaicw() const { return mosaicW_; }
  int get_mosaich() const { return mosaicH_; }
  void set_mosaicw(int w) { mosaicW_ = w; }
  void set_mosaich(int h) { mosaicH_ = h; }
  double* get_firstframe_transform() { return first_; }
  double* get_lastframe_transform() { return last_; }
  int* get_newpatch() { return newPatch_; }
  // Pastes img (w x h; its mask, null or a byte per pixel, is read by the
  // random-seam stitcher alone) at the
  // position PrepWarpTrans rounded, with the new patch as the previous
  // bound (this frame's on return); then moves the last-frame transform by
  // that position. The stitcher's result, or -12.
  int WarpStitchTrans(const void* img, unsigned char* imgMask, int w, int h, void* mosaic,
                      unsigned char* mosaicMask, int mw, int mh);
  // The first frame's box {x0, x1, y0, y1} becomes the new patch and the
  // covered area {left, top, width, height}.
  void StartPatch(const int* box, int* area);
  // Pastes img at (dx, dy) from the last frame's place, which it answers
  // in x, y. The stitcher's result.
  int PasteNext(const void* img, int w, int h, void* mosaic, unsigned char* mosaicMask, int mw,
                int mh, int dx, int dy, double& x, double& y);
  // The direct stitcher's blend bound; null while there is none.
  int* getBlendBound();
  // Forwards to the direct stitcher when there is one; any thread may call
  // it while a frame is pasted. A cancel before the stitcher exists reaches
  // it when it is made.
  void Cancel();

  int originX() const { return x0_; }
  int originY() const { return y0_; }
  const int* overlapBox() const { return overlap_; }
  const int* edgeCodes() const { return edges_; }
  int initKey() const { return initKey_; }
  int samplesPerPixel() const { return samples_; }
  int blendMode() const { return blendMode_; }
  int mode() const { return mode_; }
  int bitsPerSample() const { return bits_; }
  int sampleMaximum() const { return maximum_; }
  iImageBuffer* buffers() const { return buffers_; }

 private:
  int mosaicW_ = 0;
  int mosaicH_ = 0;
  double first_[6];
  double last_[6];
  int newPatch_[4] = {-1, -1, -1, -1};
  int initKey_;
  int samples_;
  int blendMode_;
  int mode_;
  int bits_;
  int maximum_;
  int x0_ = 0;
  int y0_ = 0;
  int overlap_[4] = {0, 0, 0, 0};
  int edges_[4] = {0, 0, 0, 0};
  iImageBuffer* buffers_;
  std::unique_ptr<CWarpStitchDirect2> direct_;
  std::unique_ptr<CWarpStitchRandom> random_;
  // The direct stitcher as Cancel sees it, published once it is made.
  std::atomic<CWarpStitchDirect2*> directSeen_{nullptr};
  std::atomic<bool> cancelled_{false};
};

}  // namespace orv::stitch
