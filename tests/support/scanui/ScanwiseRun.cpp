#include "tests/support/scanui/ScanwiseRun.h"

#include <poll.h>

namespace orv_test {

void ScanwiseRun::ReadBoth(int a, int b, std::string* outA, std::string* outB) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  int open = 2;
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
