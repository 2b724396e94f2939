// A CUPS-style filter for the process tests.  It reads the file named by
// argv[6] (or stdin) and writes it to stdout, doing first what the
// option text of argv[5] asks with action="...":
//   cat      copy only
//   exit3    copy, then exit with 3
//   crash    kill itself with SIGKILL
//   sleep    sleep until a signal ends it
//   fds      write the list of its open descriptors instead of copying
//   env      write its environment, one entry a line, instead of copying
//   sigpipe  write "default", "ignored" or "caught" for its SIGPIPE action
//            instead of copying
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

std::string Action(int argc, char** argv) {
  if (argc < 6) return "cat";
  const char* found = std::strstr(argv[5], "action=");
  if (!found) return "cat";
  found += 7;
  if (*found == '"') ++found;
  std::string action;
  while (*found && *found != '"' && *found != ' ') action += *found++;
  return action;
}

int Copy(int argc, char** argv) {
  int in = 0;
  if (argc >= 7) {
    in = open(argv[6], O_RDONLY);
    if (in < 0) return 2;
  }
  char buffer[65536];
  ssize_t n;
  while ((n = read(in, buffer, sizeof buffer)) > 0) {
    const char* p = buffer;
    while (n > 0) {
      ssize_t w = write(1, p, static_cast<size_t>(n));
      if (w < 0) return 2;
      p += w;
      n -= w;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = Action(argc, argv);
  if (action == "crash") {
    kill(getpid(), SIGKILL);
    return 0;
  }
  if (action == "sleep") {
    for (;;) pause();
  }
  if (action == "fds") {
    // Read the list before printing, so the listing's own descriptor is
    // not counted.
    std::string list;
    for (int fd = 0; fd < 1024; ++fd)
      if (fcntl(fd, F_GETFD) >= 0) list += std::to_string(fd) + " ";
    std::printf("%s\n", list.c_str());
    return 0;
  }
  if (action == "sigpipe") {
    struct sigaction current;
    sigaction(SIGPIPE, nullptr, &current);
    std::printf("%s\n", current.sa_handler == SIG_DFL   ? "default"
                        : current.sa_handler == SIG_IGN ? "ignored"
                                                        : "caught");
    return 0;
  }
  if (action == "env") {
    for (char** e = environ; *e; ++e) std::printf("%s\n", *e);
    return 0;
  }
  const int result = Copy(argc, argv);
  if (result != 0) return result;
  return action == "exit3" ? 3 : 0;
}
