/*
 * Runs a program as a child process and collects its standard output, error output and exit
 * status. Start spawns it with both streams on pipes, WaitForOutput may then be called repeatedly
 * to block until some text appears, and Finish drains the rest and reaps the child. They share
 * fResult, which gathers output across the calls, and fErrEnded, which keeps an ended error pipe
 * out of later polls.
 */
#include "tests/support/scanui/ScanwiseRun.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv_test {

bool ScanwiseRun::Start(const std::string& program, const std::vector<std::string>& args) {
  fResult = ScanwiseResult{};
  int out[2], err[2];
  if (::pipe(out) != 0) return false;
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  // argv and envp point into these strings, so both stores must stay alive and unchanged until the
  // spawn returns.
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
  // The parent's write ends are closed next; while it held one, reads on that pipe would never see
  // the end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return false;
  }
  fPid = pid;
  fErrEnded = false;
  fOut = out[0];
  fErr = err[0];
  return true;
}

// Searches everything gathered so far, so text that came earlier or was split between two reads is
// found. There is no time limit.
bool ScanwiseRun::WaitForOutput(const std::string& text) {
  char buffer[4096];
  while (fResult.out.find(text) == std::string::npos) {
    if (fOut < 0) return false;
    // Its error output is read too, so that it never fills; once that
    // has ended, its descriptor is left out (negative: not polled).
    pollfd fds[2] = {{fOut, POLLIN, 0}, {fErrEnded ? -1 : fErr, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? fResult.out : fResult.err).append(buffer, std::size_t(n));
      } else if (i == 0) {
        return false;  // its output ended
      } else {
        fErrEnded = true;
      }
    }
  }
  return true;
}

ScanwiseResult ScanwiseRun::Finish(int signal) {
  // With no child running, a repeated call returns the same result again.
  if (fPid <= 0) return fResult;
  if (signal != 0) ::kill(fPid, signal);
  std::string out, err;
  // Drained before waitpid, since a child blocked on a full pipe would never exit.
  ReadBoth(fOut, fErrEnded ? -1 : fErr, &out, &err);
  ::close(fOut);
  ::close(fErr);
  fOut = fErr = -1;
  fResult.out += out;
  fResult.err += err;
  int status = 0;
  ::waitpid(fPid, &status, 0);
  fPid = -1;
  // A child ended by a signal gives -1; one that exits with 3 gives 3.
  fResult.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return fResult;
}

void ScanwiseRun::ReadBoth(int a, int b, std::string* outA, std::string* outB) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  // If b is -1 the count starts at 1; counting it as open would leave poll waiting forever.
  int open = (a >= 0) + (b >= 0);  // a negative one is ended
  char buffer[4096];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? outA : outB)->append(buffer, std::size_t(n));
    }
  }
}

}  // namespace orv_test
