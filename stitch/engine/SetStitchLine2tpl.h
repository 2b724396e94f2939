#pragma once
// CSetStitchLine2tpl: the seam of two overlapping images. SetStitchBox
// narrows the overlap box to a band across it where the two images agree
// best (strips of a 32nd of the second image's width, or height for rows of
// frames running down); getStitchline (the base's) then labels the band,
// seeded by InitMask: uncovered mosaic pixels go to the second image, the
// near and far borders to the images on those sides.
//
// The caller's order: SetStitchBox on the overlap box, then getStitchline
// on the seam box it answered.

#include "stitch/engine/StitchLineBase.h"

namespace orv::stitch {

template <typename T>
class CSetStitchLine2tpl : public CStitchLineBase<T> {
 public:
  // search below 2: the centred band, no search. direction: 1 the second
  // image lies to the right, 2 left, 3 below, 4 above.
  CSetStitchLine2tpl(int channels, int search, int direction, int bitsPerSample,
                     iImageBuffer* buffers);

  // 1 when the overlap is too narrow for strips (the seam box is then the
  // overlap box), else 0.
  int SetStitchBox(const T* first, int w1, int h1, const T* second, int w2, int h2, int dx, int dy,
                   const unsigned char* cover, const int* overlapBox, int* seamBox);
  // The mean absolute sample difference of the counted pixels of two
  // rectangles (all pixels without a cover mask); their number in count.
  double CalDiffMask(const T* first, int row1, int col1, int w1, const unsigned char* cover,
                     const T* second, int row2, int col2, int w2, int rows, int cols, int channels,
                     int& count) const;
  void InitMask(unsigned char* seam, const unsigned char* cover, int w1, int h1, const int* box,
                int border) override;

  int search() const { return search_; }
  int direction() const { return direction_; }

 private:
  int search_;
  int direction_;
  int bits_;
};

extern template class CSetStitchLine2tpl<unsigned char>;
extern template class CSetStitchLine2tpl<unsigned short>;

}  // namespace orv::stitch
