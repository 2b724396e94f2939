#pragma once
// CStitchFinal: the face of the final-stitch stage that joins the strips
// of several scans. The engine behind it is not part of this engine yet:
// the facade holds none, so RunStitchFinal answers -12 and the mosaic
// accessors answer null with their outs untouched.

#include "stitch/engine/ImageBuffer.h"

namespace orv::stitch {

class CStitchFinal {
 public:
  CStitchFinal(int format, int colourBytes, int frameCount, const int* dxs, const int* dys,
               const int* widths, const int* heights, double scaleW, double scaleH,
               iImageBuffer* buffers, int bitsPerSample, int blendMode);
  virtual ~CStitchFinal() = default;

  int RunStitchFinal(void* strip, unsigned char* mask, int w, int h, const double* first,
                     const double* last, int dx, int dy);
  void* GetMosaicImage(int& w, int& h) const;
  unsigned char* GetMosaicMask() const;

  int depth() const { return depth_; }

 private:
  int depth_;
};

}  // namespace orv::stitch
