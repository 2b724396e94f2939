#pragma once
// orv-scan started as a process with the simulated scanner's installation
// and a private temporary folder, its output collected.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace scantool_test {

struct Result {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out, err;
};

class ScanTool {
 public:
  ScanTool() {
    folder.MakeFolder("tmp");
    Script("");
  }

  // The simulator's script: its keys (none: the built-in device on the
  // first product id).
  void Script(const std::string& keys) {
    folder.Write("script.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                     keys + "</dict></plist>\n");
  }

  // Script keys: the product ids connected, each with the convolution and
  // dither entries its model class sends before a scan, and more keys for
  // each product.
  static std::string Connected(const std::vector<int>& ids, const std::string& product = "") {
    std::string keys = "<key>connected</key><array>";
    for (int id : ids) keys += "<integer>" + std::to_string(id) + "</integer>";
    keys += "</array><key>products</key><dict>";
    for (int id : ids) {
      keys += "<key>" + std::to_string(id) +
              "</key><dict><key>entries</key><dict><key>convolution</key><dict/>"
              "<key>dither</key><dict/></dict>" +
              product + "</dict>";
    }
    return keys + "</dict>";
  }

  std::string Journal() const { return orv_test::ReadFile(folder.PathOf("journal")); }

  // Starts orv-scan with `args` (after the `launcher` program and its
  // arguments, when set); `env` adds to the run's environment, a variable
  // it names replacing the run's own. Its standard output goes to the file
  // "out", or to `outFd` when given.
  pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              int outFd = -1) {
    std::vector<std::string> all = launcher;
    all.push_back(ORV_SCAN_TOOL);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> vars = {"ORV_ROOT=" ORV_SIM_ROOT,
                                     "ORV_SCANNER_SIM_SCRIPT=" + folder.PathOf("script.plist"),
                                     "ORV_SCANNER_SIM_RECORD=" + folder.PathOf("journal"),
                                     "TMPDIR=" + folder.PathOf("tmp"),
                                     "HOME=" + folder.Path(),
                                     "PATH=/usr/bin:/bin"};
    for (const std::string& added : env) {
      const std::string name = added.substr(0, added.find('=') + 1);
      std::erase_if(vars, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
      vars.push_back(added);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, folder.PathOf("out").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, folder.PathOf("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  Result Wait(pid_t pid) {
    Result result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.out = orv_test::ReadFile(folder.PathOf("out"));
    result.err = orv_test::ReadFile(folder.PathOf("err"));
    return result;
  }

  Result Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return Wait(Start(args, env));
  }

  // The folders of its own that runs left in the temporary folder, one
  // name a line (the user's private temporary folder stays).
  std::string Leftovers() const {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.PathOf("tmp"))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("orv-scan", 0) == 0) names += name + "\n";
    }
    return names;
  }

  // Runs `args` on a slow final (the simulator's reads each 20 ms late) and
  // sends the program `signal` once the device reads: the journal is a FIFO
  // read here, and kept drained until the program has ended. `journal`
  // gets what it held; the status is -1 when the run could not be set up.
  Result RunSignalledWhileReading(const std::vector<std::string>& args, int signal,
                                  std::string* journal) {
    Script(Connected({0x0401},
                     "<key>latency</key><dict><key>scanner.read</key>"
                     "<integer>20</integer></dict>"));
    Result failed;
    if (::mkfifo(folder.PathOf("journal").c_str(), 0600) != 0) return failed;
    const int fifo = ::open(folder.PathOf("journal").c_str(), O_RDWR | O_CLOEXEC);
    if (fifo < 0) return failed;
    const pid_t pid = Start(args);
    char c = 0;
    while (pid > 0 && journal->find("scanner.read ") == std::string::npos &&
           ::read(fifo, &c, 1) == 1) {
      *journal += c;
    }
    if (pid <= 0 || ::kill(pid, signal) != 0) {
      ::close(fifo);
      return failed;
    }
    std::string rest;
    std::thread drain([&] {
      char d = 0;
      while (rest.find("drained\n") == std::string::npos && ::read(fifo, &d, 1) == 1) rest += d;
    });
    Result result = Wait(pid);
    const char end[] = "drained\n";
    if (::write(fifo, end, sizeof end - 1) != ssize_t(sizeof end - 1)) result.status = -1;
    drain.join();
    ::close(fifo);
    *journal += rest;
    return result;
  }

  // The user's private temporary folder of the runs.
  std::string PrivateFolder() const {
    return folder.PathOf("tmp/orv-" + std::to_string(::geteuid()));
  }

  orv_test::TempFolder folder{"orv-scantool"};
  // A program (and its arguments) that runs orv-scan: its path and the
  // options follow them.
  std::vector<std::string> launcher;
};

}  // namespace scantool_test
