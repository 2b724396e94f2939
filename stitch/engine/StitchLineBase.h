#pragma once
// CStitchLineBase: labels every pixel of a seam box with the image that
// supplies it (1 the first image, the mosaic; 2 the second, the new frame).
// A derived class seeds the mask (InitMask); getStitchline then grows the
// two labelled regions through the undecided pixels (10) from the largest
// smoothed difference down, first on a quarter-size grid for boxes of at
// least 20 x 20 pixels, then at full size. Seam mask values: 0 none, 1 and
// 2 the labels, 10 undecided, 3 visited but unreached (4 only while a fill
// runs).
//
// T is unsigned char or unsigned short. Every temporary comes from the
// buffer service, which must outlive the object; nothing is kept between
// calls.

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageBuffer.h"

namespace orv::stitch {

template <typename T>
struct SortRecordOf {
  using type = SRTUCHAR;
};
template <>
struct SortRecordOf<unsigned short> {
  using type = SRTUSHORT;
};

enum : unsigned char {
  kSeamNone = 0,
  kSeamFirst = 1,
  kSeamSecond = 2,
  kSeamVisited = 3,
  kSeamQueued = 4,
  kSeamUndecided = 10,
};

template <typename T>
class CStitchLineBase {
 public:
  using Record = typename SortRecordOf<T>::type;

  CStitchLineBase(int channels, int bitsPerSample, iImageBuffer* buffers);
  CStitchLineBase(const CStitchLineBase&) = delete;
  CStitchLineBase& operator=(const CStitchLineBase&) = delete;
  virtual ~CStitchLineBase() = default;

  // Fills the box-sized seam mask before the growing; cover (one byte per
  // first-image pixel, non-zero covered) may be null.
  virtual void InitMask(unsigned char* seam, const unsigned char* cover, int w1, int h1,
                        const int* box, int border) = 0;

  // Labels the seam box of the first image (w1 x h1) against the second
  // (w2 x h2) placed at (dx, dy). 0, -12 or a filter's error.
  int getStitchline(const T* first, int w1, int h1, const T* second, int w2, int h2,
                    unsigned char* seam, int dx, int dy, const unsigned char* cover,
                    const int* box);
  // The low-pass filtered, clamped per-pixel sum of absolute differences of
  // two rectangles of rows x cols pixels. 0 or -12.
  static int GetDiffImage(const T* first, int row1, int col1, int w1, const T* second, int row2,
                          int col2, int w2, int rows, int cols, int channels, T* out,
                          iImageBuffer* buffers, int clamp);
  // Grows the labels of a w x h mask through its 10s, largest difference
  // first. 0 or -12.
  static int SortStitchMask(int w, int h, const T* diff, unsigned char* mask,
                            iImageBuffer* buffers);
  // One step of a fill: pops a pixel, labels it, queues its unreached
  // neighbours.
  static void ResetMaskBit(unsigned char* mask, int w, int h, unsigned char label, int* stack,
                           int& count);

  int channels() const { return channels_; }
  int sampleMaximum() const { return sampleMax_; }

 protected:
  int channels_;
  int sampleMax_;
  iImageBuffer* buffers_;
};

extern template class CStitchLineBase<unsigned char>;
extern template class CStitchLineBase<unsigned short>;

}  // namespace orv::stitch
