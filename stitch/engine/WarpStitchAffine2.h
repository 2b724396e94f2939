#pragma once
// CWarpStitchAffine2: the depth-neutral face of the affine stitcher. It
// holds one CWarpStitchAffine2tpl, of unsigned short samples for 16 bits
// per sample and of unsigned char for every other depth; images are void*
// of that sample type. Without an engine the sizes answer -12, the
// pointers null, WarpStitchAffine -12 and the rest does nothing.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

class CWarpStitchTrans2;
template <typename T>
class CWarpStitchAffine2tpl;

class CWarpStitchAffine2 {
 public:
  CWarpStitchAffine2(int initKey, int channels, int blendMode, int direction, int bitsPerSample,
                     iImageBuffer* buffers);
  virtual ~CWarpStitchAffine2();

  void EstSizeTrans(int w1, int h1, int w2, int h2, int dx, int dy);
  int get_mosaicw() const;
  int get_mosaich() const;
  double* get_firstframe_transform();
  double* get_lastframe_transform();
  int* get_newpatch();
  int PrepWarpAffine(int mw, int mh, int w, int h, const double* transform);
  int WarpStitchAffine(const void* src, const unsigned char* srcMask, int w, int h, void* mosaic,
                       unsigned char* mosaicMask, int& mw, int& mh);

  int depth() const { return depth_; }
  // The translation stitcher under the engine; null without one.
  CWarpStitchTrans2* base() const;
  CWarpStitchAffine2tpl<unsigned char>* engine8() const { return e8_.get(); }
  CWarpStitchAffine2tpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  int depth_;
  std::unique_ptr<CWarpStitchAffine2tpl<unsigned short>> e16_;
  std::unique_ptr<CWarpStitchAffine2tpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
