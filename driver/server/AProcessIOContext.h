#pragma once
// The process's standard descriptors as the command server moves them: each
// ADescHolder remembers a duplicate of what its descriptor was when the
// holder was made and can point the descriptor at a file, at another
// descriptor, or back at that saved copy.
//
// AProcessIOContext::Instance() is made on first use (thread-safe) and
// destroyed at exit, which puts descriptors 0, 1 and 2 back.  Moving a
// descriptor while another thread writes to it is the caller's affair; the
// server is single-threaded.

#include <sys/types.h>

class ADescHolder {
 public:
  // Remembers `fd` and a duplicate of it (-1 when `fd` is not open).
  explicit ADescHolder(int fd);
  ADescHolder(const ADescHolder&) = delete;
  ADescHolder& operator=(const ADescHolder&) = delete;
  // Restores the descriptor (Reset()) and closes the saved copy.
  ~ADescHolder();

  // With a path: opens it (`flags`, `mode`) and moves the descriptor onto
  // it; a failed open throws AOrvException with errno and "Unable to open
  // <path>" and leaves the descriptor as it was.  Without a path (null or
  // empty): the descriptor becomes the saved copy again.
  void Reset(const char* path = nullptr, int flags = 0, mode_t mode = 0);
  // Makes the descriptor a duplicate of `other`.
  void Reset(int other);

  int GetDescriptor() const noexcept { return fFd; }

 private:
  int fFd;
  int fSaved;
};

class AProcessIOContext {
 public:
  static AProcessIOContext& Instance();

  ADescHolder& In() noexcept { return fIn; }
  // Flushes std::cout before its descriptor moves.
  ADescHolder& Out() noexcept { return fOut; }
  ADescHolder& Err() noexcept { return fErr; }

  // Flushes std::cout and points descriptor 1 at `path` (truncated, made
  // with mode 0644 less the umask), or back at the saved descriptor when
  // `path` is empty.
  void RedirectOutput(const char* path);

 private:
  AProcessIOContext();
  ADescHolder fIn{0};
  ADescHolder fOut{1};
  ADescHolder fErr{2};
};
