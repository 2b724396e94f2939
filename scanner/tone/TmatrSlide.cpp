/*
 * Keeps two complete sets of slide colour data, a matrix and log terms each, and picks one
 * whenever the main matrix is rebuilt. Messages refill one part of a set and then rebuild,
 * whichever set is in use. The choice is read from the board during the build, so no copy of it
 * can go stale here. Output channels other than colour bypass both matrices.
 */
#include "scanner/tone/TmatrSlide.h"

#include "scanner/tone/MatrixInputs.h"

#include <algorithm>

namespace {

constexpr COLLAB_MSG kWatched[] = {kIMslideMatrix,           kIMkodachromeSlideMatrix,
                                   kIMslideLogMatrix,        kIMkodachromeSlideLogMatrix,
                                   kIMslideMatrixBreakPoint, kIMslideMatrixSmoothingRange,
                                   kIMuseFixAlgorithm};

constexpr double kGray[3] = {0.3, 0.59, 0.11};

}  // namespace

TmatrSlide::TmatrSlide(cCollabMap* board) : TmatrixSW(board) {
  fSlideLog.zero();
  fKodachromeLog.zero();
  // The base built its matrix before this stage's own parts existed.
  putSaturation(fSaturation);
  for (COLLAB_MSG id : kWatched) CoSubscribeAndUpdate(id);
  // Subscribed without an update, since no field holds this flag: buildMatrixTables asks the board
  // for it.
  CoSubscribe(kIMkodachromeEnabled);
}

TmatrSlide::~TmatrSlide() {
  for (COLLAB_MSG id : kWatched) CoCancelSubscription(id);
  CoCancelSubscription(kIMkodachromeEnabled);
}

double TmatrSlide::putSaturation(double s) {
  ClampSaturation(s, 1.005);
  // The offset is added here and not to fSaturation, which stays the user's own value.
  fSaturationMatrix.saturation(std::min(1.5, fSaturation + fPastelOffset));
  buildMatrixTables();
  return fSaturation;
}

void TmatrSlide::buildMatrixTables() {
  if (fChannel == kMatrixColor) {
    const bool kodachrome = CollabInt(CoGetValue(kIMkodachromeEnabled)) != 0;
    fMain = kodachrome ? fKodachrome : fSlide;
    // Matrix and log terms change together, so a build in colour never mixes the two sets.
    fDensityMatrix = kodachrome ? fKodachromeLog : fSlideLog;
    fMain *= fSaturationMatrix;
  } else {
    ChannelMatrix(kGray);
  }
  fDelegated = 0;
}

void TmatrSlide::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMkodachromeEnabled:
      buildMatrixTables();
      return;
    case kIMuseFixAlgorithm:
      orv::tone::FollowDarkProcessing(*this, fDarkProcessing, kIMslideMatrixBreakPoint,
                                      kIMslideMatrixSmoothingRange);
      return;
    case kIMslideMatrix:
    case kIMkodachromeSlideMatrix: {
      // Read into a local first, so that a failed read leaves the stored matrix alone. The row
      // gains are normalised before storing; a later change of that setting takes effect only when
      // the matrix is read again.
      Tmatrix m;
      if (orv::tone::ReadMatrix(*this, id, m)) {
        if (CollabInt(CoGetValue(kIMuseNextGenPipeline)) != 0) m.normalizeGains();
        (id == kIMslideMatrix ? fSlide : fKodachrome) = m;
      }
      buildMatrixTables();
      return;
    }
    case kIMslideLogMatrix:
      orv::tone::ReadLogTerms(*this, id, fSlideLog);
      buildMatrixTables();
      return;
    case kIMkodachromeSlideLogMatrix:
      orv::tone::ReadLogTerms(*this, id, fKodachromeLog);
      buildMatrixTables();
      return;
    case kIMslideMatrixBreakPoint:
      fFadeBreak = CollabInt(CoGetValue(id));
      return;
    case kIMslideMatrixSmoothingRange:
      fFadeRange = CollabInt(CoGetValue(id));
      return;
    default:
      TmatrixSW::CoReceiveMessage(id);
  }
}
