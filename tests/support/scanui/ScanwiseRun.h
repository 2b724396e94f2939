#pragma once
// Starts Scanwise for a test, as a person would on the simulated scanner,
// and waits for it to end: a private temporary folder (its event socket
// and TWAIN port lie below it, so parallel runs never meet each other's
// 'ovSc'), home and preferences folder (XDG_CONFIG_HOME; ORV_PREFS_ROOT
// unset), removed when the object goes; ORV_ROOT the simulator's
// installation; the simulator's script (product 0x0401); Qt on the
// offscreen platform.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"

namespace orv_test {

struct ScanwiseResult {
  int status = -1;  // the exit status (-1: did not exit)
  std::string out;
  std::string err;
};

class ScanwiseRun {
 public:
  explicit ScanwiseRun(std::string simulatorRoot) : fRoot(std::move(simulatorRoot)) {
    fFolder.MakeFolder("tmp");
    fFolder.MakeFolder("config");
    fFolder.Write("script.plist", kSimulatedScannerScript);
  }

  // The environment the run gets (also for a test that asks the same
  // questions in its own process).
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {
        "ORV_ROOT=" + fRoot,
        "HOME=" + fFolder.Path(),
        "TMPDIR=" + fFolder.PathOf("tmp"),
        "XDG_CONFIG_HOME=" + fFolder.PathOf("config"),
        "ORV_SCANNER_SIM_SCRIPT=" + fFolder.PathOf("script.plist"),
        "QT_QPA_PLATFORM=offscreen",
        "PATH=/usr/bin:/bin",
    };
    for (const char* keep : {"LANG", "LC_ALL", "ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
      if (const char* v = ::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    }
    for (const std::string& set : fSet) {
      const std::string name = set.substr(0, set.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
      env.push_back(set);
    }
    return env;
  }
  // Sets NAME=VALUE in the environment of the runs started after it (in
  // place of the one above: "QT_QPA_PLATFORM", "xcb" with a DISPLAY for a
  // run on an X server).
  void SetEnvironment(const std::string& name, const std::string& value) {
    fSet.push_back(name + "=" + value);
  }
  std::string PathOf(const std::string& name) const { return fFolder.PathOf(name); }
  std::string Write(const std::string& name, const std::string& text) const {
    return fFolder.Write(name, text);
  }

  // Runs `program` with `args`; returns once it has ended.
  ScanwiseResult Run(const std::string& program, const std::vector<std::string>& args) {
    if (!Start(program, args)) return ScanwiseResult{};
    return Finish();
  }

  // Starts `program` with `args` and leaves it running (false: it could
  // not be started).
  bool Start(const std::string& program, const std::vector<std::string>& args);
  // Reads the running program's standard output until it holds `text`
  // (false: the output ended first).
  bool WaitForOutput(const std::string& text);
  // Sends `signal` (0: none), then reads what is left and waits for the
  // end: the status, or -1 when a signal ended it.
  ScanwiseResult Finish(int signal = 0);
  ~ScanwiseRun() {
    if (fPid > 0) Finish(SIGKILL);
  }
  ScanwiseRun(const ScanwiseRun&) = delete;
  ScanwiseRun& operator=(const ScanwiseRun&) = delete;

 private:
  static void ReadBoth(int a, int b, std::string* outA, std::string* outB);

  pid_t fPid = -1;
  int fOut = -1, fErr = -1;
  bool fErrEnded = false;
  ScanwiseResult fResult;

  std::string fRoot;
  std::vector<std::string> fSet;
  TempFolder fFolder{"orv-scanwise-run"};
};

// Preferences for a run whose final orv-scan must match: no automatic
// type, exposure or colour, no enhanced colour (orv-scan is told the same),
// the saved file's folder not opened. Written with
// `Write("config/com.orv.scanwise.plist", …)`.
inline constexpr const char* kPlainScanwisePreferences =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>AutoType</key><integer>0</integer><key>AutoExpose</key><integer>0</integer>"
    "<key>AutoColor</key><integer>0</integer><key>EnhancedColor</key><integer>0</integer>"
    "<key>OpenFolder</key><integer>0</integer></dict></plist>\n";

}  // namespace orv_test
