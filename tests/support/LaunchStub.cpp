// A program for the launching tests (LaunchRecord.h): writes the count of
// its arguments (argv[1] on) and the arguments, a NUL byte after each, in
// one write to the FIFO named by STUB_RECORD; then stays until it is killed
// when STUB_STAY is set, else ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string record = std::to_string(argc - 1);
  record += '\0';
  for (int i = 1; i < argc; ++i) {
    record += argv[i];
    record += '\0';
  }
  if (const char* path = std::getenv("STUB_RECORD")) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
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
  if (std::getenv("STUB_STAY") != nullptr) {
    for (;;) ::pause();
  }
  return 0;
}
