// The wait descriptor of the main thread's loop hears changes made by other
// threads (run in the thread-sanitizer tree).
#include <functional>

#include <gtest/gtest.h>
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/tests/cf_runloop_wait_util.h"

namespace orv::cf::test {
namespace {

// Checks that a run loop's wait descriptor becomes readable when another thread changes the loop's
// sources or timers. Each table entry holds one change. The test sets up a mode, a source and a
// timer, lets the other thread apply the change, and polls the descriptor. One pass of the loop
// must then make it unreadable again.
struct ThreadCase {
  const char* name;
  // On another thread.
  std::function<void(CFRunLoopRef, CFStringRef, CFRunLoopSourceRef, CFRunLoopTimerRef)> change;
  bool timerInLoop;  // the timer is in the mode before the change
};

const ThreadCase kCases[] = {
    {"signal",
     [](CFRunLoopRef loop, CFStringRef, CFRunLoopSourceRef s, CFRunLoopTimerRef) {
       CFRunLoopSourceSignal(s);
       CFRunLoopWakeUp(loop);
     },
     false},
    {"signal alone",
     [](CFRunLoopRef, CFStringRef, CFRunLoopSourceRef s, CFRunLoopTimerRef) {
       // No wake-up follows, so the signal by itself has to reach the descriptor.
       CFRunLoopSourceSignal(s);
     },
     false},
    {"wake-up",
     [](CFRunLoopRef loop, CFStringRef, CFRunLoopSourceRef, CFRunLoopTimerRef) {
       CFRunLoopWakeUp(loop);
     },
     false},
    {"timer added",
     [](CFRunLoopRef loop, CFStringRef mode, CFRunLoopSourceRef, CFRunLoopTimerRef t) {
       CFRunLoopAddTimer(loop, t, mode);
     },
     false},
    {"timer re-dated",
     [](CFRunLoopRef, CFStringRef, CFRunLoopSourceRef, CFRunLoopTimerRef t) {
       // The new date is later than the 1000 ahead the timer starts with, so what shows is the
       // re-dating and not a timer that came due.
       CFRunLoopTimerSetNextFireDate(t, ClockNow() + 3000);
     },
     true},
    {"timer removed",
     [](CFRunLoopRef loop, CFStringRef mode, CFRunLoopSourceRef, CFRunLoopTimerRef t) {
       CFRunLoopRemoveTimer(loop, t, mode);
     },
     true},
    {"timer invalidated",
     [](CFRunLoopRef, CFStringRef, CFRunLoopSourceRef, CFRunLoopTimerRef t) {
       CFRunLoopTimerInvalidate(t);
     },
     true},
};

TEST(CFRunLoopWaitThreadTest, ChangesFromAnotherThreadMakeTheDescriptorReadable) {
  for (const ThreadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Ref<CFStringRef> mode = FreshMode("threaded");
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    Callback noop = [] {};
    Ref<CFRunLoopSourceRef> source = MakeSource(&noop);
    Ref<CFRunLoopTimerRef> timer = MakeTimer(ClockNow() + 1000, &noop);
    CFRunLoopAddSource(loop, source.get(), mode.get());
    if (c.timerInLoop) CFRunLoopAddTimer(loop, timer.get(), mode.get());
    const int fd = RunLoopWaitDescriptor(loop, mode.get());
    EXPECT_FALSE(Readable(fd));
    // Readable polls without waiting, so the change has to be finished when this line returns.
    OnOwnThread([&] { c.change(loop, mode.get(), source.get(), timer.get()); });
    EXPECT_TRUE(Readable(fd));
    // The zero timeout gives one pass without waiting, which has to use up the pending change.
    CFRunLoopRunInMode(mode.get(), 0, false);
    EXPECT_FALSE(Readable(fd));
    CFRunLoopSourceInvalidate(source.get());
    CFRunLoopTimerInvalidate(timer.get());
  }
}

}  // namespace
}  // namespace orv::cf::test
