/*
 * Forwards each call to the engine built for the sample depth. The constructor fills one of the
 * two pointers, and With passes that engine to a generic lambda, which casts an untyped frame to
 * the engine's sample type. With dereferences the 8-bit pointer when the 16-bit one is null, so
 * its callers first check that one of them exists.
 */
#include "stitch/engine/StitchOnePass.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/StitchOnePasstpl.h"

#include <type_traits>

namespace orv::stitch {

CStitchOnePass::CStitchOnePass(int mode, int format, int direction, double overlap, int blendMode,
                               int frameCount, iImageBuffer* buffers, int bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CStitchOnePasstpl<unsigned short>>(
        mode, format, direction, overlap, blendMode, frameCount, buffers, bitsPerSample);
  else
    e8_ = std::make_unique<CStitchOnePasstpl<unsigned char>>(
        mode, format, direction, overlap, blendMode, frameCount, buffers, bitsPerSample);
}

// Defined here because deleting the engines needs their full type, which the header only declares.
CStitchOnePass::~CStitchOnePass() = default;

template <typename F>
auto CStitchOnePass::With(F&& f) const {
  return e16_ ? f(*e16_) : f(*e8_);
}

int CStitchOnePass::InitStitchImage(const void* frame, int w, int h) {
  if (!e16_ && !e8_) return kStitchNoMemory;
  return With([&](auto& e) {
    using T = std::remove_pointer_t<decltype(e.canvas())>;
    return e.InitStitchImage(static_cast<const T*>(frame), w, h);
  });
}

int CStitchOnePass::StitchImage(const void* frame, int w, int h, int dx, int dy) {
  if (!e16_ && !e8_) return kStitchNoMemory;
  return With([&](auto& e) {
    using T = std::remove_pointer_t<decltype(e.canvas())>;
    return e.StitchImage(static_cast<const T*>(frame), w, h, dx, dy);
  });
}

void CStitchOnePass::GetActualSize(int& x, int& y, int& w, int& h) const {
  if (!e16_ && !e8_) return;
  With([&](auto& e) {
    const int* c = e.covered();
    x = c[0];
    y = c[1];
    // Up to 15 pixels are cut at the right and bottom while the corner stays: 1000 becomes 992.
    w = c[2] / 16 * 16;
    h = c[3] / 16 * 16;
  });
}

void* CStitchOnePass::GetMosaicImage(int& w, int& h, int& samplesPerPixel) const {
  if (!e16_ && !e8_) return nullptr;
  // The explicit void* gives both instances of the lambda one return type, which the conditional
  // in With needs.
  return With([&](auto& e) -> void* {
    w = e.canvasWidth();
    h = e.canvasHeight();
    samplesPerPixel = e.samplesPerPixel();
    return e.canvas();
  });
}

void CStitchOnePass::CancelMakeFinalImage() {
  if (e16_) e16_->Cancel();
  if (e8_) e8_->Cancel();
}

}  // namespace orv::stitch
