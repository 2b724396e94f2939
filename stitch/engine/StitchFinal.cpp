/*
 * Chooses the sample type once, in the constructor, and from then on passes strips and results
 * between an untyped caller and the engine of that type.
 */
#include "stitch/engine/StitchFinal.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/StitchFinaltpl.h"

namespace orv::stitch {

CStitchFinal::CStitchFinal(int initKey, int channels, int frameCount, const int* dxs,
                           const int* dys, const int* widths, const int* heights, double scaleW,
                           double scaleH, iImageBuffer* buffers, int bitsPerSample, int blendMode)
    : depth_(bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CStitchFinaltpl<unsigned short>>(initKey, channels, frameCount, dxs,
                                                             dys, widths, heights, scaleW, scaleH,
                                                             buffers, bitsPerSample, blendMode);
  else
    e8_ = std::make_unique<CStitchFinaltpl<unsigned char>>(initKey, channels, frameCount, dxs, dys,
                                                           widths, heights, scaleW, scaleH, buffers,
                                                           bitsPerSample, blendMode);
}

// Defined here and not in the header, where CStitchFinaltpl is merely declared: unique_ptr needs
// the complete type to delete an engine.
CStitchFinal::~CStitchFinal() = default;

int CStitchFinal::RunStitchFinal(const void* strip, const unsigned char* mask, int w, int h,
                                 const double* first, const double* last, int dx, int dy) {
  // The cast is unchecked: strip must hold samples of the depth given to the constructor, unsigned
  // short for 16 bits and unsigned char otherwise.
  if (e16_)
    return e16_->RunStitchFinal(static_cast<const unsigned short*>(strip), mask, w, h, first, last,
                                dx, dy);
  if (e8_)
    return e8_->RunStitchFinal(static_cast<const unsigned char*>(strip), mask, w, h, first, last,
                               dx, dy);
  return kStitchNoMemory;
}

// The pointer leads to samples of the engine's type, so a caller has to read them according to
// depth().
void* CStitchFinal::GetMosaicImage(int& w, int& h) const {
  if (e16_) return e16_->GetMosaicImage(w, h);
  if (e8_) return e8_->GetMosaicImage(w, h);
  return nullptr;
}

unsigned char* CStitchFinal::GetMosaicMask() const {
  if (e16_) return e16_->GetMosaicMask();
  if (e8_) return e8_->GetMosaicMask();
  return nullptr;
}

}  // namespace orv::stitch
