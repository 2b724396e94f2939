#pragma once
// The geometry stage that also owns the selection map, made on the same
// board through the engine's creation hook (none when the engine is not
// linked).

#include "scanner/pipeline/stages/Tgeom.h"

#include <memory>

class TgeomMap : public Tgeom {
 public:
  explicit TgeomMap(cCollabMap* board);
  ~TgeomMap() override;

  cCollaborator* selectionMap() const { return fSelMap.get(); }

 private:
  std::unique_ptr<cCollaborator> fSelMap;
};
