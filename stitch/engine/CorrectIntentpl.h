#pragma once
// CCorrectIntentpl: exposure compensation. Corinten measures the mean
// brightness of the overlap of two frames and keeps their ratio and
// difference as the gain state; AdjustGain bends a frame's tone curve with a
// power curve whose exponent moves the mean of its histogram by a requested
// factor (colour frames through their luminance: one offset per luminance
// value added to all three channels).
//
// Image type codes: 1, 2 and 11 grey; 3, 4 and 13 interleaved RGB; any
// other is refused with -100. Work buffers come from the iImageBuffer.

#include "stitch/engine/ImageBuffer.h"

namespace orv::stitch {

template <typename T>
class CCorrectIntentpl {
 public:
  CCorrectIntentpl(int bitsPerSample, iImageBuffer* buffers);
  virtual ~CCorrectIntentpl() = default;

  // (dx, dy): img2's top-left corner in img1. 0 or -100. An empty overlap
  // or a zero mean leaves the identity block.
  int Corinten(const T* img1, int w1, int h1, const T* img2, int w2, int h2, int dx, int dy,
               int type, bool flag);
  // Moves the mean of img by the factor gain[0], in place. 0, -100 or -12
  // (img unchanged).
  int AdjustGain(T* img, int w, int h, int type, const double* gain);
  double* getRGBGain() { return gain_; }

  // Inner steps.
  double GetAvgInten(const T* img, int stride, int h, int x0, int y0, int x1, int y1) const;
  double GetAvgColor(const T* img, int stride, int h, int x0, int y0, int x1, int y1) const;
  int CalHist(const T* img, int w, int h, double* hist, int channels);
  double CalcE(const double* hist, float r) const;
  void FindOptimalR(const double* hist, double k, float& r) const;
  int CalcAdjust(float& r, const T* img, int w, int h, int channels, double k);

  int normaliser = 0;
  const int maximum;

 private:
  double gain_[6];
  iImageBuffer* buffers_;
};

extern template class CCorrectIntentpl<unsigned char>;
extern template class CCorrectIntentpl<unsigned short>;

}  // namespace orv::stitch
