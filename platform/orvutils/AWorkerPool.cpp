#include "platform/orvutils/AWorkerPool.h"

#include <algorithm>
#include <cstdlib>

namespace com_orv_cups_tessel1_util_1_0 {

AWorkerPool::AWorkerPool(unsigned threads) : fThreads(std::max(1u, threads)) {}

AWorkerPool::~AWorkerPool() {
  {
    std::lock_guard<std::mutex> guard(fLock);
    fStop = true;
  }
  fWake.notify_all();
  for (std::thread& worker : fWorkers) worker.join();
}

void AWorkerPool::Run(std::size_t parts, const std::function<void(std::size_t)>& part) {
  if (fThreads == 1 || parts < 2) {
    std::exception_ptr failure;
    for (std::size_t i = 0; i < parts; ++i) {
      try {
        part(i);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    return;
  }
  std::unique_lock<std::mutex> lock(fLock);
  if (fWorkers.empty()) {
    for (unsigned i = 1; i < fThreads; ++i) fWorkers.emplace_back([this] { Work(); });
  }
  fPart = &part;
  fParts = parts;
  fNext = 0;
  fFinished = 0;
  fFailure = nullptr;
  ++fRound;
  fWake.notify_all();
  TakeParts(lock);
  fDone.wait(lock, [this] { return fFinished == fParts; });
  fPart = nullptr;
  std::exception_ptr failure = fFailure;
  fFailure = nullptr;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

void AWorkerPool::TakeParts(std::unique_lock<std::mutex>& lock) {
  while (fPart != nullptr && fNext < fParts) {
    const std::size_t index = fNext++;
    const std::function<void(std::size_t)>& part = *fPart;
    lock.unlock();
    std::exception_ptr failure;
    try {
      part(index);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !fFailure) fFailure = failure;
    if (++fFinished == fParts) fDone.notify_all();
  }
}

void AWorkerPool::Work() {
  std::unique_lock<std::mutex> lock(fLock);
  unsigned long seen = 0;
  for (;;) {
    fWake.wait(lock, [&] { return fStop || fRound != seen; });
    if (fStop) return;
    seen = fRound;
    TakeParts(lock);
  }
}

namespace {
// ORV_THREADS's count, 0 when it names none.
unsigned AskedThreads() {
  if (const char* text = std::getenv("ORV_THREADS")) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && value >= 1 && value <= 64) return unsigned(value);
  }
  return 0;
}
}  // namespace

bool AWorkerPool::ThreadsAsked() { return AskedThreads() != 0; }

unsigned AWorkerPool::ThreadsForJob() {
  if (const unsigned asked = AskedThreads()) return asked;
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors, 1u, 4u);
}

AWorkerPool& AWorkerPool::ForJob() {
  static AWorkerPool pool(ThreadsForJob());
  return pool;
}

}  // namespace com_orv_cups_tessel1_util_1_0
