#include "actions/runtime/OrvWorkflowStorage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "actions/runtime/OrvActionsError.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/cf/OrvRoot.h"
#include "platform/imageio/ImageIO.h"

namespace orv::actions {

namespace {

constexpr char kAutomationApplication[] = "orvAutomation.app";
constexpr char kPlistExtension[] = ".plist";

std::string UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

std::vector<std::string> FilesOfScope(int scope) {
  std::vector<std::string> files;
  if (scope == kOrvScopeUser || scope == kOrvScopeAll) {
    files = OrvWorkflowStorage::WorkflowFilesInFolder(
        OrvWorkflowStorage::WorkFlowFolderPathInDomain(kUserDomain));
  }
  if (scope == kOrvScopeLocal || scope == kOrvScopeAll) {
    std::vector<std::string> local = OrvWorkflowStorage::WorkflowFilesInFolder(
        OrvWorkflowStorage::WorkFlowFolderPathInDomain(kLocalDomain));
    files.insert(files.end(), local.begin(), local.end());
  }
  return files;
}

}  // namespace

std::string OrvWorkflowStorage::AutomationApplicationPath() {
  if (const std::optional<std::string> installed =
          NSWorkspace::SharedWorkspace().FullPathForApplication(kAutomationApplication))
    return *installed;
  return ApplicationSupportFolderInDomain(kLocalDomain) + "/Orvane/" + kAutomationApplication;
}

OrvWorkflowStorage& OrvWorkflowStorage::SharedWorkflowStorage() {
  static OrvWorkflowStorage* store = nullptr;
  static std::once_flag once;
  std::call_once(once, [] { store = new OrvWorkflowStorage; });
  return *store;
}

std::string OrvWorkflowStorage::ApplicationSupportFolderInDomain(int domain) {
  if (domain == kLocalDomain) return orv::GetOrvRoot() + "/Library/Application Support";
  NSAssert(domain == kUserDomain, kReasonNoSuchDomain);
  return UserDataFolder();
}

std::string OrvWorkflowStorage::WorkFlowFolderPathInDomain(int domain) {
  if (domain == kLocalDomain) return AutomationApplicationPath() + "/Contents/OrvWorkflows";
  NSAssert(domain == kUserDomain, kReasonNoSuchDomain);
  const std::string support = ApplicationSupportFolderInDomain(kUserDomain);
  return support.empty() ? support : support + "/Orvane/Workflows";
}

std::string OrvWorkflowStorage::SavePathForWorkflow(const OrvWorkflow& workflow) {
  const std::string folder = WorkFlowFolderPathInDomain(kUserDomain);
  if (folder.empty() || !workflow.FileName()) return {};
  return folder + "/" + *workflow.FileName();
}

std::vector<std::string> OrvWorkflowStorage::WorkflowFilesInFolder(const std::string& folder) {
  std::vector<std::string> files;
  if (folder.empty()) return files;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return files;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string path = folder + "/" + entry->d_name;
    if (HasPlistExtension(path)) files.push_back(path);
  }
  ::closedir(dir);
  return files;
}

std::size_t OrvWorkflowStorage::CountOfWorkflowFiles() { return FilesOfScope(kOrvScopeAll).size(); }

std::unique_ptr<OrvWorkflowEnumerator> OrvWorkflowStorage::WorkflowEnumeratorForScope(
    int scope) const {
  if (scope != kOrvScopeLocal && scope != kOrvScopeUser && scope != kOrvScopeAll) return nullptr;
  return std::make_unique<OrvWorkflowEnumerator>(FilesOfScope(scope));
}

std::unique_ptr<OrvWorkflowEnumerator> OrvWorkflowStorage::LocalWorkflowEnumerator() const {
  return WorkflowEnumeratorForScope(kOrvScopeLocal);
}
std::unique_ptr<OrvWorkflowEnumerator> OrvWorkflowStorage::UserWorkflowEnumerator() const {
  return WorkflowEnumeratorForScope(kOrvScopeUser);
}
std::unique_ptr<OrvWorkflowEnumerator> OrvWorkflowStorage::AllWorkflowEnumerator() const {
  return WorkflowEnumeratorForScope(kOrvScopeAll);
}

template <class Admits>
std::shared_ptr<NSError> OrvWorkflowStorage::NamesOf(const Admits& admits, OrvWorkflowNames& out,
                                                     int scope) const {
  out = OrvWorkflowNames();
  if (CountOfWorkflowFiles() == 0) return OrvActionsError(kOrvErrorNotAvailable, kTextNoWorkflows);
  out.names.emplace();
  out.descriptions.emplace();
  out.identifiers.emplace();
  std::unique_ptr<OrvWorkflowEnumerator> workflows = WorkflowEnumeratorForScope(scope);
  if (!workflows) return nullptr;
  while (std::shared_ptr<OrvWorkflow> workflow = workflows->NextObject()) {
    if (!admits(*workflow)) continue;
    std::optional<std::string> name = workflow->GetLocalizedDisplayableName();
    std::optional<std::string> description = workflow->GetLocalizedDisplayableDescription();
    std::optional<std::string> identifier = workflow->GetWorkFlowID();
    if (!name || !description || !identifier) continue;
    out.names->push_back(std::move(*name));
    out.descriptions->push_back(std::move(*description));
    out.identifiers->push_back(std::move(*identifier));
  }
  return nullptr;
}

std::shared_ptr<NSError> OrvWorkflowStorage::GetWorkflowNamesOfClass(const std::string& className,
                                                                     OrvWorkflowNames& out,
                                                                     int scope) const {
  return NamesOf([&](const OrvWorkflow& w) { return w.BelongsToClass(className); }, out, scope);
}

std::shared_ptr<NSError> OrvWorkflowStorage::GetWorkflowNamesOfAnyClasses(
    const std::vector<std::string>& classes, OrvWorkflowNames& out, int scope) const {
  return NamesOf(
      [&](const OrvWorkflow& w) {
        return std::any_of(classes.begin(), classes.end(),
                           [&](const std::string& c) { return w.BelongsToClass(c); });
      },
      out, scope);
}

std::shared_ptr<NSError> OrvWorkflowStorage::GetWorkflowNamesOfAllClasses(
    const std::vector<std::string>& classes, OrvWorkflowNames& out, int scope) const {
  return NamesOf(
      [&](const OrvWorkflow& w) {
        return std::all_of(classes.begin(), classes.end(),
                           [&](const std::string& c) { return w.BelongsToClass(c); });
      },
      out, scope);
}

std::shared_ptr<NSError> OrvWorkflowStorage::FindByID(const std::string& identifier, int scope,
                                                      std::shared_ptr<OrvWorkflow>& out) const {
  out = nullptr;
  std::unique_ptr<OrvWorkflowEnumerator> workflows = WorkflowEnumeratorForScope(scope);
  while (std::shared_ptr<OrvWorkflow> workflow = workflows->NextObject()) {
    if (workflow->GetWorkFlowID() == identifier) {
      out = std::move(workflow);
      return nullptr;
    }
  }
  return OrvActionsError(kOrvErrorNotAvailable, kTextNoWorkflowWithID);
}

std::shared_ptr<NSError> OrvWorkflowStorage::GetWorkflowWithID(
    const std::string& identifier, std::shared_ptr<OrvWorkflow>& out) const {
  return FindByID(identifier, kOrvScopeAll, out);
}

std::shared_ptr<NSError> OrvWorkflowStorage::GetLocalWorkflowWithID(
    const std::string& identifier, std::shared_ptr<OrvWorkflow>& out) const {
  return FindByID(identifier, kOrvScopeLocal, out);
}

std::shared_ptr<NSError> OrvWorkflowStorage::SaveWorkflow(OrvWorkflow& workflow,
                                                          bool replace) const {
  const std::optional<std::string> identifier = workflow.GetWorkFlowID();
  NSAssert(identifier.has_value(), kReasonNoUniqueID);
  if (!IsPlainFileName(*identifier)) return OrvActionsError(kOrvErrorSystem, kTextCouldNotSave);
  const bool named = HasPlistExtension(*identifier);
  workflow.SetFileName(named ? *identifier : *identifier + kPlistExtension);
  const std::string path = SavePathForWorkflow(workflow);
  NSAssert(!path.empty(), kReasonNoSavePath);
  struct stat st {};
  if (!replace && ::lstat(path.c_str(), &st) == 0) return nullptr;
  const std::optional<NSData> bytes =
      PlistValue(*workflow.Document()).PropertyListData(kCFPropertyListXMLFormat_v1_0);
  if (!bytes || !orv::imageio::WriteFileWhole(path, *bytes))
    return OrvActionsError(kOrvErrorSystem, kTextCouldNotSave);
  return nullptr;
}

}  // namespace orv::actions
