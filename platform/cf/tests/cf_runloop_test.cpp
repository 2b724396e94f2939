// The run loop: modes, timers, version-0 and descriptor sources, stopping
// and waking.  Each case runs its loop on a thread of its own, so no case
// leaves anything in another's loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/cf/tests/cf_runloop_util.h"
#include "tests/support/scan/FakeClock.h"

namespace orv::cf::test {
namespace {

const CFStringRef kModeA = CFSTR("ModeA");
const CFStringRef kModeB = CFSTR("ModeB");

// A mode without sources or timers has nothing to wait for, so the run ends without sleeping and
// the fake clock stays at 0. The common modes are a name for a set of modes, not one that can be
// run, and give the same result.
TEST(CFRunLoopTest, EmptyModeFinishesAtOnce) {
  OnOwnThread([] {
    orv_test::FakeClock clock;
    EXPECT_EQ(CFRunLoopRunInMode(kModeA, 10, false), kCFRunLoopRunFinished);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopCommonModes, 10, false), kCFRunLoopRunFinished);
    EXPECT_EQ(clock.Sleeps(), 0);
    EXPECT_EQ(clock.MonotonicMicroseconds(), 0);
  });
}

TEST(CFRunLoopTest, TimerOfOneModeIsSilentWhileAnotherRuns) {
  OnOwnThread([] {
    orv_test::FakeClock clock;
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    int fired = 0;
    Callback count = [&] { ++fired; };
    Ref<CFRunLoopTimerRef> timer = MakeTimer(ClockNow(), &count);
    CFRunLoopAddTimer(rl, timer.get(), kModeA);
    // Keeps mode B from being empty. Without it the run would finish at once and show nothing
    // about the timer of mode A.
    Ref<CFRunLoopSourceRef> idle = MakeSource();
    CFRunLoopAddSource(rl, idle.get(), kModeB);
    EXPECT_EQ(CFRunLoopRunInMode(kModeB, 1.0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(fired, 0);
    // The timer has been due all along and fires now. It does not repeat, so mode A is then empty
    // and the run finishes before its limit.
    EXPECT_EQ(CFRunLoopRunInMode(kModeA, 1.0, false), kCFRunLoopRunFinished);
    EXPECT_EQ(fired, 1);
    CFRunLoopSourceInvalidate(idle.get());
  });
}

// An idle source (the stub port of the layers above) keeps the loop waiting
// for its whole time limit, on the system clock and on a fake one.
TEST(CFRunLoopTest, IdleSourceWaitsForTheTimeLimit) {
  for (bool fake : {true, false}) {
    SCOPED_TRACE(fake ? "fake clock" : "system clock");
    OnOwnThread([fake] {
      // Made only in the fake round, and before CurrentClock is asked, so that the reference below
      // is to the clock in force.
      std::optional<orv_test::FakeClock> clock;
      if (fake) clock.emplace();
      orv::carbon::Clock& now = orv::carbon::CurrentClock();
      Ref<CFRunLoopSourceRef> idle = MakeSource();
      CFRunLoopAddSource(CFRunLoopGetCurrent(), idle.get(), kCFRunLoopDefaultMode);
      const std::int64_t start = now.MonotonicMicroseconds();
      EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.2, true), kCFRunLoopRunTimedOut);
      // 0.2 seconds are 200,000 microseconds. A system clock may wake the loop later than that,
      // but never earlier.
      EXPECT_GE(now.MonotonicMicroseconds() - start, 200000);
      CFRunLoopSourceInvalidate(idle.get());
    });
  }
}

TEST(CFRunLoopTest, TimerAddedFromAnotherThreadFiresInThatRun) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    Ref<CFRunLoopSourceRef> idle = MakeSource();
    CFRunLoopAddSource(rl, idle.get(), kCFRunLoopDefaultMode);
    bool fired = false;
    Callback stop = [&] {
      fired = true;
      CFRunLoopStop(CFRunLoopGetCurrent());
    };
    Ref<CFRunLoopTimerRef> timer = MakeTimer(ClockNow(), &stop);
    std::thread worker([&] {
      // Waits for the loop to be asleep, so that adding the timer has to wake it. If it did not,
      // the run would sleep on towards its 60 seconds and time out instead of being stopped.
      WaitUntilSleeping(rl);
      CFRunLoopAddTimer(rl, timer.get(), kCFRunLoopDefaultMode);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, false), kCFRunLoopRunStopped);
    worker.join();
    EXPECT_TRUE(fired);
    CFRunLoopSourceInvalidate(idle.get());
  });
}

TEST(CFRunLoopTest, TimersFireInDateOrderThenInTheOrderAdded) {
  OnOwnThread([] {
    orv_test::FakeClock clock;
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    std::vector<int> order;
    std::vector<Callback> callbacks;
    // Timers keep pointers to these elements. Room for all 3 + 1000 is taken first, since a
    // growing vector would move them and leave the pointers dangling.
    callbacks.reserve(1003);
    const CFAbsoluteTime now = ClockNow();
    std::vector<Ref<CFRunLoopTimerRef>> timers;
    // Three dates added out of order, then a thousand timers of one date.
    for (int i = 0; i < 3; ++i) {
      callbacks.emplace_back([&order, i] { order.push_back(1000 + i); });
      // Index 0 is due at now + 3, index 1 at now + 1 and index 2 at now + 2, so they must fire as
      // 1001, 1002, 1000.
      timers.push_back(MakeTimer(now + (i == 0 ? 3 : i), &callbacks.back()));
    }
    for (int i = 0; i < 1000; ++i) {
      callbacks.emplace_back([&order, i] { order.push_back(i); });
      timers.push_back(MakeTimer(now, &callbacks.back()));
    }
    // The three later timers go in first, so order of adding alone would put them in front. Among
    // the thousand of one date it is the order of adding that decides.
    for (auto& t : timers) CFRunLoopAddTimer(rl, t.get(), kCFRunLoopDefaultMode);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, false), kCFRunLoopRunFinished);
    std::vector<int> expected;
    for (int i = 0; i < 1000; ++i) expected.push_back(i);
    for (int i : {1001, 1002, 1000}) expected.push_back(i);
    EXPECT_EQ(order, expected);
  });
}

TEST(CFRunLoopTest, TimerInTwoModesFiresOnce) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    int fired = 0;
    Callback count = [&] { ++fired; };
    // Due a second ago, so a run with a limit of 0 fires it in its single pass.
    Ref<CFRunLoopTimerRef> timer = MakeTimer(ClockNow() - 1, &count);
    CFRunLoopAddTimer(rl, timer.get(), kModeA);
    CFRunLoopAddTimer(rl, timer.get(), kModeB);
    EXPECT_EQ(CFRunLoopRunInMode(kModeA, 0, false), kCFRunLoopRunFinished);
    // Firing in mode A invalidated the timer, and that takes it out of mode B too. This run finds
    // an empty mode and finishes.
    EXPECT_EQ(CFRunLoopRunInMode(kModeB, 0, false), kCFRunLoopRunFinished);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(CFRunLoopTimerIsValid(timer.get()));
    EXPECT_FALSE(CFRunLoopContainsTimer(rl, timer.get(), kModeB));
  });
}

TEST(CFRunLoopTest, CommonModesServeTheDefaultModeAndThoseAddedLater) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    int fired = 0;
    Callback count = [&] { ++fired; };
    Ref<CFRunLoopTimerRef> first = MakeTimer(ClockNow() - 1, &count);
    Ref<CFRunLoopTimerRef> second = MakeTimer(ClockNow() - 1, &count);
    CFRunLoopAddTimer(rl, first.get(), kCFRunLoopCommonModes);
    CFRunLoopAddTimer(rl, second.get(), kCFRunLoopCommonModes);
    EXPECT_TRUE(CFRunLoopContainsTimer(rl, first.get(), kCFRunLoopDefaultMode));
    // Mode A is not yet a common mode, so neither timer is in it and nothing fires.
    EXPECT_EQ(CFRunLoopRunInMode(kModeA, 0, false), kCFRunLoopRunFinished);
    // A mode that becomes common receives what was added to the common modes earlier, here both
    // timers.
    CFRunLoopAddCommonMode(rl, kModeA);
    // Takes the second timer out of every common mode, mode A included, so the next run fires the
    // first alone. Removing is not invalidating: the timer stays valid, as checked at the end.
    CFRunLoopRemoveTimer(rl, second.get(), kCFRunLoopCommonModes);
    EXPECT_EQ(CFRunLoopRunInMode(kModeA, 0, false), kCFRunLoopRunFinished);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(CFRunLoopContainsTimer(rl, first.get(), kCFRunLoopDefaultMode));
    EXPECT_TRUE(CFRunLoopTimerIsValid(second.get()));
  });
}

TEST(CFRunLoopTest, RepeatingTimerFiresAtEachInterval) {
  OnOwnThread([] {
    orv_test::FakeClock clock;
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    std::vector<std::int64_t> at;
    // Declared ahead of the callback, which captures it by reference and invalidates it; it is
    // filled in below, before the loop runs.
    Ref<CFRunLoopTimerRef> timer;
    Callback record = [&] {
      at.push_back(clock.MonotonicMicroseconds());
      // The third firing ends the timer. That empties the mode, so the run finishes instead of
      // using up its 10 seconds.
      if (at.size() == 3) CFRunLoopTimerInvalidate(timer.get());
    };
    timer = MakeTimer(ClockNow() + 0.1, &record, 0.1);
    EXPECT_TRUE(CFRunLoopTimerDoesRepeat(timer.get()));
    CFRunLoopAddTimer(rl, timer.get(), kCFRunLoopDefaultMode);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, false), kCFRunLoopRunFinished);
    // The first firing is 0.1 seconds after the start and the others follow at the interval of
    // 0.1, with no drift between them on the fake clock.
    EXPECT_EQ(at, (std::vector<std::int64_t>{100000, 200000, 300000}));
  });
}

TEST(CFRunLoopTest, StopFromAnotherThread) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    Ref<CFRunLoopSourceRef> idle = MakeSource();
    CFRunLoopAddSource(rl, idle.get(), kCFRunLoopDefaultMode);
    std::thread worker([rl] {
      // Stopping a loop known to be asleep shows that the stop also wakes it.
      WaitUntilSleeping(rl);
      CFRunLoopStop(rl);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, false), kCFRunLoopRunStopped);
    worker.join();
    // A stop that comes while the loop is not running ends its next run.
    CFRunLoopStop(rl);
    // The pending stop is what ends this run: the idle source would otherwise hold it for 60
    // seconds.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, false), kCFRunLoopRunStopped);
    CFRunLoopSourceInvalidate(idle.get());
  });
}

// Owns both ends of a pipe: fds[0] is read from, fds[1] written to. The descriptors that Watch
// makes leave the closing to this struct.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Write() const { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  int fds[2];
};

// The info pointer is the vector given to Watch; each call adds the event types it was told of.
void RecordTypes(CFFileDescriptorRef, CFOptionFlags types, void* info) {
  static_cast<std::vector<CFOptionFlags>*>(info)->push_back(types);
}

// The false argument keeps the descriptor open on invalidation, since Pipe closes it. The vector
// is used by pointer and must outlive the calls.
Ref<CFFileDescriptorRef> Watch(int fd, std::vector<CFOptionFlags>* seen) {
  CFFileDescriptorContext context{0, seen, nullptr, nullptr, nullptr};
  return Ref<CFFileDescriptorRef>(
      CFFileDescriptorCreate(nullptr, fd, false, RecordTypes, &context));
}

TEST(CFRunLoopTest, ReadableDescriptorFiresOncePerEnabling) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    Pipe pipe;
    std::vector<CFOptionFlags> seen;
    Ref<CFFileDescriptorRef> f = Watch(pipe.fds[0], &seen);
    Ref<CFRunLoopSourceRef> source(CFFileDescriptorCreateRunLoopSource(nullptr, f.get(), 0));
    CFRunLoopAddSource(rl, source.get(), kCFRunLoopDefaultMode);
    // A new descriptor object has its call-backs off; without this line the byte would go
    // unnoticed.
    CFFileDescriptorEnableCallBacks(f.get(), kCFFileDescriptorReadCallBack);
    // Written from another thread while the loop sleeps.
    std::thread writer([&] {
      WaitUntilSleeping(rl);
      pipe.Write();
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, true), kCFRunLoopRunHandledSource);
    writer.join();
    EXPECT_EQ(seen, std::vector<CFOptionFlags>{kCFFileDescriptorReadCallBack});
    // Still readable, but the call-back is off until enabled again.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunTimedOut);
    // The byte was never read, so enabling again fires at once. Writing is enabled too, but this
    // is the read end of a pipe and only reading is reported.
    CFFileDescriptorEnableCallBacks(f.get(),
                                    kCFFileDescriptorReadCallBack | kCFFileDescriptorWriteCallBack);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back(), CFOptionFlags(kCFFileDescriptorReadCallBack));
    // Invalidating the descriptor object invalidates its source as well. That leaves the mode
    // empty, so the last run finishes where the earlier one timed out.
    CFFileDescriptorInvalidate(f.get());
    EXPECT_FALSE(CFRunLoopSourceIsValid(source.get()));
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunFinished);
  });
}

TEST(CFRunLoopTest, InvalidatedTimerNeverFires) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    std::vector<std::string> fired;
    Ref<CFRunLoopTimerRef> second;
    // Both timers are already due when this runs, so the loop must look again at the second one's
    // validity before firing it.
    Callback first = [&] {
      fired.push_back("first");
      CFRunLoopTimerInvalidate(second.get());
    };
    Callback other = [&] { fired.push_back("second"); };
    Callback never = [&] { fired.push_back("before the run"); };
    const CFAbsoluteTime due = ClockNow() - 1;
    Ref<CFRunLoopTimerRef> one = MakeTimer(due, &first);
    second = MakeTimer(due, &other);
    Ref<CFRunLoopTimerRef> before = MakeTimer(due, &never);
    Ref<CFRunLoopTimerRef> unadded = MakeTimer(due, &never);
    CFRunLoopTimerInvalidate(unadded.get());
    // All four share one date, so they fire in this order and the first gets to invalidate the
    // second. The one that is already invalid is not taken in at all.
    for (CFRunLoopTimerRef t : {one.get(), second.get(), before.get(), unadded.get()}) {
      CFRunLoopAddTimer(rl, t, kCFRunLoopDefaultMode);
    }
    EXPECT_FALSE(CFRunLoopContainsTimer(rl, unadded.get(), kCFRunLoopDefaultMode));
    CFRunLoopTimerInvalidate(before.get());
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunFinished);
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
  });
}

// The info of a timer goes when the timer is invalidated, not later.
TEST(CFRunLoopTest, TimerInfoIsReleasedOnInvalidation) {
  struct Counts {
    int retains = 0;
    int releases = 0;
  } counts;
  // Creating the timer retains the info once and invalidating it releases it once, though the Ref
  // still holds the timer. The struct on the stack only counts the calls.
  CFRunLoopTimerContext context{
      0, &counts,
      [](const void* info) {
        ++static_cast<Counts*>(const_cast<void*>(info))->retains;
        return info;
      },
      [](const void* info) { ++static_cast<Counts*>(const_cast<void*>(info))->releases; }, nullptr};
  // Due in 100 seconds and added to no loop, so it never fires and the null call-out is never
  // used.
  Ref<CFRunLoopTimerRef> timer(
      CFRunLoopTimerCreate(nullptr, ClockNow() + 100, 0, 0, 0, nullptr, &context));
  EXPECT_EQ(counts.retains, 1);
  CFRunLoopTimerInvalidate(timer.get());
  EXPECT_EQ(counts.releases, 1);
  CFRunLoopTimerContext after{};
  CFRunLoopTimerGetContext(timer.get(), &after);
  EXPECT_EQ(after.info, nullptr);
}

TEST(CFRunLoopTest, NestedRunDoesNotFireTheTimerThatRunsIt) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    std::vector<std::string> fired;
    Callback inner = [&] { fired.push_back("inner"); };
    Ref<CFRunLoopTimerRef> later;
    Callback outer = [&] {
      fired.push_back("outer");
      CFRunLoopAddTimer(rl, later.get(), kCFRunLoopDefaultMode);
      Ref<CFStringRef> mode(CFRunLoopCopyCurrentMode(rl));
      EXPECT_EQ(Utf8(mode.get()), "kCFRunLoopDefaultMode");
      // The outer timer is still in the mode while its own callback runs, so the mode is not empty
      // and the nested run times out instead of finishing. It fires the inner timer, but not the
      // outer one a second time.
      EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    };
    later = MakeTimer(ClockNow() - 1, &inner);
    Ref<CFRunLoopTimerRef> first = MakeTimer(ClockNow() - 1, &outer);
    CFRunLoopAddTimer(rl, first.get(), kCFRunLoopDefaultMode);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunFinished);
    EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner"}));
    // No mode is current once the run has returned.
    EXPECT_EQ(CFRunLoopCopyCurrentMode(rl), nullptr);
  });
}

TEST(CFRunLoopTest, SourcesPerformInOrderAndMaySeeOthersRemoved) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    std::vector<std::string> performed;
    Ref<CFRunLoopSourceRef> victim;
    Ref<CFRunLoopSourceRef> self;
    Callback remover = [&] {
      performed.push_back("remover");
      CFRunLoopSourceInvalidate(victim.get());
      // The test's reference goes while the source is still signalled in this pass, so the loop
      // must hold its own until it has passed over the source.
      victim.reset();  // the loop's own reference is all that is left
    };
    Callback victimPerform = [&] { performed.push_back("victim"); };
    // Removes its own source and drops the test's reference from inside the perform call. The loop
    // has to keep the source alive until the callback returns.
    Callback selfRemoving = [&] {
      performed.push_back("self");
      CFRunLoopRemoveSource(rl, self.get(), kCFRunLoopDefaultMode);
      self.reset();
    };
    // The second argument sets the order, lowest first: self at 0, remover at 1, victim at 2. They
    // are added below in another order, so the result cannot come from the order of adding.
    Ref<CFRunLoopSourceRef> first = MakeSource(&remover, 1);
    victim = MakeSource(&victimPerform, 2);
    self = MakeSource(&selfRemoving, 0);
    for (CFRunLoopSourceRef s : {victim.get(), first.get(), self.get()}) {
      CFRunLoopAddSource(rl, s, kCFRunLoopDefaultMode);
      CFRunLoopSourceSignal(s);
    }
    // Returning after a handled source still lets the pass complete: self and remover both perform
    // in this one run. The victim was signalled too, but is invalid by the time its turn comes.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(performed, (std::vector<std::string>{"self", "remover"}));
    CFRunLoopSourceInvalidate(first.get());
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunFinished);
  });
}

TEST(CFRunLoopTest, DescriptorSourceRemovedWhileTheLoopSleepsOnIt) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    Ref<CFRunLoopSourceRef> idle = MakeSource();
    CFRunLoopAddSource(rl, idle.get(), kCFRunLoopDefaultMode);
    Pipe pipe;
    std::vector<CFOptionFlags> seen;
    Ref<CFFileDescriptorRef> f = Watch(pipe.fds[0], &seen);
    Ref<CFRunLoopSourceRef> source(CFFileDescriptorCreateRunLoopSource(nullptr, f.get(), 0));
    CFRunLoopAddSource(rl, source.get(), kCFRunLoopDefaultMode);
    CFFileDescriptorEnableCallBacks(f.get(), kCFFileDescriptorReadCallBack);
    Callback stop = [] { CFRunLoopStop(CFRunLoopGetCurrent()); };
    Ref<CFRunLoopTimerRef> stopper = MakeTimer(ClockNow(), &stop);
    // The source goes, with the test's reference, while the loop sleeps on its descriptor, and
    // only then does the pipe become readable. The second wait shows the loop back asleep before
    // the stopper is added to end the run.
    std::thread worker([&] {
      WaitUntilSleeping(rl);
      CFRunLoopRemoveSource(rl, source.get(), kCFRunLoopDefaultMode);
      source.reset();
      pipe.Write();
      WaitUntilSleeping(rl);
      CFRunLoopAddTimer(rl, stopper.get(), kCFRunLoopDefaultMode);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, false), kCFRunLoopRunStopped);
    worker.join();
    // The call-back was enabled and a byte was written, yet nothing is recorded, since the source
    // had left the loop by then.
    EXPECT_TRUE(seen.empty());
    CFRunLoopSourceInvalidate(idle.get());
  });
}

TEST(CFRunLoopTest, SourceScheduleAndCancelAreCalledPerMode) {
  struct Calls {
    std::vector<std::string> log;
    int releases = 0;
  } calls;
  CFRunLoopSourceContext context{};
  context.info = &calls;
  context.release = [](const void* info) {
    ++static_cast<Calls*>(const_cast<void*>(info))->releases;
  };
  context.schedule = [](void* info, CFRunLoopRef, CFRunLoopMode mode) {
    static_cast<Calls*>(info)->log.push_back("schedule " + Utf8(mode));
  };
  context.cancel = [](void* info, CFRunLoopRef, CFRunLoopMode mode) {
    static_cast<Calls*>(info)->log.push_back("cancel " + Utf8(mode));
  };
  OnOwnThread([&] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    Ref<CFRunLoopSourceRef> s(CFRunLoopSourceCreate(nullptr, 0, &context));
    CFRunLoopAddSource(rl, s.get(), kModeA);
    // Adding to a mode that already has the source changes nothing: the log shows one schedule for
    // ModeA, not two.
    CFRunLoopAddSource(rl, s.get(), kModeA);
    CFRunLoopAddSource(rl, s.get(), kModeB);
    CFRunLoopRemoveSource(rl, s.get(), kModeA);
    // The source is still in mode B, so invalidating it must cancel it there. Mode A was cancelled
    // by the removal and is not cancelled again.
    CFRunLoopSourceInvalidate(s.get());
    EXPECT_FALSE(CFRunLoopContainsSource(rl, s.get(), kModeB));
  });
  EXPECT_EQ(calls.log, (std::vector<std::string>{"schedule ModeA", "schedule ModeB", "cancel ModeA",
                                                 "cancel ModeB"}));
  // The context has no retain function, but its release is still called, once, however many modes
  // held the source.
  EXPECT_EQ(calls.releases, 1);
}

TEST(CFRunLoopTest, MainLoopIsTheMainThreadsFromAnyThread) {
  CFRunLoopRef main = CFRunLoopGetCurrent();  // the tests run on the main thread
  CFRunLoopRef seen = nullptr;
  CFRunLoopRef own = nullptr;
  // On a thread of its own, the current loop must be a new one while the main loop is still that
  // of the main thread. The pointers are compared after the thread's work is done.
  OnOwnThread([&] {
    seen = CFRunLoopGetMain();
    own = CFRunLoopGetCurrent();
  });
  EXPECT_EQ(seen, main);
  EXPECT_EQ(CFRunLoopGetMain(), main);
  EXPECT_NE(own, main);
}

}  // namespace
}  // namespace orv::cf::test
