#pragma once
// Files and child programs for the tests that run the built driver, its
// rasteriser, the scheduler's scripts or the decoder: whole files read and
// written, and programs started with only descriptors 0 to 2 open (cupsd
// hands inherited ones on to its filters).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv_filter_test {

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The variables cupsd gives the driver as a filter of queue "q" with `ppd`,
// printing a PDF to `deviceURI`, its temporary files under `tmpdir`.
inline std::vector<std::string> FilterEnvironment(const std::string& root, const std::string& ppd,
                                                  const std::string& deviceURI,
                                                  const std::string& tmpdir) {
  return {"ORV_ROOT=" + root,
          "PPD=" + ppd,
          "DEVICE_URI=" + deviceURI,
          "CONTENT_TYPE=application/pdf",
          "FINAL_CONTENT_TYPE=application/vnd.cups-orv",
          "PRINTER=q",
          "CHARSET=utf-8",
          "LANG=en_US.UTF-8",
          "TMPDIR=" + tmpdir,
          "CUPS_SERVERROOT=/etc/cups",
          "CUPS_DATADIR=/usr/share/cups",
          "CUPS_SERVER=/run/cups/cups.sock",
          "IPP_PORT=631",
          "PATH=/usr/bin:/bin"};
}

// Where a child program's standard descriptors go.
struct ProgramIO {
  std::string in;   // a file read as standard input; empty: inherited
  std::string out;  // a file made or emptied for standard output; empty: inherited
  int outFd = -1;   // instead of `out`, a descriptor for standard output
  std::string err;  // a file made or emptied for standard error; empty: inherited
                    // The environment, with args[0] a path; null: the test's own, and
                    // args[0] is looked for in PATH.
  const std::vector<std::string>* env = nullptr;
};

// Starts `args`; the child's id.  A child that cannot set its descriptors
// up exits with 126, one that cannot run the program with 127.
inline pid_t StartProgram(const std::vector<std::string>& args, const ProgramIO& io = {}) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::vector<const char*> envp;
  if (io.env != nullptr) {
    for (const std::string& e : *io.env) envp.push_back(e.c_str());
    envp.push_back(nullptr);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    auto redirect = [](const std::string& path, int flags, int target) {
      if (path.empty()) return true;
      int const fd = ::open(path.c_str(), flags, 0600);
      return fd >= 0 && ::dup2(fd, target) >= 0;
    };
    if (!redirect(io.in, O_RDONLY, 0) || !redirect(io.out, O_WRONLY | O_CREAT | O_TRUNC, 1) ||
        (io.outFd >= 0 && ::dup2(io.outFd, 1) < 0) ||
        !redirect(io.err, O_WRONLY | O_CREAT | O_TRUNC, 2))
      ::_exit(126);
    ::close_range(3, ~0U, 0);
    if (io.env != nullptr) {
      ::execve(argv[0], const_cast<char* const*>(argv.data()),
               const_cast<char* const*>(envp.data()));
    } else {
      ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    }
    ::_exit(127);
  }
  return child;
}

// Waits for `child`; its exit status, 128 when it did not exit.
inline int WaitForProgram(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Runs `args` to its end; its exit status.
inline int RunProgram(const std::vector<std::string>& args, const ProgramIO& io = {}) {
  return WaitForProgram(StartProgram(args, io));
}

}  // namespace orv_filter_test
