#pragma once
// CSetStitchLine2: the depth-neutral face of the seam stage. It holds one
// CSetStitchLine2tpl, of unsigned short samples for 16 bits per sample and
// of unsigned char for every other depth, and forwards to it; images are
// void* of that sample type. -12 when it holds none.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CSetStitchLine2tpl;

class CSetStitchLine2 {
 public:
  CSetStitchLine2(int channels, int search, int direction, int bitsPerSample,
                  iImageBuffer* buffers);
  virtual ~CSetStitchLine2();

  int SetStitchBox(const void* mosaic, int mw, int mh, const void* img, int w, int h, int dx,
                   int dy, const unsigned char* mosaicMask, const int* overlapBox, int* seamBox);
  int getStitchline(const void* mosaic, int mw, int mh, const void* img, int w, int h,
                    unsigned char* seam, int dx, int dy, const unsigned char* mosaicMask,
                    const int* box);

  int depth() const { return depth_; }
  CSetStitchLine2tpl<unsigned char>* engine8() const { return e8_.get(); }
  CSetStitchLine2tpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  int depth_;
  std::unique_ptr<CSetStitchLine2tpl<unsigned short>> e16_;
  std::unique_ptr<CSetStitchLine2tpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
