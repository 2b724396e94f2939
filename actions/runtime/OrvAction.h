#pragma once
// OrvAction: the base of every photo action, the class an action bundle's
// principal class derives from (docs/photo-actions.md, "Action bundles").
//
// A job makes an action with its class's plain factory, asks it IsValid
// when a workflow is validated and calls RunWithInput once for its step.
// The base class does nothing: it runs to no output and is not valid.
// Actions report failures through the job (ActionDidFailWithError,
// TerminateWorkflow), not through the result of RunWithInput.

#include <memory>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

namespace orv::actions {

class OrvActionJob;

class OrvAction : public NSObject {
 public:
  std::string ClassName() const override { return "OrvAction"; }

  // Runs the action with the running job as its input; `previous` is the
  // action of the step before (null for the first). The job does not look
  // at the output or the error.
  virtual PlistValue RunWithInput(OrvActionJob& input, const std::shared_ptr<OrvAction>& previous,
                                  std::shared_ptr<NSError>& error);
  // Whether the action can run; an action that cannot may say why.
  virtual bool IsValid(std::shared_ptr<NSError>& error);
};

}  // namespace orv::actions
