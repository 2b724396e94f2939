#pragma once
// CStitchOnePass: the depth-neutral face of the one-pass stage. It holds
// one CStitchOnePasstpl, of unsigned short samples for 16 bits per sample
// and of unsigned char otherwise; frames are void* of that sample type.
// CancelMakeFinalImage may be called from another thread.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CStitchOnePasstpl;

class CStitchOnePass {
 public:
  CStitchOnePass(int mode, int format, int direction, double overlap, int blendMode, int frameCount,
                 iImageBuffer* buffers, int bitsPerSample);
  virtual ~CStitchOnePass();

  // -12 without an instance.
  int InitStitchImage(const void* frame, int w, int h);
  int StitchImage(const void* frame, int w, int h, int dx, int dy);
  // The covered rectangle, its sides cut to multiples of 16.
  void GetActualSize(int& x, int& y, int& w, int& h) const;
  // The canvas (null before the first frame), its size and samples per
  // pixel.
  void* GetMosaicImage(int& w, int& h, int& samplesPerPixel) const;
  void CancelMakeFinalImage();

  CStitchOnePasstpl<unsigned char>* engine8() const { return e8_.get(); }
  CStitchOnePasstpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  template <typename F>
  auto With(F&& f) const;

  std::unique_ptr<CStitchOnePasstpl<unsigned short>> e16_;
  std::unique_ptr<CStitchOnePasstpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
