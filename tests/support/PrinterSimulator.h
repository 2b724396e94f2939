#pragma once
// One run of the simulated printer (tests/printer-sim) on a script of steps,
// in a private folder, stopped at the end: an AppSocket printer on a free
// loopback port, or the stand-in CUPS back end over a command.  The test
// target defines PRINTER_SIM, the simulator's path, and depends on it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace orv_test {

class Simulator {
 public:
  // What the simulator runs: an AppSocket printer from the start, or
  // nothing until RunBackend.
  enum Mode { kAppSocket, kBackEnd };

  // A script file of its own (tests/printer-sim/scripts).
  struct ScriptFile {
    std::string path;
    std::vector<std::string> options;  // more of the simulator's options ("--seen-in" ...)
  };

  // `steps`: the elements of the script's array (docs of tests/printer-sim).
  explicit Simulator(const std::string& steps, Mode mode = kAppSocket) {
    fFolder.Write("script.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>" +
                      steps + "</array></plist>");
    Start(mode);
  }
  explicit Simulator(const ScriptFile& script, Mode mode = kAppSocket) {
    fFolder.Write("script.plist", ReadFile(script.path));
    fOptions = script.options;
    Start(mode);
  }
  ~Simulator() { Stop(); }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // The AppSocket printer's port and URI.
  int Port() const { return fPort; }
  std::string URI() const { return "socket://127.0.0.1:" + std::to_string(fPort) + "/?snmp=false"; }
  // Runs the stand-in back end over `command` to its end; gives what the
  // command wrote on standard error.
  std::string RunBackend(const std::vector<std::string>& command) {
    std::vector<std::string> args = {"backend",  "--script",     Path("script.plist"),
                                     "--record", Path("record"), "--"};
    args.insert(args.end(), command.begin(), command.end());
    Spawn(args, Path("stderr"));
    int status = 0;
    ::waitpid(fPid, &status, 0);
    fPid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return ReadFile(Path("stderr"));
  }
  // Ends the simulator; Record() then holds all it received.
  void Stop() {
    if (fPid > 0) {
      ::kill(fPid, SIGTERM);
      ::waitpid(fPid, nullptr, 0);
      fPid = -1;
    }
  }
  // Every byte the printer received.
  std::string Record() const { return ReadFile(Path("record")); }
  // Waits until the printer has received `size` bytes.
  bool WaitForRecord(std::size_t size) const {
    for (int i = 0; i < 30000; ++i) {
      if (std::filesystem::exists(Path("record")) &&
          std::filesystem::file_size(Path("record")) >= size) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // A file of the simulator's folder.
  std::string Path(const char* name) const { return fFolder.PathOf(name); }

 private:
  void Start(Mode mode) {
    if (mode != kAppSocket) return;
    std::vector<std::string> args = {"appsocket", "--script",     Path("script.plist"),
                                     "--record",  Path("record"), "--port-file",
                                     Path("port")};
    args.insert(args.end(), fOptions.begin(), fOptions.end());
    Spawn(args);
    for (int i = 0; i < 5000 && !std::filesystem::exists(Path("port")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fPort = std::stoi(ReadFile(Path("port")));
  }
  void Spawn(const std::vector<std::string>& args, const std::string& errorFile = "") {
    fPid = ::fork();
    if (fPid == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      if (!errorFile.empty()) {
        FILE* error = std::fopen(errorFile.c_str(), "w");
        ::dup2(::fileno(error), 2);
        std::fclose(error);
      }
      // The back end puts its channels on 3 and 4: the simulator's own files
      // must not start there.
      for (int fd = 3; fd <= 4; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        int null = ::open("/dev/null", O_RDWR);
        if (null != fd) {
          ::dup2(null, fd);
          ::close(null);
        }
      }
      std::vector<char*> argv = {const_cast<char*>(PRINTER_SIM)};
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(PRINTER_SIM, argv.data());
      ::_exit(127);
    }
  }

  TempFolder fFolder{"printer-sim"};
  std::vector<std::string> fOptions;
  pid_t fPid = -1;
  int fPort = 0;
};

}  // namespace orv_test
