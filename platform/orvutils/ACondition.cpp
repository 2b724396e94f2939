#include "platform/orvutils/ACondition.h"

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AThread.h"
#include "platform/orvutils/ThreadState.h"

#include <cerrno>
#include <ctime>

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

// A cancel that lands between the waiter's check and its wait is caught at
// the latest after this slice.
constexpr long kCancelSliceNanoseconds = 50L * 1000 * 1000;

struct timespec Now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

struct timespec AddNanoseconds(struct timespec time, long long nanoseconds) {
  time.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
  time.tv_nsec += static_cast<long>(nanoseconds % 1000000000LL);
  if (time.tv_nsec >= 1000000000L) {
    time.tv_sec += 1;
    time.tv_nsec -= 1000000000L;
  }
  return time;
}

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Marks the library thread as waiting on a condition for the scope, so that
// a cancel can wake it.
class WaitRegistration {
 public:
  WaitRegistration(detail::ThreadState* state, pthread_cond_t* condition) : fState(state) {
    if (!fState) return;
    std::lock_guard<std::mutex> guard(fState->lock);
    fState->waitingOn = condition;
  }
  ~WaitRegistration() {
    if (!fState) return;
    std::lock_guard<std::mutex> guard(fState->lock);
    fState->waitingOn = nullptr;
  }

 private:
  detail::ThreadState* fState;
};

}  // namespace

ACondition::ACondition() {
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  int result = pthread_cond_init(&fCondition, &attributes);
  pthread_condattr_destroy(&attributes);
  if (result != 0)
    throw AOrvInternalException("ACondition::ACondition - the condition cannot be made");
}

ACondition::~ACondition() { pthread_cond_destroy(&fCondition); }

PelvanoError ACondition::Wait(AMutex& mutex) { return WaitUntil(mutex, nullptr); }

PelvanoError ACondition::TimedWait(AMutex& mutex, std::uint32_t timeout) {
  struct timespec deadline = AddNanoseconds(Now(), static_cast<long long>(timeout) * 1000);
  return WaitUntil(mutex, &deadline);
}

// The wait is cut into slices so that a cancel that lands between the
// waiter's check and its wait is seen.  A slice that ends on its clock is no
// proof that nobody woke the waiter: the wake-up may have come while the
// waiter was taking the mutex back (or been lost inside the C library,
// which glibc 2.36 now and then does to a waiter that timed out before).
// Every Signal and Broadcast therefore counts, and a slice of a timed wait
// that ends while the count moved returns as a wake-up, so the caller tests
// its condition again; only the deadline returns kOrvConditionTimedOut.  A
// wait without limit returns after every slice, as a wake-up without a
// signal: some callers wait there for a change that nobody signals (a job
// that is being stopped).
PelvanoError ACondition::WaitUntil(AMutex& mutex, const struct timespec* deadline) {
  detail::ThreadState* state = detail::CurrentThreadState();
  if (!state && deadline) {
    int result = pthread_cond_timedwait(&fCondition, &mutex.fMutex, deadline);
    return result == ETIMEDOUT ? kOrvConditionTimedOut : 0;
  }

  WaitRegistration registration(state, &fCondition);
  const std::uint64_t seen = fWakeUps.load(std::memory_order_acquire);
  for (;;) {
    if (state && state->cancelled.load(std::memory_order_acquire)) throw AThreadCancelled();
    struct timespec sliceEnd = AddNanoseconds(Now(), kCancelSliceNanoseconds);
    bool lastSlice = deadline && !Before(sliceEnd, *deadline);
    int result =
        pthread_cond_timedwait(&fCondition, &mutex.fMutex, lastSlice ? deadline : &sliceEnd);
    if (state && state->cancelled.load(std::memory_order_acquire)) throw AThreadCancelled();
    if (result != ETIMEDOUT || !deadline) return 0;
    if (fWakeUps.load(std::memory_order_acquire) != seen) return 0;
    if (lastSlice) return kOrvConditionTimedOut;
  }
}

void ACondition::Signal() {
  fWakeUps.fetch_add(1, std::memory_order_release);
  pthread_cond_signal(&fCondition);
}

void ACondition::Broadcast() {
  fWakeUps.fetch_add(1, std::memory_order_release);
  pthread_cond_broadcast(&fCondition);
}

}  // namespace com_orv_cups_tessel1_util_1_0
