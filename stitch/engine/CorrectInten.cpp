/*
 * Forwards each call to the one engine the constructor built, casting the void* images to that
 * engine's sample type. The caller must pass images of the depth given at construction, since
 * nothing here can check it.
 */
#include "stitch/engine/CorrectInten.h"

#include "stitch/engine/CorrectIntentpl.h"
#include "stitch/engine/EngineTypes.h"

namespace orv::stitch {

CCorrectInten::CCorrectInten(int bitsPerSample, iImageBuffer* buffers) {
  // Just one of the two pointers is set, and the other methods use that as their depth test.
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CCorrectIntentpl<unsigned short>>(bitsPerSample, buffers);
  else
    e8_ = std::make_unique<CCorrectIntentpl<unsigned char>>(bitsPerSample, buffers);
}

// Defined here because the header only declares CCorrectIntentpl, and unique_ptr needs the
// complete type to delete it.
CCorrectInten::~CCorrectInten() = default;

int CCorrectInten::Corinten(const void* img1, int w1, int h1, const void* img2, int w2, int h2,
                            int dx, int dy, int type, bool flag) {
  if (e16_)
    return e16_->Corinten(static_cast<const unsigned short*>(img1), w1, h1,
                          static_cast<const unsigned short*>(img2), w2, h2, dx, dy, type, flag);
  if (e8_)
    return e8_->Corinten(static_cast<const unsigned char*>(img1), w1, h1,
                         static_cast<const unsigned char*>(img2), w2, h2, dx, dy, type, flag);
  return kStitchNoMemory;
}

int CCorrectInten::AdjustGain(void* img, int w, int h, int type, const double* gain) {
  if (e16_) return e16_->AdjustGain(static_cast<unsigned short*>(img), w, h, type, gain);
  if (e8_) return e8_->AdjustGain(static_cast<unsigned char*>(img), w, h, type, gain);
  return kStitchNoMemory;
}

double* CCorrectInten::getRGBGain() {
  if (e16_) return e16_->getRGBGain();
  if (e8_) return e8_->getRGBGain();
  return nullptr;
}

}  // namespace orv::stitch
