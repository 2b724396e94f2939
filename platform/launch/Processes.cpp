/*
 * Starts programs and finds the running ones on Linux, taking processes from /proc and matching
 * them to rows of the launch table by executable path with links resolved. The starts meet in
 * SpawnChild, which builds the child's descriptors, signals, session and folder. After that a
 * child belongs either to a detached thread that reaps it, or to the caller until WaitForChild or
 * ReleaseChild takes it. The process calls at the end build on these and turn failures into OSErr
 * values. No state is kept between calls: the table and /proc are read afresh, and a serial number
 * is just a process id.
 */
#include "platform/launch/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/launch/LaunchInternal.h"
#include "platform/launch/LaunchTable.h"

// Handed whole to each child, so a variable set in this process before a start reaches the started
// program.
extern char** environ;

namespace orv::launch {

namespace {

constexpr OSType kApplicationType = 0x4150504C;     // 'APPL'
constexpr OSType kCoreEventClass = 0x61657674;      // 'aevt'
constexpr OSType kOpenDocumentsEvent = 0x6F646F63;  // 'odoc'
constexpr std::size_t kMaxOutput = 64 * 1024;

// The executable of a process of this user ("" for another user's, a
// process that is gone or a zombie).
std::string ExecutableOf(pid_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0 || info.st_uid != ::geteuid()) return "";
  char target[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof target - 1);
  if (length <= 0) return "";
  return std::string(target, std::size_t(length));
}

// The arguments a process of this user was started with, its program's
// name first (none when it cannot be read).
std::vector<std::string> ArgumentsOf(pid_t pid) {
  std::vector<std::string> arguments;
  const int fd =
      ::open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return arguments;
  std::string text;
  char buffer[4096];
  // Files under /proc report no useful size, so reading goes on until it returns 0. An error other
  // than an interruption ends it with what has come so far.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, std::size_t(n));
  }
  ::close(fd);
  // Arguments are separated by zero bytes: "a\0b c\0" gives "a" and "b c", and an empty argument
  // between two zeros is kept. When the last zero is missing, find returns npos, min cuts that to
  // the text's end, and the loop stops after that piece.
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\0', from), text.size());
    arguments.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return arguments;
}

// Every process id of the system, ascending.
std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // The whole name must be a number: "self" stops strtol at once and "12x" stops it early, so
    // neither is taken.
    if (end != entry->d_name && *end == '\0' && pid > 0) pids.push_back(pid_t(pid));
  }
  ::closedir(proc);
  // readdir promises no order, while GetNextProcess and LaunchApplication rely on the lowest id
  // coming first.
  std::sort(pids.begin(), pids.end());
  return pids;
}

// The application row (not a command) whose program `executable` is.
std::optional<Application> ApplicationOfExecutable(const std::vector<Application>& table,
                                                   const std::string& executable) {
  for (const Application& app : table) {
    // The kernel reports the executable with its links resolved, so the row's program must be
    // resolved before the two can match. The first matching row wins.
    if (!app.command && ResolvedPath(app.program) == executable) return app;
  }
  return std::nullopt;
}

// Waits on a thread of its own so that the ended child does not stay a zombie. It names this one
// pid, so it takes no status belonging to another child. Nothing else may wait for the pid
// afterwards.
void Reap(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// posix_spawn(p) with standard input from /dev/null, standard output to
// `output` (or the caller's), no other descriptor, a session of its own and
// the default signal actions.
int SpawnChild(const std::string& file, bool searchPath, const std::vector<std::string>& arguments,
               int output, pid_t* pid, const std::string& folder = std::string()) {
  std::vector<char*> argv;
  // posix_spawn takes non-const pointers but does not write through them. They point into
  // `arguments`, which must stay unchanged until the call returns.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (::posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
  if (::posix_spawnattr_init(&attributes) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return ENOMEM;
  }
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // File actions run in the order they were added, so the pipe end is copied to 1 before
  // everything from 3 up is closed. The copy does not carry the close-on-exec flag, so it survives
  // into the program.
  if (output >= 0) ::posix_spawn_file_actions_adddup2(&actions, output, 1);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The child changes folder, not this process, whose working folder is shared by its threads. The
  // change comes before the program is executed, so a relative `file` is looked up from `folder`.
  if (!folder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Blocked and ignored signals are inherited across exec. An empty mask and default actions keep
  // the child from starting deaf to, say, SIGTERM because this process blocks or ignores it.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The actions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set to
  // reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // The error number is the return value; errno is not used. *pid is written only on success.
  const int rc =
      searchPath ? ::posix_spawnp(&child, file.c_str(), &actions, &attributes, argv.data(), environ)
                 : ::posix_spawn(&child, file.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc == 0) *pid = child;
  return rc;
}

// ENOEXEC, a file the system cannot execute in its format, becomes ioErr here; other numbers go
// through the general mapping.
OSErr StartOf(int rc) { return rc == ENOEXEC ? OSErr(ioErr) : ErrnoToOSErr(rc); }

std::vector<std::string> Documents(const FSSpec* documents, long count) {
  std::vector<std::string> paths;
  // A null array or a count of zero or less gives no paths.
  for (long i = 0; documents != nullptr && i < count; ++i) paths.push_back(documents[i].path);
  return paths;
}

}  // namespace

std::vector<pid_t> ProcessesRunning(const std::string& program) {
  std::vector<pid_t> running;
  const std::string wanted = ResolvedPath(program);
  // ExecutableOf answers "" for processes it cannot read, so an empty path must stop here or it
  // would match those.
  if (wanted.empty()) return running;
  for (pid_t pid : AllProcesses()) {
    if (ExecutableOf(pid) == wanted) running.push_back(pid);
  }
  return running;
}

std::vector<pid_t> ProcessesStartedAs(const Application& row) {
  std::vector<pid_t> started;
  for (pid_t pid : ProcessesRunning(row.program)) {
    const std::vector<std::string> arguments = ArgumentsOf(pid);
    // The process's first argument is its program name, hence the strict comparison: a row with
    // two arguments needs at least three here. This also keeps begin() + 1 and the compared range
    // inside the vector when the arguments could not be read.
    if (arguments.size() > row.arguments.size() &&
        std::equal(row.arguments.begin(), row.arguments.end(), arguments.begin() + 1)) {
      started.push_back(pid);
    }
  }
  return started;
}

OSErr Spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid) {
  pid_t child = 0;
  const int rc = SpawnChild(program, false, arguments, -1, &child);
  if (rc != 0) return StartOf(rc);
  // From here the reaper owns the child. It may have ended before the caller sees the id, so the
  // id is for information and must not be waited for.
  Reap(child);
  if (pid != nullptr) *pid = child;
  return noErr;
}

OSErr SpawnFromPath(const std::string& program, const std::vector<std::string>& arguments,
                    pid_t* pid) {
  pid_t child = 0;
  const int rc = SpawnChild(program, true, arguments, -1, &child);
  if (rc != 0) return StartOf(rc);
  Reap(child);
  if (pid != nullptr) *pid = child;
  return noErr;
}

std::string RunForOutput(const std::string& program, const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  // Close-on-exec keeps a program started meanwhile by another thread from inheriting the write
  // end, which would hold back the end of the output.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return "";
  pid_t child = 0;
  // The parent's own write end has to be closed after the start, since read reports the end only
  // when no writer is left.
  const int rc = SpawnChild(program, true, arguments, pipeEnds[1], &child);
  ::close(pipeEnds[1]);
  std::string output;
  if (rc == 0) {
    char buffer[4096];
    for (;;) {
      // Output is drained before waitpid: a program stuck on a full pipe would not end. With 65000
      // bytes held and 4096 read, 536 are appended, which fills the limit of 65536.
      const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      // Beyond the limit the output is read and dropped, so the program
      // never blocks on a full pipe.
      if (output.size() < kMaxOutput)
        output.append(buffer, std::min(std::size_t(got), kMaxOutput - output.size()));
    }
  }
  ::close(pipeEnds[0]);
  if (rc != 0) return "";
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by a signal or ending with a non-zero status gives "", even if it had written
  // something.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : "";
}

OSErr SpawnWaitable(const std::string& program, const std::vector<std::string>& arguments,
                    pid_t* pid) {
  pid_t child = 0;
  const int rc = SpawnChild(program, false, arguments, -1, &child);
  if (rc != 0) return StartOf(rc);
  // No reaper is started, so the ended child stays a zombie until the caller waits for it or
  // releases it.
  if (pid != nullptr) *pid = child;
  return noErr;
}

OSErr SpawnWaitable(const std::string& program, const std::vector<std::string>& arguments,
                    pid_t* pid, const std::string& workingFolder) {
  pid_t child = 0;
  const int rc = SpawnChild(program, false, arguments, -1, &child, workingFolder);
  if (rc != 0) return StartOf(rc);
  if (pid != nullptr) *pid = child;
  return noErr;
}

bool WaitForChild(pid_t pid, int timeoutMs, int* status, int stopFd) {
  // The descriptor becomes readable when the process ends, which lets one poll watch the child,
  // the stop descriptor and the time limit together.
  const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (descriptor < 0) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = false;
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      // The rest is computed anew on each pass, so interruptions do not lengthen the wait. It is
      // held at 0 or more because poll takes a negative time as no limit.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(0, left));
    }
    pollfd ready[2] = {{descriptor, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int n = ::poll(ready, stopFd >= 0 ? 2 : 1, wait);
    if (n > 0) {
      // If the child has ended and stopFd is ready at once, the end counts. When only stopFd woke
      // the poll, the child is left unreaped.
      ended = (ready[0].revents & POLLIN) != 0;
      break;
    }
    if (n == 0 || errno != EINTR) break;
  }
  ::close(descriptor);
  if (!ended) return false;
  int result = 0;
  // The child has ended, so this collects its status without blocking, and the pid may then be
  // used again by the system.
  while (::waitpid(pid, &result, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (status != nullptr) *status = result;
  return true;
}

void ReleaseChild(pid_t pid) { Reap(pid); }

namespace {

// "scheme:…": a letter, then letters, digits, '+', '-' or '.', then ':'.
bool IsURL(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha((unsigned char)text[0])) {
    return false;
  }
  return std::all_of(text.begin() + 1, text.begin() + long(colon), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

// The path from the root: never an option to the program it is given to.
std::filesystem::path Absolute(const std::string& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return {};
  // Normalising "/a/b/" keeps the final slash, which leaves an empty file name; taking the parent
  // gives "/a/b". The root has no relative part and stays as it is.
  if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
  return full;
}

}  // namespace

OSErr OpenWithDefaultProgram(const std::string& pathOrURL) {
  if (pathOrURL.empty()) return paramErr;
  const std::string argument =
      IsURL(pathOrURL) || pathOrURL.front() == '/' ? pathOrURL : Absolute(pathOrURL).string();
  if (argument.empty()) return paramErr;
  return SpawnFromPath("xdg-open", {"xdg-open", argument}, nullptr);
}

OSErr RevealInFileManager(const std::string& path) {
  if (path.empty()) return paramErr;
  const std::filesystem::path full = Absolute(path);
  if (full.empty()) return paramErr;
  std::error_code error;
  // The link itself is looked at, not its target, so a link pointing nowhere can still be
  // revealed.
  if (!std::filesystem::exists(std::filesystem::symlink_status(full, error))) return fnfErr;
  return SpawnFromPath("xdg-open", {"xdg-open", full.parent_path().string()}, nullptr);
}

}  // namespace orv::launch

OSErr GetNextProcess(ProcessSerialNumber* psn) {
  if (psn == nullptr) return paramErr;
  const std::vector<orv::launch::Application> table = orv::launch::ApplicationTable();
  std::set<std::string> programs;
  for (const orv::launch::Application& app : table) {
    if (!app.command) programs.insert(orv::launch::ResolvedPath(app.program));
  }
  for (pid_t pid : orv::launch::AllProcesses()) {
    // The id in *psn is the walk's whole state. A process that ended between two calls therefore
    // does not disturb the walk, and *psn is unchanged when the end is reached.
    if (UInt32(pid) <= psn->lowLongOfPSN) continue;
    if (programs.count(orv::launch::ExecutableOf(pid)) != 0) {
      psn->highLongOfPSN = 0;
      psn->lowLongOfPSN = UInt32(pid);
      return noErr;
    }
  }
  return procNotFound;
}

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info) {
  if (psn == nullptr || info == nullptr || psn->lowLongOfPSN == kNoProcess) return paramErr;
  const std::string executable = orv::launch::ExecutableOf(pid_t(psn->lowLongOfPSN));
  if (executable.empty()) return procNotFound;
  std::optional<orv::launch::Application> app =
      orv::launch::ApplicationOfExecutable(orv::launch::ApplicationTable(), executable);
  if (!app) return procNotFound;
  info->processNumber = *psn;
  info->processType = orv::launch::kApplicationType;
  info->processSignature = app->creator;
  // A Str255 has one length byte and room for 255 more, so longer names must be cut.
  if (info->processName != nullptr) orv::launch::SetPascal(info->processName, app->name, 255);
  if (info->processAppSpec != nullptr) info->processAppSpec->path = app->program;
  return noErr;
}

OSErr SetFrontProcess(const ProcessSerialNumber*) { return noErr; }

OSErr LaunchApplication(LaunchParamBlockRec* block) {
  if (block == nullptr || block->launchAppSpec == nullptr) return paramErr;
  const std::string path = block->launchAppSpec->path;
  const AppParameters* parameters = block->launchAppParameters;
  const std::vector<std::string> documents =
      parameters != nullptr
          ? orv::launch::Documents(parameters->documents, parameters->documentCount)
          : std::vector<std::string>();
  struct stat info;
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) return fnfErr;
  if (!orv::launch::IsProgram(path)) {
    // No program to start: the documents, or else the file itself, open
    // in the user's default programs.
    for (const std::string& document : documents) {
      // The first failure ends the loop; documents before it have already been handed over.
      if (OSErr err = orv::launch::OpenWithDefaultProgram(document)) return err;
    }
    return documents.empty() ? orv::launch::OpenWithDefaultProgram(path) : OSErr(noErr);
  }
  std::optional<orv::launch::Application> app = orv::launch::ApplicationForProgram(path);
  // A program without a row is treated like an application here, so it too is not started while it
  // runs. Commands may run several times.
  if (!app || !app->command) {
    const std::vector<pid_t> running = orv::launch::ProcessesRunning(path);
    if (!running.empty()) {
      block->launchProcessSN = {0, UInt32(running.front())};
      // The documents are not delivered in this case. The caller has the serial number and can
      // pass them with SendOpenDocumentsEvent.
      return opWrErr;
    }
  }
  std::vector<std::string> argv{path};
  if (app) argv.insert(argv.end(), app->arguments.begin(), app->arguments.end());
  argv.insert(argv.end(), documents.begin(), documents.end());
  pid_t pid = 0;
  if (OSErr err = orv::launch::Spawn(path, argv, &pid)) return err;
  block->launchProcessSN = {0, UInt32(pid)};
  return noErr;
}

OSErr SendOpenDocumentsEvent(const ProcessSerialNumber* psn, OSType eventClass, OSType eventID,
                             const FSSpec* documents, long count) {
  if (eventClass != orv::launch::kCoreEventClass || eventID != orv::launch::kOpenDocumentsEvent)
    return errAEEventNotHandled;
  if (psn == nullptr || psn->lowLongOfPSN == kNoProcess) return procNotFound;
  // The serial number serves to find the executable. The documents go to a new process, whose id
  // is not reported.
  const std::string executable = orv::launch::ExecutableOf(pid_t(psn->lowLongOfPSN));
  if (executable.empty()) return procNotFound;
  std::optional<orv::launch::Application> app = orv::launch::ApplicationForProgram(executable);
  std::vector<std::string> argv{executable};
  if (app) argv.insert(argv.end(), app->arguments.begin(), app->arguments.end());
  const std::vector<std::string> paths = orv::launch::Documents(documents, count);
  argv.insert(argv.end(), paths.begin(), paths.end());
  return orv::launch::Spawn(executable, argv, nullptr);
}
