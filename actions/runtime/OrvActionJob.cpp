/*
 * Drives a workflow one step at a time on the running thread. RunWorkflow resets the state and
 * sends the begin and end messages around RunSteps, which loads each action, runs it and advances
 * the step index. The loop reads the stop flag, the workflow and the index afresh each round, so
 * an action can steer the run by calling back into the job. The flag and the index are atomic
 * because other threads may touch them during a run; the remaining members have no such
 * protection.
 */
#include "actions/runtime/OrvActionJob.h"

#include <algorithm>

#include "actions/runtime/OrvActionManager.h"
#include "actions/runtime/OrvActionsError.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"

namespace orv::actions {

void OrvActionJobDelegate::WorkflowDidBegin(const std::shared_ptr<OrvWorkflow>&, OrvActionJob&) {}
void OrvActionJobDelegate::ActionDidBegin(const std::shared_ptr<OrvAction>&, OrvActionJob&) {}
void OrvActionJobDelegate::ActionDidEnd(const std::shared_ptr<OrvAction>&, OrvActionJob&) {}
void OrvActionJobDelegate::WorkflowDidEnd(const std::shared_ptr<OrvWorkflow>&, OrvActionJob&) {}
void OrvActionJobDelegate::ActionDidProgress(const std::shared_ptr<OrvAction>&, const PlistValue&,
                                             OrvActionJob&) {}
int OrvActionJobDelegate::ActionDidFailWithError(const std::shared_ptr<OrvAction>&, OrvActionJob&,
                                                 const std::shared_ptr<NSError>&) {
  // Zero means stop, so a delegate that ignores failures ends the run at the first one reported.
  return 0;
}

OrvActionJob::OrvActionJob(std::shared_ptr<OrvWorkflow> workflow)
    : mWorkflow(std::move(workflow)) {}

std::shared_ptr<NSError> OrvActionJob::SetWorkflow(std::shared_ptr<OrvWorkflow> workflow) {
  // The comparison must come before the move, which empties the argument. When an action at step 3
  // sets another workflow, the index goes to -1 and the increment after that action makes it 0, so
  // the run goes on with the first step of the new workflow. Setting the same workflow again
  // leaves the position alone.
  if (workflow != mWorkflow) mActionStepIndex.store(-1);
  mWorkflow = std::move(workflow);
  if (mWorkflow == nullptr) return OrvActionsError(kOrvErrorSystem, kTextWorkflowSetToNil);
  return nullptr;
}

void OrvActionJob::AddData(const PlistValue& item) {
  OrvAssertParameter(!item.IsNull(), "inData");
  mData.push_back(item);
}

void OrvActionJob::RemoveData(const PlistValue& item) {
  OrvAssertParameter(!item.IsNull(), "inData");
  // std::remove only shifts the kept items forward, in their order; erase then cuts off the
  // leftover tail.
  mData.erase(std::remove(mData.begin(), mData.end(), item), mData.end());
}

void OrvActionJob::SetParameterValue(const PlistValue& value,
                                     const std::optional<std::string>& key) {
  OrvAssertParameter(!value.IsNull(), "inValue");
  OrvAssertParameter(key.has_value(), "inKey");
  mActionParameters.Set(*key, value);
}

PlistValue OrvActionJob::GetParameterValueForKey(const std::optional<std::string>& key) const {
  OrvAssertParameter(key.has_value(), "inKey");
  const PlistValue* value = mActionParameters.Find(*key);
  return value != nullptr ? *value : PlistValue();
}

void OrvActionJob::RemoveParameterForKey(const std::optional<std::string>& key) {
  OrvAssertParameter(key.has_value(), "inKey");
  mActionParameters.Remove(*key);
}

void OrvActionJob::RunWorkflow() {
  // Flag and text are reset first, so a job that was stopped or failed can be run again.
  mTerminateWorkflow.store(false);
  mFailureText.clear();
  // The workflow the run began with is the one it ends with, whatever an
  // action sets meanwhile.
  const std::shared_ptr<OrvWorkflow> workflow = mWorkflow;
  if (mDelegate != nullptr) mDelegate->WorkflowDidBegin(workflow, *this);
  // The text is stored before WorkflowDidEnd, so the delegate can already read there why the run
  // stopped.
  mFailureText = RunSteps();
  if (mDelegate != nullptr) mDelegate->WorkflowDidEnd(workflow, *this);
  // The index is reset after the last message, so in WorkflowDidEnd the delegate still sees where
  // the run ended: 2 after both steps of a two-step workflow.
  mActionStepIndex.store(-1);
}

std::string OrvActionJob::RunSteps() {
  if (mWorkflow == nullptr) return kTextNoWorkflowToExecute;
  // Moves the index from its resting -1 to step 0. The returned error can be ignored, as the loop
  // condition makes the same bounds check; an empty workflow simply runs no step.
  IncrementCurrentWorkflowStep();
  std::shared_ptr<OrvAction> previous;
  // The sign test must precede the cast to size_t, which would turn a negative index into a huge
  // number.
  while (!mTerminateWorkflow.load() && mWorkflow != nullptr && mActionStepIndex.load() >= 0 &&
         std::size_t(mActionStepIndex.load()) < mWorkflow->CountOfActionsInWorkflow()) {
    const std::int32_t step = mActionStepIndex.load();
    const PlistValue name = mWorkflow->GetOrvActionNameForStep(std::size_t(step));
    // An early return skips ActionDidBegin and ActionDidEnd for this step, but RunWorkflow still
    // sends WorkflowDidEnd.
    if (name.AsString() == nullptr) return StringWithFormat(kTextNoActionForStep, step);
    const std::shared_ptr<OrvAction> action =
        OrvActionManager::LoadActionWithName(*name.AsString());
    if (action == nullptr) return StringWithFormat(kTextNoBundleForStep, step);
    if (mDelegate != nullptr) mDelegate->ActionDidBegin(action, *this);
    std::shared_ptr<NSError> error;
    action->RunWithInput(*this, previous, error);
    if (mDelegate != nullptr) mDelegate->ActionDidEnd(action, *this);
    // Holding the action here keeps it alive through the next step, which may read from it.
    previous = action;
    IncrementCurrentWorkflowStep();
  }
  return {};
}

void OrvActionJob::RunWorkflowInThread(bool inThread) {
  if (!inThread) {
    RunWorkflow();
    return;
  }
  // Locking the weak pointer finds the job's existing shared owner; it gives null when there is
  // none, which is raised as a caller error. The lambda's copy then keeps the job alive until the
  // run ends.
  std::shared_ptr<OrvActionJob> self =
      std::static_pointer_cast<OrvActionJob>(weak_from_this().lock());
  OrvAssertParameter(self != nullptr, "self held by a shared pointer");
  NSThread::Detach([self] { self->RunWorkflow(); });
}

std::shared_ptr<NSError> OrvActionJob::IncrementCurrentWorkflowStep() {
  // fetch_add returns the old value, hence the added 1. In a two-step workflow, going from 1 to 2
  // yields the error, but the index stays at 2 and that is what ends the loop in RunSteps.
  const std::int32_t index = mActionStepIndex.fetch_add(1) + 1;
  const std::size_t count = mWorkflow != nullptr ? mWorkflow->CountOfActionsInWorkflow() : 0;
  if (index < 0 || std::size_t(index) >= count) {
    return OrvActionsError(kOrvErrorStepBeyondBounds,
                           StringWithFormat(kTextIncrementBeyondBounds, int(count)));
  }
  return nullptr;
}

std::shared_ptr<NSError> OrvActionJob::CurrentStepEntry(const char* key, PlistValue& out) const {
  // The output is cleared first, so no return path leaves an old value in it.
  out = PlistValue();
  if (mWorkflow == nullptr) {
    return OrvActionsError(kOrvErrorSystem, kTextWorkflowInformationNotAvailable);
  }
  const std::int32_t step = mActionStepIndex.load();
  if (step < 0) return OrvActionsError(kOrvErrorSystem, kTextExecutionNotInitiated);
  // Past the last step is not an error: the output stays null, as it does for a step without the
  // key. This is the case while WorkflowDidEnd runs after a completed run.
  if (std::size_t(step) >= mWorkflow->CountOfActionsInWorkflow()) return nullptr;
  const PlistValue::Dictionary* entries =
      mWorkflow->ActionAtIndex(std::size_t(step)).AsDictionary();
  const PlistValue* value = entries != nullptr ? entries->Find(key) : nullptr;
  if (value != nullptr) out = *value;
  return nullptr;
}

std::shared_ptr<NSError> OrvActionJob::GetCurrentWorkflowStepOrvActionName(PlistValue& out) const {
  return CurrentStepEntry("OrvActionName", out);
}

std::shared_ptr<NSError> OrvActionJob::GetCurrentWorkflowStepStatus(PlistValue& out) const {
  return CurrentStepEntry("StepStatus", out);
}

std::shared_ptr<NSError> OrvActionJob::GetCurrentWorkflowStepParameters(PlistValue& out) const {
  return CurrentStepEntry("Parameters", out);
}

void OrvActionJob::ActionDidProgress(const std::shared_ptr<OrvAction>& action,
                                     const PlistValue& info) {
  if (mDelegate != nullptr) mDelegate->ActionDidProgress(action, info, *this);
}

int OrvActionJob::ActionDidFailWithError(const std::shared_ptr<OrvAction>& action,
                                         const std::shared_ptr<NSError>& error) {
  const int answer =
      mDelegate != nullptr ? mDelegate->ActionDidFailWithError(action, *this, error) : 0;
  // A non-zero answer goes back unchanged and leaves the stop flag alone.
  if (answer != 0) return answer;
  // Stopping only sets the flag, so the failing action still runs to its return and ActionDidEnd
  // is still sent; the loop then ends before the next step.
  TerminateWorkflow();
  return 0;
}

}  // namespace orv::actions
