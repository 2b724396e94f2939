#pragma once
// CDetectMotiontpl: on which side of a first photograph a second one lies
// (1 right, 2 left, 3 below, 4 above, as displayed) and what fraction of
// the first the overlap covers. Both are block-averaged until the smallest
// side is at most 90 pixels, then an exhaustive search of the mean absolute
// difference runs around one guess per direction (62 % of the side, a
// window of +-17 % along and +-10 % across); the first strictly best
// direction wins. An overlap below 5 % of both photographs is never
// scored.
//
// Rows of the padded data format codes (1, 3, 11, 13) are unpadded for the
// search and padded again before Detect returns, on every path. The
// buffer service must outlive the object; nothing is kept between calls.

#include "stitch/engine/ImageBuffer.h"

namespace orv::stitch {

template <typename T>
class CDetectMotiontpl {
 public:
  CDetectMotiontpl(int format, int second, iImageBuffer* buffers);
  CDetectMotiontpl(const CDetectMotiontpl&) = delete;
  CDetectMotiontpl& operator=(const CDetectMotiontpl&) = delete;
  virtual ~CDetectMotiontpl() = default;

  // 0 (direction and fraction written when a candidate was scored) or -12
  // (nothing written). The buffers come back as they were given.
  int Detect(T* first, int w1, int h1, T* second, int w2, int h2, int channels, int& direction,
             double& overlap);
  // A new copy, each sample the rounded mean of its factor x factor block
  // (right and bottom remainders dropped), or null.
  T* DownSamplingFactor(const T* img, int w, int h, int& ow, int& oh, int channels, int factor);
  int DetectMotion(const T* first, int w1, int h1, const T* second, int w2, int h2, int channels,
                   int& direction, double& overlap);
  int DetectOneDirection(const T* first, int w1, int h1, const T* second, int w2, int h2,
                         int channels, int& dx, int& dy, int colRange, int rowRange,
                         unsigned long& cost);
  // 0, or -1005 when the overlap is below 5 % of both.
  int EstimateTranslateLoop(const T* first, int w1, int h1, const T* second, int w2, int h2, int dy,
                            int dx, int& bestDx, int& bestDy, int channels, unsigned long& best);
  // The mean absolute sample difference in units of 1 / 100000, rounded.
  unsigned long CalcDiff(const T* first, int row1, int col1, int w1, const T* second, int row2,
                         int col2, int w2, int rows, int cols, int channels) const;

  // The factor of the last Detect.
  int factor() const { return factor_; }

 private:
  int format_;
  int second_;
  iImageBuffer* buffers_;
  int factor_ = 1;
};

extern template class CDetectMotiontpl<unsigned char>;
extern template class CDetectMotiontpl<unsigned short>;

}  // namespace orv::stitch
