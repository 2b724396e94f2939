#include "driver/server/AProcessIOContext.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>

#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

ADescHolder::ADescHolder(int fd) : fFd(fd), fSaved(::fcntl(fd, F_DUPFD_CLOEXEC, 3)) {}

ADescHolder::~ADescHolder() {
  if (fSaved >= 0) {
    ::dup2(fSaved, fFd);
    ::close(fSaved);
  }
}

void ADescHolder::Reset(const char* path, int flags, mode_t mode) {
  if (path == nullptr || *path == '\0') {
    if (fSaved >= 0) ::dup2(fSaved, fFd);
    return;
  }
  const int fd = ::open(path, flags | O_CLOEXEC, mode);
  if (fd < 0) {
    const int error = errno;
    throw AOrvException(error, std::string("Unable to open ") + path);
  }
  if (fd != fFd) {
    ::dup2(fd, fFd);
    ::close(fd);
  }
}

void ADescHolder::Reset(int other) {
  if (other != fFd) ::dup2(other, fFd);
}

AProcessIOContext::AProcessIOContext() = default;

AProcessIOContext& AProcessIOContext::Instance() {
  static AProcessIOContext context;
  return context;
}

void AProcessIOContext::RedirectOutput(const char* path) {
  std::cout.flush();
  if (path != nullptr && *path != '\0')
    fOut.Reset(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  else
    fOut.Reset();
}
