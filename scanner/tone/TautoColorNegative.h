#pragma once
// The analysis of colour (and black-and-white) negatives scanned as linear
// film data. It works in density: its three curves are negative-to-positive
// photo curves (TphotoTonemap on the colorCurves table; one grey curve on
// grayCurves, tinted, for black-and-white film) placed by an exposure, a
// highlight and a shadow, and its colour balance is a density offset per
// channel found by a grey-world search on the densities of the channel
// means, blended toward the brightest samples. The exposure steps until the
// rendered image's mean luminance lies between two thresholds, then
// balances clipped highlights against clipped shadows (at most 50 steps in
// each phase). Main thread only.

#include "scanner/tone/TautoAnalysis.h"
#include "scanner/tone/TphotoTonemap.h"

#include <cstdint>
#include <memory>

// The negative analysis's per-photo record.
struct AutoNegRegion {
  double targets[4] = {0, 0, 0, 0};  // exposure, red, green, blue
  std::uint8_t blackAndWhiteFilm = 0;
  std::int32_t filmType = 2;
  double baseShift[3] = {0, 0, 0};
  double hueOffset[2] = {0.1, -0.15};
  std::int32_t white[3] = {65535, 65535, 65535};
  std::int32_t gammaFactor[3] = {32768, 32768, 32768};
  std::int32_t black[3] = {0, 0, 0};
  std::int32_t blackEstimate[3] = {0, 0, 0};
  std::int32_t whiteEstimate[3] = {65535, 65535, 65535};
  double hueScale[3] = {0, 0, 0};
  double exposure[4] = {0, 0, 0, 0};  // after the steps, final, highlight clip, shadow clip
  double lastSearch[3] = {0, 0, 0};
};

class TautoColorNegative : public TautoAnalysis {
 public:
  // `densityStep`: the curves' density step (0: 0.069 colour, 0.095 grey).
  TautoColorNegative(cCollabMap* board, double densityStep);
  ~TautoColorNegative() override;

  std::int16_t init() override;
  void analyze(ANALYSIS_TYPE type) override;
  void makeMaps() override;
  void RestoreState(std::uint32_t page, std::uint32_t photo) override;
  void SaveState(std::uint32_t page, std::uint32_t photo) override;
  void DeletePageInfo() override;
  void DeleteCurrentPhoto() override;
  virtual void highCorrectionAnalyze();
  virtual bool isColorNegative();
  virtual void exposeColor();
  virtual void exposeBlackAndWhite();

  void measure(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    ++fRedCounts[r >> 4];
    ++fGreenCounts[g >> 4];
    ++fBlueCounts[b >> 4];
    if (fBrightest != nullptr) fBrightest->measure(r, g, b);
  }

  const Ttonemap& rTonemap() const { return *fCurve[0]; }
  const Ttonemap& gTonemap() const { return *fCurve[1]; }
  const Ttonemap& bTonemap() const { return *fCurve[2]; }

  double expTarg() const { return fTarget[0]; }
  double redTarg() const { return fTarget[1]; }
  double grnTarg() const { return fTarget[2]; }
  double bluTarg() const { return fTarget[3]; }
  void expTarg(double v) { SetTarget(0, v); }
  void redTarg(double v) { SetTarget(1, v); }
  void grnTarg(double v) { SetTarget(2, v); }
  void bluTarg(double v) { SetTarget(3, v); }

  // The colour error of the channel density offsets (dR, dG, dB).
  double evaluateColor(double dR, double dG, double dB);
  // The grey-world search of the density offsets.
  void analyzeColor(double& x, double& y, double& z, double step, bool continuing);
  // The clip shares and means at exposure a.
  void evaluateColorExposure(double a);
  void evaluateBlackAndWhiteExposure(double a);
  void setColorHighlightShadowFromExposure(double a);

  std::unique_ptr<TrgbMaxList> fBrightest;
  std::unique_ptr<TphotoTonemap> fCurve[3];
  std::unique_ptr<TphotoTonemap> fGray;
  std::unique_ptr<Thistogram> fEvaluation[3];
  double fTarget[4] = {0, 0, 0, 0};
  double fBaseShift[3] = {0, 0, 0};
  double fBrightDensity[3] = {0, 0, 0};
  double fBeforeBlend[3] = {0, 0, 0};
  double fExposureAfterSteps = 0, fFinalExposure = 0, fHighlightClip = 0, fShadowClip = 0;
  double fMean[3] = {0, 0, 0};
  double fHueOffset[2] = {0.1, -0.15};
  std::uint8_t fBlackAndWhiteFilm = 0;
  double fLastSearch[3] = {0, 0, 0};
  std::int32_t fFilmType = 2;
  // Carried in the record only.
  std::int32_t fWhite[3] = {65535, 65535, 65535};
  std::int32_t fGammaFactor[3] = {32768, 32768, 32768};
  std::int32_t fBlack[3] = {0, 0, 0};
  std::int32_t fBlackEstimate[3] = {0, 0, 0};
  std::int32_t fWhiteEstimate[3] = {65535, 65535, 65535};
  double fHueScale[3] = {0, 0, 0};
  orv::tone::RegionTable<AutoNegRegion> fNegRegions;

  // Runs of the exposure steps (all phases) and of the colour error; the
  // rounds of the last colour search.
  std::int32_t fExposureSteps = 0;
  std::int32_t fEvaluations = 0;
  std::int32_t fColorRounds = 0;

 private:
  void SetTarget(int i, double v) {
    fTarget[i] = v;
    fChanged = 1;
  }
  bool Gradient3D(double x, double y, double z, double e, double* d, double& f);
  bool VectorMinimum3D(double& x, double& y, double& z, double f, double sx, double sy, double sz);
  // The colour or the black-and-white exposure, by the film type.
  void Expose();
  // The midtone of exposure a, written directly.
  void MidtoneFrom(double a);
  // The channel histograms through the curves into the evaluation ones.
  bool Evaluate();

  std::int32_t* fRedCounts;
  std::int32_t* fGreenCounts;
  std::int32_t* fBlueCounts;
};
