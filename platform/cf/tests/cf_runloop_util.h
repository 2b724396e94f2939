// Helpers of the run-loop tests: timers and sources whose callouts run a
// function the test owns, and a loop that runs on a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "platform/carbon/Clock.h"
#include "platform/cf/CFFileDescriptor.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/tests/cf_test_util.h"

namespace orv::cf::test {

using Callback = std::function<void()>;

// Now, as the run loop reads absolute dates (the one clock's wall time).
inline CFAbsoluteTime ClockNow() {
  return double(orv::carbon::CurrentClock().WallMicroseconds()) / 1e6 -
         kCFAbsoluteTimeIntervalSince1970;
}

inline void CallCallback(CFRunLoopTimerRef, void* info) { (*static_cast<Callback*>(info))(); }

// A timer whose callout runs *callback (which must outlive the timer's
// callouts).
inline Ref<CFRunLoopTimerRef> MakeTimer(CFAbsoluteTime date, Callback* callback,
                                        CFTimeInterval interval = 0) {
  CFRunLoopTimerContext context{0, callback, nullptr, nullptr, nullptr};
  return Ref<CFRunLoopTimerRef>(
      CFRunLoopTimerCreate(nullptr, date, interval, 0, 0, CallCallback, &context));
}

inline void PerformCallback(void* info) { (*static_cast<Callback*>(info))(); }

// A version-0 source whose perform runs *callback; without one it is
// never performed and only keeps its modes from being empty.
inline Ref<CFRunLoopSourceRef> MakeSource(Callback* callback = nullptr, CFIndex order = 0) {
  CFRunLoopSourceContext context{};
  context.info = callback;
  context.perform = callback ? PerformCallback : nullptr;
  return Ref<CFRunLoopSourceRef>(CFRunLoopSourceCreate(nullptr, order, &context));
}

// Waits until the loop sleeps (it has computed its wait and released its
// lock), so what the test does next reaches a sleeping loop.
inline void WaitUntilSleeping(CFRunLoopRef rl) {
  while (!CFRunLoopIsWaiting(rl)) std::this_thread::yield();
}

// A run loop on a thread of its own, kept running (in the default mode,
// where an idle source keeps it waiting) until the object goes.
class LoopThread {
 public:
  LoopThread() {
    std::promise<CFRunLoopRef> ready;
    std::future<CFRunLoopRef> loop = ready.get_future();
    fThread = std::thread([this, &ready] {
      Ref<CFRunLoopSourceRef> idle = MakeSource();
      CFRunLoopAddSource(CFRunLoopGetCurrent(), idle.get(), kCFRunLoopDefaultMode);
      ready.set_value(
          static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetCurrent()))));
      while (!fQuit.load()) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false);
      CFRunLoopSourceInvalidate(idle.get());
    });
    fLoop.reset(loop.get());
  }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  ~LoopThread() {
    fQuit.store(true);
    CFRunLoopStop(fLoop.get());
    fThread.join();
  }

  CFRunLoopRef Loop() const { return fLoop.get(); }

 private:
  std::atomic<bool> fQuit{false};
  Ref<CFRunLoopRef> fLoop;
  std::thread fThread;
};

// Runs `body` on a new thread (with a run loop of its own) and waits for it.
inline void OnOwnThread(const std::function<void()>& body) { std::thread(body).join(); }

}  // namespace orv::cf::test
