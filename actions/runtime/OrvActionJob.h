#pragma once
// OrvActionJob: one run of a workflow. The job loads each step's action in
// turn (OrvActionManager), hands it the job itself as input, carries the
// data items and the named parameters from action to action
// (docs/photo-actions.md, "Job parameters", "Data items") and reports the
// run to its delegate.
//
// A run: the delegate hears WorkflowDidBegin; then, while steps remain and
// the job is not told to stop, the step's action is loaded, the delegate
// hears ActionDidBegin, the action runs, the delegate hears ActionDidEnd;
// at the end WorkflowDidEnd, and the step index returns to -1. A missing
// workflow, a step without action name or an action that cannot be
// loaded stops the run the same orderly way; FailureText then says why
// (steps counted from 0), empty after a run that was not stopped so.
//
// Threads: a run takes place on the calling thread, or with
// RunWorkflowInThread(true) on a new detached thread that holds the job
// until the run ends (the job must then be held by a std::shared_ptr).
// TerminateWorkflow may be called from any thread; the run tests the flag
// before each step. The delegate hears everything on the running thread.
// Data and parameters are changed only by the running action or, while
// none runs, by the host; nothing locks them.
//
// The delegate is not held: it must outlive the job's runs. Errors are
// those of OrvActionsError.h (codes 3 and 5); a null data item, parameter
// value or key raises the caller error "Invalid parameter not
// satisfying: <inData|inValue|inKey>".

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "actions/runtime/OrvAction.h"
#include "actions/runtime/OrvWorkflow.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

namespace orv::actions {

class OrvActionJob;

// What a job tells its delegate; each message does nothing unless the
// delegate overrides it. ActionDidFailWithError answers whether the run
// goes on (non-zero) or stops (0, also the answer of a delegate that does
// not override it).
class OrvActionJobDelegate {
 public:
  virtual ~OrvActionJobDelegate() = default;
  virtual void WorkflowDidBegin(const std::shared_ptr<OrvWorkflow>& workflow, OrvActionJob& job);
  virtual void ActionDidBegin(const std::shared_ptr<OrvAction>& action, OrvActionJob& job);
  virtual void ActionDidEnd(const std::shared_ptr<OrvAction>& action, OrvActionJob& job);
  virtual void WorkflowDidEnd(const std::shared_ptr<OrvWorkflow>& workflow, OrvActionJob& job);
  virtual void ActionDidProgress(const std::shared_ptr<OrvAction>& action, const PlistValue& info,
                                 OrvActionJob& job);
  virtual int ActionDidFailWithError(const std::shared_ptr<OrvAction>& action, OrvActionJob& job,
                                     const std::shared_ptr<NSError>& error);
};

class OrvActionJob : public NSObject {
 public:
  explicit OrvActionJob(std::shared_ptr<OrvWorkflow> workflow = nullptr);

  std::string ClassName() const override { return "OrvActionJob"; }

  void SetDelegate(OrvActionJobDelegate* delegate) { mDelegate = delegate; }
  OrvActionJobDelegate* Delegate() const { return mDelegate; }

  // Stores the workflow (null too); another workflow than before puts the
  // step index back to -1. A null workflow gives the error 3
  // "Workflow set to nil!!".
  std::shared_ptr<NSError> SetWorkflow(std::shared_ptr<OrvWorkflow> workflow);
  const std::shared_ptr<OrvWorkflow>& GetWorkflow() const { return mWorkflow; }

  // Data items: added at the end; removed by equality, every occurrence.
  void AddData(const PlistValue& item);
  void RemoveData(const PlistValue& item);
  void RemoveAllData() { mData.clear(); }
  // A copy.
  PlistValue::Array Data() const { return mData; }

  void SetParameterValue(const PlistValue& value, const std::optional<std::string>& key);
  // The value, or null.
  PlistValue GetParameterValueForKey(const std::optional<std::string>& key) const;
  void RemoveParameterForKey(const std::optional<std::string>& key);
  void RemoveAllParameters() { mActionParameters = {}; }
  // A copy.
  PlistValue::Dictionary Parameters() const { return mActionParameters; }

  // Runs the workflow on the calling thread (see above).
  void RunWorkflow();
  // True: starts RunWorkflow on a new detached thread and returns at
  // once; false: RunWorkflow.
  void RunWorkflowInThread(bool inThread);
  // The run ends before its next step.
  void TerminateWorkflow() { mTerminateWorkflow.store(true); }
  bool IsTerminated() const { return mTerminateWorkflow.load(); }
  // Why the last run stopped early (see above); read once it has ended.
  const std::string& FailureText() const { return mFailureText; }

  // The step index: -1 when no run is under way.
  PlistValue GetCurrentWorkflowStep() const { return PlistValue(mActionStepIndex.load()); }
  // Adds one to the index; the error 5 when it is then not below the
  // workflow's step count (the index is increased all the same).
  std::shared_ptr<NSError> IncrementCurrentWorkflowStep();
  // The current step's entries, copied into `out` (null when the step has
  // none); without a workflow or a run, the error 3 and `out` null.
  std::shared_ptr<NSError> GetCurrentWorkflowStepOrvActionName(PlistValue& out) const;
  std::shared_ptr<NSError> GetCurrentWorkflowStepStatus(PlistValue& out) const;
  std::shared_ptr<NSError> GetCurrentWorkflowStepParameters(PlistValue& out) const;

  // From an action: forwarded to the delegate, with this job.
  void ActionDidProgress(const std::shared_ptr<OrvAction>& action, const PlistValue& info);
  // From an action: the delegate's non-zero answer lets the run go on;
  // without a delegate, or when it answers 0, the job terminates and the
  // answer is 0.
  int ActionDidFailWithError(const std::shared_ptr<OrvAction>& action,
                             const std::shared_ptr<NSError>& error);

 private:
  std::shared_ptr<NSError> CurrentStepEntry(const char* key, PlistValue& out) const;
  std::string RunSteps();

  std::atomic<bool> mTerminateWorkflow{false};
  std::shared_ptr<OrvWorkflow> mWorkflow;
  PlistValue::Array mData;
  PlistValue::Dictionary mActionParameters;
  OrvActionJobDelegate* mDelegate = nullptr;
  std::atomic<std::int32_t> mActionStepIndex{-1};
  std::string mFailureText;
};

}  // namespace orv::actions
