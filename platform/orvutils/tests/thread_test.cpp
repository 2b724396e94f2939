#include "platform/orvutils/ACondition.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AThread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace com_orv_cups_tessel1_util_1_0;
using Clock = std::chrono::steady_clock;

namespace {

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits up to ten seconds for a condition that another thread makes true.
template <class Predicate>
bool Eventually(Predicate predicate) {
  for (int i = 0; i < 10000 && !predicate(); ++i) AThread::Sleep(1000);
  return predicate();
}

// True while thread `tid` of this process sleeps in the kernel on a futex
// that lies inside `object` (a mutex it is taking, a condition it waits on).
template <class Object>
bool SleepsOn(pid_t tid, const Object& object) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  std::string argument;
  if (!(file >> number >> argument) || number != SYS_futex) return false;
  const auto address = static_cast<std::uintptr_t>(std::stoull(argument, nullptr, 16));
  const auto begin = reinterpret_cast<std::uintptr_t>(&object);
  return address >= begin && address < begin + sizeof(Object);
}

}  // namespace

TEST(ACondition, TimedWaitTimesOutWithTheTimeOutCode) {
  AMutex mutex;
  ACondition condition;
  // Both on the main thread and on a library thread (which waits in slices).
  for (bool inThread : {false, true}) {
    std::atomic<PelvanoError> result{1};
    std::atomic<long long> elapsed{0};
    auto wait = [&] {
      AMutex::ALock lock(mutex);
      Clock::time_point start = Clock::now();
      result = condition.TimedWait(mutex, 120000);
      elapsed = MillisecondsSince(start);
    };
    if (inThread) {
      AThread thread(wait);
      thread.Start();
      thread.WaitForThreadToEnd();
    } else {
      wait();
    }
    EXPECT_EQ(result.load(), kOrvConditionTimedOut) << inThread;
    EXPECT_EQ(kOrvConditionTimedOut, -9586);
    EXPECT_GE(elapsed.load(), 115) << inThread;
    EXPECT_LT(elapsed.load(), 5000) << inThread;
  }
}

TEST(ACondition, SignalWakesATimedWaiterAndBroadcastWakesEveryWaiter) {
  AMutex mutex;
  ACondition condition;
  bool ready = false;
  int woken = 0;
  int waiting = 0;
  std::vector<std::unique_ptr<AThread> > threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(std::make_unique<AThread>([&] {
      AMutex::ALock lock(mutex);
      ++waiting;
      while (!ready) condition.Wait(mutex);
      ++woken;
    }));
    threads.back()->Start();
  }
  ASSERT_TRUE(Eventually([&] {
    AMutex::ALock lock(mutex);
    return waiting == 4;
  }));
  {
    AMutex::ALock lock(mutex);
    ready = true;
  }
  condition.Broadcast();
  for (auto& thread : threads) thread->WaitForThreadToEnd();
  EXPECT_EQ(woken, 4);

  // A signal ends a timed wait early with 0.
  std::atomic<PelvanoError> result{1};
  bool signalled = false;
  AThread waiter([&] {
    AMutex::ALock lock(mutex);
    PelvanoError r = 0;
    while (!signalled && r == 0) r = condition.TimedWait(mutex, 10000000);
    result = r;
  });
  waiter.Start();
  AThread::Sleep(20000);
  {
    AMutex::ALock lock(mutex);
    signalled = true;
    condition.Signal();
  }
  Clock::time_point start = Clock::now();
  waiter.WaitForThreadToEnd();
  EXPECT_EQ(result.load(), 0);
  EXPECT_LT(MillisecondsSince(start), 5000);
}

TEST(ACondition, AWakeUpThatComesAsATimedWaitTakesTheMutexBackIsNotLost) {
  // The library thread's wait runs out a slice while the other thread holds
  // the mutex, changes the condition and broadcasts: nobody waits on the
  // condition at that moment, and the waiter must still return 0 at once
  // instead of sleeping on until its deadline.
  AMutex mutex;
  ACondition condition;
  bool ready = false;
  bool waiting = false;
  std::atomic<pid_t> tid{0};
  std::atomic<PelvanoError> result{1};
  AThread waiter([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    AMutex::ALock lock(mutex);
    waiting = true;
    PelvanoError r = 0;
    while (!ready && r == 0) r = condition.TimedWait(mutex, 4000000);
    result = r;
  });
  waiter.Start();
  ASSERT_TRUE(Eventually([&] {
    AMutex::ALock lock(mutex);
    return waiting;
  }));
  {
    AMutex::ALock lock(mutex);
    ASSERT_TRUE(Eventually([&] { return SleepsOn(tid.load(), mutex); }));
    ready = true;
    condition.Broadcast();
  }
  waiter.WaitForThreadToEnd();
  EXPECT_EQ(result.load(), 0);
}

TEST(ACondition, AWaitWithoutLimitReturnsAgainWhenItsSignalIsLost) {
  // The condition becomes true without a signal (as when the C library
  // loses one): the waiter still sees it, on a plain thread and on a
  // library thread.
  for (bool library : {false, true}) {
    AMutex mutex;
    ACondition condition;
    std::atomic<bool> ready{false}, done{false};
    auto wait = [&] {
      AMutex::ALock lock(mutex);
      while (!ready.load()) condition.Wait(mutex);
      done = true;
    };
    std::thread plain;
    AThread thread(wait);
    if (library) {
      thread.Start();
    } else {
      plain = std::thread(wait);
    }
    AThread::Sleep(20000);
    ready = true;  // no Signal
    EXPECT_TRUE(Eventually([&] { return done.load(); })) << library;
    condition.Broadcast();  // lets a waiter that missed it end
    if (library) {
      thread.WaitForThreadToEnd();
    } else {
      plain.join();
    }
  }
}

TEST(AThread, CancelEndsAThreadBlockedInAWaitOrASleep) {
  AMutex mutex;
  ACondition condition;
  std::atomic<bool> afterWait{false};
  std::atomic<bool> unlockedOnExit{false};
  AThread waiter("Waiter", [&] {
    AMutex::ALock lock(mutex);
    for (;;) condition.Wait(mutex);  // never signalled
    afterWait = true;
  });
  AThread sleeper("Sleeper", [&] {
    AThread::Sleep(60u * 1000 * 1000);
    afterWait = true;
  });
  AThread timed("Timed", [&] {
    struct Unlocked {
      std::atomic<bool>& flag;
      ~Unlocked() { flag = true; }
    } marker{unlockedOnExit};
    AMutex::ALock lock(mutex);
    // Callers re-test their condition: a wake-up meant for another
    // waiter of the condition sends this one back to waiting.
    while (condition.TimedWait(mutex, 60u * 1000 * 1000) == 0) {
    }
    afterWait = true;
  });
  waiter.Start();
  sleeper.Start();
  timed.Start();
  AThread::Sleep(30000);
  Clock::time_point start = Clock::now();
  waiter.Cancel();
  sleeper.Cancel();
  timed.Cancel();
  waiter.WaitForThreadToEnd();
  sleeper.WaitForThreadToEnd();
  timed.WaitForThreadToEnd();
  EXPECT_LT(MillisecondsSince(start), 5000);
  EXPECT_FALSE(afterWait);
  EXPECT_TRUE(unlockedOnExit);  // the stack unwound, the lock was given back
  EXPECT_FALSE(waiter.IsRunning());
  EXPECT_TRUE(waiter.IsCancelled());
  EXPECT_TRUE(mutex.Lock(0));  // nobody holds it any more
  mutex.Unlock();
}

TEST(AThread, NamedThreadIsNamedForTheSystemAndRunsOnce) {
  char seen[32] = {};
  std::atomic<int> runs{0};
  AThread thread("StatusReporter", [&] {
    pthread_getname_np(pthread_self(), seen, sizeof seen);
    ++runs;
  });
  EXPECT_FALSE(thread.IsRunning());
  thread.Start();
  EXPECT_THROW(thread.Start(), AOrvBadParameterException);
  thread.WaitForThreadToEnd();
  thread.WaitForThreadToEnd();
  EXPECT_STREQ(seen, "StatusReporter");
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(thread.IsRunning());

  // Long names are cut to the system's limit.
  AThread longName("AVeryLongThreadNameIndeed",
                   [&] { pthread_getname_np(pthread_self(), seen, sizeof seen); });
  longName.Start();
  longName.WaitForThreadToEnd();
  EXPECT_STREQ(seen, "AVeryLongThread");

  // Failures of the body end the thread quietly.
  AThread failing([] { throw AOrvInternalException("boom"); });
  failing.Start();
  failing.WaitForThreadToEnd();
  EXPECT_FALSE(failing.IsRunning());
}

TEST(AThread, WaitOnAnotherThreadDuringStartWaitsForTheBody) {
  // A thread seen running is waited for, even while Start has not yet
  // returned on the thread that called it.
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> done{false};
    AThread thread([&] {
      AThread::Sleep(2000);
      done = true;
    });
    std::thread starter([&] { thread.Start(); });
    while (!thread.IsRunning() && !done) {
    }
    thread.WaitForThreadToEnd();
    EXPECT_TRUE(done.load()) << round;
    starter.join();
  }
}

TEST(AThreadController, RunsCancelsAndForgetsThreadsByName) {
  AThreadController& controller = AThreadController::Instance();
  EXPECT_EQ(&controller, &AThreadController::Instance());
  std::atomic<int> loops{0};
  controller.CreateThread("Reporter", [&] {
    for (;;) {
      ++loops;
      AThreadController::Instance().Sleep("Reporter", 5000);
    }
  });
  EXPECT_THROW(controller.CreateThread("Reporter", [] {}), AOrvBadParameterException);
  EXPECT_FALSE(controller.IsRunning("Reporter"));
  controller.Start("Reporter");
  EXPECT_TRUE(controller.IsRunning("Reporter"));
  ASSERT_TRUE(Eventually([&] { return loops.load() >= 3; }));
  controller.Cancel("Reporter");
  controller.WaitForThreadToEnd("Reporter");
  EXPECT_FALSE(controller.IsRunning("Reporter"));

  // Once waited for, the name is free again.
  controller.CreateThread("Reporter", [] {});
  controller.Start("Reporter");
  controller.WaitForThreadToEnd("Reporter");

  struct Call {
    const char* label;
    std::function<void()> call;
  };
  const Call unknown[] = {{"Start", [&] { controller.Start("Nobody"); }},
                          {"Cancel", [&] { controller.Cancel("Nobody"); }},
                          {"Sleep", [&] { controller.Sleep("Nobody", 1); }},
                          {"Wait", [&] { controller.WaitForThreadToEnd("Nobody"); }}};
  for (const Call& c : unknown) {
    try {
      c.call();
      ADD_FAILURE() << c.label;
    } catch (const AOrvNotFoundException& e) {
      EXPECT_STREQ(e.what(), "AThreadController - no thread named: Nobody") << c.label;
    }
  }
  EXPECT_FALSE(controller.IsRunning("Nobody"));
}

TEST(AMutex, RecursiveRelocksPlainTimesOutAndALockUnlocksOnThrow) {
  AMutex recursive(true);
  ASSERT_TRUE(recursive.Lock(kOrvWaitForever));
  ASSERT_TRUE(recursive.Lock(static_cast<std::uint32_t>(-1)));
  recursive.Unlock();
  recursive.Unlock();

  AMutex plain(false);
  ASSERT_TRUE(plain.Lock());
  std::atomic<bool> gotIt{true};
  std::atomic<bool> scopedThrew{false};
  AThread other([&] {
    gotIt = plain.Lock(20000);
    try {
      AMutex::ALock lock(plain, 1000);
    } catch (const AOrvException& e) {
      scopedThrew = e.GetCode() == kOrvConditionTimedOut;
    }
  });
  other.Start();
  other.WaitForThreadToEnd();
  EXPECT_FALSE(gotIt);
  EXPECT_TRUE(scopedThrew);
  plain.Unlock();

  try {
    AMutex::ALock lock(plain);
    throw AOrvInternalException("x");
  } catch (const AOrvInternalException&) {
  }
  EXPECT_TRUE(plain.Lock(0));
  plain.Unlock();
}
