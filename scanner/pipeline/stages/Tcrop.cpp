/*
 * Keeps the latest scan rectangle heard from the board and refuses maps under 3 pixels a side when
 * a pass starts.
 */
#include "scanner/pipeline/stages/Tcrop.h"

#include <algorithm>

Tcrop::Tcrop(cCollabMap* board) : TransformSW(board) {
  fPending = 1;
  CoSubscribe(kIMscanRect);
}

Tcrop::~Tcrop() { CoCancelSubscription(kIMscanRect); }

void Tcrop::CoReceiveMessage(COLLAB_MSG id) {
  if (id != kIMscanRect) return;
  TrectBase rect;
  CoGetValue(kIMscanRect, &rect);
  // Only the top and left are bounded, so -5 becomes 0; right and bottom stay as received.
  rect.top = std::max(rect.top, 0);
  rect.left = std::max(rect.left, 0);
  fCrop = rect;
}

std::int16_t Tcrop::preInit() {
  fActive = 0;
  fSkipped = fDelivered = fOutHeight = fOutWidth = 0;
  return 0;
}

std::int16_t Tcrop::postInit() {
  if (fInputMap.fWidth < 3 || fInputMap.fHeight < 3 || fOutputMap.fWidth < 3 ||
      fOutputMap.fHeight < 3) {
    return kivra_error::kProgrammer;
  }
  fPassThrough = 1;
  return 0;
}

std::int16_t Tcrop::postTerm() { return 0; }
