#pragma once
// Reading the scanner's matrices from the board into Tmatrix values.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Tmatrix.h"

namespace orv::tone {

// The nine doubles of `id` into `m`; false (m unchanged) for a null value.
bool ReadMatrix(cCollaborator& who, COLLAB_MSG id, Tmatrix& m);
// The six log terms of `id`, in the order (0,1), (0,2), (1,0), (1,2), (2,0),
// (2,1), into the off-diagonal elements of `m`; false for a null value.
bool ReadLogTerms(cCollaborator& who, COLLAB_MSG id, Tmatrix& m);
// Toggles `copy` when 20241 on the board differs from it; when it became 0
// the fade values come from the two ids, when it became 1 they become 0;
// the stage's pastel flag follows and its pastel table is to be rebuilt.
template <class Stage>
void FollowDarkProcessing(Stage& stage, std::uint8_t& copy, COLLAB_MSG breakId,
                          COLLAB_MSG rangeId) {
  const std::uint8_t board = CollabInt(stage.CoGetValue(kIMuseFixAlgorithm)) != 0 ? 1 : 0;
  if (board == copy) return;
  copy = board;
  if (copy == 0) {
    stage.fFadeBreak = CollabInt(stage.CoGetValue(breakId));
    stage.fFadeRange = CollabInt(stage.CoGetValue(rangeId));
  } else {
    stage.fFadeBreak = 0;
    stage.fFadeRange = 0;
  }
  stage.fPastel = copy;
  stage.fPastelRebuild = 1;
}

}  // namespace orv::tone
