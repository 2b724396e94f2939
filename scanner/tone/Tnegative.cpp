/*
 * Complements samples, probed pixels or a palette when the two flags agree. preInit takes that
 * decision for the pass and keeps it in fPending, which the later steps read, so a flag changed in
 * mid-pass waits for the next preInit. The output map carries the black-is-zero flag whether or
 * not anything is inverted.
 */
#include "scanner/tone/Tnegative.h"

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"

#include <algorithm>
#include <new>

Tnegative::Tnegative(cCollabMap* board)
    : TransformSW(board), fPalette(new (std::nothrow) ThtPalette) {
  PublishAndOrSubscribe();
}

Tnegative::~Tnegative() {
  fRegions.Forget();
  UnPublishAndUnSubscribe();
}

void Tnegative::PublishAndOrSubscribe() {
  CoPublish(kIMinvertColors);
  CoPublish(kIMblackIsZero);
  orv::tone::SubscribePhotoMessages(*this);
}

void Tnegative::UnPublishAndUnSubscribe() {
  orv::tone::CancelPhotoMessages(*this);
  CoUnPublish(kIMblackIsZero);
  CoUnPublish(kIMinvertColors);
}

COLLAB_VALUE Tnegative::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMinvertColors) return fInvert;
  if (id == kIMblackIsZero) return fBlackIsZero;
  return 0;
}

void Tnegative::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  const std::uint8_t v = CollabInt(value) != 0 ? 1 : 0;
  if (id == kIMinvertColors) {
    // Switching inversion off while the output map still points at the inverted palette puts the
    // input palette back and posts the change; testing fInvert keeps repeated zeros from posting
    // again.
    if (fInvert != 0 && v == 0 && fPalette != nullptr && fOutputMap.fPalette == fPalette.get()) {
      fOutputMap.fPalette = fInputMap.fPalette;
      CoPostMessage(kIMpaletteChanged);
    }
    fInvert = v;
  } else if (id == kIMblackIsZero) {
    fBlackIsZero = v;
  }
}

void Tnegative::CoReceiveMessage(COLLAB_MSG id) { orv::tone::PhotoMessage(*this, id); }

std::int16_t Tnegative::preInit() {
  // With the defaults, invert 0 and black-is-zero 1, the flags differ and the stage is bypassed;
  // setting invert to 1 makes it active.
  fPending = Active() ? 1 : 0;
  fBypass = fPending != 0 ? 0 : 1;
  return 0;
}

std::int16_t Tnegative::postInit() {
  fOutputMap.fBlackIsZero = fBlackIsZero;
  if (fPending != 0 && CollabInt(CoGetValue(kIMimageType)) == 4 && fPalette != nullptr &&
      fInputMap.fPalette != nullptr) {
    const ThtPalette& in = *fInputMap.fPalette;
    fPalette->count = in.count;
    // The components are subtracted from 255, not complemented as 16-bit values: 10 becomes 245.
    // All 256 entries are filled, whatever the count.
    for (int i = 0; i < 256; ++i) {
      fPalette->entries[i].index = in.entries[i].index;
      fPalette->entries[i].red = static_cast<std::uint16_t>(255 - in.entries[i].red);
      fPalette->entries[i].green = static_cast<std::uint16_t>(255 - in.entries[i].green);
      fPalette->entries[i].blue = static_cast<std::uint16_t>(255 - in.entries[i].blue);
    }
    fOutputMap.fPalette = fPalette.get();
    CoPostMessage(kIMpaletteChanged);
  }
  return 0;
}

std::int16_t Tnegative::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t base = TransformSW::postGetImage(count, out);
  if (base != 0 || fPending == 0 || out->data() == nullptr) return base;
  // Bounded by the buffer as well as the count. Packed pixels need no unpacking: the byte 0xA5
  // becomes 0x5A, which inverts eight one-bit or two 4-bit pixels.
  const std::int64_t bytes =
      std::int64_t(std::min(*count, out->capacity())) * fInputMap.fBytesPerRow;
  switch (fInputMap.fType) {
    case kTypeRGB8:
    case kTypeGray8:
    case kTypeGray4:
    case kTypeLineArt:
    case kTypeThresholded: {
      std::uint8_t* p = out->data();
      for (std::int64_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
      break;
    }
    case kTypeRGB16:
    case kTypeGray16: {
      auto* p = reinterpret_cast<std::uint16_t*>(out->data());
      for (std::int64_t i = 0; i < bytes / 2; ++i) p[i] = static_cast<std::uint16_t>(~p[i]);
      break;
    }
    default:
      break;
  }
  return 0;
}

std::int16_t Tnegative::getPixel(Tpixel& pixel) {
  const std::int16_t found = Transform::getPixel(pixel);
  if (found == 0 || fPending == 0) return found;
  pixel.value.red = static_cast<std::uint16_t>(~pixel.value.red);
  pixel.value.green = static_cast<std::uint16_t>(~pixel.value.green);
  pixel.value.blue = static_cast<std::uint16_t>(~pixel.value.blue);
  return found;
}

void Tnegative::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fInvert, fBlackIsZero});
}

void Tnegative::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const NegRegion r = fRegions.Restore(page, photo);
  // The fields are set directly, past CoPublisherPutValue, so the posts below are what announces
  // the new values.
  fInvert = r.invert;
  fBlackIsZero = r.blackIsZero;
  CoPostMessage(kIMinvertColors);
  CoPostMessage(kIMblackIsZero);
}
