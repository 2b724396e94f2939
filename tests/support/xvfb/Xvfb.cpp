#include "tests/support/xvfb/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace orv_test {
namespace {

// The server's descriptor for -displayfd.
constexpr int kDisplayFd = 3;
// How long a server may take to name its display, and to end after SIGTERM.
constexpr int kStartMilliseconds = 30000;
constexpr int kStopMilliseconds = 5000;

// Closes a descriptor when the scope ends.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  off_t at = 0;
  for (ssize_t got; (got = pread(fd, buffer, sizeof buffer, at)) > 0; at += got) {
    text.append(buffer, std::size_t(got));
  }
  return text;
}

// Blocks until `pid` has ended and reaps it.
void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Waits until `fd` is readable or `milliseconds` have passed; true when it is.
bool WaitReadable(int fd, int milliseconds) {
  pollfd watch{fd, POLLIN, 0};
  int ready;
  while ((ready = poll(&watch, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

}  // namespace

Xvfb::Xvfb() {
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("Xvfb: no pipe");
  Descriptor reader{pipe[0]};
  Descriptor writer{pipe[1]};
  // A copy above the fixed descriptor, so that the child's dup2 always
  // makes a new, inheritable descriptor.
  Descriptor high{fcntl(pipe[1], F_DUPFD_CLOEXEC, kDisplayFd + 1)};
  // The server's output, read only when it fails: a file never fills.
  Descriptor errors{memfd_create("xvfb-stderr", MFD_CLOEXEC)};
  if (high.fd < 0 || errors.fd < 0) throw std::runtime_error("Xvfb: no descriptors");

  std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(kDisplayFd),
                                "-screen",   "0",          "1280x1024x24",
                                "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, errors.fd, 2);
  posix_spawn_file_actions_adddup2(&actions, high.fd, kDisplayFd);
  const int spawned = posix_spawnp(&fPid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(writer.fd);
  writer.fd = -1;
  close(high.fd);
  high.fd = -1;
  if (spawned != 0) {
    fPid = 0;
    if (spawned == ENOENT) {
      throw std::runtime_error(
          "Xvfb is not on PATH: install the xvfb package (scripts/setup.sh does)");
    }
    throw std::runtime_error(std::string("Xvfb did not start: ") + std::strerror(spawned));
  }
  fExit = int(syscall(SYS_pidfd_open, fPid, 0));

  // The display number and a newline; end of file when the server ended
  // first (its copy of the pipe closes with it).
  std::string said;
  while (said.find('\n') == std::string::npos) {
    if (!WaitReadable(reader.fd, kStartMilliseconds)) break;
    char buffer[64];
    const ssize_t got = read(reader.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    said.append(buffer, std::size_t(got));
  }
  const std::size_t end = said.find('\n');
  if (end == std::string::npos || end == 0 || said.find_first_not_of("0123456789") != end) {
    Stop();
    throw std::runtime_error("Xvfb ended without naming its display; it said: " +
                             ReadAll(errors.fd));
  }
  fNumber = std::stoi(said.substr(0, end));
  fDisplay = std::to_string(fNumber);
  fDisplay.insert(0, 1, ':');
}

void Xvfb::Stop() {
  if (fPid == 0) return;
  kill(fPid, SIGTERM);
  if (fExit < 0 || !WaitReadable(fExit, kStopMilliseconds)) kill(fPid, SIGKILL);
  Reap(fPid);
  if (fExit >= 0) close(fExit);
  fExit = -1;
  fPid = 0;
}

}  // namespace orv_test
