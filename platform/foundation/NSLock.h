#pragma once
// Locks of the platform on the standard primitives.  Each also meets the
// standard's Lockable (lock, unlock, try_lock), for std::lock_guard.
//
// LockBeforeDate waits until the date, read against the one clock's wall
// time (NSDate.h) but waited for in real time: a lock is held by another
// thread, which a fake clock does not hurry.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/foundation/NSDate.h"

namespace orv::foundation {

// The point of the steady clock that `date` stands for now.
std::chrono::steady_clock::time_point SteadyDeadline(const NSDate& date);

// A lock that waits with a time limit, once or (recursive) again by its
// holder: a flag under a mutex, so that any timed wait is a condition
// variable's (which the thread sanitizer follows).
class TimedLock {
 public:
  explicit TimedLock(bool recursive) : fRecursive(recursive) {}
  TimedLock(const TimedLock&) = delete;
  TimedLock& operator=(const TimedLock&) = delete;

  void Lock();
  void Unlock();
  bool TryLock();
  bool LockBeforeDate(const NSDate& date);
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  bool Free() const;
  void Take();

  const bool fRecursive;
  std::mutex fMutex;
  std::condition_variable fFreed;
  std::thread::id fOwner;
  long fCount = 0;
};

}  // namespace orv::foundation

class NSLock : public orv::foundation::TimedLock {
 public:
  NSLock() : TimedLock(false) {}
};

// May be locked again by the thread that holds it; unlocked as often.
class NSRecursiveLock : public orv::foundation::TimedLock {
 public:
  NSRecursiveLock() : TimedLock(true) {}
};

// A lock with a condition number: locking may wait for a condition, and
// unlocking may set it.  It may be unlocked by a thread other than the one
// that locked it.
class NSConditionLock {
 public:
  explicit NSConditionLock(int condition = 0) : fCondition(condition) {}

  int Condition() const;
  void Lock();
  void LockWhenCondition(int condition);
  bool TryLock();
  bool TryLockWhenCondition(int condition);
  bool LockBeforeDate(const NSDate& date);
  bool LockWhenConditionBeforeDate(int condition, const NSDate& date);
  void Unlock();
  void UnlockWithCondition(int condition);
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  bool fLocked = false;
  int fCondition;
};
