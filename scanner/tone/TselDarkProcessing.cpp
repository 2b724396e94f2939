/*
 * Applies one density curve to the 16-bit samples of passing lines and to probed pixels. Messages
 * only store the new parameters and mark the curve as stale; the next postInit that finds the
 * stage working rebuilds it, so a change during a pass leaves that pass on one curve. Lines are
 * fetched by the base class first and then replaced in place through the table, the same one for
 * each channel.
 */
#include "scanner/tone/TselDarkProcessing.h"

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr COLLAB_MSG kWatched[] = {kIMselDPMaxDensity, kIMselDPRadius, kIMselDPFlare,
                                   kIMphotoNegativeEnabled, kIMxpaScanEnabled};

}  // namespace

TselDarkProcessing::TselDarkProcessing(cCollabMap* board) : TransformSW(board) {
  fCurve = orv::tone::NewCurve(65536, kGammaFormulaPlain);
  for (COLLAB_MSG id : kWatched) CoSubscribe(id);
  makeMap();
}

TselDarkProcessing::~TselDarkProcessing() {
  for (COLLAB_MSG id : kWatched) CoCancelSubscription(id);
}

void TselDarkProcessing::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMselDPMaxDensity:
      fMaxDensity = CoGetDouble(id);
      fRebuild = 1;
      break;
    case kIMselDPRadius:
      fRadius = CoGetDouble(id);
      fRebuild = 1;
      break;
    case kIMphotoNegativeEnabled:
    case kIMxpaScanEnabled:
      fRebuild = 1;
      break;
    default:
      break;
  }
}

void TselDarkProcessing::makeMap() {
  fRebuild = 0;
  if (fCurve == nullptr) return;
  const double dmax = fMaxDensity;
  const double r = fRadius;
  // The bend starts at d and ends at c. With dmax 3 and r 1 these are 2.707 and 3.414; at the
  // start the arc gives 2 + sqrt(1 - 0.707 x 0.707) = 2.707, so it joins the straight part without
  // a step, and at c it reaches 3 with slope 0.
  const double d = dmax - r + 0.707 * r;
  const double c = dmax - r + 1.414 * r;
  bool identity = true;
  Ttonemap& curve = *fCurve;
  curve.identity();
  std::vector<std::uint16_t> table(65536);
  // Zero has no finite density, so its entry is set by hand and the loop starts at 1.
  table[0] = 0;
  for (std::int32_t i = 1; i < 65536; ++i) {
    const double D = -std::log10(i / 65535.0);
    double Dp;
    if (D < d) {
      Dp = D;
    } else if (D < c) {
      Dp = dmax - r + std::sqrt(r * r - (D - c) * (D - c));
    } else {
      Dp = dmax;
    }
    table[std::size_t(i)] = static_cast<std::uint16_t>(std::pow(10.0, -Dp) * 65535 + 0.5);
    identity = identity && table[std::size_t(i)] == i;
  }
  // The curve was already reset to the identity above, so nothing remains to be written.
  if (identity) return;
  // The curve's entries through its straight-segment form: every entry its
  // own point.
  for (std::int32_t i = 0; i < 65536; ++i) {
    curve.interpolate(i, table[std::size_t(i)], i, table[std::size_t(i)], 1);
  }
}

std::int16_t TselDarkProcessing::postInit() {
  fRow = 0;
  fBypass = fInputMap.fFormat == kFormat16Bit && !orv::tone::IsLineArt(fInputMap) &&
                    CollabInt(CoGetValue(kIMuseFixAlgorithm)) != 0
                ? 0
                : 1;
  // While the stage is bypassed the mark stays set, so the rebuild is postponed and not lost.
  if (fBypass == 0 && fRebuild != 0) makeMap();
  return 0;
}

std::int16_t TselDarkProcessing::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t base = TransformSW::postGetImage(count, out);
  if (base != 0) return base;
  *count = std::max(0, std::min(*count, fInputMap.fHeight - fRow));
  if (fBypass == 0 && fCurve != nullptr && out->data() != nullptr) {
    // Counts 16-bit samples, not pixels, over no more lines than the buffer holds; the product is
    // formed in 64 bits so that large blocks cannot overflow.
    const std::int64_t n =
        std::int64_t(std::min(*count, out->capacity())) * fInputMap.fBytesPerRow / 2;
    auto* s = reinterpret_cast<std::uint16_t*>(out->data());
    const std::uint16_t* table = fCurve->entries();
    for (std::int64_t i = 0; i < n; ++i) s[i] = table[s[i]];
  }
  fRow += *count;
  return 0;
}

std::int16_t TselDarkProcessing::getPixel(Tpixel& pixel) {
  const std::int16_t found = Transform::getPixel(pixel);
  if (found == 0 || fBypass != 0 || fCurve == nullptr) return found;
  const Ttonemap& curve = *fCurve;
  pixel.value.red = curve[pixel.value.red];
  pixel.value.green = curve[pixel.value.green];
  pixel.value.blue = curve[pixel.value.blue];
  return found;
}
