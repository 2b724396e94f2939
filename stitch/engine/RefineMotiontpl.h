#pragma once
// CRefineMotiontpl: improves a known placement of a second image on a
// region of a first. Mode 1 moves it by whole pixels (3 x 3 candidates per
// level); mode 2 searches rotation angles and, for each, the translations
// around the current one. Both run coarse to fine on a pyramid (halvings
// until the second image's shorter side is at most 90; at most two in
// mode 1) and score a candidate by the mean absolute sample difference over
// the pixels both masks mark valid; a candidate without one costs the
// sample maximum and never wins.
//
// A placement is six doubles {tx, a11, a12, ty, a21, a22}: second-image
// pixel (x, y) lies on first-image position (tx + a11 x + a12 y, ty + a21 x
// + a22 y). Images hold 3 samples per pixel, masks a byte per pixel.
//
// Nothing is kept between calls but the result. The buffer service must
// outlive the object.

#include "stitch/engine/ImageBuffer.h"

namespace orv::stitch {

template <typename T>
class CRefineMotiontpl {
 public:
  // mode 1 translation, 2 rotation and translation; angle step and range
  // in degrees.
  CRefineMotiontpl(int mode, double angleStep, double angleRange, int bitsPerSample,
                   iImageBuffer* buffers);
  CRefineMotiontpl(const CRefineMotiontpl&) = delete;
  CRefineMotiontpl& operator=(const CRefineMotiontpl&) = delete;
  virtual ~CRefineMotiontpl() = default;

  // region {first column, last column, first row, last row} of the first
  // image; the initial placement is read only. 0 or -12; the result in
  // placement().
  int RefineMotion(const T* first, int w1, int h1, const unsigned char* mask1, const int* region,
                   const T* second, int w2, int h2, const unsigned char* mask2,
                   const double* initial);
  // The pyramid from `level` down. 0 or -12.
  int DownSampleProcess(const T* first, int w1, int h1, const unsigned char* mask1, const T* second,
                        int w2, int h2, const unsigned char* mask2, double* placement, int channels,
                        int level);
  void RefineTranslate(const T* first, int w1, int h1, const unsigned char* mask1, const T* second,
                       int w2, int h2, const unsigned char* mask2, double* placement, int channels,
                       double& cost);
  // 0 or -12.
  int RefineAffine(const T* first, int w1, int h1, const unsigned char* mask1, const T* second,
                   int w2, int h2, const unsigned char* mask2, double* placement, int channels,
                   int level, double& cost);
  // Rotation about pixel (0, 0), nearest neighbour; outside pixels get mask
  // 0 and keep their samples.
  void RotateImage(const T* src, int w, int h, T* dst, double angle, const unsigned char* srcMask,
                   unsigned char* dstMask, int channels) const;
  double CalcDiffMask(const T* first, int row1, int col1, int w1, const unsigned char* mask1,
                      const T* second, int row2, int col2, int w2, const unsigned char* mask2,
                      int rows, int cols, int channels) const;
  // A new half-size copy (odd last row or column dropped), or null.
  T* DownSampling(const T* img, int w, int h, int& hw, int& hh, int channels);
  unsigned char* DownSamplingUchar(const unsigned char* img, int w, int h, int& hw, int& hh,
                                   int channels);

  const double* get_affine() const { return placement_; }
  int coarsestLevel() const { return coarsest_; }
  double currentAngle() const { return angle_; }
  int mode() const { return mode_; }
  int sampleMaximum() const { return sampleMax_; }

 private:
  double placement_[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  int channels_ = 3;
  int mode_;
  int coarsest_ = 3;
  double angle_ = 0.0;
  double angleStep_;
  double angleRange_;
  int sampleMax_;
  iImageBuffer* buffers_;
};

extern template class CRefineMotiontpl<unsigned char>;
extern template class CRefineMotiontpl<unsigned short>;

}  // namespace orv::stitch
