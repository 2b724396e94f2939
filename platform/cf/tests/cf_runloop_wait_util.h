// Helpers of the wait-descriptor tests: a fresh mode per case (a loop keeps
// the descriptors it handed out), and whether a descriptor is readable now.
#pragma once

#include <poll.h>

#include <atomic>
#include <string>

#include "platform/cf/tests/cf_runloop_util.h"

namespace orv::cf::test {

inline Ref<CFStringRef> FreshMode(const std::string& prefix) {
  static std::atomic<int> next{0};
  return Str(prefix + "-" + std::to_string(next.fetch_add(1)));
}

inline bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

}  // namespace orv::cf::test
