#pragma once
// Linearises colour-negative scans with the scanner's negative
// coefficients: per channel a black offset, a gain and a gamma, as three
// curves (published as 20394 to 20396; 20397, the master, is none). With
// the enhanced defaults (20663) the offsets are in 8-bit units and the
// gamma acts before the gain; with the 12-bit flag (20660) in 12-bit units;
// otherwise in 16-bit units, the gain acting before the gamma.

#include "scanner/pipeline/Tlut.h"

class TnegScanLinearize : public Tlut {
 public:
  explicit TnegScanLinearize(cCollabMap* board);
  ~TnegScanLinearize() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  // 2 when a curve cannot be made.
  std::int16_t preInit() override;
  std::int16_t postInit() override { return 0; }
  std::int16_t postTerm() override { return 0; }
  virtual void makeMaps();

  double fOffset[3] = {0, 0, 0};
  double fGain[3] = {1, 1, 1};
  double fGamma[3] = {1, 1, 1};
  std::uint8_t fTwelveBit = 0;
  std::uint8_t fEnhanced = 0;
  std::uint8_t fPublisher = 0;
  std::uint8_t fRebuild = 1;  // the curves are to be made again
};
