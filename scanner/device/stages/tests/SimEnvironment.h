#pragma once
// For the tests that drive the simulated scanner through the real driver:
// the process's environment pointed at the simulator's root, a private
// preferences and temporary folder, its journal and its script in
// `folder`, and no mail helper (the definitions' e-mail tasks resolve at
// once).

#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"

namespace orv_stages_test {

inline void UseSimulator(orv_test::EnvironmentScope& environment,
                         const orv_test::TempFolder& folder) {
  environment.Set("ORV_ROOT", ORV_SIM_ROOT)
      .Set("ORV_PREFS_ROOT", folder.PathOf("prefs"))
      .Set("TMPDIR", folder.Path())
      .Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin")
      .Set("ORV_SCANNER_SIM_RECORD", folder.PathOf("journal"))
      .Set("ORV_SCANNER_SIM_SCRIPT", folder.PathOf("script.plist"));
  orv_test::InstallRecordingScript(folder, "xdg-mime");
}

}  // namespace orv_stages_test
