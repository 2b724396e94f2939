/*
 * Forwards each call to whichever of two typed engines the constructor built, so the sample depth
 * can be chosen at run time while the stitching itself stays a template.
 */
#include "stitch/engine/WarpStitchDirect2.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/WarpStitchDirect2tpl.h"

namespace orv::stitch {

CWarpStitchDirect2::CWarpStitchDirect2(int initKey, int channels, int blendMode, int direction,
                                       int bitsPerSample, iImageBuffer* buffers)
    : depth_(bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CWarpStitchDirect2tpl<unsigned short>>(
        initKey, channels, blendMode, direction, bitsPerSample, buffers);
  else
    e8_ = std::make_unique<CWarpStitchDirect2tpl<unsigned char>>(initKey, channels, blendMode,
                                                                 direction, bitsPerSample, buffers);
}

// Defined here, where the engine template is complete; unique_ptr cannot delete the type that the
// header merely forward-declares.
CWarpStitchDirect2::~CWarpStitchDirect2() = default;

int CWarpStitchDirect2::WarpStitchDirect(const void* img, int w, int h, void* mosaic,
                                         unsigned char* mosaicMask, int mw, int mh, int ox, int oy,
                                         int* bound, const int* overlap) {
  // The constructor sets just one of the two pointers, so a non-null pointer also tells which
  // sample type the images must hold.
  if (e16_)
    return e16_->WarpStitchDirect(static_cast<const unsigned short*>(img), w, h,
                                  static_cast<unsigned short*>(mosaic), mosaicMask, mw, mh, ox, oy,
                                  bound, overlap);
  if (e8_)
    return e8_->WarpStitchDirect(static_cast<const unsigned char*>(img), w, h,
                                 static_cast<unsigned char*>(mosaic), mosaicMask, mw, mh, ox, oy,
                                 bound, overlap);
  return kStitchNoMemory;
}

int* CWarpStitchDirect2::getBlendBound() {
  if (e16_) return e16_->getBlendBound();
  if (e8_) return e8_->getBlendBound();
  return nullptr;
}

// Sets the engine's atomic word and returns at once; a running stitch stops at its next check, if
// one is left.
void CWarpStitchDirect2::Cancel() {
  if (e16_) e16_->Cancel();
  if (e8_) e8_->Cancel();
}

}  // namespace orv::stitch
