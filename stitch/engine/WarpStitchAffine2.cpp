/*
 * Passes each call to the one engine chosen by sample depth at construction. Calls that do not
 * depend on the sample type go through base(), which returns the engine as its translation
 * stitcher. PrepWarpAffine and WarpStitchAffine are called on the affine engine itself, so they
 * pick the typed pointer on their own.
 */
#include "stitch/engine/WarpStitchAffine2.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/WarpStitchAffine2tpl.h"

namespace orv::stitch {

CWarpStitchAffine2::CWarpStitchAffine2(int initKey, int channels, int blendMode, int direction,
                                       int bitsPerSample, iImageBuffer* buffers)
    : depth_(bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CWarpStitchAffine2tpl<unsigned short>>(
        initKey, channels, blendMode, direction, bitsPerSample, buffers);
  else
    e8_ = std::make_unique<CWarpStitchAffine2tpl<unsigned char>>(initKey, channels, blendMode,
                                                                 direction, bitsPerSample, buffers);
}

CWarpStitchAffine2::~CWarpStitchAffine2() = default;

// The conversion to the base class needs the engine's full definition, which the header only
// declares.
CWarpStitchTrans2* CWarpStitchAffine2::base() const {
  if (e16_) return e16_.get();
  if (e8_) return e8_.get();
  return nullptr;
}

void CWarpStitchAffine2::EstSizeTrans(int w1, int h1, int w2, int h2, int dx, int dy) {
  if (CWarpStitchTrans2* b = base()) b->EstSizeTrans(w1, h1, w2, h2, dx, dy);
}

int CWarpStitchAffine2::get_mosaicw() const {
  CWarpStitchTrans2* b = base();
  // A negative code takes the place of the width here, so callers must test the result before
  // using it as a size.
  return b != nullptr ? b->get_mosaicw() : kStitchNoMemory;
}

int CWarpStitchAffine2::get_mosaich() const {
  CWarpStitchTrans2* b = base();
  return b != nullptr ? b->get_mosaich() : kStitchNoMemory;
}

double* CWarpStitchAffine2::get_firstframe_transform() {
  CWarpStitchTrans2* b = base();
  return b != nullptr ? b->get_firstframe_transform() : nullptr;
}

double* CWarpStitchAffine2::get_lastframe_transform() {
  CWarpStitchTrans2* b = base();
  return b != nullptr ? b->get_lastframe_transform() : nullptr;
}

int* CWarpStitchAffine2::get_newpatch() {
  CWarpStitchTrans2* b = base();
  return b != nullptr ? b->get_newpatch() : nullptr;
}

int CWarpStitchAffine2::PrepWarpAffine(int mw, int mh, int w, int h, const double* transform) {
  if (e16_) return e16_->PrepWarpAffine(mw, mh, w, h, transform);
  if (e8_) return e8_->PrepWarpAffine(mw, mh, w, h, transform);
  // Without an engine this answers success, unlike WarpStitchAffine, so the result does not tell
  // whether an engine exists.
  return kStitchOK;
}

int CWarpStitchAffine2::WarpStitchAffine(const void* src, const unsigned char* srcMask, int w,
                                         int h, void* mosaic, unsigned char* mosaicMask, int& mw,
                                         int& mh) {
  // The cast checks nothing: the caller's src and mosaic must both hold samples of the type chosen
  // at construction. A depth of 12, for example, goes to the unsigned char engine below.
  if (e16_)
    return e16_->WarpStitchAffine(static_cast<const unsigned short*>(src), srcMask, w, h,
                                  static_cast<unsigned short*>(mosaic), mosaicMask, mw, mh);
  if (e8_)
    return e8_->WarpStitchAffine(static_cast<const unsigned char*>(src), srcMask, w, h,
                                 static_cast<unsigned char*>(mosaic), mosaicMask, mw, mh);
  return kStitchNoMemory;
}

}  // namespace orv::stitch
