/*
 * Moves bytes from a descriptor to the raster library through a ring with one producer and one
 * consumer. ReadAhead fills free ring bytes and Read copies out the piece TakePiece gave it, both
 * without holding the lock; only the counters change hands under fLock. That works because a piece
 * is given back only at the next TakePiece, so the thread cannot overwrite bytes still being
 * copied.
 */
#include "driver/raster/filter/RasterInput.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace orv_filter {

ARasterInput::ARasterInput(int fd, std::size_t capacity, std::chrono::microseconds pause)
    : fFd(fd),
      fCapacity(std::max<std::size_t>(capacity, 1)),
      fPieceLimit(std::max<std::size_t>(fCapacity / 4, 1)),
      fPause(pause),
      fRing(new unsigned char[fCapacity]) {
  fWake = ::eventfd(0, EFD_CLOEXEC);
  if (fWake < 0) {
    throw std::system_error(errno, std::generic_category(), "the raster read-ahead's eventfd");
  }
  // The thread starts with every signal blocked.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so blocking before the start leaves no moment in
  // which it could take a signal.
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    fThread = std::thread(&ARasterInput::ReadAhead, this);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the mask and the eventfd are put
    // right by hand.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(fWake);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ARasterInput::~ARasterInput() {
  Stop();
  ::close(fWake);
}

void ARasterInput::Stop() {
  if (!fThread.joinable()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(fLock);
    fStopping = true;
  }
  // The thread can be in either of two waits: the notify ends the one for room in the ring, the
  // eventfd the one in poll. Nothing reads the eventfd, so a poll entered later returns at once as
  // well.
  fDrained.notify_one();
  std::uint64_t const one = 1;
  const ssize_t written = ::write(fWake, &one, sizeof one);
  (void)written;  // an eventfd far from its limit takes it
  fThread.join();
}

cups_raster_t* ARasterInput::Open() {
  return cupsRasterOpenIO(&ARasterInput::ReadCallback, this, CUPS_RASTER_READ);
}

ssize_t ARasterInput::ReadCallback(void* context, unsigned char* buffer, std::size_t length) {
  return static_cast<ARasterInput*>(context)->Read(buffer, length);
}

ssize_t ARasterInput::ReadOnce(unsigned char* buffer, std::size_t length) {
  pollfd fds[2] = {{fFd, POLLIN, 0}, {fWake, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    // Tested before the data, so a stop wins over a descriptor that always has more.
    if (fds[1].revents != 0) {
      return -2;
    }
    if (fds[0].revents != 0) {
      break;  // data, the end or an error: read(2) tells which
    }
  }
  for (;;) {
    const ssize_t got = ::read(fFd, buffer, length);
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

void ARasterInput::ReadAhead() {
  pthread_setname_np(pthread_self(), "RasterReadAhead");
  for (;;) {
    std::size_t at = 0;
    std::size_t room = 0;
    {
      std::unique_lock<std::mutex> lock(fLock);
      fDrained.wait(lock, [this] { return fStopping || fProduced - fReleased < fCapacity; });
      if (fStopping) {
        break;
      }
      // With capacity 16, fProduced 30 and fReleased 20, `at` is 14 and 6 bytes are free, but only
      // 2 lie before the ring's end, so room is 2. The next round goes on at offset 0.
      at = static_cast<std::size_t>(fProduced % fCapacity);
      // The free bytes from `at` up to the ring's end.
      room = std::min(fCapacity - static_cast<std::size_t>(fProduced - fReleased), fCapacity - at);
    }
    const ssize_t got = ReadOnce(fRing.get() + at, room);
    // errno is saved at once, before the locking calls can change it.
    const int error = got == -1 ? errno : 0;
    if (got == -2) {
      break;
    }
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(fLock);
      if (got > 0) {
        fProduced += static_cast<std::uint64_t>(got);
      } else {
        fEnded = true;
        fError = error;
      }
      wake = fEnded || (fWanted > 0 && fProduced - fReleased >= fWanted);
    }
    if (wake) {
      fFilled.notify_one();
    }
    if (got <= 0) {
      return;
    }
  }
  {
    // Reached when Stop ended the loop: a waiting Read is let go and, as fError is still 0, sees a
    // plain end.
    std::lock_guard<std::mutex> lock(fLock);
    fEnded = true;
  }
  fFilled.notify_one();
}

ARasterInput::Take ARasterInput::TakePiece(std::size_t want, Wait wait, int& error) {
  std::unique_lock<std::mutex> lock(fLock);
  // The whole previous piece is given back, so this may be called only once the caller has copied
  // all of it.
  if (fEnd != fPieceBegin) {
    fReleased += fEnd - fPieceBegin;
    fDrained.notify_one();
  }
  fPieceBegin = fBegin = fEnd = 0;
  std::size_t const at = static_cast<std::size_t>(fReleased % fCapacity);
  bool paused = false;
  if (wait != Wait::kNo) {
    // Waiting for more than one piece can hold would only cost time: with capacity 16, a limit of
    // 4 and `at` 14, a request for 10 waits for 2.
    fWanted = std::max<std::size_t>(std::min({want, fPieceLimit, fCapacity - at}), 1);
    const auto wanted = [this] { return fProduced - fReleased >= fWanted || fEnded; };
    if (!fFilled.wait_for(lock, fPause, wanted)) {
      // The writer pauses (or writes slowly): whatever has come, and a
      // request that has nothing yet waits for its first byte.
      paused = true;
      if (wait == Wait::kForAByte) {
        fWanted = 1;
        fFilled.wait(lock, wanted);
      }
    }
    fWanted = 0;
  }
  if (fProduced == fReleased) {
    if (!fEnded) {
      return Take::kNothing;
    }
    error = fError;
    return Take::kEnd;
  }
  std::size_t const ready =
      std::min({static_cast<std::size_t>(fProduced - fReleased), fCapacity - at, fPieceLimit});
  fPieceBegin = fBegin = at;
  fEnd = at + ready;
  return paused ? Take::kAfterPause : Take::kPiece;
}

ssize_t ARasterInput::Read(unsigned char* buffer, std::size_t length) {
  std::size_t served = 0;
  // Once the writer has paused, the request takes what the ring holds.
  bool paused = false;
  while (served < length) {
    if (fBegin == fEnd) {
      if (fAtEnd) {
        break;
      }
      int error = 0;
      // If 60 of 100 bytes come before the writer pauses, the first piece brings those 60, the
      // next call does not wait, and Read returns 60 unless more has arrived meanwhile.
      const Wait wait = paused ? Wait::kNo : served > 0 ? Wait::kForThePause : Wait::kForAByte;
      const Take took = TakePiece(length - served, wait, error);
      if (took == Take::kNothing) {
        break;
      }
      if (took == Take::kEnd) {
        fAtEnd = true;
        if (error != 0 && served == 0) {
          errno = error;
          return -1;
        }
        break;
      }
      paused = paused || took == Take::kAfterPause;
    }
    std::size_t const count = std::min(length - served, fEnd - fBegin);
    std::memcpy(buffer + served, fRing.get() + fBegin, count);
    fBegin += count;
    served += count;
  }
  fServed += served;
  return static_cast<ssize_t>(served);
}

}  // namespace orv_filter
