/*
 * Picks the sample type once, at construction, and from then on passes each call to the one engine
 * that was made. The image pointers are cast without a check, so the caller must hand over samples
 * of the type that the depth given to the constructor selected.
 */
#include "stitch/engine/RefineMotion.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/RefineMotiontpl.h"

namespace orv::stitch {

CRefineMotion::CRefineMotion(int mode, double angleStep, double angleRange, int bitsPerSample,
                             iImageBuffer* buffers)
    : depth_(bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CRefineMotiontpl<unsigned short>>(mode, angleStep, angleRange,
                                                              bitsPerSample, buffers);
  else
    e8_ = std::make_unique<CRefineMotiontpl<unsigned char>>(mode, angleStep, angleRange,
                                                            bitsPerSample, buffers);
}

// Defined here because the header only forward-declares the engine template, and unique_ptr needs
// the complete type to delete it.
CRefineMotion::~CRefineMotion() = default;

int CRefineMotion::RefineMotion(const void* first, int w1, int h1, const unsigned char* mask1,
                                const int* region, const void* second, int w2, int h2,
                                const unsigned char* mask2, const double* initial) {
  if (e16_)
    return e16_->RefineMotion(static_cast<const unsigned short*>(first), w1, h1, mask1, region,
                              static_cast<const unsigned short*>(second), w2, h2, mask2, initial);
  if (e8_)
    return e8_->RefineMotion(static_cast<const unsigned char*>(first), w1, h1, mask1, region,
                             static_cast<const unsigned char*>(second), w2, h2, mask2, initial);
  return kStitchNoMemory;
}

// The pointer leads into the engine's own array: the next refinement overwrites it, and it ends
// with this object.
const double* CRefineMotion::get_affine() const {
  if (e16_) return e16_->get_affine();
  if (e8_) return e8_->get_affine();
  return nullptr;
}

}  // namespace orv::stitch
