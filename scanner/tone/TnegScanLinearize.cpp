/*
 * Turns nine per-channel coefficients from the board into three 65536-entry curves and offers
 * their addresses to other collaborators. Each message updates its field and marks the curves
 * stale; preInit then allocates what is missing and rebuilds when needed. The instance that finds
 * the curves unpublished publishes them, and later ones subscribe.
 */
#include "scanner/tone/TnegScanLinearize.h"

#include "scanner/tone/ToneSupport.h"

#include <memory>

namespace {

constexpr COLLAB_MSG kCurves[] = {kIMnegLinearizeRed, kIMnegLinearizeGreen, kIMnegLinearizeBlue,
                                  kIMnegLinearizeMaster};
constexpr COLLAB_MSG kValues[] = {kIMnegOffsetRed, kIMnegOffsetGreen, kIMnegOffsetBlue,
                                  kIMnegSlopeRed,  kIMnegSlopeGreen,  kIMnegSlopeBlue,
                                  kIMnegGammaRed,  kIMnegGammaGreen,  kIMnegGammaBlue};

}  // namespace

TnegScanLinearize::TnegScanLinearize(cCollabMap* board) : Tlut(board) {
  fChannelMode = 3;
  fBypass = 0;
  // fPublisher remembers who came first, so that the destructor withdraws the ids from that
  // instance alone.
  if (!IsPublished(kIMnegLinearizeRed)) {
    for (COLLAB_MSG id : kCurves) CoPublish(id);
    fPublisher = 1;
  } else {
    for (COLLAB_MSG id : kCurves) CoSubscribeAndUpdate(id);
  }
  for (COLLAB_MSG id : kValues) CoSubscribeAndUpdate(id);
  CoSubscribeAndUpdate(kIMnegUseFixedAlgorithm);
  CoSubscribeAndUpdate(kIMuseNextGenPipeline);
}

TnegScanLinearize::~TnegScanLinearize() {
  if (fPublisher != 0) {
    for (COLLAB_MSG id : kCurves) CoUnPublish(id);
  }
  for (COLLAB_MSG id : kCurves) CoCancelSubscription(id);
  for (COLLAB_MSG id : kValues) CoCancelSubscription(id);
  CoCancelSubscription(kIMnegUseFixedAlgorithm);
  CoCancelSubscription(kIMuseNextGenPipeline);
}

COLLAB_VALUE TnegScanLinearize::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMnegLinearizeRed) return CollabAddress(fRed);
  if (id == kIMnegLinearizeGreen) return CollabAddress(fGreen);
  if (id == kIMnegLinearizeBlue) return CollabAddress(fBlue);
  return 0;
}

void TnegScanLinearize::CoReceiveMessage(COLLAB_MSG id) {
  // Same order as kValues, index for index: k = 3 is kIMnegSlopeRed and lands in fGain[0].
  double* fields[9] = {&fOffset[0], &fOffset[1], &fOffset[2], &fGain[0], &fGain[1],
                       &fGain[2],   &fGamma[0],  &fGamma[1],  &fGamma[2]};
  for (int k = 0; k < 9; ++k) {
    if (id == kValues[k]) *fields[k] = CoGetDouble(id);
  }
  if (id == kIMnegUseFixedAlgorithm) fTwelveBit = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
  if (id == kIMuseNextGenPipeline) fEnhanced = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
  fRebuild = 1;
}

std::int16_t TnegScanLinearize::preInit() {
  fPending = 1;
  fBypass = 0;
  for (Ttonemap** curve : {&fRed, &fGreen, &fBlue}) {
    if (*curve != nullptr) continue;
    *curve = orv::tone::NewRawCurve(65536, kGammaFormulaPlain);
    if (*curve == nullptr) return 2;
    // A new curve holds no linearisation yet, so it forces a build even when no coefficient
    // changed.
    fRebuild = 1;
  }
  if (fRebuild != 0) makeMaps();
  return 0;
}

void TnegScanLinearize::makeMaps() {
  if (fRed == nullptr || fGreen == nullptr || fBlue == nullptr) return;
  const std::int32_t n = fRed->size();
  std::unique_ptr<Ttonemap> power = orv::tone::NewCurve(n, kGammaFormulaPlainFine);
  // Leaving here keeps fRebuild set, so the next preInit tries again.
  if (power == nullptr) return;
  Ttonemap* curves[3] = {fRed, fGreen, fBlue};
  for (int k = 0; k < 3; ++k) {
    Ttonemap& curve = *curves[k];
    if (fEnhanced != 0 || fTwelveBit != 0) {
      // Both offsets become 16-bit codes: 2 in 8-bit units gives 512, 100 in 12-bit units gives
      // 1600 after truncation. The enhanced flag wins when both are set.
      const auto start =
          static_cast<std::int32_t>(fEnhanced != 0 ? fOffset[k] * 256 : fOffset[k] * 65536 / 4095);
      orv::tone::StretchFrom(curve, start);
      power->gamma(fGamma[k]);
      curve *= *power;
      curve *= fGain[k];
    } else {
      orv::tone::StretchFrom(curve, static_cast<std::int32_t>(fOffset[k]));
      curve *= fGain[k];
      power->gamma(fGamma[k]);
      curve *= *power;
    }
  }
  fRebuild = 0;
}
