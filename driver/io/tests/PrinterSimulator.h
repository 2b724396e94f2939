#pragma once
// One run of the simulated printer (tests/printer-sim) in a private folder,
// stopped at the end: an AppSocket printer on a free loopback port, or the
// stand-in CUPS back end over a command.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

inline std::string ReadFile(std::string const& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One run of the simulator in a private folder; stopped at the end.
class Simulator {
 public:
  explicit Simulator(std::string const& steps) {
    char pattern[] = "/tmp/io-sim-XXXXXX";
    fDir = ::mkdtemp(pattern);
    std::ofstream(fDir + "/script.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>" << steps
        << "</array></plist>";
  }
  ~Simulator() {
    if (fPid > 0) {
      ::kill(fPid, SIGTERM);
      ::waitpid(fPid, nullptr, 0);
    }
    std::filesystem::remove_all(fDir);
  }
  // Starts the AppSocket printer and gives its port.
  int StartAppSocket() {
    Spawn({"appsocket", "--script", Path("script.plist"), "--record", Path("record"), "--port-file",
           Path("port")});
    for (int i = 0; i < 5000 && !std::filesystem::exists(Path("port")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::stoi(ReadFile(Path("port")));
  }
  // Runs the stand-in back end over `command` to its end; gives what the
  // command wrote on standard error.
  std::string RunBackend(std::vector<std::string> command) {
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
  std::string Record() const { return ReadFile(Path("record")); }
  // Waits until the printer has received `size` bytes.
  bool WaitForRecord(size_t size) const {
    for (int i = 0; i < 30000; ++i) {
      if (std::filesystem::exists(Path("record")) &&
          std::filesystem::file_size(Path("record")) >= size) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  std::string Path(char const* name) const { return fDir + "/" + name; }

 private:
  void Spawn(std::vector<std::string> const& args, std::string const& errorFile = "") {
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
      for (auto const& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(PRINTER_SIM, argv.data());
      ::_exit(127);
    }
  }

  std::string fDir;
  pid_t fPid = -1;
};
