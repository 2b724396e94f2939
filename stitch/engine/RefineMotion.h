#pragma once
// CRefineMotion: the depth-neutral face of the refiner. It holds one
// CRefineMotiontpl, of unsigned short samples for 16 bits per sample and
// of unsigned char for every other depth; images are void* of that sample
// type. get_affine answers the placement the last refinement left.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CRefineMotiontpl;

class CRefineMotion {
 public:
  CRefineMotion(int mode, double angleStep, double angleRange, int bitsPerSample,
                iImageBuffer* buffers);
  virtual ~CRefineMotion();

  // -12 without an engine.
  int RefineMotion(const void* first, int w1, int h1, const unsigned char* mask1, const int* region,
                   const void* second, int w2, int h2, const unsigned char* mask2,
                   const double* initial);
  // Six doubles; null without an engine.
  const double* get_affine() const;

  int depth() const { return depth_; }
  CRefineMotiontpl<unsigned char>* engine8() const { return e8_.get(); }
  CRefineMotiontpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  int depth_;
  std::unique_ptr<CRefineMotiontpl<unsigned short>> e16_;
  std::unique_ptr<CRefineMotiontpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
