#pragma once
// CCorrectInten: the depth-neutral face of exposure compensation, holding
// one CCorrectIntentpl (unsigned short for 16 bits per sample, unsigned char
// otherwise). Images are void* of that sample type.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CCorrectIntentpl;

class CCorrectInten {
 public:
  CCorrectInten(int bitsPerSample, iImageBuffer* buffers);
  virtual ~CCorrectInten();

  int Corinten(const void* img1, int w1, int h1, const void* img2, int w2, int h2, int dx, int dy,
               int type, bool flag);
  int AdjustGain(void* img, int w, int h, int type, const double* gain);
  // The gain block: three ratios, then three differences.
  double* getRGBGain();

  CCorrectIntentpl<unsigned char>* engine8() const { return e8_.get(); }
  CCorrectIntentpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  std::unique_ptr<CCorrectIntentpl<unsigned short>> e16_;
  std::unique_ptr<CCorrectIntentpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
