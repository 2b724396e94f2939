/*
 * Turns the measured counts of a scanned negative into one exposure gain and two channel ratios,
 * and these into three output curves. An analysis fits the film terms to the brightest samples,
 * maps the histograms through the film response and reads gain and ratios from the mapped means.
 * The results are kept as controls, fMidtone and the hue vectors, from which makeMaps builds the
 * curves when fChanged is set. The order matters: a change of the film terms after the mapping
 * would not show in the means.
 */
#include "scanner/tone/TautoColorNegative3.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Gain 8 is the midtone 0.
const double kExposureControlDensityOffset = -std::log10(8.0);
constexpr double kSin60 = 0.866025;

}  // namespace

TautoColorNegative3::TautoColorNegative3(cCollabMap* board)
    : TautoAnalysis(board),
      fRedCounts(CountsOf(0)),
      fGreenCounts(CountsOf(1)),
      fBlueCounts(CountsOf(2)) {
  // The list stays null when memory is refused; measure, init and exposeColor each test for that,
  // and the film terms then stay as they were.
  if (orv::carbon::MayAllocate(sizeof(TrgbMaxList))) {
    fBrightest.reset(new (std::nothrow) TrgbMaxList(4));
  }
  for (auto& h : fMapped) {
    if (orv::carbon::MayAllocate(sizeof(Thistogram)))
      h.reset(new (std::nothrow) Thistogram(kLevels));
  }
  CoSubscribeAndUpdate(kIMnegOECFCoeffs);
}

TautoColorNegative3::~TautoColorNegative3() { CoCancelSubscription(kIMnegOECFCoeffs); }

void TautoColorNegative3::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMnegOECFCoeffs) {
    const auto* coefficients = CollabRecord<double>(CoGetValue(id));
    if (coefficients != nullptr) fFilm.regressionParameters(coefficients);
    return;
  }
  TautoAnalysis::CoReceiveMessage(id);
}

std::int16_t TautoColorNegative3::init() {
  for (auto& h : fMapped) {
    if (h != nullptr) h->init();
  }
  for (int c = 0; c < 3; ++c) {
    if (fHistogram[c] != nullptr) fHistogram[c]->init();
  }
  if (fBrightest != nullptr) fBrightest->init();
  return 0;
}

bool TautoColorNegative3::isColorNegative() {
  // The test also stores its answer, and makeMaps picks its hue vector by that flag, so this has
  // to run before the curves are built.
  fBlackAndWhiteFilm = fFilmType == 3 ? 1 : 0;
  return fBlackAndWhiteFilm == 0;
}

bool TautoColorNegative3::gainToMidtone(double gain) {
  // The midtone is 100 * log10(gain / 8), cut toward zero: gain 16 gives 30, gain 1 gives -90. The
  // gain must be above 0. An out-of-range midtone is stored all the same; only the return value
  // tells.
  const auto m =
      static_cast<std::int32_t>((std::log10(gain) + kExposureControlDensityOffset) * 100);
  fMidtone = static_cast<std::int16_t>(m);
  fChanged = 1;
  return m >= -100 && m <= 100;
}

double TautoColorNegative3::midtoneToGain(std::int16_t midtone) {
  // Inverse of gainToMidtone up to its rounding: gain 16 became midtone 30, which comes back as
  // about 15.96.
  return std::pow(10.0, midtone / 100.0 - kExposureControlDensityOffset);
}

void TautoColorNegative3::makeMaps() {
  if (fChanged == 0) return;
  fChanged = 0;
  const double gain = midtoneToGain(fMidtone);
  fExposureGain = gain;
  const ThueAuto hue = fBlackAndWhiteFilm != 0
                           ? fHue[0]
                           : ThueAuto{fHue[1].x + fHueOffset[0], fHue[1].y + fHueOffset[1]};
  const double e = fHueScale[1];
  // Dividing by the green factor g leaves green at the plain gain, so hue shifts only red and blue
  // against it. With hue (0.1, 0), scale 1.5 and gain 8, g is 0.925 and red gets 1.15 / 0.925 * 8,
  // about 9.95, while blue stays at 8.
  const double g = 1 + e * (-0.5 * hue.x - kSin60 * hue.y);
  double gains[3] = {(1 + e * hue.x) / g * gain, gain,
                     (1 + e * (-0.5 * hue.x + kSin60 * hue.y)) / g * gain};
  // The rendering headroom; 0 (no rendering stage published it) counts as 1.
  const std::int32_t headroom = CollabInt(CoGetValue(kIMrenderHeadroom));
  const double divisor = headroom != 0 ? FixToDouble(headroom) : 1.0;
  const Ttonemap* response[3] = {&fFilm.red(), &fFilm.green(), &fFilm.blue()};
  for (int c = 0; c < 3; ++c) {
    // Each run starts again from the unscaled response; scaling the old curve would pile up the
    // gains.
    fCurve[c] = *response[c];
    fCurve[c] *= gains[c] / divisor;
  }
}

bool TautoColorNegative3::MapThroughFilm() {
  const Ttonemap* response[3] = {&fFilm.red(), &fFilm.green(), &fFilm.blue()};
  for (int c = 0; c < 3; ++c) {
    if (fMapped[c] == nullptr || fMapped[c]->bins() != kLevels || fHistogram[c] == nullptr) {
      return false;
    }
    // The response goes in without gains, so the mapped means do not depend on the current midtone
    // or hue.
    fMapped[c]->tonemap(*response[c], *fHistogram[c]);
  }
  return true;
}

void TautoColorNegative3::exposeColor() {
  if (fBrightest != nullptr && fBrightest->count() > 0) {
    double r = 0, g = 0, b = 0;
    fBrightest->average(&r, &g, &b);
    // A blue mean within 100 of full scale is not taken as film base; the earlier film terms stay
    // in force.
    if (b < 65435) {
      fFilm.filmTerms(static_cast<std::uint16_t>(r + 0.5), static_cast<std::uint16_t>(g + 0.5),
                      static_cast<std::uint16_t>(b + 0.5), 65535);
    }
  }
  double gain = 8.0;
  if (MapThroughFilm()) {
    const double m = fMapped[1]->average(16384);
    // 2949.12 is 0.18 * 16384, the scale of the mean: a green mean of 368.64 gives gain 8. Without
    // usable histograms the gain stays 8, midtone 0.
    if (m > 0) gain = 2949.12 / m;
  }
  // Gains 1 and 64 are midtones -90 and 90, so the clamped result fits the control and the return
  // value can be ignored.
  gainToMidtone(std::clamp(gain, 1.0, 64.0));
  autoColor();
}

void TautoColorNegative3::exposeBlackAndWhite() { exposeColor(); }

void TautoColorNegative3::highCorrectionAnalyze() { exposeColor(); }

void TautoColorNegative3::autoColor() {
  double m[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    if (fMapped[c] != nullptr) m[c] = fMapped[c]->average(16384);
  }
  // Means this small would give wild ratios or a division by 0, so the balance falls back to
  // neutral.
  if (m[0] < 4 || m[1] < 4 || m[2] < 4) {
    fGreenToRed = fGreenToBlue = 1;
  } else {
    fGreenToRed = m[1] / m[0];
    fGreenToBlue = m[1] / m[2];
  }
  const double S = fGreenToRed + 1 + fGreenToBlue;
  // Writes the triple (fGreenToRed, 1, fGreenToBlue) as a hue vector. Means 400, 800, 800 give
  // ratios 2 and 1, S = 4, a = 0.5 and b = 0; in makeMaps that is red 1.5 over green 0.75, twice
  // the green gain.
  const double a = 3 * fGreenToRed / S - 1;
  const double b = (-0.5 * a + 1 - 3 / S) / kSin60;
  // Vector 0 has the opposite sign, so all three vectors describe the same cast.
  const double scale[3] = {-fHueScale[0], fHueScale[1], fHueScale[2]};
  for (std::int32_t i = 0; i < 3; ++i) {
    ThueAuto h{a / scale[i], b / scale[i]};
    hue(h, i);
  }
}

void TautoColorNegative3::analyze(ANALYSIS_TYPE type) {
  NegativeRun(
      type,
      [this] {
        ExposeFromNeutral([this] { isColorNegative() ? exposeColor() : exposeBlackAndWhite(); });
      },
      [this] { highCorrectionAnalyze(); });
}

void TautoColorNegative3::SaveState(std::uint32_t page, std::uint32_t photo) {
  TautoAnalysis::SaveState(page, photo);
  AutoNeg3Region r;
  r.exposureGain = fExposureGain;
  r.greenToRed = fGreenToRed;
  r.greenToBlue = fGreenToBlue;
  r.midtone = fMidtone;
  r.blackAndWhiteFilm = fBlackAndWhiteFilm;
  r.filmType = fFilmType;
  std::copy(fHueOffset, fHueOffset + 2, r.hueOffset);
  std::copy(fHueScale, fHueScale + 3, r.hueScale);
  fNeg3Regions.Save(page, photo, r);
}

void TautoColorNegative3::RestoreState(std::uint32_t page, std::uint32_t photo) {
  TautoAnalysis::RestoreState(page, photo);
  const bool found = fNeg3Regions.Has(page, photo);
  AutoNeg3Region r = fNeg3Regions.Restore(page, photo);
  // Has is asked before Restore, and a photo without a record takes over all the other fields.
  if (!found) std::copy(fHueScale, fHueScale + 3, r.hueScale);  // the scales stay
  fExposureGain = r.exposureGain;
  fGreenToRed = r.greenToRed;
  fGreenToBlue = r.greenToBlue;
  fMidtone = r.midtone;
  fBlackAndWhiteFilm = r.blackAndWhiteFilm;
  fFilmType = r.filmType;
  std::copy(r.hueOffset, r.hueOffset + 2, fHueOffset);
  std::copy(r.hueScale, r.hueScale + 3, fHueScale);
  // Forces the rebuild, since the curves are not part of the record; makeMaps also works
  // fExposureGain out again from the restored midtone.
  fChanged = 1;
  makeMaps();
  PostControls();
}

void TautoColorNegative3::DeletePageInfo() {
  TautoAnalysis::DeletePageInfo();
  fNeg3Regions.Forget();
}

void TautoColorNegative3::DeleteCurrentPhoto() { DeleteCurrentWith(fNeg3Regions); }
