#pragma once
// Linearises reflective scans with the scanner's colour coefficients: per
// channel (and for the master curve) a black offset in 8-bit units, a gamma
// and a gain, and, while the scanner's dark processing (20241) is off, a
// fade segment at the dark end (20433, 20434). The new-style build (20662)
// stretches, then applies the plain gamma, then the gain; the old style
// uses the output-gamma step. The four curves are published as 20386 to
// 20389 by the first such stage on the board.
//
// The stretch start (o x 256, or 65535 x o / 255 in the old style) is
// formed in 32 bits with the offset counted at most 255, so offsets of 128
// and more do not wrap; a negative offset starts below 0.

#include "scanner/pipeline/Tlut.h"

class TlinearizePrint : public Tlut {
 public:
  explicit TlinearizePrint(cCollabMap* board);
  ~TlinearizePrint() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  // 2 when a curve cannot be made.
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  std::int16_t postTerm() override { return 0; }

  void buildTables();

  // gamma r, g, b; offset r, g, b (8-bit units); gain r, g, b; master
  // offset, gain, gamma.
  double fCoefficients[12] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1};
  std::int32_t fFadeBreak = 0;
  std::int32_t fFadeRange = 0;
  std::uint8_t fRebuild = 1;
  std::uint8_t fNewStyle = 0;
  std::uint8_t fDarkProcessing = 0;
  std::uint8_t fPublisher = 0;

 private:
  void BuildNewStyle();
  void BuildOldStyle();
};
