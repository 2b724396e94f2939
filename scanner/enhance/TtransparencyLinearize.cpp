/*
 * Builds one 65536-entry curve per channel from coefficients received over the board, applies the
 * curves to the lines passing through and then greys the shadows. Messages store values and set
 * fReload; the curves are not touched until preInit calls rebuildCurves, so a pass in progress
 * keeps its tables. postInit then settles bypass and desaturation for the pass, and postGetImage
 * does the work on the delivered lines in place. Creating the curves has to come before rebuilding
 * them, since rebuildCurves uses the three pointers unchecked.
 */
#include "scanner/enhance/TtransparencyLinearize.h"

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <memory>

namespace {

constexpr COLLAB_MSG kCurves[] = {kIMslideLinearizeRed, kIMslideLinearizeGreen,
                                  kIMslideLinearizeBlue, kIMslideLinearizeMaster};
constexpr COLLAB_MSG kWithUpdate[] = {kIMslideLinearizeBreakPoint,
                                      kIMslideLinearizeSmoothingRange,
                                      kIMdarkCalOffset,
                                      kIMslideUseFixedAlgorithm,
                                      kIMuseFixAlgorithm,
                                      kIMimageType};
constexpr COLLAB_MSG kPlain[] = {kIMkodachromeEnabled, kIMrestorePhotoState, kIMsavePhotoState,
                                 kIMresetPageInfo, kIMdeletePhotoState};

// The grey type in the image model's numbering of 20202 (0, 1 line art, 3
// colour, 4 palette).
constexpr std::int32_t kBoardGrey = 2;

// Cuts toward zero; callers that want rounding add 0.5 first, so 4.1 gives 4 and 4.6 gives 5.
std::int32_t Trunc(double v) { return static_cast<std::int32_t>(v); }

}  // namespace

bool TtransparencyLinearize::Coefficients::Neutral() const {
  for (int c = 0; c < 3; ++c) {
    if (offset[c] != 0.0 || gain[c] != 1.0 || gamma[c] != 1.0) return false;
  }
  return true;
}

// The first stage on the board publishes the curve ids and remembers it in fPublisher, so that the
// destructor withdraws them from the one stage that published them. The loop over the coefficients
// relies on their ids being consecutive.
TtransparencyLinearize::TtransparencyLinearize(cCollabMap* board) : Tlut(board) {
  fChannelMode = 3;
  if (!IsPublished(kIMslideLinearizeRed)) {
    for (COLLAB_MSG id : kCurves) CoPublish(id);
    fPublisher = 1;
  } else {
    for (COLLAB_MSG id : kCurves) CoSubscribeAndUpdate(id);
  }
  for (COLLAB_MSG id = kIMslideOffsetRed; id <= kIMkodachromeGammaBlue; ++id) {
    CoSubscribeAndUpdate(id);
  }
  for (COLLAB_MSG id : kWithUpdate) CoSubscribeAndUpdate(id);
  for (COLLAB_MSG id : kPlain) CoSubscribe(id);
}

TtransparencyLinearize::~TtransparencyLinearize() {
  if (fPublisher != 0) {
    for (COLLAB_MSG id : kCurves) CoUnPublish(id);
  }
  for (COLLAB_MSG id : kCurves) CoCancelSubscription(id);
  for (COLLAB_MSG id = kIMslideOffsetRed; id <= kIMkodachromeGammaBlue; ++id) {
    CoCancelSubscription(id);
  }
  for (COLLAB_MSG id : kWithUpdate) CoCancelSubscription(id);
  for (COLLAB_MSG id : kPlain) CoCancelSubscription(id);
  fRegions.Forget();
}

COLLAB_VALUE TtransparencyLinearize::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMslideLinearizeRed) return CollabAddress(fRed);
  if (id == kIMslideLinearizeGreen) return CollabAddress(fGreen);
  if (id == kIMslideLinearizeBlue) return CollabAddress(fBlue);
  if (id == kIMslideLinearizeMaster) return CollabAddress(fMaster);
  return 0;
}

// The ids run offset, gain, gamma with three channels each, first the normal set and then the
// Kodachrome one. Id 20419 gives k = 12: the second set, channel 0, and (12 % 9) / 3 = 1, so the
// red Kodachrome gain. The order of the members in Coefficients plays no part.
double* TtransparencyLinearize::Coefficient(COLLAB_MSG id) {
  if (id == kIMdarkCalOffset) return &fDarkOffset;
  if (id < kIMslideOffsetRed || id > kIMkodachromeGammaBlue) return nullptr;
  const int k = static_cast<int>(id - kIMslideOffsetRed);
  Coefficients& set = k < 9 ? fNormal : fKodachrome;
  const int channel = k % 3;
  switch ((k % 9) / 3) {
    case 0:
      return &set.offset[channel];
    case 1:
      return &set.gain[channel];
    default:
      return &set.gamma[channel];
  }
}

void TtransparencyLinearize::CoReceiveMessage(COLLAB_MSG id) {
  if (double* field = Coefficient(id)) {
    const double v = CoGetDouble(id);
    // An unchanged value leaves fReload alone, which spares a rebuild at the next pass.
    if (v != *field) {
      *field = v;
      fReload = 1;
    }
    return;
  }
  if (orv::tone::PhotoMessage(*this, id)) return;
  switch (id) {
    case kIMslideLinearizeBreakPoint:
    case kIMslideLinearizeSmoothingRange: {
      std::int32_t& field = id == kIMslideLinearizeBreakPoint ? fKneePosition : fKneeWidth;
      const std::int32_t v = CollabInt(CoGetValue(id));
      if (v != field) {
        field = v;
        fReload = 1;
      }
      return;
    }
    case kIMslideUseFixedAlgorithm:
      // The flag flips when its truth value differs from the board's, so a change from 1 to 2
      // causes no rebuild.
      if ((CollabInt(CoGetValue(id)) != 0) != (fEightBitOffsets != 0)) {
        fEightBitOffsets = fEightBitOffsets != 0 ? 0 : 1;
        fReload = 1;
      }
      return;
    case kIMuseFixAlgorithm:
      if ((CollabInt(CoGetValue(id)) != 0) != (fKneeOff != 0)) {
        fKneeOff = fKneeOff != 0 ? 0 : 1;
        if (fKneeOff != 0) {
          fKneePosition = fKneeWidth = 0;
        } else {
          fKneePosition = CollabInt(CoGetValue(kIMlinearizeBreakPoint));
          fKneeWidth = CollabInt(CoGetValue(kIMlinearizeSmoothingRange));
        }
        fReload = 1;
      }
      return;
    case kIMimageType:
      fImageType2 = CollabInt(CoGetValue(id)) == kBoardGrey ? 1 : 0;
      fReload = 1;
      return;
    case kIMkodachromeEnabled:
      fReload = 1;
      return;
    default:
      return;
  }
}

void TtransparencyLinearize::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fImageType2});
}

void TtransparencyLinearize::RestoreState(std::uint32_t page, std::uint32_t photo) {
  // The curves still belong to the photo shown before, and the grey flag decides whether gamma and
  // gain enter them, so they must be rebuilt.
  fImageType2 = fRegions.Restore(page, photo).imageType2;
  fReload = 1;
}

std::int16_t TtransparencyLinearize::preInit() {
  // Curves are made on the first pass and kept for later ones. A newly made curve has not been
  // filled from the coefficients yet, hence the forced reload.
  for (Ttonemap** curve : {&fRed, &fGreen, &fBlue}) {
    if (*curve != nullptr) continue;
    fReload = 1;
    *curve = orv::tone::NewRawCurve(65536, kGammaFormulaPlain);
    if (*curve == nullptr) return 2;
  }
  if (fReload != 0) rebuildCurves();
  if (CollabInt(CoGetValue(kIMuseNextGenPipeline)) == 0 && fKodachrome.Neutral()) {
    fKodachrome = fNormal;
  }
  return 0;
}

void TtransparencyLinearize::rebuildCurves() {
  const Coefficients& set =
      CollabInt(CoGetValue(kIMkodachromeEnabled)) != 0 ? fKodachrome : fNormal;
  Ttonemap* curves[3] = {fRed, fGreen, fBlue};
  const double d = fDarkOffset;
  double black[3];
  for (int c = 0; c < 3; ++c) {
    // The same coefficients mean 256 times as much in 8-bit units: offset 2.6 plus dark offset 1.5
    // is a black point of 4.1 here, but 4 * 256 = 1024 in the other branch, where the fraction is
    // dropped before scaling.
    if (fEightBitOffsets == 0) {
      black[c] = fImageType2 != 0 ? d : set.offset[c] + d;
    } else {
      black[c] = (fImageType2 != 0 ? Trunc(d) : Trunc(set.offset[c] + d)) * 256.0;
    }
  }
  for (int c = 0; c < 3; ++c) orv::tone::StretchFrom(*curves[c], Trunc(black[c] + 0.5));
  std::unique_ptr<Ttonemap> power = orv::tone::NewCurve(65536, kGammaFormulaPlain);
  if (power != nullptr && fImageType2 == 0) {
    // One scratch curve serves the three channels in turn, set to the channel's gamma before it is
    // multiplied in. The gain follows the gamma; swapping them would put the gain through the
    // power function.
    for (int c = 0; c < 3; ++c) {
      power->gamma(set.gamma[c]);
      *curves[c] *= *power;
      *curves[c] *= set.gain[c];
    }
  }
  power.reset();
  const std::int32_t p = fKneePosition;
  const std::int32_t w = fKneeWidth;
  if (fKneeOff == 0 && p > 0 && w > 0) {
    if (fEightBitOffsets == 0) {
      // Position 10 and width 4 give h = 512, lo = 2048 and hi = 3072. Up to lo the curve becomes
      // the identity, and from there a straight line meets the existing curve at hi, whose value
      // is read before the segment is written.
      const std::int32_t h = (256 * w) >> 1;
      const std::int32_t lo = 256 * p - h;
      const std::int32_t hi = 256 * p + h;
      for (Ttonemap* curve : curves) curve->interpolate(0, 0, lo, lo, 1);
      for (Ttonemap* curve : curves) curve->interpolate(lo, lo, hi, (*curve)[hi % 65536], 1);
    } else {
      const std::int32_t h = (256 * w) / 2;
      const std::int32_t lo = 256 * p - h;
      const std::int32_t hi = 256 * p + h;
      for (int c = 0; c < 3; ++c) {
        // Here the knee starts at the channel's black point. With black 1024, lo 2048 and hi 3072,
        // the segments run from 1024 to 3072 and on to 4096, and the output at the middle point is
        // lo.
        const std::int32_t x0 = Trunc(black[c]);
        const std::int32_t x1 = Trunc(black[c] + lo + 0.5);
        const std::int32_t x2 = Trunc(black[c] + hi + 0.5);
        curves[c]->interpolate(x0, 0, x1, lo, 1);
        curves[c]->interpolate(x1, lo, x2, (*curves[c])[x2 % 65536], 1);
      }
    }
  }
  fReload = 0;
}

std::int16_t TtransparencyLinearize::postInit() {
  const std::int32_t v = CollabInt(CoGetValue(kIMslideShadowDesaturation));
  fDesaturate = v != 0 ? 1 : 0;
  // A value of 20 gives 65535 / 20 = 3276. Above 65535 the threshold becomes 0 and
  // desaturateShadows returns at once.
  if (v > 10) fDesaturationThreshold = 65535 / v;
  fBypass = Active() ? 0 : 1;
  fPending = Active() ? 1 : 0;
  fLineCount = 0;
  return 0;
}

bool TtransparencyLinearize::Active() const {
  return fInputMap.fFormat == kFormat16Bit && fInputMap.fSamplesPerPixel > 2;
}

std::int16_t TtransparencyLinearize::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int32_t lines = count != nullptr ? *count : 0;
  if (out != nullptr && Active() && fBypass == 0) {
    switch (fChannelMode) {
      case 3:
        // doLut3 is kept for exactly three samples per pixel; wider pixels take doLut1 although
        // the mode is 3.
        if (fInputMap.fSamplesPerPixel == 3) {
          doLut3(out, lines);
        } else {
          doLut1(out, lines);
        }
        break;
      case 4:
        doLut4(out, lines);
        break;
      case 1:
        doLut1(out, lines);
        break;
      default:
        fLineCount += lines;
        return kivra_error::kProgrammer;
    }
  }
  // Runs after the curves because the threshold is meant for linearised values.
  if (out != nullptr && fImageType2 == 0 && fDesaturate != 0 && Active()) {
    desaturateShadows(out, lines);
  }
  fLineCount += lines;
  return 0;
}

// Works in place on the first three samples of each pixel; a fourth one stays. The sum s is four
// times the luminance, so it is compared with four times the threshold.
void TtransparencyLinearize::desaturateShadows(Tbuffer* buffer, std::int32_t lines) {
  if (buffer->data() == nullptr || lines <= 0) return;
  lines = std::min(lines, buffer->capacity());
  const std::int32_t step = fInputMap.fSamplesPerPixel;
  const std::int32_t t = 4 * fDesaturationThreshold;
  if (t <= 0) return;
  for (std::int32_t y = 0; y < lines; ++y) {
    auto* row =
        reinterpret_cast<std::uint16_t*>(buffer->data() + std::int64_t(y) * fInputMap.fBytesPerRow);
    for (std::int32_t x = 0; x < fInputMap.fWidth; ++x) {
      std::uint16_t* px = row + std::int64_t(x) * step;
      const std::int32_t s = px[0] + 2 * px[1] + px[2];
      if (s >= t) continue;
      // The strength k runs from 0 just below the threshold to 16 at black, so no step shows at
      // the limit. With t = 1744, the pixel 400, 200, 300 has s = 1100, k = 5 and l = 275 and
      // becomes 360, 223, 292.
      const std::int32_t k = ((t - s) * 16) / t;
      const std::int32_t l = s >> 2;
      for (int c = 0; c < 3; ++c) {
        px[c] = static_cast<std::uint16_t>((16 * px[c] + (l - px[c]) * k) >> 4);
      }
    }
  }
}
