// The wait descriptor and the next timer date through which another event
// loop serves a run loop: what makes the descriptor readable, what clears it.
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/tests/cf_runloop_wait_util.h"
#include "tests/support/scan/FakeClock.h"

namespace orv::cf::test {
namespace {

// What one case has at hand: the mode watched, another mode, a source and a
// pipe's descriptor source in each, and a timer it may add.
struct Fixture {
  Ref<CFStringRef> mode = FreshMode("watched");
  Ref<CFStringRef> other = FreshMode("other");
  CFRunLoopRef loop = CFRunLoopGetCurrent();
  Callback noop = [] {};
  int called = 0;
  Callback count = [this] { ++called; };
  // Members are built in the order they are declared, so noop already exists when its address is
  // taken here and for the timer, and it outlives both of them. Moving it below them would break
  // that.
  Ref<CFRunLoopSourceRef> source = MakeSource(&noop);
  // Dated 1000 seconds ahead, so adding it or changing its date alters what the mode waits for
  // while a run of zero seconds has nothing to fire.
  Ref<CFRunLoopTimerRef> timer = MakeTimer(ClockNow() + 1000, &noop);
  int pipeFds[2] = {-1, -1};
  Ref<CFFileDescriptorRef> descriptor;
  Ref<CFRunLoopSourceRef> descriptorSource;
  int fired = 0;

  Fixture() {
    EXPECT_EQ(::pipe(pipeFds), 0);
    // The callout gets this fixture's address, and count captures it as well, so a fixture has to
    // stay where it was built; a copy's callouts would still count in the original.
    CFFileDescriptorContext context{0, this, nullptr, nullptr, nullptr};
    // The third argument, true, hands the pipe's read end to the descriptor object, which closes
    // it when invalidated. Call-backs start out disabled, so a test has to enable them before a
    // ready pipe is reported.
    descriptor.reset(CFFileDescriptorCreate(
        nullptr, pipeFds[0], true,
        [](CFFileDescriptorRef, CFOptionFlags, void* info) {
          // The byte is left in the pipe and the call-back is not enabled again, so the pipe stays
          // ready after the callout while CF has the call-back turned off.
          ++static_cast<Fixture*>(info)->fired;
        },
        &context));
    descriptorSource.reset(CFFileDescriptorCreateRunLoopSource(nullptr, descriptor.get(), 0));
  }
  // The loop belongs to the thread and outlives the fixture, so whatever may have been added to it
  // is invalidated here, before the callbacks it points to go. The pipe's read end is closed by
  // the descriptor's invalidation; the write end is left to close by hand.
  ~Fixture() {
    CFRunLoopSourceInvalidate(source.get());
    CFRunLoopTimerInvalidate(timer.get());
    CFFileDescriptorInvalidate(descriptor.get());
    ::close(pipeFds[1]);
  }
  void MakeReady() { EXPECT_EQ(::write(pipeFds[1], "x", 1), 1); }
  // Zero seconds makes one pass that serves what is ready and returns without sleeping.
  CFRunLoopRunResult Run() { return CFRunLoopRunInMode(mode.get(), 0, false); }
};

// One row of the table: before sets the mode up, the wait descriptor is fetched, then change is
// applied. Readability is checked straight after the change and again after one run.
struct WaitCase {
  const char* name;
  // Before the descriptor is handed out.
  std::function<void(Fixture&)> before;
  // The change, after it is handed out.
  std::function<void(Fixture&)> change;
  bool readable;          // after the change
  bool readableAfterRun;  // after one run of the mode
};

// The rows are built before the tests start, but their lambdas touch the run loop only when
// called, each time with a new fixture.
const WaitCase kCases[] = {
    {"idle", [](Fixture& f) { CFRunLoopAddSource(f.loop, f.source.get(), f.mode.get()); },
     [](Fixture&) {}, false, false},
    {"signal", [](Fixture& f) { CFRunLoopAddSource(f.loop, f.source.get(), f.mode.get()); },
     [](Fixture& f) { CFRunLoopSourceSignal(f.source.get()); }, true, false},
    {"wake-up", [](Fixture& f) { CFRunLoopAddSource(f.loop, f.source.get(), f.mode.get()); },
     [](Fixture& f) { CFRunLoopWakeUp(f.loop); }, true, false},
    {"wake-up of an empty mode", [](Fixture&) {}, [](Fixture& f) { CFRunLoopWakeUp(f.loop); }, true,
     false},
    {"timer added", [](Fixture&) {},
     [](Fixture& f) { CFRunLoopAddTimer(f.loop, f.timer.get(), f.mode.get()); }, true, false},
    {"timer re-dated", [](Fixture& f) { CFRunLoopAddTimer(f.loop, f.timer.get(), f.mode.get()); },
     [](Fixture& f) { CFRunLoopTimerSetNextFireDate(f.timer.get(), ClockNow() + 2000); }, true,
     false},
    {"timer removed", [](Fixture& f) { CFRunLoopAddTimer(f.loop, f.timer.get(), f.mode.get()); },
     [](Fixture& f) { CFRunLoopRemoveTimer(f.loop, f.timer.get(), f.mode.get()); }, true, false},
    {"timer invalidated",
     [](Fixture& f) { CFRunLoopAddTimer(f.loop, f.timer.get(), f.mode.get()); },
     [](Fixture& f) { CFRunLoopTimerInvalidate(f.timer.get()); }, true, false},
    {"source added", [](Fixture&) {},
     [](Fixture& f) { CFRunLoopAddSource(f.loop, f.source.get(), f.mode.get()); }, true, false},
    {"ready descriptor enabled",
     [](Fixture& f) {
       // The source joins the mode with its call-backs still off, so the byte written next does
       // not make the wait descriptor readable by itself.
       CFRunLoopAddSource(f.loop, f.descriptorSource.get(), f.mode.get());
       f.MakeReady();
     },
     [](Fixture& f) {
       CFFileDescriptorEnableCallBacks(f.descriptor.get(), kCFFileDescriptorReadCallBack);
     },
     true, false},
    {"ready descriptor enabled before it was handed out",
     [](Fixture& f) {
       CFRunLoopAddSource(f.loop, f.descriptorSource.get(), f.mode.get());
       f.MakeReady();
       CFFileDescriptorEnableCallBacks(f.descriptor.get(), kCFFileDescriptorReadCallBack);
     },
     [](Fixture&) {}, true, false},
    {"ready descriptor enabled, then disabled",
     [](Fixture& f) {
       CFRunLoopAddSource(f.loop, f.descriptorSource.get(), f.mode.get());
       f.MakeReady();
     },
     [](Fixture& f) {
       CFFileDescriptorEnableCallBacks(f.descriptor.get(), kCFFileDescriptorReadCallBack);
       // Disabling does not take the earlier change back: the row still expects a readable
       // descriptor, and the run is what clears it.
       CFFileDescriptorDisableCallBacks(f.descriptor.get(), kCFFileDescriptorReadCallBack);
     },
     true, false},
    {"another mode's ready descriptor enabled",
     [](Fixture& f) {
       // This source keeps the watched mode from being empty, while the descriptor that becomes
       // ready belongs to the other mode alone.
       CFRunLoopAddSource(f.loop, f.source.get(), f.mode.get());
       CFRunLoopAddSource(f.loop, f.descriptorSource.get(), f.other.get());
       f.MakeReady();
     },
     [](Fixture& f) {
       CFFileDescriptorEnableCallBacks(f.descriptor.get(), kCFFileDescriptorReadCallBack);
     },
     false, false},
    {"another mode's timer added",
     [](Fixture& f) { CFRunLoopAddSource(f.loop, f.source.get(), f.mode.get()); },
     [](Fixture& f) { CFRunLoopAddTimer(f.loop, f.timer.get(), f.other.get()); }, false, false},
    {"another mode's source signalled",
     [](Fixture& f) {
       CFRunLoopAddSource(f.loop, f.source.get(), f.other.get());
       // The far-off timer gives the watched mode something to wait for, so the row differs from
       // an empty mode.
       CFRunLoopAddTimer(f.loop, f.timer.get(), f.mode.get());
     },
     [](Fixture& f) { CFRunLoopSourceSignal(f.source.get()); }, false, false},
};

TEST(CFRunLoopWaitTest, WhatMakesTheDescriptorReadableAndWhatClearsIt) {
  for (const WaitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.before(f);
    const int fd = RunLoopWaitDescriptor(f.loop, f.mode.get());
    // A negative value means no descriptor, as the common modes get in the last test. A failure
    // here leaves the whole test, so the remaining rows are not tried.
    ASSERT_GE(fd, 0);
    // Changes made before it was handed out are not heard.
    if (std::string(c.name) != "ready descriptor enabled before it was handed out") {
      // The exempted row has a ready pipe with its call-back on before the descriptor is fetched,
      // so it may be readable already. The row is picked by its name, so renaming it in the table
      // means changing the string above too.
      EXPECT_FALSE(Readable(fd));
    }
    c.change(f);
    EXPECT_EQ(Readable(fd), c.readable);
    f.Run();
    EXPECT_EQ(Readable(fd), c.readableAfterRun);
    // Asking again after a run gives the same number, so an event loop that watches it need not
    // register a new one.
    EXPECT_EQ(RunLoopWaitDescriptor(f.loop, f.mode.get()), fd);
  }
}

TEST(CFRunLoopWaitTest, ReadyDescriptorIsServedOnceAndThenNoLongerWatched) {
  Fixture f;
  CFRunLoopAddSource(f.loop, f.descriptorSource.get(), f.mode.get());
  const int fd = RunLoopWaitDescriptor(f.loop, f.mode.get());
  f.MakeReady();
  EXPECT_FALSE(Readable(fd));  // ready, but its call-backs are off
  CFFileDescriptorEnableCallBacks(f.descriptor.get(), kCFFileDescriptorReadCallBack);
  f.Run();
  EXPECT_EQ(f.fired, 1);
  // Still ready, its call-back disabled by the callout: the set read after
  // the run leaves it out.
  EXPECT_FALSE(Readable(fd));
  // No second byte is written: the first was never read, so enabling the call-back is enough for
  // another callout.
  CFFileDescriptorEnableCallBacks(f.descriptor.get(), kCFFileDescriptorReadCallBack);
  f.Run();
  // Enabled again within the run's callout it would stay in the set; here
  // the run served it and disabled it again.
  EXPECT_EQ(f.fired, 2);
  EXPECT_FALSE(Readable(fd));
}

TEST(CFRunLoopWaitTest, RepeatingTimerFiredByARunLeavesTheDescriptorClear) {
  // Declared ahead of the fixture, whose timer date is already computed from ClockNow(), and
  // destroyed after it.
  orv_test::FakeClock clock;
  Fixture f;
  // Due at once and every 0.4 seconds after that, so the first run fires it one time and moves it
  // on to its next date.
  Ref<CFRunLoopTimerRef> repeating = MakeTimer(ClockNow(), &f.count, 0.4);
  CFRunLoopAddTimer(f.loop, repeating.get(), f.mode.get());
  const int fd = RunLoopWaitDescriptor(f.loop, f.mode.get());
  f.Run();
  EXPECT_EQ(f.called, 1);
  EXPECT_FALSE(Readable(fd));
  EXPECT_NEAR(RunLoopNextTimerDate(f.loop, f.mode.get()), ClockNow() + 0.4, 1e-5);
  CFRunLoopTimerInvalidate(repeating.get());
}

TEST(CFRunLoopWaitTest, NextTimerDateIsTheModesFirstTimer) {
  orv_test::FakeClock clock;
  Fixture f;
  // With no timer in the mode the date is infinity. The fixture's own timer does not count, as it
  // was never added.
  EXPECT_EQ(RunLoopNextTimerDate(f.loop, f.mode.get()), HUGE_VAL);
  const CFAbsoluteTime now = ClockNow();
  // The later timer is added before the sooner one, so the order of adding cannot produce the
  // right answer by itself.
  Ref<CFRunLoopTimerRef> later = MakeTimer(now + 5, &f.noop);
  Ref<CFRunLoopTimerRef> sooner = MakeTimer(now + 2, &f.noop);
  Ref<CFRunLoopTimerRef> otherMode = MakeTimer(now + 1, &f.noop);
  CFRunLoopAddTimer(f.loop, later.get(), f.mode.get());
  CFRunLoopAddTimer(f.loop, otherMode.get(), f.other.get());
  // The other mode's timer is due at now + 1, earlier than this one, yet the answer stays now + 5:
  // dates are taken per mode.
  EXPECT_NEAR(RunLoopNextTimerDate(f.loop, f.mode.get()), now + 5, 1e-5);
  CFRunLoopAddTimer(f.loop, sooner.get(), f.mode.get());
  EXPECT_NEAR(RunLoopNextTimerDate(f.loop, f.mode.get()), now + 2, 1e-5);
  // Once the first timer is invalidated the answer falls back from now + 2 to now + 5.
  CFRunLoopTimerInvalidate(sooner.get());
  EXPECT_NEAR(RunLoopNextTimerDate(f.loop, f.mode.get()), now + 5, 1e-5);
  // The common modes are a name for a set of modes and not a mode that can be run, so there is
  // nothing to wait on.
  EXPECT_EQ(RunLoopWaitDescriptor(f.loop, kCFRunLoopCommonModes), -1);
  for (auto* t : {later.get(), otherMode.get()}) CFRunLoopTimerInvalidate(t);
}

}  // namespace
}  // namespace orv::cf::test
