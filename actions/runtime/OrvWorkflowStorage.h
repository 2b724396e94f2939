#pragma once
// OrvWorkflowStorage: the one store of workflow documents, in a local and
// a user folder (docs/photo-actions.md, "Folders").
//
//   local  the automation host's Contents/OrvWorkflows: the host is
//          where the workspace finds the application orvAutomation.app
//          (NSWorkspace's FullPathForApplication: in $ORV_ROOT/Applications
//          when it is there), else $ORV_ROOT/Library/Application Support/
//          Orvane/orvAutomation.app
//   user   $XDG_DATA_HOME (else ~/.local/share)/Orvane/Workflows
//
// The folders are found afresh on every call and never created. Documents
// are the folder's files ending in ".plist", in the order the file system
// lists them; files that do not read as documents are skipped everywhere.
// Scopes: 0 the local folder, 1 the user folder, 2 both (the user's
// first); another scope has no enumerator.
//
// A workflow is saved into the user folder only, as "<WorkflowID>.plist"
// (an identifier already ending so is the name as it is), written as an
// XML property list that replaces the file atomically. An identifier that
// is empty or holds "/" or ".." is refused with the error 3.
//
// The store is made on first use and lives as long as the process; its
// creation is serialised, nothing else is locked. Errors are those of
// OrvActionsError.h; caller errors raise NSException.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/runtime/OrvWorkflow.h"
#include "actions/runtime/OrvWorkflowEnumerator.h"
#include "platform/foundation/NSError.h"

namespace orv::actions {

// The Folder Manager's domains the store knows.
inline constexpr int kLocalDomain = -32765;
inline constexpr int kUserDomain = -32763;

enum OrvWorkflowScope : int { kOrvScopeLocal = 0, kOrvScopeUser = 1, kOrvScopeAll = 2 };

// What the name queries hand out: three parallel lists, or nothing.
struct OrvWorkflowNames {
  std::optional<std::vector<std::string>> names;
  std::optional<std::vector<std::string>> descriptions;
  std::optional<std::vector<std::string>> identifiers;
};

class OrvWorkflowStorage {
 public:
  static OrvWorkflowStorage& SharedWorkflowStorage();
  OrvWorkflowStorage(const OrvWorkflowStorage&) = delete;
  OrvWorkflowStorage& operator=(const OrvWorkflowStorage&) = delete;

  std::unique_ptr<OrvWorkflowEnumerator> LocalWorkflowEnumerator() const;
  std::unique_ptr<OrvWorkflowEnumerator> UserWorkflowEnumerator() const;
  std::unique_ptr<OrvWorkflowEnumerator> AllWorkflowEnumerator() const;
  // Null for a scope other than 0, 1 and 2.
  std::unique_ptr<OrvWorkflowEnumerator> WorkflowEnumeratorForScope(int scope) const;

  // The name, description and identifier of each workflow of the scope
  // that belongs to the class (to any of the classes; to all of them, so
  // that no class admits every workflow) and has all three. Null with the
  // lists (possibly empty), or the error 4 with nothing when neither
  // folder holds a document file.
  std::shared_ptr<NSError> GetWorkflowNamesOfClass(const std::string& className,
                                                   OrvWorkflowNames& out, int scope) const;
  std::shared_ptr<NSError> GetWorkflowNamesOfAnyClasses(const std::vector<std::string>& classes,
                                                        OrvWorkflowNames& out, int scope) const;
  std::shared_ptr<NSError> GetWorkflowNamesOfAllClasses(const std::vector<std::string>& classes,
                                                        OrvWorkflowNames& out, int scope) const;

  // The first workflow of scope 2 (GetLocalWorkflowWithID: scope 0) whose
  // identifier is `identifier`: null, or the error 4 with `out` null.
  std::shared_ptr<NSError> GetWorkflowWithID(const std::string& identifier,
                                             std::shared_ptr<OrvWorkflow>& out) const;
  std::shared_ptr<NSError> GetLocalWorkflowWithID(const std::string& identifier,
                                                  std::shared_ptr<OrvWorkflow>& out) const;

  // Saves into the user folder (see above), setting the workflow's file
  // name. With `replace` false an existing file is kept and the result is
  // null. The error 3 when the identifier is refused or the file cannot
  // be written (the folder missing or not writable included). Caller
  // errors: a workflow without identifier, no user folder.
  std::shared_ptr<NSError> SaveWorkflow(OrvWorkflow& workflow, bool replace) const;

  // The domain's "Application Support" folder, and its workflow folder;
  // empty when it cannot be found (caller error for another domain).
  static std::string ApplicationSupportFolderInDomain(int domain);
  // The automation host's folder (see above), whether it exists or not.
  static std::string AutomationApplicationPath();
  static std::string WorkFlowFolderPathInDomain(int domain);
  // The user folder joined with the workflow's file name; empty when
  // either is missing.
  static std::string SavePathForWorkflow(const OrvWorkflow& workflow);
  // The document files of a folder (none when it cannot be listed).
  static std::vector<std::string> WorkflowFilesInFolder(const std::string& folder);
  // Document files of both folders together.
  static std::size_t CountOfWorkflowFiles();

 private:
  OrvWorkflowStorage() = default;
  template <class Admits>
  std::shared_ptr<NSError> NamesOf(const Admits& admits, OrvWorkflowNames& out, int scope) const;
  std::shared_ptr<NSError> FindByID(const std::string& identifier, int scope,
                                    std::shared_ptr<OrvWorkflow>& out) const;
};

}  // namespace orv::actions
