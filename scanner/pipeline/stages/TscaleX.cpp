/*
 * Changes the width of 16-bit lines, one output line for each input line. Messages and
 * delegateToHW settle the requested width, the latter after offering the scaling to the scanner;
 * postInit compares it with the width that really arrives and either sets fBypass or builds
 * fSteps. getImage then reads a band into fWork and resamples it line by line, and postTerm drops
 * both. The input width and resolution that postInit publishes are what TscaleY works from, so
 * they must be posted before that stage sets itself up.
 */
#include "scanner/pipeline/stages/TscaleX.h"

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/ScanControls.h"

#include <algorithm>
#include <cmath>

namespace {

const COLLAB_MSG kWatched[] = {kIMimageType, kIMscaleYSwitch, kIMgeomWidth, kIMgeomHeight,
                               kIMgeomResolution};

bool OneBit(IMAGE_TYPE type) { return type == kTypeLineArt || type == kTypeThresholded; }

}  // namespace

TscaleX::TscaleX(cCollabMap* board) : TransformSW(board) {
  // Lines pass unchanged outside a pass; postTerm comes back to this state.
  fBypass = 1;
  CoPublish(kIMscaleXInputWidth);
  CoPublish(kIMscaleXInputResolution);
  CoPublish(kIMscaleXUnequalResolution);
  for (COLLAB_MSG id : kWatched) CoSubscribeAndUpdate(id);
}

TscaleX::~TscaleX() {
  for (COLLAB_MSG id : kWatched) CoCancelSubscription(id);
  CoUnPublish(kIMscaleXInputWidth);
  CoUnPublish(kIMscaleXInputResolution);
  CoUnPublish(kIMscaleXUnequalResolution);
}

COLLAB_VALUE TscaleX::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMscaleXInputWidth:
      return fInputWidth;
    case kIMscaleXInputResolution:
      return fInputXResolution;
    case kIMscaleXUnequalResolution:
      return fUnequal ? 1 : 0;
    default:
      return 0;
  }
}

// Values are just stored here. They take effect at the next delegateToHW or postInit, so a change
// during a pass leaves the tables in use as they are.
void TscaleX::CoReceiveMessage(COLLAB_MSG id) {
  const std::int32_t value = CollabInt(CoGetValue(id));
  switch (id) {
    case kIMimageType:
      fImageType = value;
      break;
    case kIMscaleYSwitch:
      fScaleYSwitch = static_cast<std::uint8_t>(value);
      break;
    case kIMgeomWidth:
      fRequestedWidth = value;
      break;
    case kIMgeomHeight:
      fRequestedHeight = value;
      break;
    case kIMgeomResolution:
      fResolution = static_cast<std::int16_t>(value);
      break;
    default:
      break;
  }
}

// Leaves the state in which delegateToHW answers kControlTaken to general controls, until a
// geometry control has been negotiated.
std::int16_t TscaleX::preInit() {
  fBypass = 0;
  fDelegated = false;
  fLines = 0;
  return 0;
}

std::int16_t TscaleX::postInit() {
  const TransformMap& in = fInputMap;
  if (in.fWidth < 3 || fOutputMap.fWidth < 3) return kivra_error::kProgrammer;
  fBypass = 1;
  // A final one pixel off is the scanner's rounding of the extent, not a
  // scale: resampling it would move every pixel (below 72 dpi a pixel is
  // more than a point).
  const double apart = std::abs(double(fRequestedWidth) - in.fWidth);
  const bool finalRounding = CollabInt(CoGetValue(kIMisPreview)) == 0 && apart <= 1;
  // The difference is measured in points, so the tolerance in pixels grows with the resolution. At
  // 300 dpi, 4 pixels are 0.96 point and pass, while 5 are 1.2 points and are resampled.
  if (in.fXResolution > 0 && apart / in.fXResolution * 72 > 1 && !finalRounding) fBypass = 0;
  if (in.fFormat != kFormat16Bit || OneBit(in.fType)) fBypass = 1;
  fUnequal = false;
  // Unequal axes need resampling even when the width already fits, so this comes after the tests
  // above and overrides them. TscaleY reads the same flag for its own fit.
  if (in.fXResolution != in.fYResolution) {
    fUnequal = true;
    CoPostMessage(kIMscaleXUnequalResolution);
    fBypass = 0;
  }
  if (fBypass == 0) {
    const bool preview = CollabInt(CoGetValue(kIMisPreview)) != 0;
    std::int32_t target = fRequestedWidth;
    // A preview keeps the image's proportions, so the requested size is a box to fit into and not
    // the exact output size.
    if (preview && (in.fWidth != fRequestedWidth || in.fHeight != fRequestedHeight)) {
      std::int64_t width = in.fWidth;
      if (fUnequal && in.fXResolution < in.fYResolution && in.fXResolution > 0) {
        // Pixels that are coarser across than down are widened by a whole factor, so the shape has
        // square pixels: 75 by 150 dpi doubles the width, and 200 by 300 gives 1.5, rounded to 2.
        width *= static_cast<std::int32_t>(double(in.fYResolution) / in.fXResolution + 0.5);
      }
      TrectBase shape;
      shape.bottom = in.fHeight;
      shape.right = static_cast<std::int32_t>(width);
      TrectBase room;
      room.bottom = fRequestedHeight;
      room.right = fRequestedWidth;
      shape.FitRect(room);
      // The fitted width also replaces the requested one, so requestedWidth() agrees with the
      // output. The height is left to TscaleY.
      target = fRequestedWidth = shape.Width();
    }
    if (target <= 0) return kivra_error::kProgrammer;
    fOutputMap.width(target);
    if (preview) {
      // The same area now has fewer or more pixels, so its resolution changes in proportion: 1000
      // pixels at 100 dpi brought to 250 are 25 dpi.
      fOutputMap.fXResolution = static_cast<std::int32_t>(
          static_cast<float>(in.fXResolution) * fOutputMap.fWidth / in.fWidth + 0.5f);
    }
    // The scanned and final resolutions are handed to BuildCentred only if AtResolution accepts
    // them; otherwise, as in a preview, both are 0 and the widths are what it has to go by.
    const std::int32_t scanned = preview ? 0 : ScannedResolution(fUpstream, true);
    const bool atResolution = AtResolution(*this, scanned, fResolution);
    if (!fSteps.BuildCentred(in.fWidth, fOutputMap.fWidth, atResolution ? scanned : 0,
                             atResolution ? fResolution : 0)) {
      return kivra_error::kOutOfMemory;
    }
  }
  fInputWidth = in.fWidth;
  fInputXResolution = in.fXResolution;
  CoPostMessage(kIMscaleXInputWidth);
  CoPostMessage(kIMscaleXInputResolution);
  // Tells TscaleY that the width was left alone, which is one of the conditions for it to skip its
  // own comparison.
  if (fBypass != 0) CoPostMessage(kIMscaleXBypassed);
  return 0;
}

std::int16_t TscaleX::getImage(std::int32_t* count, Tbuffer* out) {
  if (fBypass != 0) return TransformSW::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (fWork == nullptr) fWork = std::make_unique<Tbuffer>(&fInputMap);
  // The work buffer only grows, so bands of the same size or smaller reuse it.
  if (*count > 0 && fWork->capacity() < *count && !fWork->resize(*count)) {
    return kivra_error::kOutOfMemory;
  }
  // Upstream may lower *count; the loop and the line counters use what it delivered, and the
  // caller sees that number.
  const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(count, fWork.get()) : 0;
  if (result != 0) return result;
  const std::int32_t samples = fInputMap.fSamplesPerPixel;
  if (fInputMap.fFormat == kFormat16Bit && (samples == 3 || samples == 1)) {
    for (std::int32_t y = 0; y < *count; ++y) {
      fSteps.ResampleLine(fWork->buf16(0, y), out->buf16(0, y), fInputMap.fWidth, fOutputMap.fWidth,
                          samples);
    }
  }
  fLines += *count;
  fLinesDelivered += *count;
  return 0;
}

std::int16_t TscaleX::postTerm() {
  if (fBypass == 0) {
    fWork.reset();
    fSteps.Clear();
    fBypass = 1;
  }
  return 0;
}

// Lets the scanner take over the width where it can. For a geometry control, NegotiateAxis gets
// the scanner's limits and its answer is written back as resolution and pixels; what the scanner
// cannot do is left to postInit and getImage.
std::int16_t TscaleX::delegateToHW(TscanControl* control) {
  if (auto* geom = dynamic_cast<TgeomControl*>(control)) {
    fPending = 0;
    // Bypass is assumed until the negotiation reports that resampling is still needed.
    fBypass = 1;
    fDelegated = true;
    AxisNegotiation axis = BoardAxis(*this, kIMbedWidth);
    axis.resolution = fResolution;
    axis.extent300 = geom->extentX;
    axis.minResolution = geom->minResX;
    axis.maxResolution = geom->maxResX;
    axis.resolutions = geom->xResList;
    axis.resolutionCount = geom->xResListSize;
    axis.limitToOptical =
        CollabInt(CoGetValue(kIMimageType)) > 1 && geom->canScaleAboveOptical == 0;
    axis.requested = fRequestedWidth;
    const std::int16_t answer = NegotiateAxis(axis);
    // The negotiation may change the width, and postInit has to compare the input with the agreed
    // one.
    fRequestedWidth = axis.requested;
    geom->resX = axis.controlResolution;
    geom->width = axis.controlPixels;
    if (axis.resample) fBypass = 0;
    return answer;
  }
  if (dynamic_cast<ThalfControl*>(control) != nullptr) {
    // While this stage still has to resample, the negotiation stops here; otherwise the control
    // goes on.
    return fBypass != 0 ? kControlPassedOn : kNegotiationEnds;
  }
  // Once the geometry has been negotiated, other controls are passed on even if this stage
  // resamples.
  return fBypass != 0 || fDelegated ? kControlPassedOn : kControlTaken;
}
