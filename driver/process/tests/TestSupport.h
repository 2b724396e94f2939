// Helpers shared by the process tests: a complete CUPS environment, stderr
// captured into a file, and counts of open descriptors.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/CupsVariables.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace testsupport {

// The variables a job needs, as cupsd sets them.
inline const std::vector<std::pair<const char*, std::string> >& CupsVariables() {
  static const std::vector<std::pair<const char*, std::string> > vars =
      orv_test::CupsJobVariables("/tmp/orv-process-test/q.ppd", "smb://alice:secret@host/queue");
  return vars;
}

inline void SetCupsEnvironment() {
  for (const auto& [name, value] : CupsVariables()) ::setenv(name, value.c_str(), 1);
  for (const char* name : {"CLASS", "CLASSIFICATION", "CUPS_FONTPATH", "CFProcessPath"})
    ::unsetenv(name);
}

// The variables above, but for those a private scheduler's harness sets
// (CUPS_SERVER, PRINTER) and IPP_PORT, whose default its socket answers for.
inline void SetCupsEnvironmentBesideScheduler() {
  for (const auto& [name, value] : CupsVariables()) {
    const std::string variable(name);
    if (variable != "CUPS_SERVER" && variable != "PRINTER" && variable != "IPP_PORT")
      ::setenv(name, value.c_str(), 1);
  }
}

// Redirects descriptor 2 into a temporary file while alive.
class StderrCapture {
 public:
  StderrCapture() {
    char name[] = "/tmp/orv-stderr-XXXXXX";
    fFile = ::mkstemp(name);
    ::unlink(name);
    ::fflush(stderr);
    fSaved = ::dup(2);
    ::dup2(fFile, 2);
  }
  ~StderrCapture() {
    Stop();
    ::close(fFile);
  }
  void Stop() {
    if (fSaved >= 0) {
      ::fflush(stderr);
      ::dup2(fSaved, 2);
      ::close(fSaved);
      fSaved = -1;
    }
  }
  std::string Text() const {
    std::string text;
    char buffer[4096];
    ssize_t n;
    off_t offset = 0;
    while ((n = ::pread(fFile, buffer, sizeof buffer, offset)) > 0) {
      text.append(buffer, static_cast<size_t>(n));
      offset += n;
    }
    return text;
  }

 private:
  int fFile = -1;
  int fSaved = -1;
};

inline std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

inline int CountOpenDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(dir);
  return count - 1;  // the listing's own descriptor
}

// Fills the descriptor table so that exactly `free` more descriptors can be
// opened (for failure tests in a child process).
inline void LeaveFreeDescriptors(int free) {
  int highest = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') highest = std::max(highest, std::atoi(entry->d_name));
  ::closedir(dir);
  const rlim_t size = static_cast<rlim_t>(highest + 16);
  rlimit limit{size, size};
  ::setrlimit(RLIMIT_NOFILE, &limit);
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  for (int i = 0; i < free && !taken.empty(); ++i) {
    ::close(taken.back());
    taken.pop_back();
  }
}

// A new private folder below $TMPDIR (or /tmp), removed with its object.
using TempFolder = orv_test::TempFolder;

// The permission bits of a path (0 when nothing is there); links are not
// followed.
inline mode_t ModeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

}  // namespace testsupport
