// For the benchmarks of the TWAIN bridge: orv-scan --twain serving the
// bridge with the engine on the simulated scanner, in a folder of its own
// that is also this process's home and temporary folder (so that the data
// source's end, played here, finds the application's socket and image
// file). One at a time in a process: it sets the process's environment.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv_bench {

class TwainApplication {
 public:
  // Starts `program` (orv-scan) --twain on the simulator's installation
  // `root`, product 0x0401 connected with `productKeys` added to its
  // script, and waits until it serves the bridge (or has ended).
  TwainApplication(const std::string& program, const std::string& root,
                   const std::string& productKeys)
      : fEnv("TMPDIR", fFolder.PathOf("tmp")) {
    fFolder.MakeFolder("tmp");
    fEnv.Set("HOME", fFolder.Path());
    fFolder.Write("script.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>connected</key><array><integer>1025</integer></array>"
                  "<key>products</key><dict><key>1025</key><dict><key>entries</key><dict>"
                  "<key>convolution</key><dict/><key>dither</key><dict/></dict>" +
                      productKeys + "</dict></dict></dict></plist>\n");
    std::vector<std::string> args = {program, "--twain"};
    std::vector<std::string> vars = {
        "ORV_ROOT=" + root, "ORV_SCANNER_SIM_SCRIPT=" + fFolder.PathOf("script.plist"),
        "TMPDIR=" + fFolder.PathOf("tmp"), "HOME=" + fFolder.Path(), "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, fFolder.PathOf("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&fPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) fPid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    fOut = out[0];
    char c = 0;
    while (fSaid.find("serving the TWAIN bridge\n") == std::string::npos &&
           ::read(fOut, &c, 1) == 1) {
      fSaid += c;
    }
  }
  TwainApplication(const TwainApplication&) = delete;
  TwainApplication& operator=(const TwainApplication&) = delete;
  // One still serving is interrupted.
  ~TwainApplication() {
    if (fPid > 0) ::kill(fPid, SIGINT);
    Wait();
    if (fOut >= 0) ::close(fOut);
  }

  bool Serving() const {
    return fPid > 0 && fSaid.find("serving the TWAIN bridge\n") != std::string::npos;
  }
  // Waits for the program's end (the session's): whether it ended with
  // status 0.
  bool Wait() {
    if (fPid <= 0) return fEnded;
    char c = 0;
    while (::read(fOut, &c, 1) == 1) fSaid += c;
    int status = 0;
    fEnded = ::waitpid(fPid, &status, 0) == fPid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    fPid = 0;
    return fEnded;
  }
  // Its folder (home and temporary folder), and what it printed.
  std::string PathOf(const std::string& name) const { return fFolder.PathOf(name); }
  const std::string& Said() const { return fSaid; }

 private:
  orv_test::TempFolder fFolder{"orv-twain-bench"};
  orv_test::EnvironmentScope fEnv;
  pid_t fPid = 0;
  int fOut = -1;
  bool fEnded = false;
  std::string fSaid;
};

}  // namespace orv_bench
