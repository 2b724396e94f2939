#pragma once
// OrvWorkflow: one workflow document, the steps a workflow job runs.
//
// The document is a property-list dictionary whose "Workflow" entry holds
// "Version", "DisplayableName" and "DisplayableDescription" (localisation
// to text), "WorkflowID", "WorkflowClass" (array of strings) and "Steps"
// (array of dictionaries with "OrvActionName", "StepStatus",
// "Parameters"); docs/photo-actions.md has the format. No key is required:
// getters of a missing one give nothing.
//
// A workflow keeps its own copy of the document it is made from (a
// document holding something a property list cannot hold gives a workflow
// without document) and the name of the file it was read from or is to be
// saved as. Changes stay in memory until the store saves the workflow.
// One thread at a time uses a workflow.
//
// Localised texts are looked up by the "AppleLanguages" list of the user
// defaults (the preference, else the locale's language), names compared as
// written, then under "English".
//
// Caller errors (OrvActionsError.h) raise NSException: a step index not
// below the step count, a null value given to a step setter.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

namespace orv::actions {

class OrvWorkflow : public NSObject {
 public:
  // Without document.
  OrvWorkflow() = default;
  // Over a copy of `document` (without document when it cannot be copied).
  explicit OrvWorkflow(const PlistValue::Dictionary& document);
  // A workflow over `document`, which must be a dictionary (caller error).
  static std::shared_ptr<OrvWorkflow> WorkflowWithDictionary(const PlistValue& document);
  // The workflow of a document file: read as a property list in any form;
  // null when it does not read as a dictionary (or is not a regular file
  // of at most kMaxDocumentBytes). Its file name is the path's last
  // component.
  static std::shared_ptr<OrvWorkflow> WorkflowWithContentsOfFile(const std::string& path);
  static constexpr std::size_t kMaxDocumentBytes = 16u << 20;

  std::string ClassName() const override { return "OrvWorkflow"; }

  // The whole document; nothing for a workflow without one.
  const std::optional<PlistValue::Dictionary>& Document() const { return mWorkFlow; }
  // The "Workflow" dictionary, or null.
  const PlistValue::Dictionary* WorkflowDictionary() const;
  // The "Steps" array, or null.
  const PlistValue::Array* Actions() const;
  // The step at `index` (caller error unless below the step count).
  const PlistValue& ActionAtIndex(std::size_t index) const;
  std::size_t CountOfActionsInWorkflow() const;

  // "Version" as it is; null when missing.
  PlistValue GetVersion() const;
  std::optional<std::string> GetWorkFlowID() const;
  // Null, or the error 1 for a document without "Workflow".
  std::shared_ptr<NSError> SetWorkflowID(const std::string& identifier);

  std::optional<std::string> GetLocalizedDisplayableName() const;
  std::optional<std::string> GetLocalizedDisplayableDescription() const;
  // Stores `text` under every preferred localisation, or "English" when
  // there is none; a workflow without the dictionary is not changed.
  void SetLocalizedDisplayableName(const std::string& text);
  void SetLocalizedDisplayableDescription(const std::string& text);

  // The step's entry; null when it has none (caller error for an index not
  // below the step count).
  PlistValue GetOrvActionNameForStep(std::size_t index) const;
  PlistValue GetStatusForStep(std::size_t index) const;
  PlistValue GetParametersForStep(std::size_t index) const;
  // Store the entry in the step (caller error for a null value, an index
  // not below the step count, or a step that is not a dictionary).
  void SetOrvActionName(const PlistValue& name, std::size_t index);
  void SetStatus(const PlistValue& status, std::size_t index);
  void SetParameters(const PlistValue& parameters, std::size_t index);

  // Appends the class to "WorkflowClass" (duplicates too): null, or the
  // error 1 (no "Workflow") or 2 (no "WorkflowClass").
  std::shared_ptr<NSError> AssignToClass(const std::string& className);
  // Removes the first entry equal to the class: null, or the error 1, 2
  // (no "WorkflowClass"), or 2 "Workflow does not belong to the given
  // Class" with nothing changed.
  std::shared_ptr<NSError> RemoveFromClass(const std::string& className);
  // Fills `classes` with a copy of "WorkflowClass": null; without it the
  // error 2 and nothing; without "Workflow" null and nothing.
  std::shared_ptr<NSError> GetClasses(std::optional<PlistValue::Array>& classes) const;
  bool BelongsToClass(const std::string& className) const;

  // Whether every step's action can run: each step's action is loaded
  // (OrvActionManager) and asked; a step without action name, or whose
  // action cannot be loaded, counts as valid. `errors` gets the errors the
  // actions handed out, in step order (empty when none did).
  bool IsValid(std::vector<std::shared_ptr<NSError>>& errors) const;

  const std::optional<std::string>& FileName() const { return mFileName; }
  void SetFileName(std::string name) { mFileName = std::move(name); }

 private:
  PlistValue::Dictionary* MutableWorkflow();
  // "WorkflowClass", or null with the error 1 or 2.
  PlistValue::Array* MutableClasses(std::shared_ptr<NSError>& error);
  PlistValue::Dictionary& MutableStep(std::size_t index, const char* nilReason,
                                      const PlistValue& value);
  PlistValue StepEntry(std::size_t index, const char* key) const;
  std::optional<std::string> Localized(const char* key) const;
  void SetLocalized(const char* key, const std::string& text);

  std::optional<PlistValue::Dictionary> mWorkFlow;
  std::optional<std::string> mFileName;
};

}  // namespace orv::actions
