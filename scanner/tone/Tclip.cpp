/*
 * Paints clipped preview pixels black or white as lines pass through postGetImage. preInit decides
 * for the pass whether there is anything to mark and builds the curve, postInit fetches the
 * rectangle, and postGetImage counts rows across its calls to find it. Three-sample pixels are
 * tested directly and single-sample ones go through the curve, so the limits in makeMap and
 * postGetImage must agree.
 */
#include "scanner/tone/Tclip.h"

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/tone/ToneSupport.h"

#include <algorithm>

Tclip::Tclip(cCollabMap* board) : Tlut(board) {
  fChannelMode = 1;
  PublishAndOrSubscribe();
}

Tclip::~Tclip() {
  fRegions.Forget();
  UnPublishAndUnSubscribe();
}

void Tclip::PublishAndOrSubscribe() {
  CoPublish(kIMhighlightClipAlarm);
  CoPublish(kIMshadowClipAlarm);
  CoSubscribeAndUpdate(kIMinvertColors);
  orv::tone::SubscribePhotoMessages(*this);
}

void Tclip::UnPublishAndUnSubscribe() {
  orv::tone::CancelPhotoMessages(*this);
  CoCancelSubscription(kIMinvertColors);
  CoUnPublish(kIMshadowClipAlarm);
  CoUnPublish(kIMhighlightClipAlarm);
}

COLLAB_VALUE Tclip::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMhighlightClipAlarm) return fHighlight;
  if (id == kIMshadowClipAlarm) return fShadow;
  return 0;
}

void Tclip::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id != kIMhighlightClipAlarm && id != kIMshadowClipAlarm) return;
  std::uint8_t& alarm = id == kIMhighlightClipAlarm ? fHighlight : fShadow;
  const std::uint8_t v = CollabInt(value) != 0 ? 1 : 0;
  if (v == alarm) return;
  alarm = v;
  makeMap();
}

void Tclip::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMinvertColors) {
    // The curve does not depend on this flag, so no rebuild is needed; postGetImage reads it on
    // its next call.
    fInvert = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
    return;
  }
  orv::tone::PhotoMessage(*this, id);
}

bool Tclip::makeMap() {
  if (fMaster == nullptr) fMaster = orv::tone::NewRawCurve(65536, kGammaFormulaPlain);
  if (fMaster == nullptr) return false;
  // The curve is reused, so it is reset before the alarms are drawn in; otherwise an alarm
  // switched off would leave its mark behind.
  fMaster->identity();
  // Sends the top 256 values, 65280 to 65535, to black; the shadow alarm sends 0 to 255 to white.
  if (fHighlight != 0) fMaster->interpolate(65280, 0, 65535, 0, 1);
  if (fShadow != 0) fMaster->interpolate(0, 65535, 255, 65535, 1);
  return true;
}

std::int16_t Tclip::preInit() {
  fPending = 1;
  fChannelMode = 1;
  fRowCounter = 0;
  fLinesDelivered = 0;
  fBypass = fHighlight == 0 && fShadow == 0 ? 1 : 0;
  return makeMap() ? 0 : 2;
}

std::int16_t Tclip::postInit() {
  CoGetValue(kIMwindowTrackingRect, fRect, 4);
  return 0;
}

std::int16_t Tclip::postGetImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr || *count <= 0 || out == nullptr || out->data() == nullptr ||
      CollabInt(CoGetValue(kIMisPreview)) == 0 || fBypass != 0 ||
      fInputMap.fFormat != kFormat16Bit || orv::tone::IsLineArt(fInputMap)) {
    // A negative count is reported as 22; in the other cases the lines pass through unchanged.
    return count != nullptr && *count < 0 ? 22 : 0;
  }
  const bool whiteTest = (fHighlight != 0 && fInvert == 0) || (fShadow != 0 && fInvert != 0);
  const bool blackTest = (fShadow != 0 && fInvert == 0) || (fHighlight != 0 && fInvert != 0);
  const std::int32_t spp = fInputMap.fSamplesPerPixel;
  const std::int32_t lines = std::min(*count, out->capacity());
  const std::int32_t left = std::max(fRect[1], 0);
  const std::int32_t right = std::min(fRect[3], fInputMap.fWidth);
  for (std::int32_t y = 0; y < lines; ++y, ++fRowCounter) {
    if (fRowCounter < fRect[0] || fRowCounter >= fRect[2]) continue;
    std::uint16_t* row = out->buf16(0, y);
    for (std::int32_t x = left; x < right; ++x) {
      std::uint16_t* p = row + std::int64_t(x) * spp;
      if (spp == 3) {
        // One channel is enough. With both tests on, a pixel with channels at both ends turns
        // black, because the white test comes first.
        if (whiteTest && (p[0] > 65279 || p[1] > 65279 || p[2] > 65279)) {
          p[0] = p[1] = p[2] = 0;
        } else if (blackTest && (p[0] < 256 || p[1] < 256 || p[2] < 256)) {
          p[0] = p[1] = p[2] = 65535;
        }
      } else if (spp == 1) {
        p[0] = (*fMaster)[p[0]];
      }
    }
  }
  return 0;
}

void Tclip::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fHighlight, fShadow, fInvert});
}

void Tclip::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const ClipRegion r = fRegions.Restore(page, photo);
  fHighlight = r.highlight;
  fShadow = r.shadow;
  fInvert = r.invert;
  // The fields are set directly, so the curve has to be rebuilt here, before the two messages
  // announce the alarms.
  makeMap();
  CoPostMessage(kIMhighlightClipAlarm);
  CoPostMessage(kIMshadowClipAlarm);
}
