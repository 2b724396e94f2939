#pragma once
// The error domain of the photo actions' runtime, its codes and texts, and
// the caller errors its classes raise.
//
// Every error an operation of the runtime hands out is an NSError of the
// domain "com.orv.Actions.ErrorDomain" whose user information holds the
// text under NSLocalizedDescriptionKey. Caller errors (a missing argument,
// a step index out of range, an unknown domain, saving a workflow that
// cannot be saved) are not returned: they raise NSException with the name
// NSInternalInconsistencyException and one of the reasons below.

#include <memory>
#include <string>

#include "platform/foundation/NSError.h"

namespace orv::actions {

inline constexpr char kOrvActionsErrorDomain[] = "com.orv.Actions.ErrorDomain";

// Codes and texts of the workflows and their store.
inline constexpr int kOrvErrorWorkflowData = 1;
inline constexpr int kOrvErrorClassData = 2;
inline constexpr int kOrvErrorSystem = 3;
inline constexpr int kOrvErrorNotAvailable = 4;
inline constexpr int kOrvErrorStepBeyondBounds = 5;

inline constexpr char kTextWorkflowInformationNotAvailable[] = "Workflow information not available";
inline constexpr char kTextClassInformationNotAvailable[] =
    "Class information not available in the workflow";
inline constexpr char kTextWorkflowNotOfClass[] = "Workflow does not belong to the given Class";
inline constexpr char kTextErrorAccessingClasses[] =
    "Error accessing Class information from Workflow";
inline constexpr char kTextCouldNotSave[] = "System Error.Could not save given workflow";
inline constexpr char kTextNoWorkflows[] = "Workflows not available in users system";
inline constexpr char kTextNoWorkflowWithID[] = "Workflow with given ID not available";

// Codes and texts of the workflow job, and the texts of a stopped run.
inline constexpr char kTextWorkflowSetToNil[] = "Workflow set to nil!!";
inline constexpr char kTextExecutionNotInitiated[] = "Action Execution not initiated";
inline constexpr char kTextIncrementBeyondBounds[] =
    "Worklow contains only %d Actions. Attempt to increment Action beyound bounds";
inline constexpr char kTextNoWorkflowToExecute[] = "Workflow information not available to execute";
inline constexpr char kTextNoActionForStep[] =
    "Action information not available in workflow for workflow step %d";
inline constexpr char kTextNoBundleForStep[] =
    "Action bundle not available for workflow step %d. Workflow execution terminated";

// Reasons of caller errors.
inline constexpr char kReasonInvalidParameter[] = "Invalid parameter not satisfying: %s";
inline constexpr char kReasonNilActionName[] = "Cannot set nil value as Action name";
inline constexpr char kReasonNilActionStatus[] = "Cannot set nil value as Action Status";
inline constexpr char kReasonNilActionParameters[] = "Cannot set nil value as Action Parameters";
inline constexpr char kReasonStepIndexBeyondBounds[] = "Action Step index beyond bounds";
inline constexpr char kReasonNoSuchDomain[] = "No such domain exists";
inline constexpr char kReasonNoUniqueID[] =
    "Workflow is not assigned an unique identifier.Cannot save Workflow as unique ID is not set";
inline constexpr char kReasonNoSavePath[] = "Path information not available to save workflow";

// An error of the domain with `text` as its description.
std::shared_ptr<NSError> OrvActionsError(int code, const std::string& text);

// Raises the caller error "Invalid parameter not satisfying: <name>" unless
// `condition`.
void OrvAssertParameter(bool condition, const char* name);

// Whether `name` may name a file of the runtime's folders on its own: not
// empty, holding neither "/" nor "..". Identifiers and action names are
// used as file names only when they pass.
bool IsPlainFileName(const std::string& name);

}  // namespace orv::actions
