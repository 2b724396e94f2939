#pragma once
// The analysis of slides: the positive analysis with black, dark and white
// point estimates of its own, the grey balance from the chromaticity map
// instead of a hue search, a bounded midtone search (its upper limit from
// 20445 / 100, 20 while nothing publishes it) and curves without the
// positive white-level line (the midtone reaches the image through the
// photo stage's curve). Main thread only.

#include "scanner/tone/TautoColorPositive.h"

#include <cstdint>

class TautoColorTransparency : public TautoColorPositive {
 public:
  explicit TautoColorTransparency(cCollabMap* board);
  ~TautoColorTransparency() override;

  void makeMaps() override;
  void lowCorrectionAnalyze(ANALYSIS_TYPE type) override;
  void highCorrectionAnalyze() override;
  // The positive exposure error / 1e8; the midtone stays at int(m).
  double evaluateExposure(double m, std::uint8_t gammaFlag) override;
  double defaultGamma() override;

  // The mean level's black estimate, also into `level`.
  virtual std::int32_t shadowWorld(std::int32_t& level);
  // The midtone search between `lower` and `upper` (100 - step above 99).
  virtual void grayAverage(double& m, double step, std::int16_t upper, std::int16_t lower,
                           std::uint8_t gammaFlag);
  virtual void estimateBlackPoint();
  virtual void estimateDarkPoint();
  virtual void estimateWhitePoint();
  using TautoColorPositive::grayAverage;

  std::int32_t fBlackEstimate[4] = {0, 0, 0, 0};  // red, green, blue, mean level
  std::int32_t fDarkEstimate[4] = {0, 0, 0, 0};
  std::int32_t fWhiteEstimate[3] = {65535, 65535, 65535};

 protected:
  double HighCorrectionMidtone() override;
};
