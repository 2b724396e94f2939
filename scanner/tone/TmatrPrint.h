#pragma once
// The colour-matrix stage of the print (reflective) control pipe: the
// scanner's print matrix P (20431) followed by the saturation matrix S,
// the scanner's print log terms (20432) as the density correction, the
// gray coefficients of 20619 for gray output. While the scanner's dark
// processing (20241) is off, the dark-end fade of 20435 and 20436 is used;
// while it is on, the pastel blend instead.

#include "scanner/tone/TmatrixSW.h"

class TmatrPrint : public TmatrixSW {
 public:
  explicit TmatrPrint(cCollabMap* board);
  ~TmatrPrint() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  void buildMatrixTables() override;
  // As the base, but snapped to 1.0 within 0.995 ... 1.0099.
  double putSaturation(double s) override;

  Tmatrix fPrint;
  Tmatrix fSaturationMatrix;
  double fGray[3] = {0.3, 0.59, 0.11};
  std::uint8_t fDarkProcessing = 0;
};
