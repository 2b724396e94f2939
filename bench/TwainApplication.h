// For the benchmarks of the TWAIN bridge: orv-scan --twain serving the
// bridge with the engine on the simulated scanner, in a simulated
// Scanwise's surroundings that are also this process's (so that the data
// source's end, played here, finds the application's socket and image
// file). One at a time in a process: it sets the process's environment.
// Beside it what both TWAIN benchmarks share: the raw scan file and the
// reference read of it.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/twain-host/SimulatedScanwise.h"

namespace orv_bench {

class TwainApplication {
 public:
  // Starts `program` (orv-scan) --twain on the simulator's installation
  // `root` in a simulated Scanwise's surroundings, and waits until it
  // serves the bridge (or has ended).
  TwainApplication(const std::string& program, const std::string& root) : fScanwise(root) {
    std::vector<std::string> args = {program, "--twain"};
    std::vector<std::string> vars = {"ORV_ROOT=" + root,
                                     "ORV_SCANNER_SIM_SCRIPT=" + fScanwise.PathOf("script.plist"),
                                     "TMPDIR=" + fScanwise.Temporary(),
                                     "HOME=" + fScanwise.Home(),
                                     "XDG_CONFIG_HOME=" + fScanwise.PathOf("config"),
                                     "PATH=/usr/bin:/bin"};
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
    posix_spawn_file_actions_addopen(&actions, 2, fScanwise.PathOf("err").c_str(),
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
  // The private temporary folder below which it keeps its files, and what
  // it printed.
  std::string Temporary() const { return fScanwise.Temporary(); }
  const std::string& Said() const { return fSaid; }

 private:
  orv_test::SimulatedScanwise fScanwise;
  pid_t fPid = 0;
  int fOut = -1;
  bool fEnded = false;
  std::string fSaid;
};

// The raw scan file orv-scan keeps below `folder` ("" when there is none).
inline std::string RawScanFile(const std::string& folder) {
  std::string found;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.path().filename() == "RawFile.raw") found = entry.path();
  }
  return found;
}

// The reference: read(2) of the raw scan file `path` in blocks of `block`
// bytes, the whole file each iteration.
inline void ReadInBlocks(benchmark::State& state, const std::string& path, std::size_t block) {
  std::vector<std::uint8_t> buffer(block);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += std::uint64_t(n);
    benchmark::DoNotOptimize(buffer.data());
    ::close(fd);
  }
  state.SetBytesProcessed(std::int64_t(bytes));
}

}  // namespace orv_bench
