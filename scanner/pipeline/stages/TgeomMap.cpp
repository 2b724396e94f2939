/*
 * Creates the geometry stage and its selection map on one board.
 */
#include "scanner/pipeline/stages/TgeomMap.h"

#include "scanner/engine/SelMapHook.h"

TgeomMap::TgeomMap(cCollabMap* board) : Tgeom(board), fSelMap(orv::engine::MakeSelMap(board)) {}

TgeomMap::~TgeomMap() = default;
