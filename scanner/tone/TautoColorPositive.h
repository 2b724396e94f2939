#pragma once
// The analysis of positive images (prints and, through its descendants,
// slides). From the red, green and blue histograms of the measurement area
// it finds a white level, a black level and a grey balance, turns the
// highlight, shadow and midtone controls and the three hue vectors (white
// point, per-channel gamma, black point) into per-channel parameters, and
// builds the three 65536-entry curves its photo stage applies.
//
// The searches (grey world over hue vector 1, midtone) are bounded: at most
// six gradient attempts and three line searches of at most ten steps, at
// most 203 exposure evaluations; fEvaluations counts the error functions'
// runs. Main thread only; temporaries that cannot be allocated are left out
// (the gamma steps of the curves; the error functions then answer 0).

#include "scanner/tone/TautoAnalysis.h"

#include <cstdint>

// The positive analysis's per-photo record.
struct AutoPosRegion {
  double hueScale[3] = {0.5, 0.5, 0.03};
  std::int32_t white[3] = {65535, 65535, 65535};
  std::int32_t gammaFactor[3] = {32768, 32768, 32768};
  std::int32_t black[3] = {0, 0, 0};
  std::int32_t shadowDivisor = 30;
  std::int32_t whiteLevel = 65535;
  std::int32_t blackLevel = 0;
  std::uint16_t outputBlack = 0;
  std::uint16_t outputWhite = 65535;
  std::uint8_t matchesOriginal = 0, blackAndWhite = 0, highCorrection = 0;
  ThueAuto hue1;
};

class TautoColorPositive : public TautoAnalysis {
 public:
  explicit TautoColorPositive(cCollabMap* board);
  ~TautoColorPositive() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t init() override;
  void analyze(ANALYSIS_TYPE type) override;
  void makeMaps() override;
  void RestoreState(std::uint32_t page, std::uint32_t photo) override;
  void SaveState(std::uint32_t page, std::uint32_t photo) override;
  void DeletePageInfo() override;
  void DeleteCurrentPhoto() override;

  // One pixel of the measurement area (r = g = b for grey images).
  void measure(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    ++fRedCounts[r >> 4];
    ++fGreenCounts[g >> 4];
    ++fBlueCounts[b >> 4];
    ++fMeanCounts[(std::int32_t(r) + g + b) / 48];
    fChromaticity->measure(r, g, b);
  }

  const Ttonemap& rTonemap() const { return fRed; }
  const Ttonemap& gTonemap() const { return fGreen; }
  const Ttonemap& bTonemap() const { return fBlue; }

  virtual void lowCorrectionAnalyze(ANALYSIS_TYPE type);
  virtual void highCorrectionAnalyze();
  virtual void autoMatchesOriginal(std::uint8_t flag, std::int32_t cropType);
  virtual void whitePoint(std::int32_t& r, std::int32_t& g, std::int32_t& b);
  virtual void blackPoint(std::int32_t& r, std::int32_t& g, std::int32_t& b);
  // The colour error with hue vector 1 at (x, y).
  virtual double evaluateColor(double x, double y);
  // The exposure error with the midtone at m.
  virtual double evaluateExposure(double m, std::uint8_t gammaFlag);
  // The grey-world search of hue vector 1 from (x, y).
  virtual void grayWorld(double& x, double& y, double unused);
  // The midtone search from m in steps of `step`.
  virtual void grayAverage(double& m, double step, std::uint8_t gammaFlag);
  virtual void applyMidtoneGammaToMaps();
  virtual std::int16_t setControlFromHighlight(std::int32_t level);
  virtual void setControlFromHighlight();
  virtual std::int16_t setControlFromWhiteLevel(std::int32_t level);
  virtual void setHighlightFromControl();
  virtual void setControlFromShadow();
  virtual std::int16_t setControlFromShadow(std::int32_t level);
  virtual std::int16_t setControlFromBlackLevel(std::int32_t level);
  virtual void setShadowFromControl();
  virtual double defaultGamma();
  virtual void setHueFromControl();

  // Hue vector of `type` (0 white point, 1 gamma, 2 black point) onto the
  // channels, and back.
  void hueXY(std::int32_t type, ThueAuto vector);
  ThueAuto hueXY(std::int32_t type) const;

  Ttonemap fRed, fGreen, fBlue;
  double fHueScale[3] = {0.5, 0.5, 0.03};
  std::int32_t fWhite[3] = {65535, 65535, 65535};
  std::int32_t fGammaFactor[3] = {32768, 32768, 32768};
  std::int32_t fBlack[3] = {0, 0, 0};
  std::int32_t fShadowDivisor = 30;
  std::int32_t fWhiteLevel = 65535;
  std::int32_t fBlackLevel = 0;
  std::uint16_t fOutputBlack = 0;
  std::uint16_t fOutputWhite = 65535;
  double fGammaMultiplier = 1.0;
  double fMatchedWhiteFloor = 0.859;
  double fMatchedBlack = 0.0;
  std::uint8_t fMatchesOriginal = 0;
  orv::tone::RegionTable<AutoPosRegion> fPosRegions;

  // Runs of the error functions, of Gradient and of VectorMinimum.
  std::int32_t fEvaluations = 0;
  std::int32_t fGradients = 0;
  std::int32_t fLineSearches = 0;

 protected:
  // The gradient of the colour error at (x, y) over distance d: false when
  // it is too small (direction 0) or not steep.
  bool Gradient(double x, double y, double d, double& dx, double& dy, double& f);
  // The line search from (x, y) (value f) along (sx, sy).
  void VectorMinimum(double& x, double& y, double f, double sx, double sy);
  // Each curve composed with the gamma of its channel's factor.
  void ApplyGammaFactors();
  // The high-correction run with white-point hue scale `whiteScale`; the
  // neutral channels first when `neutralFirst`.
  void HighCorrection(double whiteScale, bool neutralFirst);
  // The high-correction run's midtone search, from 0.
  virtual double HighCorrectionMidtone();
  // The squared distances of the three curved means from `target`, or
  // from their mean when `target` is below 0; 0 when memory is refused.
  double CurvedMeansError(double target);

 private:
  std::int32_t* fRedCounts;
  std::int32_t* fGreenCounts;
  std::int32_t* fBlueCounts;
  std::int32_t* fMeanCounts;
};
