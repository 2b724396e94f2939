/*
 * Carries the seam calls from untyped image pointers to the engine for the right sample type. The
 * constructor makes exactly one of the two engines and hands its arguments on unchanged; both
 * calls then test which pointer is set, and return that engine's result as it is.
 */
#include "stitch/engine/SetStitchLine2.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/SetStitchLine2tpl.h"

namespace orv::stitch {

CSetStitchLine2::CSetStitchLine2(int channels, int search, int direction, int bitsPerSample,
                                 iImageBuffer* buffers)
    : depth_(bitsPerSample) {
  // Only the exact value 16 selects two-byte samples; a depth of 12, for example, gets the
  // unsigned char engine.
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CSetStitchLine2tpl<unsigned short>>(channels, search, direction,
                                                                bitsPerSample, buffers);
  else
    e8_ = std::make_unique<CSetStitchLine2tpl<unsigned char>>(channels, search, direction,
                                                              bitsPerSample, buffers);
}

// Needs the full engine type, which the header only forward-declares, so it cannot be defaulted
// there.
CSetStitchLine2::~CSetStitchLine2() = default;

int CSetStitchLine2::SetStitchBox(const void* mosaic, int mw, int mh, const void* img, int w, int h,
                                  int dx, int dy, const unsigned char* mosaicMask,
                                  const int* overlapBox, int* seamBox) {
  // The casts check nothing: both images must hold the sample type chosen at construction. The
  // mask is passed uncast, being unsigned char at either depth.
  if (e16_)
    return e16_->SetStitchBox(static_cast<const unsigned short*>(mosaic), mw, mh,
                              static_cast<const unsigned short*>(img), w, h, dx, dy, mosaicMask,
                              overlapBox, seamBox);
  if (e8_)
    return e8_->SetStitchBox(static_cast<const unsigned char*>(mosaic), mw, mh,
                             static_cast<const unsigned char*>(img), w, h, dx, dy, mosaicMask,
                             overlapBox, seamBox);
  return kStitchNoMemory;
}

// The seam output, like the mask, is unsigned char at both depths.
int CSetStitchLine2::getStitchline(const void* mosaic, int mw, int mh, const void* img, int w,
                                   int h, unsigned char* seam, int dx, int dy,
                                   const unsigned char* mosaicMask, const int* box) {
  if (e16_)
    return e16_->getStitchline(static_cast<const unsigned short*>(mosaic), mw, mh,
                               static_cast<const unsigned short*>(img), w, h, seam, dx, dy,
                               mosaicMask, box);
  if (e8_)
    return e8_->getStitchline(static_cast<const unsigned char*>(mosaic), mw, mh,
                              static_cast<const unsigned char*>(img), w, h, seam, dx, dy,
                              mosaicMask, box);
  return kStitchNoMemory;
}

}  // namespace orv::stitch
