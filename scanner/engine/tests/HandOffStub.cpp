// A stand-in for the programs the hand-offs start (the recogniser, the mail
// composer): appends one record of its arguments (their count, then each,
// a NUL byte after every field) to the file named by STUB_RECORD. With
// STUB_OUTPUT it writes, as the recogniser does, BASE.FORMAT (BASE its
// second argument, FORMAT its last) holding the page list (its first).
// STUB_EXIT is its exit status; STUB_INTERRUPT sends SIGINT to its parent;
// with STUB_STAY or STUB_INTERRUPT it stays until it is ended.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  std::string record = std::to_string(argc - 1);
  record += '\0';
  for (int i = 1; i < argc; ++i) {
    record += argv[i];
    record += '\0';
  }
  if (const char* path = std::getenv("STUB_RECORD")) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
        return 98;
      ::close(fd);
    }
  }
  if (std::getenv("STUB_OUTPUT") != nullptr && argc >= 3) {
    std::ifstream list(argv[1], std::ios::binary);
    std::ofstream(std::string(argv[2]) + "." + argv[argc - 1], std::ios::binary)
        << std::string(std::istreambuf_iterator<char>(list), {});
  }
  if (std::getenv("STUB_INTERRUPT") != nullptr) ::kill(::getppid(), SIGINT);
  if (std::getenv("STUB_STAY") != nullptr || std::getenv("STUB_INTERRUPT") != nullptr) {
    for (;;) ::pause();
  }
  const char* exit = std::getenv("STUB_EXIT");
  return exit ? std::atoi(exit) : 0;
}
