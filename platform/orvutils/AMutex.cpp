#include "platform/orvutils/AMutex.h"

#include "platform/orvutils/ACondition.h"
#include "platform/orvutils/AOrvException.h"

#include <cerrno>
#include <ctime>

namespace com_orv_cups_tessel1_util_1_0 {

AMutex::AMutex(bool recursive) : fRecursive(recursive) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes,
                            recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
  int result = pthread_mutex_init(&fMutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (result != 0) throw AOrvInternalException("AMutex::AMutex - the mutex cannot be made");
}

AMutex::~AMutex() { pthread_mutex_destroy(&fMutex); }

bool AMutex::Lock(std::uint32_t timeout) {
  if (timeout == kOrvWaitForever) return pthread_mutex_lock(&fMutex) == 0;
  // pthread_mutex_timedlock measures against the real-time clock.
  struct timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += timeout / 1000000u;
  deadline.tv_nsec += static_cast<long>(timeout % 1000000u) * 1000;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return pthread_mutex_timedlock(&fMutex, &deadline) == 0;
}

void AMutex::Unlock() { pthread_mutex_unlock(&fMutex); }

AMutex::ALock::ALock(AMutex& mutex, std::uint32_t timeout) : fMutex(mutex) {
  if (!fMutex.Lock(timeout)) throw AOrvException(kOrvConditionTimedOut, "AMutex::ALock timed out");
}

AMutex::ALock::~ALock() { fMutex.Unlock(); }

}  // namespace com_orv_cups_tessel1_util_1_0
