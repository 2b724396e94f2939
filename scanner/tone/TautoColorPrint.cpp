/*
 * Turns brightness, contrast, exposure steps and default messages into the levels and controls of
 * the positive analysis, and builds a grey curve from them. brightness and contrast each spread
 * their range over an input level and an output level, and getBrightness and getContrast undo that
 * mapping, so both directions have to change together. CoReceiveMessage keeps the defaults that
 * the exposure methods start from, and makeMaps adds the grey curve after the base class has run.
 */
#include "scanner/tone/TautoColorPrint.h"

#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <new>

std::unique_ptr<Ttonemap> TautoColorPrint::fMediaCorrection[3];
std::int32_t TautoColorPrint::fMediaUsers = 0;

TautoColorPrint::TautoColorPrint(cCollabMap* board)
    : TautoColorPositive(board), fGray(orv::tone::NewCurve(65536, kGammaFormulaPlain)) {
  // The first analysis alive creates the shared curves and the last destructor releases them, so
  // the count must change exactly once per object on each side.
  if (fMediaUsers++ == 0) {
    for (auto& curve : fMediaCorrection) curve = orv::tone::NewCurve(65536, kGammaFormulaPlain);
  }
  fHueScale[0] = 0.45;
  highlight(setControlFromHighlight(fHighlightDefault));
  shadow(setControlFromShadow(0));
  CoPublish(kIMcrudeExposure);
  CoPublish(kIMbrightness);
  CoPublish(kIMcontrast);
  CoSubscribeAndUpdate(kIMadfEnabled);
  CoSubscribeAndUpdate(kIMdefaultHighlight);
  CoSubscribeAndUpdate(kIMdefaultShadowADF);
}

TautoColorPrint::~TautoColorPrint() {
  CoUnPublish(kIMcrudeExposure);
  CoUnPublish(kIMbrightness);
  CoUnPublish(kIMcontrast);
  CoCancelSubscription(kIMadfEnabled);
  CoCancelSubscription(kIMdefaultHighlight);
  CoCancelSubscription(kIMdefaultShadowADF);
  if (--fMediaUsers == 0) {
    for (auto& curve : fMediaCorrection) curve.reset();
  }
}

const Ttonemap* TautoColorPrint::grayTonemap() const { return fGray.get(); }
const Ttonemap* TautoColorPrint::rMediaCorrection() const { return fMediaCorrection[0].get(); }
const Ttonemap* TautoColorPrint::gMediaCorrection() const { return fMediaCorrection[1].get(); }
const Ttonemap* TautoColorPrint::bMediaCorrection() const { return fMediaCorrection[2].get(); }

double TautoColorPrint::defaultGamma() { return 1.0; }

COLLAB_VALUE TautoColorPrint::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMbrightness:
      return getBrightness();
    case kIMcontrast:
      return getContrast();
    case kIMcrudeExposure:
      return fCrudeExposure;
    default:
      return 0;
  }
}

void TautoColorPrint::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMbrightness) {
    brightness(CollabInt(value));
  } else if (id == kIMcontrast) {
    contrast(CollabInt(value));
  } else if (id == kIMcrudeExposure) {
    CrudeExposure(CollabInt(value));
  }
}

// Steps 1 to 3 scale the white level, and all five set a midtone: step 2 takes 1.1 times
// fWhiteLevel with midtone -33, while step 5 leaves the highlight alone and sets 67. A step
// outside 1 to 5 still posts kIMresetExposure and resets the shadow, then returns before the rest.
void TautoColorPrint::CrudeExposure(std::int32_t step) {
  CoPostMessage(kIMresetExposure);
  shadow(setControlFromShadow(fShadowDefault));
  CoPostMessage(kIMshadow);
  static constexpr double kWhiteScale[3] = {1.2, 1.1, 1.0};
  static constexpr std::int16_t kMidtone[5] = {-67, -33, 0, 33, 67};
  if (step < 1 || step > 5) return;
  if (step <= 3) {
    highlight(
        setControlFromHighlight(static_cast<std::int32_t>(fWhiteLevel * kWhiteScale[step - 1])));
  }
  midtone(kMidtone[step - 1]);
  if (step <= 3) CoPostMessage(kIMhighlight);
  CoPostMessage(kIMmidtoneGamma);
  fCrudeExposure = step;
}

void TautoColorPrint::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMdefaultHighlight) {
    // Attribute values outside their range count as its ends.
    const std::int32_t v = std::clamp(CollabInt(CoGetValue(id)), 1000, 2000);
    const auto level = static_cast<std::int32_t>(65535 * (2 - v / 1000.0) + 0.5);
    // The control follows a new default only while it stands where 52428 puts it, so a highlight
    // set otherwise is kept. An attribute of 1200 gives 0.8 * 65535 = 52428, the built-in default.
    if (highlight() == setControlFromHighlight(52428) && level != 52428) {
      highlight(setControlFromHighlight(level));
    }
    fHighlightDefault = level;
  } else if (id == kIMdefaultShadowADF) {
    const std::int32_t v = std::clamp(CollabInt(CoGetValue(id)), 0, 1000);
    const auto level = static_cast<std::int32_t>(65535 * (1 - v / 1000.0) + 0.5);
    // Moves the shadow only with the feeder on and the control still at its zero position. The
    // default is stored either way, so switching the feeder on later picks it up; 950 gives 3277.
    if (fFeeder != 0 && shadow() == setControlFromShadow(0) && level != 0) {
      shadow(setControlFromShadow(level));
    }
    fShadowDefault = level;
  } else if (id == kIMadfEnabled) {
    const std::uint8_t feeder = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
    if (feeder == fFeeder) return;
    fFeeder = feeder;
    const std::int16_t next = setControlFromShadow(fFeeder != 0 ? fShadowDefault : 0);
    if (next != shadow()) shadow(next);
  } else {
    TautoColorPositive::CoReceiveMessage(id);
  }
}

void TautoColorPrint::defaultExposure() {
  highlight(setControlFromHighlight(fHighlightDefault));
  midtone(0);
  shadow(setControlFromShadow(fFeeder != 0 ? fShadowDefault : 0));
  makeMaps();
}

void TautoColorPrint::makeMaps() {
  if (fChanged == 0) return;
  TautoColorPositive::makeMaps();
  if (fGray == nullptr) return;
  fGray->line(fBlackLevel, fWhiteLevel);
  if (fOutputBlack != 0 || fOutputWhite != 65535) {
    fGray->stretch(0, 65535, fOutputBlack, fOutputWhite);
  }
  double m = fMidtone / 100.0;
  // Halving the negative side makes -50 subtract 0.25 where 50 adds 0.5. A midtone of 0 skips the
  // gamma step.
  if (m < 0) m /= 2;
  if (1 + m != 1) {
    if (std::unique_ptr<Ttonemap> gamma = orv::tone::NewCurve(65536, kGammaFormulaPlain)) {
      gamma->gamma(1.0 * fGammaMultiplier + m, 4.0);
      *fGray *= *gamma;
    }
  }
}

// Three ranges meet here around the default highlight D. With D at 52428, 128 lowers the white
// level to 16384, 0 gives D itself and -25 raises it to 65329. Below -25 the white level is held
// at 65535 and the output white drops instead, from 65438 at -26 to 49151 at -127.
void TautoColorPrint::brightness(std::int32_t b) {
  b = std::clamp(b, -127, 128);
  const double D = fHighlightDefault;
  if (b >= 1) {
    fWhiteLevel = static_cast<std::int32_t>(D + b / 128.0 * (16383.75 - D) + 0.5);
    fOutputWhite = 65535;
    highlight(setControlFromHighlight(fWhiteLevel));
  } else if (b >= -25) {
    fWhiteLevel = static_cast<std::int32_t>(D + (b / -25.4) * (65535 - D) + 0.5);
    fOutputWhite = 65535;
    highlight(setControlFromHighlight(fWhiteLevel));
  } else {
    fOutputWhite = static_cast<std::uint16_t>(65535 - ((b + 25.4) / -101.6) * 16383.75 + 0.5);
    fWhiteLevel = 65535;
    highlight(setControlFromWhiteLevel(fOutputWhite));
  }
}

std::int32_t TautoColorPrint::getBrightness() {
  setHighlightFromControl();
  const double D = fHighlightDefault;
  // A white level of 65535 marks the output white range, so it is tested first; this also keeps a
  // default of 65535 away from the last division, whose divisor would then be 0.
  if (fWhiteLevel == 65535) {
    if (fOutputWhite < 49151.25) return -127;
    return static_cast<std::int32_t>((fOutputWhite - 65535) / -16383.75 * -101.6 - 25.4);
  }
  if (fWhiteLevel < D) {
    if (fWhiteLevel < 16383.75) return 128;
    return static_cast<std::int32_t>((fWhiteLevel - D) / (16383.75 - D) * 128 + 0.5);
  }
  return static_cast<std::int32_t>((fWhiteLevel - D) / (65535 - D) * -25.4);
}

void TautoColorPrint::contrast(std::int32_t k) {
  k = std::clamp(k, -127, 128);
  // full is the black level that 128 reaches, so 64 gives half of it. Negative values raise the
  // output black instead, up to twice full at -127. The level not in use is zeroed, which is how
  // getContrast tells the sides apart.
  const double full = 65535.0 / fShadowDivisor;
  if (k <= 0) {
    fOutputBlack =
        static_cast<std::uint16_t>(static_cast<std::int32_t>(k / -127.0 * (2 * full) + 0.5));
    fBlackLevel = 0;
    shadow(setControlFromBlackLevel(fOutputBlack));
  } else {
    fBlackLevel = static_cast<std::int32_t>(k / 128.0 * full + 0.5);
    fOutputBlack = 0;
    shadow(setControlFromShadow(fBlackLevel));
  }
}

std::int32_t TautoColorPrint::getContrast() {
  setShadowFromControl();
  const double full = 65535.0 / fShadowDivisor;
  if (fBlackLevel != 0) {
    if (fBlackLevel > full) return 128;
    return static_cast<std::int32_t>(fBlackLevel / full * 128 + 0.5);
  }
  if (fOutputBlack > 2 * full) return -126;
  return static_cast<std::int32_t>(fOutputBlack / (2 * full) * -127 + 0.5);
}
