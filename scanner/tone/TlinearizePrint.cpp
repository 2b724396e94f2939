/*
 * Builds four 65536-entry curves (red, green, blue, master) from offset, gamma and slope
 * coefficients and offers them on the board. Messages only store new values and set fRebuild; the
 * curves are recalculated in preInit, so several changes between passes cost one rebuild. postInit
 * then decides whether the stage is bypassed. The two builders share the order stretch, gamma,
 * gain and an optional straightened dark end, but differ in scaling and in where that dark end
 * begins.
 */
#include "scanner/tone/TlinearizePrint.h"

#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <memory>

namespace {

constexpr COLLAB_MSG kCurves[] = {kIMreflLinearizeRed, kIMreflLinearizeGreen, kIMreflLinearizeBlue,
                                  kIMreflLinearizeMaster};
// The board ids of the twelve coefficients, in the record's order.
constexpr COLLAB_MSG kCoefficientIds[12] = {
    kIMreflGammaRed,    kIMreflGammaGreen,   kIMreflGammaBlue,   kIMreflOffsetRed,
    kIMreflOffsetGreen, kIMreflOffsetBlue,   kIMreflSlopeRed,    kIMreflSlopeGreen,
    kIMreflSlopeBlue,   kIMgrayMatrixOffset, kIMgrayMatrixSlope, kIMgrayMatrixGamma};
constexpr COLLAB_MSG kOthers[] = {kIMlinearizeBreakPoint, kIMlinearizeSmoothingRange,
                                  kIMreflUseFixedAlgorithm, kIMuseFixAlgorithm};

// The stretch start of an offset in 8-bit units, in 32 bits: at most 255
// counts, below 0 for a negative offset.
std::int32_t StretchStart(double offset, bool newStyle) {
  // An offset of 10 starts at 2560 in the new style and at 2570 in the old; 255 gives 65280 and
  // 65535.
  const double o = std::min(offset, 255.0);
  return newStyle ? static_cast<std::int32_t>(o * 256) : static_cast<std::int32_t>(65535 * o / 255);
}

}  // namespace

TlinearizePrint::TlinearizePrint(cCollabMap* board) : Tlut(board) {
  fChannelMode = 3;
  // The first instance on the board publishes the curves and later ones subscribe to them.
  // fPublisher records the role, so that the destructor withdraws only what this object published.
  if (!IsPublished(kIMreflLinearizeRed)) {
    for (COLLAB_MSG id : kCurves) CoPublish(id);
    fPublisher = 1;
  } else {
    for (COLLAB_MSG id : kCurves) CoSubscribeAndUpdate(id);
  }
  for (COLLAB_MSG id : kCoefficientIds) CoSubscribeAndUpdate(id);
  for (COLLAB_MSG id : kOthers) CoSubscribeAndUpdate(id);
}

TlinearizePrint::~TlinearizePrint() {
  if (fPublisher != 0) {
    for (COLLAB_MSG id : kCurves) CoUnPublish(id);
  }
  for (COLLAB_MSG id : kCurves) CoCancelSubscription(id);
  for (COLLAB_MSG id : kCoefficientIds) CoCancelSubscription(id);
  for (COLLAB_MSG id : kOthers) CoCancelSubscription(id);
}

COLLAB_VALUE TlinearizePrint::CoPublisherGetValue(COLLAB_MSG id) {
  // The address is that of the Ttonemap object itself. Rebuilds rewrite the existing object, so an
  // address handed out earlier shows the new curve.
  if (id == kIMreflLinearizeRed) return CollabAddress(fRed);
  if (id == kIMreflLinearizeGreen) return CollabAddress(fGreen);
  if (id == kIMreflLinearizeBlue) return CollabAddress(fBlue);
  if (id == kIMreflLinearizeMaster) return CollabAddress(fMaster);
  return 0;
}

void TlinearizePrint::CoReceiveMessage(COLLAB_MSG id) {
  for (int k = 0; k < 12; ++k) {
    if (id != kCoefficientIds[k]) continue;
    const double v = CoGetDouble(id);
    // An unchanged value leaves fRebuild alone and saves recalculating all the curves.
    if (v != fCoefficients[k]) {
      fCoefficients[k] = v;
      fRebuild = 1;
    }
    return;
  }
  switch (id) {
    case kIMlinearizeBreakPoint:
    case kIMlinearizeSmoothingRange: {
      std::int32_t& field = id == kIMlinearizeBreakPoint ? fFadeBreak : fFadeRange;
      const std::int32_t v = CollabInt(CoGetValue(id));
      if (v != field) {
        field = v;
        fRebuild = 1;
      }
      return;
    }
    case kIMreflUseFixedAlgorithm:
      if ((CollabInt(CoGetValue(id)) != 0) != (fNewStyle != 0)) {
        fNewStyle = fNewStyle != 0 ? 0 : 1;
        fRebuild = 1;
      }
      return;
    case kIMuseFixAlgorithm:
      if ((CollabInt(CoGetValue(id)) != 0) != (fDarkProcessing != 0)) {
        fDarkProcessing = fDarkProcessing != 0 ? 0 : 1;
        if (fDarkProcessing == 0) {
          // Switching dark processing on sets both fade values to 0, so switching it off has to
          // fetch them from the board again.
          fFadeBreak = CollabInt(CoGetValue(kIMlinearizeBreakPoint));
          fFadeRange = CollabInt(CoGetValue(kIMlinearizeSmoothingRange));
        } else {
          fFadeBreak = fFadeRange = 0;
        }
        fRebuild = 1;
      }
      return;
    default:
      return;
  }
}

std::int16_t TlinearizePrint::preInit() {
  fPending = 1;
  for (Ttonemap** curve : {&fRed, &fGreen, &fBlue, &fMaster}) {
    // Curves are made once and kept. If one cannot be made, preInit returns 2 before buildTables
    // could use a null pointer; those already made are reused at the next try.
    if (*curve == nullptr) *curve = orv::tone::NewRawCurve(65536, kGammaFormulaPlain);
    if (*curve == nullptr) return 2;
  }
  if (fRebuild != 0) buildTables();
  return 0;
}

std::int16_t TlinearizePrint::postInit() {
  const double* c = fCoefficients;
  // Only the three colour gammas (1.0) and offsets (0.0) decide this; the slopes and the three
  // grey coefficients, c[6] to c[11], take no part.
  const bool defaults =
      c[0] == 1.0 && c[1] == 1.0 && c[2] == 1.0 && c[3] == 0.0 && c[4] == 0.0 && c[5] == 0.0;
  fBypass =
      (fInputMap.fFormat != kFormat16Bit && fInputMap.fSamplesPerPixel <= 2) || defaults ? 1 : 0;
  fPending = fBypass != 0 ? 0 : 1;
  return 0;
}

void TlinearizePrint::buildTables() {
  if (fNewStyle != 0) {
    BuildNewStyle();
  } else {
    BuildOldStyle();
  }
  fRebuild = 0;
}

void TlinearizePrint::BuildNewStyle() {
  Ttonemap* curves[4] = {fRed, fGreen, fBlue, fMaster};
  // Index 3 is the master throughout; its offset, gain and gamma come from the grey coefficients
  // 9, 10 and 11.
  const double offsets[4] = {fCoefficients[3], fCoefficients[4], fCoefficients[5],
                             fCoefficients[9]};
  const double gammas[4] = {fCoefficients[0], fCoefficients[1], fCoefficients[2],
                            fCoefficients[11]};
  const double gains[4] = {fCoefficients[6], fCoefficients[7], fCoefficients[8], fCoefficients[10]};
  // One scratch curve serves all four channels. If it cannot be made, the gamma step is skipped
  // while stretch and gain still apply.
  std::unique_ptr<Ttonemap> power = orv::tone::NewCurve(65536, kGammaFormulaPlain);
  for (int k = 0; k < 4; ++k) {
    Ttonemap& curve = *curves[k];
    orv::tone::StretchFrom(curve, StretchStart(offsets[k], true));
    if (power != nullptr) {
      power->gamma(gammas[k]);
      curve *= *power;
    }
    curve *= gains[k];
  }
  if (fDarkProcessing != 0 || fFadeBreak <= 0 || fFadeRange <= 0) return;
  // A break of 10 and a range of 4 give f = 2560, h = 512 and v = 2048. With an offset of 5 (1280)
  // the dark end starts at 1280, reaches 2048 at 3328 and meets the old curve at 4352.
  const std::int32_t f = fFadeBreak * 256;
  const std::int32_t h = (fFadeRange * 256) / 2;
  const std::int32_t v = f - h;
  // Every segment ends on an entry of the curves as they were before the
  // fade (the master on the blue curve's).
  std::int32_t starts[4], middles[4], joins[4], ends[4];
  for (int k = 0; k < 4; ++k) {
    const double o16 = std::min(offsets[k], 255.0) * 256;
    starts[k] = static_cast<std::int32_t>(o16);
    middles[k] = static_cast<std::int32_t>(o16 + v + 0.5);
    joins[k] = std::clamp(static_cast<std::int32_t>(o16 + f + h + 0.5), 0, 65535);
    // All ends are read before any curve is changed. In a single loop, blue would already be
    // rewritten when the master came to read it.
    ends[k] = (k == 3 ? *fBlue : *curves[k])[joins[k]];
  }
  for (int k = 0; k < 4; ++k) {
    // The first segment climbs one level per entry from the offset; the second bends from there to
    // the saved curve value.
    curves[k]->interpolate(starts[k], 0, middles[k], v, 1);
    curves[k]->interpolate(middles[k], v, joins[k], ends[k], 1);
  }
}

void TlinearizePrint::BuildOldStyle() {
  Ttonemap* curves[4] = {fRed, fGreen, fBlue, fMaster};
  // When one of these three settings is on together with kIMuseNextGenPipeline, the coefficients
  // are ignored: red and green become identity times 1.1, blue plain identity, and the master
  // curve is left as it is.
  const bool special = CollabInt(CoGetValue(kIManalysisDisabled)) != 0 ||
                       CollabInt(CoGetValue(kIMcopyScanEnabled)) != 0 ||
                       CollabInt(CoGetValue(kIMadfEnabled)) != 0;
  if (special && CollabInt(CoGetValue(kIMuseNextGenPipeline)) != 0) {
    for (Ttonemap* curve : {fRed, fGreen}) {
      curve->identity();
      *curve *= 1.1;
    }
    fBlue->identity();
    return;
  }
  const double offsets[4] = {fCoefficients[3], fCoefficients[4], fCoefficients[5],
                             fCoefficients[9]};
  const double gammas[4] = {fCoefficients[0], fCoefficients[1], fCoefficients[2],
                            fCoefficients[11]};
  const double gains[4] = {fCoefficients[6], fCoefficients[7], fCoefficients[8], fCoefficients[10]};
  for (int k = 0; k < 4; ++k) {
    Ttonemap& curve = *curves[k];
    orv::tone::StretchFrom(curve, StretchStart(offsets[k], false));
    curve.applyGamma(gammas[k]);
    curve *= gains[k];
  }
  if (fDarkProcessing != 0 || fFadeBreak <= 0 || fFadeRange <= 0) return;
  const std::int32_t h = (fFadeRange * 256) >> 1;
  const std::int32_t v = fFadeBreak * 256 - h;
  const std::int32_t t = fFadeBreak * 256 + h;
  // t can exceed the table for a large break or range, so the index is clamped before the curves
  // are read.
  const std::int32_t at = std::clamp(t & ~0x7F, 0, 65535);
  std::int32_t ends[4];
  for (int k = 0; k < 4; ++k) ends[k] = (k == 3 ? *fBlue : *curves[k])[at];
  for (int k = 0; k < 4; ++k) {
    // Unlike the new style, the dark end starts at 0 whatever the offset: output equals input up
    // to v, then a straight line leads to the curve's value at t. Break 10 and range 4 give v =
    // 2048 and t = 3072.
    curves[k]->interpolate(0, 0, v, v, 1);
    curves[k]->interpolate(v, v, t, ends[k], 1);
  }
}
