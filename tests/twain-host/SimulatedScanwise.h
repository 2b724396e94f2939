#pragma once
// A TWAIN application's surroundings on the simulated scanner, for the
// data source's end-to-end tests and benchmark: a folder of its own (home,
// temporary and configuration folders), the simulator's installation
// (ORV_ROOT; its launch table names Scanwise as 'ovSc', the user's own
// table orv-scan --twain once NameApplication has been called), and the
// simulator's script: product 0x0401 connected, its device with the
// convolution and dither entries its model class sends before each scan,
// the image of coordinate codes, gamma off. The source, loaded into this
// process, starts orv-scan in this environment. It sets the process's
// environment: one at a time.

#include <string>
#include <vector>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"
#include "tests/twain-host/LaunchTablePlist.h"

namespace orv_test {

class SimulatedScanwise {
 public:
  explicit SimulatedScanwise(const std::string& simulatorRoot) {
    fFolder.MakeFolder("tmp");
    fFolder.MakeFolder("config");
    fFolder.Write("script.plist", kSimulatedScannerScript);
    fEnv.Set("ORV_ROOT", simulatorRoot)
        .Set("HOME", fFolder.Path())
        .Set("TMPDIR", fFolder.PathOf("tmp"))
        .Set("XDG_CONFIG_HOME", fFolder.PathOf("config"))
        .Set("ORV_SCANNER_SIM_SCRIPT", fFolder.PathOf("script.plist"))
        .Unset("ORV_PREFS_ROOT")
        .Unset("ORV_SCANNER_SIM_RECORD");
  }

  // Names `program` with `arguments` as 'ovSc' in the user's own launch
  // table, whose rows come before the installation's.
  void NameApplication(const std::string& program, const std::vector<std::string>& arguments) {
    fFolder.Write("config/com.orv.launchservices.plist", LaunchTablePlist(program, arguments));
  }

  std::string PathOf(const std::string& name) const { return fFolder.PathOf(name); }
  // Its home folder.
  const std::string& Home() const { return fFolder.Path(); }
  // The private temporary folder below which orv-scan keeps its files.
  std::string Temporary() const { return fFolder.PathOf("tmp"); }

 private:
  TempFolder fFolder{"orv-simulated-scanwise"};
  EnvironmentScope fEnv;
};

}  // namespace orv_test
