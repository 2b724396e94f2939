#pragma once
// The pixel primitives the motion, seam, warp and blend stages share, for
// 8-bit (unsigned char) and 16-bit (unsigned short) samples with the same
// integer arithmetic. Images are interleaved and packed unless a stride is
// named; boxes are {left, right, top, bottom}, inclusive. Temporaries come
// from the iImageBuffer given (mosaic_new / mosaic_delete); when one cannot
// be had the function answers -12 and leaves its destination untouched.

#include "stitch/engine/ImageBuffer.h"

namespace orv::stitch {

// out[i] = (R + 2G + B + 2) >> 2 for n three-sample pixels.
template <typename T>
void getIntensityDataRGB(const T* rgb, T* out, unsigned long n);
// The same for the pixels of rect in an image of the given stride (pixels),
// written packed.
template <typename T>
void getIntensityDataRGBBound(const T* rgb, T* out, int stride, int height, const int* rect);
// Copies the pixels of rect, row by row, packed into out.
template <typename T>
void getBound(const T* img, T* out, int stride, int height, const int* rect, int channels);
// Rows y0..y1, columns x0..x1 get value's channels samples.
template <typename T>
void FillBlankBlock(T* img, int stride, int channels, int y0, int y1, int x0, int x1,
                    const T* value);
// Paints the corners of the mosaic box m that neither frame box a nor b
// covers.
template <typename T>
void FillBlanks(const int* a, const int* b, const int* m, T* img, int stride, int height,
                int channels, const T* value);
// One-channel [1 4 6 4 1]/16 filter, rows then columns, mirrored borders,
// through a w x h temporary. A direction with fewer than 4 samples is
// copied unfiltered. 0 or -12.
template <typename T>
int LowPassFilter5tap(const T* src, int w, int h, T* dst, iImageBuffer* buffers);
// dst is 2w x 2h.
template <typename T>
void UpSample2X(const T* src, int w, int h, T* dst, int channels);
// dst is 4w x 4h, through one 2w x 2h temporary. 0 or -12.
template <typename T>
int UpSample4X(const T* src, int w, int h, T* dst, int channels, iImageBuffer* buffers);
// dst is (w / 2) x (h / 2); an odd last row or column is dropped.
template <typename T>
void DownSample2X(const T* src, int w, int h, T* dst, int channels);
// dst is (w / 2 / 2) x (h / 2 / 2), through one temporary. 0 or -12.
template <typename T>
int DownSample4X(const T* src, int w, int h, T* dst, int channels, iImageBuffer* buffers);
// The overlap along one axis of a second image (n2 long) placed at offset
// d on a first (n1 long): where it starts in each, and its length (0 or
// less: none).
void OverlapAlong(int d, int n1, int n2, int& start1, int& start2, int& length);
// out = the smallest box holding boxes a and b.
void UnionBox(const int* a, const int* b, int* out);
// The bounds of a stitcher after a w x h image was pasted at (ox, oy) of a
// mw x mh mosaic: an accumulated bound whose bottom is still 0 first takes
// the incoming bound; `bound` becomes the image's own, clipped to the
// mosaic, and `all` the union of the two.
void NextBounds(int* accumulated, int* bound, int* all, int ox, int oy, int w, int h, int mw,
                int mh);
// In place between packed rows and rows padded to 4 samples: direction 1
// removes the padding, any other adds it. 0, or -106 (untouched) for a
// channel count other than 1 or 3.
template <typename T>
int fixbmpdata(T* img, int w, int h, int channels, int direction);

}  // namespace orv::stitch
