#pragma once
// How the image model's pipe builders get and link the stages of later
// subsystems. A stage the registry cannot give (no factory for its class,
// or memory short) is left out of the pipe; its class is named once in the
// trace log.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Tphoto.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/model/StageRegistry.h"

#include <initializer_list>
#include <memory>

namespace orv::model {

// A new stage of the registered class, or none (logged once per class).
std::unique_ptr<Transform> MakeModelStage(const char* name, cCollabMap* board,
                                          const StageArgument& arg = {});

// Makes the stage into `slot` when the slot is empty; the slot's stage.
Transform* EnsureModelStage(std::unique_ptr<Transform>& slot, const char* name, cCollabMap* board,
                            const StageArgument& arg = {});

// The photo stage a pipe needs: the stage in `slot` stays when its kind is
// `keep` or `alsoKeep`, otherwise it is deleted and one of kind `make` is
// made ("Tphoto" in the registry).
Tphoto* EnsurePhoto(std::unique_ptr<Tphoto>& slot, std::int32_t keep, std::int32_t alsoKeep,
                    std::int32_t make, cCollabMap* board);

// Links the given stages in order below `input`, leaving out the absent
// ones; the last stage linked (`input` when none is present).
Transform* LinkPipe(Transform* input, std::initializer_list<Transform*> stages);

}  // namespace orv::model
