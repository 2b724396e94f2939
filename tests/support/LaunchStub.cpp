// A program for the launching tests (LaunchRecord.h) and the hand-off tests
// of the scan engine: appends the count of its arguments (argv[1] on) and
// the arguments, a NUL byte after each, in one write to the file or FIFO
// named by STUB_RECORD (a file is made when missing). With STUB_OUTPUT it
// writes, as the text recogniser does, BASE.FORMAT (BASE its second
// argument, FORMAT its last) holding the file its first argument names.
// STUB_INTERRUPT sends SIGINT to its parent. It stays until it is killed
// when STUB_STAY or STUB_INTERRUPT is set; else it ends with STUB_EXIT as
// its status (0 when unset).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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
      std::size_t done = 0;
      while (done < record.size()) {
        const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
      }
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
  const char* status = std::getenv("STUB_EXIT");
  return status != nullptr ? std::atoi(status) : 0;
}
