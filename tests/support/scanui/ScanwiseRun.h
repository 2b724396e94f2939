#pragma once
// Starts Scanwise for a test, as a person would on the simulated scanner,
// and waits for it to end: a private temporary folder (its event socket
// and TWAIN port lie below it, so parallel runs never meet each other's
// 'ovSc'), home and preferences folder (XDG_CONFIG_HOME; ORV_PREFS_ROOT
// unset), removed when the object goes; ORV_ROOT the simulator's
// installation; the simulator's script (product 0x0401); Qt on the
// offscreen platform.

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
    return env;
  }
  std::string PathOf(const std::string& name) const { return fFolder.PathOf(name); }
  std::string Write(const std::string& name, const std::string& text) const {
    return fFolder.Write(name, text);
  }

  // Runs `program` with `args`; returns once it has ended.
  ScanwiseResult Run(const std::string& program, const std::vector<std::string>& args) const {
    ScanwiseResult result;
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    std::vector<std::string> argStore = {program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = Environment();
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned == 0) {
      ReadBoth(out[0], err[0], &result.out, &result.err);
      int status = 0;
      ::waitpid(pid, &status, 0);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }

 private:
  static void ReadBoth(int a, int b, std::string* outA, std::string* outB);

  std::string fRoot;
  TempFolder fFolder{"orv-scanwise-run"};
};

}  // namespace orv_test
