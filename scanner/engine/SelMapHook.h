#pragma once
// The maker of the selection map (the engine's record of the selection and
// the photos on the bed), which the geometry stage of the pipeline owns.
// The engine's controller sets it at static initialisation; without it the
// geometry stage holds no map.

#include "scanner/pipeline/Collab.h"

#include <atomic>
#include <memory>

namespace orv::engine {

using SelMapMaker = std::unique_ptr<cCollaborator> (*)(cCollabMap* board);

inline std::atomic<SelMapMaker>& SelMapMakerSlot() {
  static std::atomic<SelMapMaker> slot{nullptr};
  return slot;
}

// Sets the maker; returns the one it replaces.
inline SelMapMaker SetSelMapMaker(SelMapMaker maker) { return SelMapMakerSlot().exchange(maker); }

// A new selection map on the board, or none without a maker.
inline std::unique_ptr<cCollaborator> MakeSelMap(cCollabMap* board) {
  const SelMapMaker maker = SelMapMakerSlot().load();
  return maker != nullptr ? maker(board) : nullptr;
}

}  // namespace orv::engine
