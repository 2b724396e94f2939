#include "platform/foundation/NSRunLoop.h"

#include <atomic>

const std::string NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const std::string NSRunLoopCommonModes = "kCFRunLoopCommonModes";

namespace {

// A mode's name as a Core Foundation string, for one call.
class Mode {
 public:
  explicit Mode(const std::string& name) {
    if (name == NSDefaultRunLoopMode) {
      fString = kCFRunLoopDefaultMode;
    } else if (name == NSRunLoopCommonModes) {
      fString = kCFRunLoopCommonModes;
    } else {
      fString = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                        CFIndex(name.size()), kCFStringEncodingUTF8, false);
      fOwned = fString != nullptr;
    }
  }
  Mode(const Mode&) = delete;
  Mode& operator=(const Mode&) = delete;
  ~Mode() {
    if (fOwned) CFRelease(fString);
  }
  CFStringRef get() const { return fString; }

 private:
  CFStringRef fString = nullptr;
  bool fOwned = false;
};

}  // namespace

// --- timers ---

// The info of the Core Foundation timer: what the target needs, released
// when the timer is invalidated.
struct NSTimer::State {
  std::atomic<int> refs{1};
  Target target;
  std::shared_ptr<const PlistValue> userInfo;
  std::weak_ptr<NSTimer> handle;  // set before the timer can fire

  static const void* Retain(const void* info) {
    static_cast<State*>(const_cast<void*>(info))->refs.fetch_add(1);
    return info;
  }
  static void Release(const void* info) {
    auto* s = static_cast<State*>(const_cast<void*>(info));
    if (s->refs.fetch_sub(1) == 1) delete s;
  }
};

NSTimer::NSTimer(Private, CFRunLoopTimerRef timer, std::shared_ptr<const PlistValue> userInfo)
    : fTimer(timer), fUserInfo(std::move(userInfo)) {}

NSTimer::~NSTimer() { CFRelease(fTimer); }

std::shared_ptr<NSTimer> NSTimer::TimerWithTimeInterval(double seconds, Target target,
                                                        PlistValue userInfo) {
  // Timers without user info share one empty value.
  static const std::shared_ptr<const PlistValue> kNoInfo = std::make_shared<const PlistValue>();
  auto* state = new State;
  state->target = std::move(target);
  state->userInfo =
      userInfo.IsNull() ? kNoInfo : std::make_shared<const PlistValue>(std::move(userInfo));
  CFRunLoopTimerContext context{0, state, State::Retain, State::Release, nullptr};
  // Made undated (no clock read), then dated by the interval.
  CFRunLoopTimerRef cf = CFRunLoopTimerCreate(nullptr, 1e12, 0, 0, 0, Callout, &context);
  auto timer = std::make_shared<NSTimer>(Private(), cf, state->userInfo);
  state->handle = timer;
  State::Release(state);  // the timer holds the state now
  orv::cf::RunLoopTimerSetNextFireInterval(cf, seconds);
  return timer;
}

std::shared_ptr<NSTimer> NSTimer::ScheduledTimerWithTimeInterval(double seconds, Target target,
                                                                 PlistValue userInfo) {
  std::shared_ptr<NSTimer> timer =
      TimerWithTimeInterval(seconds, std::move(target), std::move(userInfo));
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
  CFRetain(timer);
  NSTimer other(Private(), timer, state->userInfo);
  state->target(other);
}

void NSTimer::Invalidate() { CFRunLoopTimerInvalidate(fTimer); }

bool NSTimer::IsValid() const { return CFRunLoopTimerIsValid(fTimer); }

NSDate NSTimer::FireDate() const { return NSDate(CFRunLoopTimerGetNextFireDate(fTimer)); }

void NSTimer::SetFireDate(const NSDate& date) {
  CFRunLoopTimerSetNextFireDate(fTimer, date.TimeIntervalSinceReferenceDate());
}

// --- ports ---

std::shared_ptr<NSPort> NSPort::Port() {
  CFRunLoopSourceContext context{};
  return std::shared_ptr<NSPort>(new NSPort(CFRunLoopSourceCreate(nullptr, 0, &context)));
}

NSPort::~NSPort() { CFRelease(fSource); }

void NSPort::Invalidate() { CFRunLoopSourceInvalidate(fSource); }

bool NSPort::IsValid() const { return CFRunLoopSourceIsValid(fSource); }

// --- loops ---

NSRunLoop::NSRunLoop(CFRunLoopRef loop) : fLoop(loop) { CFRetain(loop); }

NSRunLoop::~NSRunLoop() { CFRelease(fLoop); }

std::shared_ptr<NSRunLoop> NSRunLoop::MainRunLoop() {
  static const std::shared_ptr<NSRunLoop>* main =
      new std::shared_ptr<NSRunLoop>(new NSRunLoop(CFRunLoopGetMain()));
  return *main;
}

std::shared_ptr<NSRunLoop> NSRunLoop::CurrentRunLoop() {
  thread_local std::shared_ptr<NSRunLoop> current;
  if (!current) {
    CFRunLoopRef cf = CFRunLoopGetCurrent();
    current =
        cf == CFRunLoopGetMain() ? MainRunLoop() : std::shared_ptr<NSRunLoop>(new NSRunLoop(cf));
  }
  return current;
}

bool NSRunLoop::IsCurrent() const { return fLoop == CFRunLoopGetCurrent(); }

void NSRunLoop::AddTimer(const NSTimer& timer, const std::string& mode) {
  Mode m(mode);
  if (m.get()) CFRunLoopAddTimer(fLoop, timer.GetCFRunLoopTimer(), m.get());
}

void NSRunLoop::AddPort(const NSPort& port, const std::string& mode) {
  Mode m(mode);
  if (m.get()) CFRunLoopAddSource(fLoop, port.GetCFRunLoopSource(), m.get());
}

void NSRunLoop::RemovePort(const NSPort& port, const std::string& mode) {
  Mode m(mode);
  if (m.get()) CFRunLoopRemoveSource(fLoop, port.GetCFRunLoopSource(), m.get());
}

bool NSRunLoop::RunMode(const std::string& mode, const NSDate& limit) {
  Mode m(mode);
  if (!IsCurrent() || m.get() == nullptr) return false;
  return CFRunLoopRunInMode(m.get(), limit.TimeIntervalSinceNow(), true) != kCFRunLoopRunFinished;
}

void NSRunLoop::Run() {
  if (IsCurrent()) CFRunLoopRun();
}

void NSRunLoop::RunUntilDate(const NSDate& limit) {
  while (limit.TimeIntervalSinceNow() > 0 && RunMode(NSDefaultRunLoopMode, limit)) {
  }
}

std::optional<std::string> NSRunLoop::CurrentMode() const {
  CFStringRef mode = CFRunLoopCopyCurrentMode(fLoop);
  if (mode == nullptr) return std::nullopt;
  PlistValue name = PlistValue::FromCFPropertyList(mode).value_or(PlistValue());
  CFRelease(mode);
  return name.AsString() ? std::optional<std::string>(*name.AsString()) : std::nullopt;
}
