#include "actions/runtime/OrvActionManager.h"

#include <sys/stat.h>

#include <mutex>
#include <set>

#include "actions/runtime/OrvActionsError.h"
#include "actions/runtime/OrvWorkflowStorage.h"
#include "platform/foundation/NSBundle.h"

namespace orv::actions {

namespace {

// Whether the bundle's entry point has answered 0; it is called once per
// bundle folder and process, its answer kept.
bool Registered(NSBundle& bundle) {
  static std::mutex lock;
  static std::set<std::string> registered;
  static std::set<std::string> refused;
  std::lock_guard<std::mutex> hold(lock);
  if (registered.count(bundle.BundlePath()) != 0) return true;
  if (refused.count(bundle.BundlePath()) != 0) return false;
  auto* entry = reinterpret_cast<OrvActionBundleRegisterFunction>(
      bundle.FunctionPointerForName(kOrvActionBundleEntryPoint));
  const bool accepted =
      entry != nullptr && entry(kOrvActionBundleABIVersion, bundle.BundlePath().c_str()) == 0;
  (accepted ? registered : refused).insert(bundle.BundlePath());
  return accepted;
}

}  // namespace

std::string OrvActionManager::PathToActions() {
  return OrvWorkflowStorage::AutomationApplicationPath() + "/Contents/Library/Automator";
}

bool OrvActionManager::IsActionAvailable(const std::optional<std::string>& name) {
  if (!name || !IsPlainFileName(*name)) return false;
  struct stat st {};
  return ::stat((PathToActions() + "/" + *name).c_str(), &st) == 0;
}

std::shared_ptr<OrvAction> OrvActionManager::LoadActionWithName(
    const std::optional<std::string>& name) {
  if (!IsActionAvailable(name)) return nullptr;
  const std::shared_ptr<NSBundle> bundle = NSBundle::BundleWithPath(PathToActions() + "/" + *name);
  if (bundle == nullptr || !bundle->Load() || !Registered(*bundle)) return nullptr;
  const PlistValue::Dictionary* info = bundle->InfoDictionary().AsDictionary();
  const PlistValue* principal = info != nullptr ? info->Find("NSPrincipalClass") : nullptr;
  const std::string* className = principal != nullptr ? principal->AsString() : nullptr;
  if (className == nullptr) return nullptr;
  const Class cls = NSClassFromString(*className);
  if (cls == nullptr) return nullptr;
  return std::dynamic_pointer_cast<OrvAction>(cls->New());
}

}  // namespace orv::actions
