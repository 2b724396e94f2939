/*
 * Forms the main matrix for reflective scans from the print matrix and the saturation matrix, or
 * from the output channel alone when that is not colour. Matrix and coefficient messages store
 * their value in a field and then rebuild fMain; the two fade values are only stored, as doMatrix
 * reads them itself. The work on the lines is left to TmatrixMult.
 */
#include "scanner/tone/TmatrPrint.h"

#include "scanner/tone/MatrixInputs.h"

#include <algorithm>

namespace {

constexpr COLLAB_MSG kWatched[] = {kIMswPrintMatrix,        kIMprintLogMatrix, kIMmatrixBreakPoint,
                                   kIMmatrixSmoothingRange, kIMgrayMatrix,     kIMuseFixAlgorithm};

}  // namespace

TmatrPrint::TmatrPrint(cCollabMap* board) : TmatrixSW(board) {
  // With all terms zero, preInit finds nothing to correct and switches the density pass off.
  fDensityMatrix.zero();
  // The base built its matrix before this stage's own parts existed.
  putSaturation(fSaturation);
  for (COLLAB_MSG id : kWatched) CoSubscribeAndUpdate(id);
}

TmatrPrint::~TmatrPrint() {
  for (COLLAB_MSG id : kWatched) CoCancelSubscription(id);
}

double TmatrPrint::putSaturation(double s) {
  ClampSaturation(s, 1.0099);
  // Must come before the rebuild, which reads fSaturationMatrix and not fSaturation. A saturation
  // of 1.4 with an offset of 0.15 is held at 1.5.
  fSaturationMatrix.saturation(std::min(1.5, fSaturation + fPastelOffset));
  buildMatrixTables();
  return fSaturation;
}

void TmatrPrint::buildMatrixTables() {
  if (fChannel == kMatrixColor) {
    fMain = fPrint;
    fMain *= fSaturationMatrix;
  } else {
    ChannelMatrix(fGray);
  }
  fDelegated = 0;
}

void TmatrPrint::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMuseFixAlgorithm:
      orv::tone::FollowDarkProcessing(*this, fDarkProcessing, kIMmatrixBreakPoint,
                                      kIMmatrixSmoothingRange);
      return;
    case kIMswPrintMatrix:
      orv::tone::ReadMatrix(*this, id, fPrint);
      buildMatrixTables();
      return;
    case kIMprintLogMatrix:
      orv::tone::ReadLogTerms(*this, id, fDensityMatrix);
      buildMatrixTables();
      return;
    case kIMmatrixBreakPoint:
      fFadeBreak = CollabInt(CoGetValue(id));
      return;
    case kIMmatrixSmoothingRange:
      fFadeRange = CollabInt(CoGetValue(id));
      return;
    case kIMgrayMatrix:
      // Without a record the three coefficients stay as they were.
      if (const double* g = CollabRecord<double>(CoGetValue(id))) std::copy(g, g + 3, fGray);
      buildMatrixTables();
      return;
    default:
      TmatrixSW::CoReceiveMessage(id);
  }
}
