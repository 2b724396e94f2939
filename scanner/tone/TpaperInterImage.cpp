/*
 * Passes 16-bit RGB samples through one correction object held in a static member. preInit makes
 * that object when there is none and initialises it for the pass; postGetImage and getPixel then
 * ask Corrects before they touch a sample, so other formats and an all-zero correction go through
 * unchanged.
 */
#include "scanner/tone/TpaperInterImage.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <new>

TinterImage* TpaperInterImage::sInterImage = nullptr;

TpaperInterImage::TpaperInterImage(cCollabMap* board) : TransformSW(board), fBoard(board) {
  fPending = 1;
  sInterImage = nullptr;
}

TpaperInterImage::~TpaperInterImage() {
  delete sInterImage;
  sInterImage = nullptr;
}

std::int16_t TpaperInterImage::preInit() {
  if (sInterImage == nullptr) {
    if (!orv::carbon::MayAllocate(sizeof(TinterImage))) return 2;
    sInterImage = new (std::nothrow) TinterImage(fBoard);
    if (sInterImage == nullptr) return 2;
  }
  if (!sInterImage->initialize()) return 2;
  fPending = 1;
  fBypass = 0;
  return 0;
}

// The pointer is tested again here because it is shared: the constructor or destructor of another
// instance may have cleared it since preInit.
bool TpaperInterImage::Corrects() const {
  return fBypass == 0 && sInterImage != nullptr && !sInterImage->isZero() &&
         orv::tone::Is16BitRGB(fInputMap);
}

std::int16_t TpaperInterImage::postInit() {
  fBypass = 0;
  return 0;
}

std::int16_t TpaperInterImage::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t base = TransformSW::postGetImage(count, out);
  if (base != 0 || !Corrects() || out->data() == nullptr) return base;
  // Clipped to the buffer, since the count may ask for more lines than it holds.
  const std::int32_t lines = std::min(*count, out->capacity());
  for (std::int32_t y = 0; y < lines; ++y) {
    std::uint16_t* p = out->buf16(0, y);
    for (std::int32_t x = 0; x < fInputMap.fWidth; ++x, p += 3) {
      sInterImage->apply(p, p + 1, p + 2);
    }
  }
  return 0;
}

std::int16_t TpaperInterImage::getPixel(Tpixel& pixel) {
  const std::int16_t found = Transform::getPixel(pixel);
  if (found == 0 || !Corrects()) return found;
  sInterImage->apply(&pixel.value.red, &pixel.value.green, &pixel.value.blue);
  return found;
}
