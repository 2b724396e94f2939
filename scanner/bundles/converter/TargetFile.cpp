#include "scanner/bundles/converter/TargetFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/cf/PrivateFiles.h"
#include "scanner/bundles/converter/OrvImageConvertor.h"

namespace orv::converter {

namespace {

// Bytes of the target's name kept in the temporary name, so that a long
// name still leaves room for the prefix and the suffix.
constexpr std::size_t kNameKept = 200;
constexpr int kTries = 100;

std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  ssize_t got;
  do {
    got = ::getrandom(bytes, sizeof bytes, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof bytes)) {
    // No randomness to be had: the time still varies the name, and the
    // exclusive creation refuses a clash.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto value =
        static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(::getpid()) << 32;
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(value >> (i * 6));
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

TargetFile::~TargetFile() {
  if (fFd >= 0) ::close(fFd);
  if (!fCommitted && !fTemporary.empty()) ::unlink(fTemporary.c_str());
}

std::int32_t TargetFile::Create(const char* path) {
  fTarget = path;
  const std::size_t slash = fTarget.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : fTarget.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? fTarget : fTarget.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return kOrvConvertBadArgument;

  mode_t mode = 0600;
  struct stat existing;
  const bool keepMode = ::lstat(path, &existing) == 0 && S_ISREG(existing.st_mode);
  if (keepMode) mode = existing.st_mode & 0777;

  for (int i = 0; i < kTries && fFd < 0; ++i) {
    fTemporary = folder + "." + name.substr(0, kNameKept) + "." + RandomSuffix();
    fFd = orv::cf::OpenPrivateFile(fTemporary);
    if (fFd < 0 && errno != EEXIST) break;
  }
  if (fFd < 0) {
    fTemporary.clear();  // nothing of ours to remove
    return kOrvConvertTargetNotWritten;
  }
  // The existing target's bits are taken as they are, not less the mask:
  // the file stays readable by whom it was readable.
  if (keepMode) ::fchmod(fFd, mode);
  fSink = std::make_unique<FileSink>(fFd);
  return kOrvConvertOK;
}

std::int32_t TargetFile::Commit() {
  const bool flushed = fSink->Flush();
  const int closed = ::close(fFd);
  fFd = -1;
  if (!flushed || closed != 0) return kOrvConvertTargetNotWritten;
  if (::rename(fTemporary.c_str(), fTarget.c_str()) != 0) return kOrvConvertTargetNotWritten;
  fCommitted = true;
  return kOrvConvertOK;
}

}  // namespace orv::converter
