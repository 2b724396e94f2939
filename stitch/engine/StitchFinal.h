#pragma once
// CStitchFinal: the depth-neutral face of the final-stitch stage that joins
// the strips of several scans. It holds one CStitchFinaltpl, of unsigned
// short samples for 16 bits per sample and of unsigned char for every other
// depth; images are void* of that sample type. Without an engine
// RunStitchFinal answers -12 and the accessors null, their outs untouched.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CStitchFinaltpl;

class CStitchFinal {
 public:
  // initKey: the init-value key (the data format code); the arrays: one
  // entry per frame (its move against the previous frame, its recorded
  // size); the scales: the strips' against the recorded sizes.
  CStitchFinal(int initKey, int channels, int frameCount, const int* dxs, const int* dys,
               const int* widths, const int* heights, double scaleW, double scaleH,
               iImageBuffer* buffers, int bitsPerSample, int blendMode);
  virtual ~CStitchFinal();

  int RunStitchFinal(const void* strip, const unsigned char* mask, int w, int h,
                     const double* first, const double* last, int dx, int dy);
  // Null before the first strip.
  void* GetMosaicImage(int& w, int& h) const;
  unsigned char* GetMosaicMask() const;

  int depth() const { return depth_; }
  CStitchFinaltpl<unsigned char>* engine8() const { return e8_.get(); }
  CStitchFinaltpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  int depth_;
  std::unique_ptr<CStitchFinaltpl<unsigned short>> e16_;
  std::unique_ptr<CStitchFinaltpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
