/*
 * Settles with the stages downstream whether the scan may arrive as compressed 8-bit data, then
 * undoes the tone curve on the way to 16 bits. preInit seeds the curve in fControl. An image-type
 * control resets it and puts the question to the stages, so it has to come before the tone-curve
 * control, which copies the finished curve into the hardware's channels. postInit inverts that
 * same curve into fToneMap, so the two sides agree as long as nothing alters it in between;
 * getImage then pulls lines from upstream and converts them.
 */
#include "scanner/pipeline/stages/TunCompress.h"

#include <new>

TunCompress::TunCompress(cCollabMap* board) : Tconv16(board) {
  fControl.reset(new (std::nothrow) TcompressionControl());
}

TunCompress::~TunCompress() = default;

std::int16_t TunCompress::preInit() {
  if (fControl == nullptr || fControl->curve == nullptr || fControl->curve->size() != 65536) {
    return kivra_error::kOutOfMemory;
  }
  // Cleared before the negotiation, because delegateToHW reads it after the stages have answered
  // and does not reset it itself.
  fControl->thresholdFollows = false;
  if (CollabInt(CoGetValue(kIMsrgbTransfer)) != 0) {
    fControl->curve->sRGBgamma();
  } else {
    fControl->curve->gamma(2.2, 4.0);
  }
  return Tconv16::preInit();
}

void TunCompress::StraightenCurve(Ttonemap& e) {
  if (e.size() != 65536) return;
  // n is the last entry of the flat start and d stays equal to i - n, so e[i] / d is the slope
  // from n to i. With zeros up to entry 10 and 400 at entry 110, the search can stop there, as 400
  // / 100 is 4.
  std::int32_t n = 0;
  std::int32_t i = 0;
  double d = 1;
  if (e[0] < e[65535]) {
    i = 1;
    while (i < 65535 && e[i] == 0) ++i;
    n = i - 1;
    while (e[i] / d > 4.0 && i < 65535) {
      ++i;
      d += 1;
    }
    e.interpolate(n, 0, i, e[i], 0);
  } else {
    while (n + 1 < e.size() && e[n + 1] == 65535) ++n;
    // The limit keeps e[i] inside the table when the whole curve is 65535.
    i = std::min(n + 1, 65535);
    while ((65535 - e[i]) / d > 4.0 && i < 65535) {
      ++i;
      d += 1;
    }
    e.interpolate(n, 65535, i, e[i], 0);
  }
}

std::int16_t TunCompress::delegateToHW(TscanControl* control) {
  if (control == nullptr) return kControlPassedOn;
  if (auto* imtyp = dynamic_cast<TimtypControl*>(control)) {
    const IMAGE_TYPE type = imtyp->type;
    if (type != kTypeRGB8Compressed && type != kTypeRGB8SecondCompressed &&
        type != kTypeGray8Compressed) {
      fNegotiate = false;
      return kControlPassedOn;
    }
    fControl->curve->identity();
    fControl->type = type;
    std::int16_t answer = kControlPassedOn;
    // The direct neighbour is skipped and the walk ends at the first stage with fHardware set.
    // Each stage may change the shared control, and the last answer stands.
    Transform* stage = fDownstream != nullptr ? fDownstream->fDownstream : nullptr;
    for (; stage != nullptr && stage->fHardware == 0; stage = stage->fDownstream) {
      answer = stage->compressionSpecs(fControl.get());
    }
    imtyp->type = fControl->type;
    if (fControl->thresholdFollows) {
      fNegotiate = false;
      // Compression is given up here, so the hardware is asked for the uncompressed counterpart of
      // the type the stages settled on.
      imtyp->type = imtyp->type == kTypeRGB8Compressed         ? kTypeRGB8
                    : imtyp->type == kTypeRGB8SecondCompressed ? kTypeRGB8Second
                                                               : kTypeGray8;
    }
    return fNegotiate ? 1 : answer;
  }
  if (auto* lut = dynamic_cast<TlutControl*>(control)) {
    Ttonemap& curve = *fControl->curve;
    std::int16_t answer = kNegotiationEnds;
    // Tested before fNegotiate, so the sRGB curve goes out even when compression was turned down.
    if (CollabInt(CoGetValue(kIMsrgbTransfer)) != 0) {
      curve.sRGBgamma();
    } else if (!fNegotiate) {
      curve.identity();
      answer = kControlPassedOn;
    } else {
      StraightenCurve(curve);
    }
    for (Ttonemap* channel : {lut->red, lut->green, lut->blue}) {
      if (channel == nullptr) continue;
      if (answer == kControlPassedOn) {
        channel->identity();
      } else {
        *channel = curve;
      }
    }
    return answer;
  }
  return kControlPassedOn;
}

void TunCompress::KeepTheTopCodeWhite(Ttonemap& inverse) {
  constexpr std::int32_t kTopRun = 255 * 256;
  if (inverse.size() != 65536 || inverse[0] >= inverse[65535] || inverse[kTopRun] >= kTopRun) {
    return;
  }
  // Makes the top run the identity: an entry 65280 that held 64768 (253 x 256) becomes 65280 (255
  // x 256).
  inverse.interpolate(kTopRun, kTopRun, 65535, 65535, 0);
}

std::int16_t TunCompress::calcMap() { return Tconv16::calcMap(); }

std::int16_t TunCompress::postInit() {
  const std::int16_t result = Tconv16::postInit();
  const IMAGE_TYPE type = fInputMap.fType;
  if (type == kTypeRGB8Compressed || type == kTypeRGB8SecondCompressed ||
      type == kTypeGray8Compressed) {
    if (fToneMap == nullptr) {
      fToneMap.reset(new (std::nothrow) Ttonemap(65536, kGammaFormulaPlain));
    }
    if (fToneMap == nullptr || fToneMap->size() != 65536 || fControl == nullptr) {
      return kivra_error::kOutOfMemory;
    }
    Ttonemap applied(65536, kGammaFormulaPlain);
    if (applied.size() != 65536) return kivra_error::kOutOfMemory;
    applied = *fControl->curve;
    fToneMap->inverse(applied);
    KeepTheTopCodeWhite(*fToneMap);
  }
  if (CollabInt(CoGetValue(kIMid20536)) != 0 && CollabInt(CoGetValue(kIMisPreview)) != 0) {
    if (type == kTypeRGBI16) fOutputMap.type(kTypeRGB16);
    if (type == kTypeGrayI16) fOutputMap.type(kTypeGray16);
  }
  return result;
}

std::int16_t TunCompress::getImage(std::int32_t* count, Tbuffer* out) {
  if (fBypass != 0) return Transform::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (fInput == nullptr) fInput = std::make_unique<Tbuffer>(&fInputMap);
  if (*count > 0 && !fInput->resize(*count)) return kivra_error::kOutOfMemory;
  // Upstream gets the caller's count itself, so the conversion, the dump and the line total use
  // whatever it leaves there.
  std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(count, fInput.get()) : 0;
  if (result == 0) doConv16(*fInput, *out, *count);
  // A failed read is dumped only in raw mode, and a dump error does not hide an earlier one.
  if (dumping() && (result == 0 || fRawMode)) {
    const std::int16_t written = writeDump(*out, *count);
    if (result == 0) result = written;
  }
  if (result == 0) fLinesDelivered += *count;
  return result;
}

std::int16_t TunCompress::postTerm() { return Tconv16::postTerm(); }
