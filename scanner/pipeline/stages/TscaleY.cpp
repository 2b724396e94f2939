/*
 * Changes the number of lines by interpolating between neighbours, on top of the line window that
 * Tbuf3 keeps. Messages collect the requested size and what TscaleX found out about its input;
 * postInit decides between passing through and scaling, and builds in fSteps a fraction and an
 * advance for the output lines. processLine uses one entry of each per output line, and term
 * corrects the height if upstream delivered a different number of lines. TscaleX has to post its
 * values after preInit here and before postInit, or the flags and sizes used are not those of the
 * pass.
 */
#include "scanner/pipeline/stages/TscaleY.h"

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/ScanControls.h"

#include <algorithm>
#include <cmath>

namespace {

// Subscribed without an initial update: these report events of a pass, and two of them set a flag
// by merely arriving. The ids in kWatched have a current value worth reading at once.
const COLLAB_MSG kHeard[] = {kIMscaleXInputWidth, kIMscaleXInputResolution, kIMyExtent,
                             kIMscaleXBypassed};
const COLLAB_MSG kWatched[] = {kIMimageType, kIMgeomWidth, kIMgeomHeight, kIMgeomResolution};

bool OneBit(IMAGE_TYPE type) { return type == kTypeLineArt || type == kTypeThresholded; }

}  // namespace

TscaleY::TscaleY(cCollabMap* board) : Tbuf3(board) {
  CoPublish(kIMscaleYSwitch);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
  for (COLLAB_MSG id : kWatched) CoSubscribeAndUpdate(id);
}

TscaleY::~TscaleY() {
  for (COLLAB_MSG id : kHeard) CoCancelSubscription(id);
  for (COLLAB_MSG id : kWatched) CoCancelSubscription(id);
  CoUnPublish(kIMscaleYSwitch);
}

COLLAB_VALUE TscaleY::CoPublisherGetValue(COLLAB_MSG id) {
  return id == kIMscaleYSwitch ? fSwitch : 0;
}

void TscaleY::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMscaleYSwitch) fSwitch = static_cast<std::uint8_t>(value);
}

void TscaleY::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMyExtent:
      // Only the arrival counts, so this returns before any value is read.
      fYExtentChanged = true;
      return;
    case kIMscaleXBypassed:
      fXBypassed = true;
      return;
    default:
      break;
  }
  const std::int32_t value = CollabInt(CoGetValue(id));
  switch (id) {
    case kIMscaleXInputWidth:
      fScaleXWidth = value;
      break;
    case kIMscaleXInputResolution:
      fScaleXResolution = value;
      break;
    case kIMimageType:
      fImageType = value;
      break;
    case kIMgeomWidth:
      fRequestedWidth = value;
      break;
    case kIMgeomHeight:
      fRequestedHeight = value;
      break;
    case kIMgeomResolution:
      fResolution = value;
      break;
    default:
      break;
  }
}

// Clears the two flags so that postInit sees only messages that came since the pass began.
std::int16_t TscaleY::preInit() {
  fPassThrough = false;
  fPending = 0;
  fDelegated = false;
  fXBypassed = fYExtentChanged = false;
  return 0;
}

std::int16_t TscaleY::postInit() {
  const TransformMap& in = fInputMap;
  if (in.fHeight < 3 || fOutputMap.fHeight < 3) return kivra_error::kProgrammer;
  fPassThrough = true;
  const bool preview = CollabInt(CoGetValue(kIMisPreview)) != 0;
  // The comparison is left out in one case: a final scan without a preview, where TscaleX was
  // bypassed and the vertical extent was reported changed. The lines then pass as they come.
  if (CollabInt(CoGetValue(kIMhasPreview)) != 0 || preview || !fXBypassed || !fYExtentChanged) {
    // As along the lines: a final one line off is the scanner's rounding.
    const double apart = std::abs(double(fRequestedHeight) - in.fHeight);
    // The difference counts from one point on, and in a final scan it must also be more than one
    // line. At 300 dpi, 4 lines are 0.96 point and pass, while 5 are 1.2 and are scaled; at 72 dpi
    // a single line is scaled in a preview but not in a final.
    if (in.fYResolution > 0 && apart / in.fYResolution * 72 >= 1 && (preview || apart > 1)) {
      fPassThrough = false;
    }
  } else {
    fXBypassed = fYExtentChanged = false;
  }
  // Comes last because it overrides the size test: other formats go through unscaled.
  if (in.fFormat != kFormat16Bit || OneBit(in.fType)) fPassThrough = true;
  if (!fPassThrough) {
    std::int32_t target = fRequestedHeight;
    if (preview && (fRequestedWidth != in.fWidth || fRequestedHeight != in.fHeight)) {
      // The width TscaleX received, not the one that arrives here: that may be resampled already
      // and would give the wrong proportions.
      std::int64_t width = fScaleXWidth;
      const bool unequal = CollabInt(CoGetValue(kIMscaleXUnequalResolution)) != 0;
      if (unequal && fScaleXResolution < in.fYResolution && fScaleXResolution > 0) {
        // Same whole factor as in TscaleX, so both stages fit the same shape: 100 by 300 dpi turns
        // a width of 800 into 2400.
        width *= static_cast<std::int32_t>(double(in.fYResolution) / fScaleXResolution + 0.5);
      }
      TrectBase shape;
      shape.bottom = in.fHeight;
      shape.right = static_cast<std::int32_t>(width);
      TrectBase room;
      room.bottom = fRequestedHeight;
      room.right = fRequestedWidth;
      shape.FitRect(room);
      // The height of the fitted shape is used here, where TscaleX took its width, so the two
      // together keep the proportions.
      target = fRequestedHeight = shape.Height();
    }
    if (target < 2) return kivra_error::kProgrammer;
    fOutputMap.height(target);
    if (preview) {
      // The resolution follows the number of lines: 2200 lines at 200 dpi brought to 550 are 50
      // dpi.
      fOutputMap.fYResolution = static_cast<std::int32_t>(
          static_cast<float>(in.fYResolution) * fOutputMap.fHeight / in.fHeight + 0.5f);
    }
    const std::int32_t scanned = preview ? 0 : ScannedResolution(fUpstream, false);
    const bool atResolution = AtResolution(*this, scanned, fResolution);
    if (!fSteps.BuildCentred(in.fHeight, fOutputMap.fHeight, atResolution ? scanned : 0,
                             atResolution ? fResolution : 0)) {
      return kivra_error::kOutOfMemory;
    }
    // The whole part of the starting position. It is set before the base's postInit, as is
    // fPassThrough, so that the base starts with this pass's values.
    fLead = static_cast<std::int32_t>(fSteps.start);
  }
  return Tbuf3::postInit();
}

std::int16_t TscaleY::term() {
  // Both heights are saved first because the base's term overwrites them.
  const std::int32_t inputHeight = fInputMap.fHeight;
  const std::int32_t outputHeight = fOutputMap.fHeight;
  const std::int16_t result = Tbuf3::term();
  // The base took the upstream's delivered height as ours.
  const std::int32_t delivered = fInputMap.fHeight;
  if (inputHeight > 0 && delivered != inputHeight) {
    // A different delivery changes the output in the same ratio: with 3000 lines expected for 1500
    // and 2000 delivered, the height becomes 1000. The product is taken in 64 bits, and an input
    // height of 0 never reaches the division.
    fOutputMap.height(
        static_cast<std::int32_t>(std::int64_t(outputHeight) * delivered / inputHeight));
  } else {
    fOutputMap.height(outputHeight);
  }
  return result;
}

std::int16_t TscaleY::postTerm() {
  fSteps.Clear();
  return Tbuf3::postTerm();
}

// Makes one output line from the current input line and the one below, weighted by this line's
// fraction, and returns its advance to the base.
std::int16_t TscaleY::processLine(std::uint16_t* out, const std::uint16_t* above,
                                  const std::uint16_t* current, const std::uint16_t* below) {
  (void)above;
  const std::int32_t samples = fInputMap.fSamplesPerPixel;
  if (fInputMap.fFormat != kFormat16Bit || (samples != 3 && samples != 1)) return 0;
  // Output lines past the last planned one reuse its entry, so the index stays inside the tables.
  const std::size_t k = std::size_t(std::min<std::int32_t>(fProduced, fOutputMap.fHeight - 1));
  // Without tables, as after postTerm, nothing is written and the advance is 0.
  if (k >= fSteps.fraction.size()) return 0;
  InterpolateLines(out, current, below, std::int64_t(fOutputMap.fWidth) * samples,
                   fSteps.fraction[k]);
  return static_cast<std::int16_t>(fSteps.advance[k]);
}

// The vertical counterpart of the negotiation in TscaleX, with fPassThrough in the part of
// fBypass. The extent comes from the selection rectangle and is also written into the control.
std::int16_t TscaleY::delegateToHW(TscanControl* control) {
  if (auto* geom = dynamic_cast<TgeomControl*>(control)) {
    fPassThrough = true;
    fDelegated = true;
    TrectBase selection;
    CoGetValue(kIMgeomRect, &selection);
    AxisNegotiation axis = BoardAxis(*this, kIMbedHeight);
    axis.resolution = fResolution;
    axis.extent300 = selection.Height();
    axis.minResolution = geom->minResY;
    axis.maxResolution = geom->maxResY;
    axis.resolutions = geom->yResList;
    axis.resolutionCount = geom->yResListSize;
    axis.limitToOptical =
        CollabInt(CoGetValue(kIMimageType)) >= 2 && geom->canScaleAboveOptical == 0;
    // The vertical limit can be higher than the one BoardAxis gives, and the larger counts: 600
    // and 1200 give 1200.
    axis.optical = std::max(axis.optical, CollabInt(CoGetValue(kIMhwMaxResolutionY)));
    axis.requested = fRequestedHeight;
    const std::int16_t answer = NegotiateAxis(axis);
    // Taken over because postInit compares the arriving height with this one.
    fRequestedHeight = axis.requested;
    geom->resY = axis.controlResolution;
    geom->extentY = selection.Height();
    geom->height = axis.controlPixels;
    // Pass-through was assumed above; only a remainder that the scanner cannot scale brings this
    // stage back in.
    if (axis.resample) fPassThrough = false;
    return answer;
  }
  if (dynamic_cast<ThalfControl*>(control) != nullptr) {
    return fPassThrough ? kControlPassedOn : kNegotiationEnds;
  }
  // After a geometry control the others are passed on, even when this stage is going to scale.
  return fPassThrough || fDelegated ? kControlPassedOn : kControlTaken;
}
