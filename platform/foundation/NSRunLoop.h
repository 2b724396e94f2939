#pragma once
// Run loops, timers and ports, on the Core Foundation layer's run loops
// (platform/cf/CFRunLoop.h says how loops, modes and timers behave).
//
// NSRunLoop: one per thread (CurrentRunLoop); any thread may add timers and
// ports to any loop, but a loop runs only on its own thread (RunMode, Run
// and RunUntilDate called on another thread's loop return at once, false).
//
// NSTimer: a one-shot or repeating timer whose target is a std::function
// that owns what it calls; the target is released when the timer is
// invalidated (after a one-shot timer fired, or by Invalidate), so a target
// that holds its timer's owner does not keep it alive beyond that. A
// repeating timer fires at each interval after its first date; dates it
// missed (the loop was busy or not running) are skipped, as the Core
// Foundation layer's timers skip them.  The target gets the timer: the handle the
// caller holds when it still holds one, otherwise a handle of the same
// timer.  A timer dated by an interval counts it from now on the monotonic
// clock, so timers made one after another with one interval fire in that
// order.  Any thread may make, add and invalidate timers.
//
// NSPort: a port that never receives anything: in a mode it keeps RunMode
// waiting until its time limit, as the ports of the framework's delegate
// loops do.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/PlistValue.h"

// The two run-loop modes of the platform (the Core Foundation names).
extern const std::string NSDefaultRunLoopMode;
extern const std::string NSRunLoopCommonModes;

class NSTimer {
 public:
  using Target = std::function<void(NSTimer&)>;

  // A timer due `seconds` from now (and, repeating, every `seconds` after),
  // not yet in a loop.
  static std::shared_ptr<NSTimer> TimerWithTimeInterval(double seconds, Target target,
                                                        PlistValue userInfo = PlistValue(),
                                                        bool repeats = false);
  // The same, added to the current thread's loop in the default mode.
  static std::shared_ptr<NSTimer> ScheduledTimerWithTimeInterval(double seconds, Target target,
                                                                 PlistValue userInfo = PlistValue(),
                                                                 bool repeats = false);

  // Made by the functions above only.
  struct Private {};
  NSTimer(Private, CFRunLoopTimerRef timer, std::shared_ptr<const PlistValue> userInfo);
  NSTimer(const NSTimer&) = delete;
  NSTimer& operator=(const NSTimer&) = delete;
  // A timer in a loop stays there when its handle goes.
  ~NSTimer() = default;

  void Invalidate();
  bool IsValid() const;
  NSDate FireDate() const;
  void SetFireDate(const NSDate& date);
  const PlistValue& UserInfo() const { return *fUserInfo; }
  CFRunLoopTimerRef GetCFRunLoopTimer() const { return fTimer.get(); }

 private:
  struct State;
  static void Callout(CFRunLoopTimerRef timer, void* info);

  orv::cf::CFHolder<CFRunLoopTimerRef> fTimer;
  std::shared_ptr<const PlistValue> fUserInfo;
};

class NSPort {
 public:
  static std::shared_ptr<NSPort> Port();
  NSPort(const NSPort&) = delete;
  NSPort& operator=(const NSPort&) = delete;

  // Removes the port from every loop.
  void Invalidate();
  bool IsValid() const;
  CFRunLoopSourceRef GetCFRunLoopSource() const { return fSource.get(); }

 private:
  explicit NSPort(CFRunLoopSourceRef source) : fSource(source) {}
  orv::cf::CFHolder<CFRunLoopSourceRef> fSource;
};

class NSRunLoop {
 public:
  static std::shared_ptr<NSRunLoop> CurrentRunLoop();
  static std::shared_ptr<NSRunLoop> MainRunLoop();

  NSRunLoop(const NSRunLoop&) = delete;
  NSRunLoop& operator=(const NSRunLoop&) = delete;

  CFRunLoopRef GetCFRunLoop() const { return fLoop.get(); }
  void AddTimer(const NSTimer& timer, const std::string& mode);
  void AddPort(const NSPort& port, const std::string& mode);
  void RemovePort(const NSPort& port, const std::string& mode);

  // Runs the loop in `mode` until a source was handled or `limit` came;
  // false at once when the mode has nothing to wait for (or this is not the
  // calling thread's loop).
  bool RunMode(const std::string& mode, const NSDate& limit);
  // Runs the default mode until it has nothing left (or is stopped).
  void Run();
  // Runs the default mode until `limit` (or until it has nothing left).
  void RunUntilDate(const NSDate& limit);
  // The mode of the innermost run; nothing when the loop is not running.
  std::optional<std::string> CurrentMode() const;

 private:
  explicit NSRunLoop(CFRunLoopRef loop);
  bool IsCurrent() const;
  orv::cf::CFHolder<CFRunLoopRef> fLoop;
};
