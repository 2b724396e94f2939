#pragma once
// A small pool of worker threads for work that splits into independent
// parts: the dyes of a halftoned band, the row ranges of a band's
// separation, extraction or compression.  Run hands the parts out to the
// workers and to the calling thread, and returns when every part is done.
// The caller decides how the work splits; parts never depend on the order
// they run in, so the result is the same for any number of threads.
//
// The job's pool has ThreadsForJob() threads (the caller counted): the
// value of ORV_THREADS when it is a number from 1 to 64, otherwise the
// processor count, at most 4.  One thread is the plain path: every part
// runs on the caller, in order, and no thread is started.
//
// Threads: Run is called by one thread at a time (the job's thread); the
// workers start at the first Run that can use them and are joined by the
// destructor.  A part that throws does not stop the others; Run rethrows
// the first exception once all parts are done.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

class AWorkerPool {
 public:
  // A pool of `threads` threads, the caller counted (0 counts as 1).
  explicit AWorkerPool(unsigned threads);
  ~AWorkerPool();
  AWorkerPool(const AWorkerPool&) = delete;
  AWorkerPool& operator=(const AWorkerPool&) = delete;

  unsigned Threads() const { return fThreads; }

  // Runs part(i) for every i below `parts`.
  void Run(std::size_t parts, const std::function<void(std::size_t)>& part);

  // The thread count a job's pool gets (ORV_THREADS, else the processors,
  // at most 4).
  static unsigned ThreadsForJob();
  // Whether ORV_THREADS names the job's thread count (a number from 1 to
  // 64): work whose split costs more CPU than it saves time takes the pool
  // only then.
  static bool ThreadsAsked();
  // The process's pool for print jobs, of ThreadsForJob() threads, made at
  // its first use.
  static AWorkerPool& ForJob();

 private:
  void Work();
  // Takes parts of the current round until none is left.
  void TakeParts(std::unique_lock<std::mutex>& lock);

  const unsigned fThreads;
  std::vector<std::thread> fWorkers;
  std::mutex fLock;
  std::condition_variable fWake;  // a new round, or the end
  std::condition_variable fDone;  // the round's last part finished
  const std::function<void(std::size_t)>* fPart = nullptr;
  std::size_t fParts = 0;
  std::size_t fNext = 0;      // the next part to hand out
  std::size_t fFinished = 0;  // parts done in this round
  unsigned long fRound = 0;
  bool fStop = false;
  std::exception_ptr fFailure;
};

}  // namespace com_orv_cups_tessel1_util_1_0
