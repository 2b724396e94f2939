#pragma once
// A program a test starts and waits for until it says it is ready.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace servicesinterface_test {

// Starts `args` (the program's path first) with `env` (empty: ours), its
// output `stream` (1 or 2) on a pipe, and reads that until `ready` appears,
// within 20 s.  *pid is the program (0 when none started), *output the
// pipe's read end, to be closed once the program has ended.  Empty on
// success, else what went wrong and what the program said.
inline std::string SpawnUntilSaid(std::vector<std::string> args, std::vector<std::string> env,
                                  int stream, const std::string& ready, pid_t* pid, int* output) {
  *pid = 0;
  *output = -1;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) return "no pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], stream);
  const int spawned = posix_spawn(pid, argv[0], &actions, nullptr, argv.data(),
                                  env.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe[1]);
  *output = pipe[0];
  if (spawned != 0) {
    *pid = 0;
    return args[0] + " did not start";
  }
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (said.find(ready) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watch{*output, POLLIN, 0};
    if (left.count() <= 0 || poll(&watch, 1, int(left.count())) <= 0) {
      return args[0] + " did not get ready: " + said;
    }
    char buffer[512];
    const ssize_t got = read(*output, buffer, sizeof buffer);
    if (got <= 0) return args[0] + " ended: " + said;
    said.append(buffer, std::size_t(got));
  }
  return {};
}

}  // namespace servicesinterface_test
