#pragma once
// Mutual exclusion. A recursive AMutex may be locked again by the thread that
// holds it (and must then be unlocked as many times); a plain one may not.
// A lock is released by the thread that took it, possibly in a later call.

#include <pthread.h>
#include <cstdint>

namespace com_orv_cups_tessel1_util_1_0 {

// Time-out that waits without limit (callers also pass -1, which converts to
// this value).
constexpr std::uint32_t kOrvWaitForever = 0xFFFFFFFFu;

// The lockable interface of the mutex.
class ILockable {
 public:
  virtual ~ILockable() {}
  // Locks, waiting at most `timeout` microseconds (kOrvWaitForever: without
  // limit); true when the lock was taken.
  virtual bool Lock(std::uint32_t timeout) = 0;
  virtual void Unlock() = 0;
};

class ACondition;

class AMutex : public ILockable {
 public:
  explicit AMutex(bool recursive = false);
  ~AMutex() override;
  AMutex(const AMutex&) = delete;
  AMutex& operator=(const AMutex&) = delete;

  bool Lock(std::uint32_t timeout = kOrvWaitForever) override;
  void Unlock() override;
  bool IsRecursive() const noexcept { return fRecursive; }

  // Scoped lock: locks in the constructor and unlocks in the destructor,
  // also when an exception passes. A lock that cannot be taken within the
  // time-out throws AOrvException with code kOrvConditionTimedOut
  // (ACondition.h; "AMutex::ALock timed out").
  class ALock {
   public:
    explicit ALock(AMutex& mutex, std::uint32_t timeout = kOrvWaitForever);
    ~ALock();
    ALock(const ALock&) = delete;
    ALock& operator=(const ALock&) = delete;

   private:
    AMutex& fMutex;
  };

 private:
  friend class ACondition;
  pthread_mutex_t fMutex;
  bool fRecursive;
};

}  // namespace com_orv_cups_tessel1_util_1_0
