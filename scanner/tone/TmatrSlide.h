#pragma once
// The colour-matrix stage of the slide control pipe: the scanner's slide
// matrix P and log terms L (20427, 20428), or for Kodachrome (20147) the
// matrix K and log terms KL (20429, 20430), followed by the saturation
// matrix; the slide fade values 20439 and 20440 while dark processing is
// off. With the scanner's enhanced defaults (20663) the slide matrices'
// rows are normalised to gain 1.

#include "scanner/tone/TmatrixSW.h"

class TmatrSlide : public TmatrixSW {
 public:
  explicit TmatrSlide(cCollabMap* board);
  ~TmatrSlide() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  void buildMatrixTables() override;
  double putSaturation(double s) override;

  Tmatrix fSlide;
  Tmatrix fSlideLog;
  Tmatrix fKodachrome;
  Tmatrix fKodachromeLog;
  Tmatrix fSaturationMatrix;
  std::uint8_t fDarkProcessing = 0;
};
