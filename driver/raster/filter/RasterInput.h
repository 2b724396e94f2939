#pragma once
// The job's CUPS raster read from a descriptor ahead of the driver.  The
// raster library asks for its stream a few bytes at a time (a row's run
// headers, a row's bytes); the driver renders between its requests.  So that
// the rasteriser never waits on a driver busy rendering, a read-ahead thread
// of ARasterInput fills a ring of bytes from the descriptor (one read(2) of
// as much as the ring has room for) while the caller's requests are served
// from what it has read.  The ring bounds the memory: when it is full the
// thread waits for the caller to take its bytes.
//
// Reads interrupted by a signal are retried, short reads are continued until
// a request is served, the stream ends or the writer pauses: a caller that
// has waited a short while (the pause) for the rest of its request takes
// what has come (at least a byte), so that the rows at a page's end reach
// the printer while the rasteriser renders the next page, instead of
// waiting for that page's first bytes.  The stream's end and a read error
// (its errno) reach the caller after every byte read before them.  The
// read-ahead thread runs with every signal blocked: signals keep going to
// the threads that had them.
//
// Threads: Read (and the raster stream that draws on it) on one thread at a
// time; Stop and the destructor on any one thread.

#include <cups/raster.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace orv_filter {

class ARasterInput {
 public:
  // The ring's bytes; the caller holds at most a quarter of them at a time,
  // so the thread refills the rest while the caller works.  The rasteriser
  // writes a page in bursts of bands; 16 MiB let it go on with the next
  // bands while the driver renders the last ones.
  static constexpr std::size_t kDefaultCapacity = std::size_t{16} << 20;
  // How long a request waits for its rest once part of it is there.  Rows
  // come from the rasteriser every few microseconds while it writes a page.
  static constexpr std::chrono::microseconds kDefaultPause{2000};

  // Starts the read-ahead thread on `fd`, which must stay open until Stop
  // returns.  Throws std::system_error when the thread cannot start.
  explicit ARasterInput(int fd, std::size_t capacity = kDefaultCapacity,
                        std::chrono::microseconds pause = kDefaultPause);
  ~ARasterInput();  // Stop()
  ARasterInput(const ARasterInput&) = delete;
  ARasterInput& operator=(const ARasterInput&) = delete;

  // A raster stream for reading that draws on this input; null when the
  // stream holds no raster.  The stream must be closed before this input
  // is destroyed.
  cups_raster_t* Open();

  // Up to `length` bytes into `buffer`: all of them unless the stream ends
  // or fails first, or the writer pauses with part of them there.  0 at
  // the end of the stream, -1 on a read error with nothing served (errno
  // the read's).
  ssize_t Read(unsigned char* buffer, std::size_t length);

  // Whether Read has given the end of the stream (or its error), and the
  // bytes it has given so far: on the thread that reads.
  bool AtEnd() const { return fAtEnd; }
  std::uint64_t Served() const { return fServed; }

  // The raster library's read callback; `context` is an ARasterInput.
  static ssize_t ReadCallback(void* context, unsigned char* buffer, std::size_t length);

  // Ends the read-ahead and joins its thread, whether it waits on a silent
  // descriptor or on a caller that no longer reads.  Afterwards the
  // descriptor is no longer used (it may be closed), and Read serves what
  // was read ahead, then the end of the stream.  A second call does
  // nothing.
  void Stop();

 private:
  // The read-ahead thread's loop.
  void ReadAhead();
  // One read(2) of the descriptor once it can be read, retried when
  // interrupted; -2 when Stop wakes the thread first.
  ssize_t ReadOnce(unsigned char* buffer, std::size_t length);
  // How TakePiece waits: for `want` bytes (fewer where the ring wraps
  // first) or the stream's end, but for the pause only when they do not
  // come, then until any byte is there (kForAByte: the request has nothing
  // yet) or not at all (kForThePause); kNo: it takes what is there.
  enum class Wait { kForAByte, kForThePause, kNo };
  // What it found: a piece, a piece after the writer paused, nothing, the
  // end.
  enum class Take { kPiece, kAfterPause, kNothing, kEnd };
  // Gives back the bytes the caller has taken and takes the next piece of
  // the ring; kEnd at the end of the stream, with the read's errno in
  // `error` when it failed.
  Take TakePiece(std::size_t want, Wait wait, int& error);

  int fFd;
  std::size_t fCapacity;
  std::size_t fPieceLimit;  // the most the caller takes from the ring at once
  std::chrono::microseconds fPause;
  std::unique_ptr<unsigned char[]> fRing;
  int fWake = -1;  // an eventfd: Stop wakes the thread's wait for the descriptor

  // The caller's piece of the ring: [fPieceBegin, fEnd), served up to fBegin.
  std::size_t fPieceBegin = 0;
  std::size_t fBegin = 0;
  std::size_t fEnd = 0;
  bool fAtEnd = false;  // the caller was given the end or the error
  std::uint64_t fServed = 0;

  std::mutex fLock;
  std::condition_variable fFilled;   // bytes were read, or the thread ended
  std::condition_variable fDrained;  // the caller gave bytes back, or Stop
  // Guarded by fLock.  The ring holds the bytes [fReleased, fProduced) of
  // the stream, at their offset modulo the capacity.
  std::uint64_t fProduced = 0;
  std::uint64_t fReleased = 0;
  bool fEnded = false;     // the thread reads no more
  int fError = 0;          // errno of the failed read that ended it, else 0
  bool fStopping = false;  // Stop was asked
  // The unread bytes the waiting caller wakes for (0: it does not wait);
  // the thread wakes it once they are there, not for every read.
  std::uint64_t fWanted = 0;

  std::thread fThread;  // last: started once everything above is set
};

}  // namespace orv_filter
