#pragma once
// CBlendtpl and CBlendGaussian: the multi-band blend of an overlap box. Two
// source images, a seam mask (2: the second image owns the pixel; any other
// value the first; 0 also marks outside both) and an optional hole mask of
// the first image (0 hole, 1 and 255 valid) give the blended box, packed
// with the box width. A Laplacian pyramid of up to five levels takes every
// finer band from the owner image; the coarsest level cross-fades (blend
// directions 1-4) or copies by the seam.
//
// Sources are addressed packed with the box width, or through a rectangle
// {left, right, top, bottom} as a window of an image whose stride is its
// width. Laplacian samples carry an offset of half the range. Every work
// buffer is taken from the iImageBuffer and given back at each level.

#include "stitch/engine/ImageBuffer.h"

namespace orv::stitch {

template <typename T>
class CBlendtpl {
 public:
  CBlendtpl(int initKind, int bitsPerSample, iImageBuffer* buffers, int extra);
  virtual ~CBlendtpl() = default;
  // One pyramid level; calls itself for the next. 0 or negative.
  virtual int Blend(const T* img1, int w1, int h1, const int* rect1, const T* img2, int w2, int h2,
                    const int* rect2, int w, int h, const unsigned char* seam, T* out, int channels,
                    int mode, int level) = 0;

  // The entry point: fills holes, blends, paints the background. 0 or -12.
  int BlendImage(T* img1, int w1, int h1, const int* rect1, unsigned char* holeMask, const T* img2,
                 int w2, int h2, const int* rect2, int w, int h, const unsigned char* seam, T* out,
                 int channels, int mode);
  // The linear cross-fade of blend direction mode over the whole box.
  void AlphaBlending(const T* img1, int w1, int h1, const int* rect1, const T* img2, int w2, int h2,
                     const int* rect2, int w, int h, const unsigned char* seam, T* out,
                     int channels, int mode);
  // The hard copy by the seam mask.
  void FillSamples(const T* img1, int w1, int h1, const int* rect1, const T* img2, int w2, int h2,
                   const int* rect2, int w, int h, const unsigned char* seam, T* out, int channels);
  // Fills the holes of the first image from their neighbours (below, above,
  // right, left) until a round fills nothing. 0 or -12.
  int Remove0mask(T* img1, int w1, int h1, const int* rect1, int w, int h, int channels,
                  unsigned char* holeMask);
  // The pyramid depth a box gets (0..5).
  int DepthOf(int w, int h) const;

  int depth = 0;
  int crossFade = 1;
  int multiBand = 1;
  const int maximum;
  iImageBuffer* const buffers;
  const int extra;
  const T* background;

 protected:
  // Halves the box of src (through rect, stride w1) into dst, hw x hh.
  int filterdownsample(const T* src, int stride, const int* rect, int w, int h, T* dst,
                       int channels);
  // The band of this level into out; consumes (gives back) a and b.
  int GetLaplacian(T* a, T* b, int w, int h, const T* img1, int w1, const int* rect1, const T* img2,
                   int w2, const int* rect2, const unsigned char* seam, T* out, int channels);
  // Adds the upsampled coarser result o to out.
  int Reconstruct(const T* o, T* out, int w, int h, int channels);
};

template <typename T>
class CBlendGaussian : public CBlendtpl<T> {
 public:
  using CBlendtpl<T>::CBlendtpl;
  int Blend(const T* img1, int w1, int h1, const int* rect1, const T* img2, int w2, int h2,
            const int* rect2, int w, int h, const unsigned char* seam, T* out, int channels,
            int mode, int level) override;
};

extern template class CBlendtpl<unsigned char>;
extern template class CBlendtpl<unsigned short>;
extern template class CBlendGaussian<unsigned char>;
extern template class CBlendGaussian<unsigned short>;

}  // namespace orv::stitch
