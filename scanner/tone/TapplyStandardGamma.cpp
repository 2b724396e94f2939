/*
 * Applies the master gamma curve to the image, after subtracting a flare level from 16-bit samples
 * when that is switched on. Messages from the board change the gamma or mark the flare table as
 * stale; postInit rebuilds a stale table before the image is read. Rows and single pixels take the
 * same order, flare first and master curve second. The gamma and the Mac default are also kept per
 * photo and put back on a restore.
 */
#include "scanner/tone/TapplyStandardGamma.h"

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSlopeLimit = 16.0;
// Shared by constructor and destructor so that subscriptions and cancellations stay paired. The
// first four are handled by PhotoMessage, the rest by the switch in CoReceiveMessage.
constexpr COLLAB_MSG kHeard[] = {kIMrestorePhotoState, kIMsavePhotoState, kIMresetPageInfo,
                                 kIMdeletePhotoState,  kIMresetExposure,  kIMresetGamma,
                                 kIMdoAutoExposure,    kIMselDPFlare};

}  // namespace

// Either curve may be null when memory is short, so later uses test for it. The master curve is
// set up before kIMdefaultGammaMac is subscribed, because handling that message reads and changes
// it.
TapplyStandardGamma::TapplyStandardGamma(cCollabMap* board) : Tlut(board) {
  fChannelMode = 1;
  if (fMaster == nullptr) fMaster = orv::tone::NewRawCurve(65536, kGammaFormulaPlain);
  if (fMaster != nullptr) fMaster->sRGBgamma();
  fFlare = orv::tone::NewCurve(65536, kGammaFormulaPlain);
  if (fFlare != nullptr) fFlare->zero();
  CoPublish(kIMmasterCurve);
  CoPublish(kIMgamma);
  CoSubscribeAndUpdate(kIMdefaultGammaMac);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
}

TapplyStandardGamma::~TapplyStandardGamma() {
  CoUnPublish(kIMmasterCurve);
  CoUnPublish(kIMgamma);
  CoCancelSubscription(kIMdefaultGammaMac);
  for (COLLAB_MSG id : kHeard) CoCancelSubscription(id);
}

COLLAB_VALUE TapplyStandardGamma::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMmasterCurve) return CollabAddress(fMaster);
  if (id == kIMgamma) return fMaster != nullptr ? DoubleToFix(fMaster->gammaValue()) : 0;
  return 0;
}

void TapplyStandardGamma::SetGamma(double g, bool exact) {
  if (fMaster == nullptr) return;
  // A gamma from the board has been through 16.16 fixed point, where 2.2 becomes 144179/65536,
  // about 2.199997, and would fail an exact test; hence the tolerance. Callers holding a true
  // double pass exact, so 2.195 keeps its own power curve.
  const bool srgb = exact ? g == 2.2 : g > 2.19 && g < 2.21;
  if (srgb) {
    fMaster->sRGBgamma();
  } else {
    fMaster->gamma(g, kSlopeLimit);
  }
}

void TapplyStandardGamma::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMgamma) SetGamma(FixToDouble(CollabInt(value)), false);
}

void TapplyStandardGamma::PostCurve() {
  CoPostMessage(kIMmasterCurve);
  CoPostMessage(kIMgamma);
}

void TapplyStandardGamma::CoReceiveMessage(COLLAB_MSG id) {
  if (orv::tone::PhotoMessage(*this, id)) return;
  switch (id) {
    case kIMdoAutoExposure:
    case kIMresetExposure:
    case kIMresetGamma:
      SetGamma(fDefaultGammaMac != 0 ? 1.8 : 2.2, true);
      PostCurve();
      return;
    case kIMdefaultGammaMac: {
      const std::uint8_t board = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
      if (board == fDefaultGammaMac) return;
      fDefaultGammaMac = board;
      const double g = fMaster != nullptr ? fMaster->gammaValue() : 0;
      // Only the two standard gammas are exchanged; a gamma such as 2.0 stays as it is.
      if (fDefaultGammaMac != 0 && g == 2.2) {
        SetGamma(1.8, true);
      } else if (g == 1.8) {
        SetGamma(2.2, true);
      }
      PostCurve();
      return;
    }
    case kIMselDPFlare:
      // Only marks the table; the 65536 entries are recomputed once, in postInit, however many
      // changes arrive before it.
      if (CollabInt(CoGetValue(kIMuseFixAlgorithm)) != 0) fFlareRebuild = 1;
      return;
    default:
      return;
  }
}

void TapplyStandardGamma::makeFlareMap() {
  if (fFlare == nullptr) return;
  std::int32_t f =
      CollabInt(CoGetValue(kIMuseFixAlgorithm)) == 1 ? CollabInt(CoGetValue(kIMselDPFlare)) : 0;
  if (CollabInt(CoGetValue(kIMuseNextGenPipeline)) != 0) {
    // Turns a density into a 16-bit level: density 2 gives 0.01 * 65535 + 0.5, cut to 655. This
    // replaces the level chosen above.
    f = static_cast<std::int32_t>(std::pow(10.0, -CoGetDouble(kIMselDPMaxDensity)) * 65535 + 0.5);
  }
  for (std::int32_t i = 0; i < 65536; ++i) {
    // Subtracts f and stops at 0: with f = 100, input 99 gives 0, 101 gives 1 and 65535 gives
    // 65435.
    fFlare->interpolate(i, i < f ? 0 : i - f, i, i < f ? 0 : i - f, 1);
  }
  fFlareRebuild = 0;
}

bool TapplyStandardGamma::FlareOn() {
  return fFlare != nullptr && CollabInt(CoGetValue(kIMuseFixAlgorithm)) != 0 &&
         CollabInt(CoGetValue(kIMselDPFlare)) > 0;
}

std::int16_t TapplyStandardGamma::postInit() {
  fRow = 0;
  if (fFlareRebuild != 0) makeFlareMap();
  return Tlut::postInit();
}

std::int16_t TapplyStandardGamma::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t base = TransformSW::postGetImage(count, out);
  if (base != 0) return base;
  if (FlareOn() && fInputMap.fFormat == kFormat16Bit && out->data() != nullptr) {
    // Counts samples, not pixels: 10 rows of 600 bytes are 3000. The row count is limited to the
    // buffer's capacity, and 64 bits keep the product from overflowing.
    const std::int64_t n =
        std::int64_t(std::min(*count, out->capacity())) * fInputMap.fBytesPerRow / 2;
    auto* s = reinterpret_cast<std::uint16_t*>(out->data());
    const std::uint16_t* table = fFlare->entries();
    for (std::int64_t i = 0; i < n; ++i) s[i] = table[s[i]];
  }
  const std::int16_t result = Tlut::postGetImage(count, out);
  fRow += *count;
  return result;
}

std::int16_t TapplyStandardGamma::getPixel(Tpixel& pixel) {
  if (FlareOn() && fBypass == 0) {
    // Goes past Tlut::getPixel, since the flare must be removed before the master curve; both are
    // therefore applied here by hand.
    const std::int16_t found = Transform::getPixel(pixel);
    if (found == 0) return found;
    const Ttonemap& flare = *fFlare;
    pixel.value.red = flare[pixel.value.red];
    pixel.value.green = flare[pixel.value.green];
    pixel.value.blue = flare[pixel.value.blue];
    if (fMaster != nullptr) {
      pixel.value.red = (*fMaster)[pixel.value.red];
      pixel.value.green = (*fMaster)[pixel.value.green];
      pixel.value.blue = (*fMaster)[pixel.value.blue];
    }
    return found;
  }
  return Tlut::getPixel(pixel);
}

void TapplyStandardGamma::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fMaster != nullptr ? fMaster->gammaValue() : 2.2, fDefaultGammaMac});
}

void TapplyStandardGamma::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const GammaRegion r = fRegions.Restore(page, photo);
  fDefaultGammaMac = r.defaultGammaMac;
  // The saved gamma never went through fixed point, so the exact test applies. A photo without a
  // record gets the table's defaults.
  SetGamma(r.gamma, true);
  PostCurve();
  CoPostMessage(kIMdefaultGammaMac);
}
