#pragma once
// CWarpStitchRandom: the depth-neutral face of the random-seam stitcher.
// It holds one CWarpStitchRandomtpl, of unsigned short samples for 16 bits
// per sample and of unsigned char for every other depth; images are void*
// of that sample type.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CWarpStitchRandomtpl;

class CWarpStitchRandom {
 public:
  CWarpStitchRandom(int initKey, int channels, int bitsPerSample, iImageBuffer* buffers);
  virtual ~CWarpStitchRandom();

  // -12 without an engine.
  int WarpStitchRandom(const void* img, const unsigned char* imgMask, int w, int h, void* mosaic,
                       unsigned char* mosaicMask, int mw, int mh, int ox, int oy, int* bound,
                       int* overlap, const int* edges);

  int depth() const { return depth_; }
  CWarpStitchRandomtpl<unsigned char>* engine8() const { return e8_.get(); }
  CWarpStitchRandomtpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  int depth_;
  std::unique_ptr<CWarpStitchRandomtpl<unsigned short>> e16_;
  std::unique_ptr<CWarpStitchRandomtpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
