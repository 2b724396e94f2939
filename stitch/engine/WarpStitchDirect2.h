#pragma once
// CWarpStitchDirect2: the depth-neutral face of the direct stitcher. It
// holds one CWarpStitchDirect2tpl, of unsigned short samples for 16 bits
// per sample and of unsigned char for every other depth; images are void*
// of that sample type. Cancel may be called from any thread.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CWarpStitchDirect2tpl;

class CWarpStitchDirect2 {
 public:
  CWarpStitchDirect2(int initKey, int channels, int blendMode, int direction, int bitsPerSample,
                     iImageBuffer* buffers);
  virtual ~CWarpStitchDirect2();

  // -12 without an engine.
  int WarpStitchDirect(const void* img, int w, int h, void* mosaic, unsigned char* mosaicMask,
                       int mw, int mh, int ox, int oy, int* bound, const int* overlap);
  // The engine's blend bound; null without an engine.
  int* getBlendBound();
  void Cancel();

  int depth() const { return depth_; }
  CWarpStitchDirect2tpl<unsigned char>* engine8() const { return e8_.get(); }
  CWarpStitchDirect2tpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  int depth_;
  std::unique_ptr<CWarpStitchDirect2tpl<unsigned short>> e16_;
  std::unique_ptr<CWarpStitchDirect2tpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
