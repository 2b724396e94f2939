#pragma once
// CBlend: the depth-neutral face of the multi-band blender, holding one
// CBlendGaussian (unsigned short for 16 bits per sample, unsigned char
// otherwise). Images are void* of that sample type.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CBlendGaussian;

class CBlend {
 public:
  CBlend(int initKind, int bitsPerSample, iImageBuffer* buffers, int extra);
  virtual ~CBlend();

  // 0, or -12 (also without a worker).
  int BlendImage(void* img1, int w1, int h1, const int* rect1, unsigned char* holeMask,
                 const void* img2, int w2, int h2, const int* rect2, int w, int h,
                 const unsigned char* seam, void* out, int channels, int mode);
  void AlphaBlending(const void* img1, int w1, int h1, const int* rect1, const void* img2, int w2,
                     int h2, const int* rect2, int w, int h, const unsigned char* seam, void* out,
                     int channels, int mode);
  void FillSamples(const void* img1, int w1, int h1, const int* rect1, const void* img2, int w2,
                   int h2, const int* rect2, int w, int h, const unsigned char* seam, void* out,
                   int channels);

  CBlendGaussian<unsigned char>* engine8() const { return e8_.get(); }
  CBlendGaussian<unsigned short>* engine16() const { return e16_.get(); }

 private:
  std::unique_ptr<CBlendGaussian<unsigned short>> e16_;
  std::unique_ptr<CBlendGaussian<unsigned char>> e8_;
};

}  // namespace orv::stitch
