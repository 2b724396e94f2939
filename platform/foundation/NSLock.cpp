/*
 * Builds the locks from a flag or count under a mutex and a condition variable. The mutex is held
 * only while the state is read or changed, not while a caller owns the lock, so timed and
 * conditional waits are plain waits on that state. Both kinds of lock turn a date into a real-time
 * deadline through SteadyDeadline.
 */
#include "platform/foundation/NSLock.h"

#include <cmath>

namespace orv::foundation {

std::chrono::steady_clock::time_point SteadyDeadline(const NSDate& date) {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = date.TimeIntervalSinceNow();
  // Written as a negation so that NaN, which fails every comparison, also gives a deadline of now.
  if (!(seconds > 0)) return now;
  // Far dates (NSDate::DistantFuture) stay within the clock's range.
  const double bounded = std::min(seconds, 1e9);
  // The bound is about 31 years; the 63113904000 seconds of DistantFuture would be some 6.3e19
  // nanoseconds, more than a 64-bit count holds.
  return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(bounded));
}

// Callers hold fMutex, as they do for Take, so the test and the taking are one step.
bool TimedLock::Free() const {
  return fCount == 0 || (fRecursive && fOwner == std::this_thread::get_id());
}

void TimedLock::Take() {
  fOwner = std::this_thread::get_id();
  ++fCount;
}

void TimedLock::Lock() {
  std::unique_lock<std::mutex> guard(fMutex);
  fFreed.wait(guard, [this] { return Free(); });
  Take();
}

void TimedLock::Unlock() {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    if (fCount == 0) return;
    // A recursive lock taken three times counts 3, 2, 1, 0 and is free only at the third Unlock.
    if (--fCount > 0) return;
    fOwner = std::thread::id();
  }
  // One wake-up is enough: the waiters all wait for the same thing and only one can take the lock.
  fFreed.notify_one();
}

bool TimedLock::TryLock() {
  std::lock_guard<std::mutex> guard(fMutex);
  if (!Free()) return false;
  Take();
  return true;
}

bool TimedLock::LockBeforeDate(const NSDate& date) {
  std::unique_lock<std::mutex> guard(fMutex);
  if (!fFreed.wait_until(guard, SteadyDeadline(date), [this] { return Free(); })) return false;
  Take();
  return true;
}

}  // namespace orv::foundation

int NSConditionLock::Condition() const {
  std::lock_guard<std::mutex> guard(fMutex);
  return fCondition;
}

void NSConditionLock::Lock() {
  std::unique_lock<std::mutex> guard(fMutex);
  fChanged.wait(guard, [this] { return !fLocked; });
  fLocked = true;
}

void NSConditionLock::LockWhenCondition(int condition) {
  std::unique_lock<std::mutex> guard(fMutex);
  fChanged.wait(guard, [&] { return !fLocked && fCondition == condition; });
  fLocked = true;
}

bool NSConditionLock::TryLock() {
  std::lock_guard<std::mutex> guard(fMutex);
  if (fLocked) return false;
  fLocked = true;
  return true;
}

bool NSConditionLock::TryLockWhenCondition(int condition) {
  std::lock_guard<std::mutex> guard(fMutex);
  if (fLocked || fCondition != condition) return false;
  fLocked = true;
  return true;
}

bool NSConditionLock::LockBeforeDate(const NSDate& date) {
  std::unique_lock<std::mutex> guard(fMutex);
  if (!fChanged.wait_until(guard, orv::foundation::SteadyDeadline(date),
                           [this] { return !fLocked; })) {
    return false;
  }
  fLocked = true;
  return true;
}

bool NSConditionLock::LockWhenConditionBeforeDate(int condition, const NSDate& date) {
  std::unique_lock<std::mutex> guard(fMutex);
  if (!fChanged.wait_until(guard, orv::foundation::SteadyDeadline(date),
                           [&] { return !fLocked && fCondition == condition; })) {
    return false;
  }
  fLocked = true;
  return true;
}

void NSConditionLock::Unlock() {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fLocked = false;
  }
  // Wakes every waiter, since they may wait for different conditions: a single wake-up could go to
  // one that cannot proceed and be lost to one that can.
  fChanged.notify_all();
}

void NSConditionLock::UnlockWithCondition(int condition) {
  {
    std::lock_guard<std::mutex> guard(fMutex);
    fLocked = false;
    fCondition = condition;
  }
  fChanged.notify_all();
}
