#pragma once
// The scanner's colour matrix, offered by the hardware matrix stage; the
// software colour-matrix stage multiplies its own matrix into it.

#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tmatrix.h"

class TmatrixControl : public TscanControl {
 public:
  Tmatrix matrix;
};
