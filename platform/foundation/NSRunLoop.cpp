/*
 * Wraps Core Foundation run loops, timers and sources in objects. A timer's target lives in a
 * counted State owned by the Core Foundation timer, so it can fire after the caller has dropped
 * its NSTimer. Loops are handed out per thread, and the main thread gets the same object from
 * CurrentRunLoop as from MainRunLoop. Running works only on the loop's own thread; every mode name
 * passes through Mode first.
 */
#include "platform/foundation/NSRunLoop.h"

#include <atomic>

const std::string NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const std::string NSRunLoopCommonModes = "kCFRunLoopCommonModes";

namespace {

// A mode's name as a Core Foundation string, for one call: the two
// constants as they are, any other name as a string of its own.
class Mode {
 public:
  explicit Mode(const std::string& name) {
    if (name == NSDefaultRunLoopMode) {
      fString = kCFRunLoopDefaultMode;
    } else if (name == NSRunLoopCommonModes) {
      fString = kCFRunLoopCommonModes;
    } else {
      // The result is null when the bytes are not valid UTF-8, which is why users of Mode test
      // get() before passing it on.
      fOwned.reset(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                           CFIndex(name.size()), kCFStringEncodingUTF8, false));
      fString = fOwned.get();
    }
  }
  CFStringRef get() const { return fString; }

 private:
  orv::cf::CFHolder<CFStringRef> fOwned;
  CFStringRef fString = nullptr;
};

}  // namespace

// --- timers ---

// The info of the Core Foundation timer: what the target needs, released
// when the timer is invalidated.
struct NSTimer::State {
  std::atomic<int> refs{1};
  Target target;
  std::shared_ptr<const PlistValue> userInfo;
  // Weak because the NSTimer holds the Core Foundation timer, which holds this State; a strong
  // pointer would close a cycle and keep all three alive.
  std::weak_ptr<NSTimer> handle;  // set before the timer can fire

  static const void* Retain(const void* info) {
    static_cast<State*>(const_cast<void*>(info))->refs.fetch_add(1);
    return info;
  }
  static void Release(const void* info) {
    auto* s = static_cast<State*>(const_cast<void*>(info));
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (s->refs.fetch_sub(1) == 1) delete s;
  }
};

NSTimer::NSTimer(Private, CFRunLoopTimerRef timer, std::shared_ptr<const PlistValue> userInfo)
    : fTimer(timer), fUserInfo(std::move(userInfo)) {}

std::shared_ptr<NSTimer> NSTimer::TimerWithTimeInterval(double seconds, Target target,
                                                        PlistValue userInfo, bool repeats) {
  // Timers without user info share one empty value.
  static const std::shared_ptr<const PlistValue> kNoInfo = std::make_shared<const PlistValue>();
  auto* state = new State;
  state->target = std::move(target);
  state->userInfo =
      userInfo.IsNull() ? kNoInfo : std::make_shared<const PlistValue>(std::move(userInfo));
  // The count goes from 1 to 2 when the timer retains the state, to 1 at the Release below, and to
  // 0 when the timer lets go of it.
  CFRunLoopTimerContext context{0, state, State::Retain, State::Release, nullptr};
  // Made undated (no clock read), then dated by the interval.
  CFRunLoopTimerRef cf = CFRunLoopTimerCreate(nullptr, 1e12, repeats && seconds > 0 ? seconds : 0,
                                              0, 0, Callout, &context);
  auto timer = std::make_shared<NSTimer>(Private(), cf, state->userInfo);
  state->handle = timer;
  State::Release(state);  // the timer holds the state now
  orv::cf::RunLoopTimerSetNextFireInterval(cf, seconds);
  return timer;
}

std::shared_ptr<NSTimer> NSTimer::ScheduledTimerWithTimeInterval(double seconds, Target target,
                                                                 PlistValue userInfo,
                                                                 bool repeats) {
  std::shared_ptr<NSTimer> timer =
      TimerWithTimeInterval(seconds, std::move(target), std::move(userInfo), repeats);
  // The timer goes on the calling thread's loop and fires only while that loop runs in the default
  // mode. The loop keeps it, so the caller may drop the result.
  NSRunLoop::CurrentRunLoop()->AddTimer(*timer, NSDefaultRunLoopMode);
  return timer;
}

void NSTimer::Callout(CFRunLoopTimerRef timer, void* info) {
  auto* state = static_cast<State*>(info);
  if (!state->target) return;
  if (std::shared_ptr<NSTimer> handle = state->handle.lock()) {
    state->target(*handle);
    return;
  }
  // The caller has dropped its NSTimer, so a temporary one stands in for the target to use. Its
  // holder releases the timer at the end of this function, and this retain balances that. The
  // target must not keep the temporary's address.
  CFRetain(timer);
  NSTimer other(Private(), timer, state->userInfo);
  state->target(other);
}

void NSTimer::Invalidate() { CFRunLoopTimerInvalidate(fTimer.get()); }

bool NSTimer::IsValid() const { return CFRunLoopTimerIsValid(fTimer.get()); }

NSDate NSTimer::FireDate() const { return NSDate(CFRunLoopTimerGetNextFireDate(fTimer.get())); }

void NSTimer::SetFireDate(const NSDate& date) {
  CFRunLoopTimerSetNextFireDate(fTimer.get(), date.TimeIntervalSinceReferenceDate());
}

// --- ports ---

std::shared_ptr<NSPort> NSPort::Port() {
  // The source has no callbacks. Once added to a mode it keeps that mode from being empty, so a
  // loop with nothing else to do waits instead of finishing at once.
  CFRunLoopSourceContext context{};
  return std::shared_ptr<NSPort>(new NSPort(CFRunLoopSourceCreate(nullptr, 0, &context)));
}

void NSPort::Invalidate() { CFRunLoopSourceInvalidate(fSource.get()); }

bool NSPort::IsValid() const { return CFRunLoopSourceIsValid(fSource.get()); }

// --- loops ---

NSRunLoop::NSRunLoop(CFRunLoopRef loop) : fLoop(orv::cf::CFHolder<CFRunLoopRef>::Retained(loop)) {}

std::shared_ptr<NSRunLoop> NSRunLoop::MainRunLoop() {
  // The pointer is never deleted, so the main loop's object stays usable while statics are
  // destroyed at exit.
  static const std::shared_ptr<NSRunLoop>* main =
      new std::shared_ptr<NSRunLoop>(new NSRunLoop(CFRunLoopGetMain()));
  return *main;
}

std::shared_ptr<NSRunLoop> NSRunLoop::CurrentRunLoop() {
  // Cached per thread, so repeated calls on a thread return one object.
  thread_local std::shared_ptr<NSRunLoop> current;
  if (!current) {
    CFRunLoopRef cf = CFRunLoopGetCurrent();
    current =
        cf == CFRunLoopGetMain() ? MainRunLoop() : std::shared_ptr<NSRunLoop>(new NSRunLoop(cf));
  }
  return current;
}

bool NSRunLoop::IsCurrent() const { return fLoop.get() == CFRunLoopGetCurrent(); }

void NSRunLoop::AddTimer(const NSTimer& timer, const std::string& mode) {
  Mode m(mode);
  if (m.get()) CFRunLoopAddTimer(fLoop.get(), timer.GetCFRunLoopTimer(), m.get());
}

void NSRunLoop::AddPort(const NSPort& port, const std::string& mode) {
  Mode m(mode);
  if (m.get()) CFRunLoopAddSource(fLoop.get(), port.GetCFRunLoopSource(), m.get());
}

void NSRunLoop::RemovePort(const NSPort& port, const std::string& mode) {
  Mode m(mode);
  if (m.get()) CFRunLoopRemoveSource(fLoop.get(), port.GetCFRunLoopSource(), m.get());
}

bool NSRunLoop::RunMode(const std::string& mode, const NSDate& limit) {
  Mode m(mode);
  if (!IsCurrent() || m.get() == nullptr) return false;
  // Runs until one source has been handled or the limit passes. False means the mode had nothing
  // to wait for, or that this is the wrong thread or a bad mode name.
  return CFRunLoopRunInMode(m.get(), limit.TimeIntervalSinceNow(), true) != kCFRunLoopRunFinished;
}

void NSRunLoop::Run() {
  // Does nothing on any other thread, since CFRunLoopRun would run the caller's loop instead of
  // this one.
  if (IsCurrent()) CFRunLoopRun();
}

void NSRunLoop::RunUntilDate(const NSDate& limit) {
  // RunMode returns after each handled source, so it is repeated with the time left: with 5
  // seconds to go and a source handled after 2, the next pass waits up to 3. It ends early when
  // the mode is empty. A stopped loop still counts as true, so stopping does not end this before
  // the date.
  while (limit.TimeIntervalSinceNow() > 0 && RunMode(NSDefaultRunLoopMode, limit)) {
  }
}

std::optional<std::string> NSRunLoop::CurrentMode() const {
  // The copied name is null when the loop is not running, and that becomes nullopt.
  orv::cf::CFHolder<CFStringRef> mode(CFRunLoopCopyCurrentMode(fLoop.get()));
  if (!mode) return std::nullopt;
  PlistValue name = PlistValue::FromCFPropertyList(mode.get()).value_or(PlistValue());
  return name.AsString() ? std::optional<std::string>(*name.AsString()) : std::nullopt;
}
