/*
 * Supplies the defaults for actions: a null output and a refused validation, with the error
 * pointer left untouched.
 */
#include "actions/runtime/OrvAction.h"

namespace orv::actions {

PlistValue OrvAction::RunWithInput(OrvActionJob&, const std::shared_ptr<OrvAction>&,
                                   std::shared_ptr<NSError>&) {
  return {};
}

bool OrvAction::IsValid(std::shared_ptr<NSError>&) { return false; }

}  // namespace orv::actions
