/*
 * Picks the sample type of a blend once, at construction, and from then on passes each call to the
 * worker built for it. The void images are cast to that type without a check, so they must have
 * the depth given to the constructor. Rectangles, sizes, masks and the seam go through unchanged,
 * and both workers take the same arguments.
 */
#include "stitch/engine/Blend.h"

#include "stitch/engine/Blendtpl.h"
#include "stitch/engine/EngineTypes.h"

namespace orv::stitch {

CBlend::CBlend(int initKind, int bitsPerSample, iImageBuffer* buffers, int extra) {
  // Only 16 selects the wide worker; every other depth, even an odd one such as 12, gets the 8-bit
  // one.
  if (bitsPerSample == 16)
    e16_ =
        std::make_unique<CBlendGaussian<unsigned short>>(initKind, bitsPerSample, buffers, extra);
  else
    e8_ = std::make_unique<CBlendGaussian<unsigned char>>(initKind, bitsPerSample, buffers, extra);
}

// Defined here, where CBlendGaussian is complete: the header only declares it, and a unique_ptr
// can't delete an incomplete type.
CBlend::~CBlend() = default;

// img1 is not const because its holes may be filled in place when a holeMask is given; the mask is
// changed too.
int CBlend::BlendImage(void* img1, int w1, int h1, const int* rect1, unsigned char* holeMask,
                       const void* img2, int w2, int h2, const int* rect2, int w, int h,
                       const unsigned char* seam, void* out, int channels, int mode) {
  using U16 = unsigned short;
  using U8 = unsigned char;
  if (e16_)
    return e16_->BlendImage(static_cast<U16*>(img1), w1, h1, rect1, holeMask,
                            static_cast<const U16*>(img2), w2, h2, rect2, w, h, seam,
                            static_cast<U16*>(out), channels, mode);
  if (e8_)
    return e8_->BlendImage(static_cast<U8*>(img1), w1, h1, rect1, holeMask,
                           static_cast<const U8*>(img2), w2, h2, rect2, w, h, seam,
                           static_cast<U8*>(out), channels, mode);
  return kStitchNoMemory;
}

void CBlend::AlphaBlending(const void* img1, int w1, int h1, const int* rect1, const void* img2,
                           int w2, int h2, const int* rect2, int w, int h,
                           const unsigned char* seam, void* out, int channels, int mode) {
  using U16 = unsigned short;
  using U8 = unsigned char;
  // The constructor sets one worker and leaves the other null, so just one of the two calls runs.
  if (e16_)
    e16_->AlphaBlending(static_cast<const U16*>(img1), w1, h1, rect1, static_cast<const U16*>(img2),
                        w2, h2, rect2, w, h, seam, static_cast<U16*>(out), channels, mode);
  if (e8_)
    e8_->AlphaBlending(static_cast<const U8*>(img1), w1, h1, rect1, static_cast<const U8*>(img2),
                       w2, h2, rect2, w, h, seam, static_cast<U8*>(out), channels, mode);
}

void CBlend::FillSamples(const void* img1, int w1, int h1, const int* rect1, const void* img2,
                         int w2, int h2, const int* rect2, int w, int h, const unsigned char* seam,
                         void* out, int channels) {
  using U16 = unsigned short;
  using U8 = unsigned char;
  if (e16_)
    e16_->FillSamples(static_cast<const U16*>(img1), w1, h1, rect1, static_cast<const U16*>(img2),
                      w2, h2, rect2, w, h, seam, static_cast<U16*>(out), channels);
  if (e8_)
    e8_->FillSamples(static_cast<const U8*>(img1), w1, h1, rect1, static_cast<const U8*>(img2), w2,
                     h2, rect2, w, h, seam, static_cast<U8*>(out), channels);
}

}  // namespace orv::stitch
