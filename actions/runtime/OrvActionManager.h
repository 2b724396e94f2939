#pragma once
// OrvActionManager: finds action bundles by name in the automation host's
// action folder, loads them and makes their principal class's actions
// (docs/photo-actions.md, "Action bundles").
//
// A name is the bundle's file name in the folder, extension included; a
// name that is empty or holds "/" or ".." names no action. A bundle is
// loaded under NSBundle's trust rule; its entry point
// OrvActionBundleRegister is called once per process, with the ABI version
// kOrvActionBundleABIVersion and the bundle's folder, and must answer 0.
// The principal class (Info.plist's NSPrincipalClass) must then be
// registered and make an OrvAction. Any thread may load actions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "actions/runtime/OrvAction.h"

namespace orv::actions {

inline constexpr std::uint32_t kOrvActionBundleABIVersion = 1;
inline constexpr char kOrvActionBundleEntryPoint[] = "OrvActionBundleRegister";
using OrvActionBundleRegisterFunction = int (*)(std::uint32_t abiVersion, const char* bundlePath);

class OrvActionManager {
 public:
  // The automation host's Contents/Library/Automator folder.
  static std::string PathToActions();
  // Whether a file or folder of that name is in the action folder (no for
  // nothing, or a name that is not a plain file name).
  static bool IsActionAvailable(const std::optional<std::string>& name);
  // A new action of the named bundle's principal class; null when the
  // bundle is missing, cannot be loaded or trusted, refuses the ABI, or
  // its principal class is missing, not registered or not an OrvAction.
  static std::shared_ptr<OrvAction> LoadActionWithName(const std::optional<std::string>& name);
};

}  // namespace orv::actions
