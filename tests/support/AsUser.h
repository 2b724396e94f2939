#pragma once
// Runs a check as another user: root reads and writes every file, so a row
// about a file or folder the user may not use runs in a forked child that
// has dropped to that user (groups, group, then user). The child's body
// answers its exit status; 98 when the drop failed, -1 when it did not exit.

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace orv_test {

// The user "nobody", or null when the system has none.
inline const struct passwd* Nobody() { return ::getpwnam("nobody"); }

inline int RunAsUser(const struct passwd& user, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0)
      ::_exit(98);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace orv_test
