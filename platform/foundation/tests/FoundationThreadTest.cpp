// Notifications, locks, detached threads and timers across threads (run
// under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/foundation/Foundation.h"

namespace {

// A fixture object is built for each test, and its reference is bound to the shared default
// centre. The reset in TearDown keeps observers registered by one test from hearing the posts of
// the next.
class NotificationThreadTest : public ::testing::Test {
 protected:
  void TearDown() override { NSNotificationCenter::ResetForTesting(); }
  NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
};

// An observer that records its life and its calls.
class Watcher : public NSObject {
 public:
  // The flag lives outside the object, so a test can still read it after the watcher is gone. It
  // must outlive the watcher, because the destructor writes to it.
  explicit Watcher(std::atomic<bool>* destroyed) : fDestroyed(destroyed) {}
  ~Watcher() override { fDestroyed->store(true); }
  // The destroyed flag is read last, after the hook has had its chance to let go of the watcher.
  // The fields written here are plain, not atomic, so a test reads them only once the posting
  // thread is joined or is its own.
  void Heard(const NSNotification&) {
    thread = std::this_thread::get_id();
    if (inCall) inCall();
    aliveAtEnd = !fDestroyed->load();
  }
  std::function<void()> inCall;
  std::thread::id thread;
  bool aliveAtEnd = false;

 private:
  std::atomic<bool>* fDestroyed;
};

// Two promises force the order: the call begins, the other thread drops its reference, and only
// then does the call check whether its observer still lives. To pass, the centre must own the
// observer during the call but not afterwards.
TEST_F(NotificationThreadTest, ObserverReleasedElsewhereMidPostOutlivesItsCall) {
  std::atomic<bool> destroyed{false};
  auto watcher = std::make_shared<Watcher>(&destroyed);
  Watcher* raw = watcher.get();
  std::promise<void> entered, released;
  std::atomic<bool> aliveThroughout{false};
  raw->inCall = [&] {
    // A promise can be set only once, so this hook allows for exactly one delivery.
    entered.set_value();
    released.get_future().wait();
    aliveThroughout.store(!destroyed.load());
  };
  center.AddObserver(watcher, &Watcher::Heard, "A");
  // Moving the pointer into the closure leaves this thread without a reference, so the reset below
  // really gives up the last one outside the centre. The lambda is mutable because the reset
  // changes its captured copy.
  std::thread other([&, held = std::move(watcher)]() mutable {
    entered.get_future().wait();
    held.reset();  // the last reference outside the centre
    released.set_value();
  });
  center.PostNotificationName("A", nullptr);
  other.join();
  EXPECT_TRUE(aliveThroughout.load());
  EXPECT_TRUE(destroyed.load());  // once its call ended
}

TEST_F(NotificationThreadTest, ObserversAreCalledOnThePostingThread) {
  std::atomic<bool> destroyed{false};
  auto watcher = std::make_shared<Watcher>(&destroyed);
  center.AddObserver(watcher, &Watcher::Heard, "A");
  std::thread::id poster;
  // Joining at once orders the writes to the plain variables poster and watcher->thread before the
  // comparisons below.
  std::thread([&] {
    poster = std::this_thread::get_id();
    center.PostNotificationName("A", nullptr);
  }).join();
  EXPECT_EQ(watcher->thread, poster);
  EXPECT_TRUE(watcher->aliveAtEnd);
}

// An observer that only counts its calls (from any thread).
class Counter : public NSObject {
 public:
  explicit Counter(std::atomic<int>* calls) : fCalls(calls) {}
  void Heard(const NSNotification&) { ++*fCalls; }

 private:
  std::atomic<int>* fCalls;
};

// Eight threads of 200 rounds make 1600 posts. Each observer is registered before its own thread
// posts, so it hears at least that post; it may also hear posts from other threads, hence a lower
// bound and not an exact count.
TEST_F(NotificationThreadTest, PostsAddsAndRemovalsFromManyThreads) {
  constexpr int kThreads = 8;
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        auto c = std::make_shared<Counter>(&calls);
        center.AddObserver(c, &Counter::Heard, "many");
        center.PostNotificationName("many", nullptr);
        // Odd rounds remove the observer explicitly. Even rounds let it die at the end of the
        // round while still registered, so both ways of leaving run against concurrent posts.
        if (round % 2) center.RemoveObserver(c.get());
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_GE(calls.load(), kThreads * 200);  // each heard at least its own post
}

// The locks are taken on a second thread because a recursive lock would let its own holder in
// again. The promise held ensures that both are taken before this thread tries them, and done
// keeps them taken until it has finished trying.
TEST(LockThreadTest, LocksHeldByAnotherThread) {
  NSLock lock;
  NSRecursiveLock recursive;
  std::promise<void> held, done;
  std::thread holder([&] {
    lock.Lock();
    recursive.Lock();
    recursive.Lock();
    held.set_value();
    done.get_future().wait();
    recursive.Unlock();
    recursive.Unlock();
    lock.Unlock();
  });
  held.get_future().wait();
  EXPECT_FALSE(lock.TryLock());
  // A deadline one second in the past makes the call give up without waiting.
  EXPECT_FALSE(lock.LockBeforeDate(NSDate::DateWithTimeIntervalSinceNow(-1)));
  EXPECT_FALSE(recursive.TryLock());
  // This must come before the join, since the holder waits for it before it unlocks.
  done.set_value();
  holder.join();
  EXPECT_TRUE(lock.LockBeforeDate(NSDate::DistantFuture()));
  lock.Unlock();
  // This succeeds only if both nested acquisitions of the holder were undone. The second try then
  // shows that the same thread may enter again.
  EXPECT_TRUE(recursive.TryLock());
  EXPECT_TRUE(recursive.TryLock());
  recursive.Unlock();
  recursive.Unlock();
}

// The condition says whose turn it is: 0 for this thread, 1 for the consumer. Each side waits for
// its own value and unlocks with the other's, so the two alternate for 100 rounds and the
// condition ends at 0. The vector needs no other guard, as the consumer appends under the lock and
// this thread reads after the join.
TEST(LockThreadTest, ConditionLockHandsOverByCondition) {
  NSConditionLock lock(0);
  std::vector<int> order;
  std::thread consumer([&] {
    for (int i = 0; i < 100; ++i) {
      lock.LockWhenCondition(1);
      order.push_back(i);
      lock.UnlockWithCondition(0);
    }
  });
  for (int i = 0; i < 100; ++i) {
    lock.LockWhenCondition(0);
    EXPECT_FALSE(lock.TryLockWhenCondition(0));  // held by us
    lock.UnlockWithCondition(1);
  }
  consumer.join();
  EXPECT_EQ(order.size(), 100u);
  EXPECT_EQ(lock.Condition(), 0);
  // Nothing sets condition 5, so the wait can end only by its deadline, which has already come.
  EXPECT_FALSE(lock.LockWhenConditionBeforeDate(5, NSDate::Now()));
  EXPECT_TRUE(lock.TryLockWhenCondition(0));
  lock.Unlock();
}

// Each of the 16 closures holds its own copy of the pointer. Once this thread drops its copy, the
// weak pointer expires only when all the closures are destroyed, not merely run. The wait also
// keeps ran alive for the threads that count in it by reference.
TEST(NSThreadTest, DetachedThreadsOwnWhatTheyRun) {
  std::atomic<int> ran{0};
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> seen = held;
  for (int i = 0; i < 16; ++i) {
    NSThread::Detach([&ran, held] {
      ++ran;
      EXPECT_FALSE(NSThread::IsMainThread());
    });
  }
  held.reset();
  NSThread::WaitForDetachedThreads();
  EXPECT_EQ(ran.load(), 16);
  EXPECT_TRUE(seen.expired());
}

// Four threads add 100 timers each, so the loop's thread must see 400 firings.
TEST(NSRunLoopThreadTest, TimersAddedFromOtherThreadsFireOnTheLoopsThread) {
  std::promise<std::shared_ptr<NSRunLoop>> ready;
  std::atomic<int> fired{0};
  std::thread::id loopThread;
  std::atomic<bool> wrongThread{false};
  std::thread runner([&] {
    loopThread = std::this_thread::get_id();
    std::shared_ptr<NSRunLoop> loop = NSRunLoop::CurrentRunLoop();
    std::shared_ptr<NSPort> port = NSPort::Port();
    // A run loop mode with nothing to watch returns at once. The port keeps the loop waiting
    // before the first timer arrives and between timers.
    loop->AddPort(*port, NSDefaultRunLoopMode);
    // Setting the promise after loopThread is written makes that plain variable visible to the
    // adders, which start only after the future is read.
    ready.set_value(loop);
    while (fired.load() < 400) loop->RunMode(NSDefaultRunLoopMode, NSDate::DistantFuture());
    port->Invalidate();
  });
  std::shared_ptr<NSRunLoop> loop = ready.get_future().get();
  std::vector<std::thread> adders;
  for (int t = 0; t < 4; ++t) {
    adders.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        auto timer = NSTimer::TimerWithTimeInterval(0, [&](NSTimer&) {
          if (std::this_thread::get_id() != loopThread) wrongThread.store(true);
          // The atomic increment gives 400 to one callback alone. It runs on the loop's thread, so
          // the current loop is the one to stop; without the stop, RunMode could wait on its
          // distant deadline after the last timer.
          if (++fired == 400) CFRunLoopStop(CFRunLoopGetCurrent());
        });
        loop->AddTimer(*timer, NSRunLoopCommonModes);
      }
    });
  }
  for (std::thread& a : adders) a.join();
  runner.join();
  EXPECT_EQ(fired.load(), 400);
  EXPECT_FALSE(wrongThread.load());
}

}  // namespace
