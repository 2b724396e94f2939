/*
 * Keeps timers in the modes of a run loop, sorted by due time, and converts between absolute dates
 * and the monotonic microseconds they are sorted by. A timer belongs to one loop at a time, and
 * its key of date and sequence number is the same in the set of each mode it is in. Whatever
 * changes the key must therefore take the timer out of all those sets first. Public calls that
 * start from a timer find its loop through LoopOf, lock it, and leave final releases until the
 * lock is free.
 */
#include <cmath>

#include "platform/carbon/Clock.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFRunLoopInternal.h"

using orv::cf::TryRetain;

namespace orv::cf {

std::int64_t MonotonicNow() { return orv::carbon::CurrentClock().MonotonicMicroseconds(); }

}  // namespace orv::cf

namespace {

using namespace orv::cf;

// Wall time less monotonic time, in microseconds: kept while it stays
// within a millisecond of what the clock says, so that one absolute date
// always gives one point of monotonic time (and later dates later points);
// a change of the wall clock (or another clock installed) renews it.
std::atomic<std::int64_t> gWallOffset{INT64_MIN};

std::int64_t WallOffset(orv::carbon::Clock& clock) {
  const std::int64_t now = clock.WallMicroseconds() - clock.MonotonicMicroseconds();
  const std::int64_t kept = gWallOffset.load(std::memory_order_relaxed);
  // The INT64_MIN test comes first, as it marks that nothing is kept yet and subtracting it could
  // overflow. With 5000000 kept, a reading of 5000400 still gives 5000000, while 5002000 replaces
  // it.
  if (kept != INT64_MIN && std::llabs(now - kept) <= 1000) return kept;
  gWallOffset.store(now, std::memory_order_relaxed);
  return now;
}

constexpr std::int64_t kUnixEpochMicroseconds =
    std::int64_t(kCFAbsoluteTimeIntervalSince1970) * 1000000;

// An absolute time as a point of the clock's monotonic time.
std::int64_t MonotonicFromAbsolute(CFAbsoluteTime at) {
  if (!(at < 1e12)) return kNever;  // NaN as well
  // With both bounds the product below stays within 1e18 either way, which fits 64 bits.
  if (at < -1e12) at = -1e12;
  orv::carbon::Clock& clock = orv::carbon::CurrentClock();
  const std::int64_t offset = WallOffset(clock);
  const std::int64_t now = clock.MonotonicMicroseconds();
  // If the clock reads absolute second 100 at monotonic second 7, the offset is the epoch plus 93
  // seconds, so a date of 105 becomes monotonic second 12, five seconds ahead.
  const std::int64_t date = std::llround(at * 1e6) + kUnixEpochMicroseconds - offset;
  return date - now > std::int64_t(kForever * 1e6) ? kNever : date;
}

CFAbsoluteTime AbsoluteFromMonotonic(std::int64_t at) {
  orv::carbon::Clock& clock = orv::carbon::CurrentClock();
  const std::int64_t offset = WallOffset(clock);
  // A timer that never fires is reported with a finite date 1e9 seconds ahead of the present, so
  // the answer moves on with each call.
  if (at >= kNever) at = clock.MonotonicMicroseconds() + std::int64_t(kForever * 1e6);
  return double(at + offset - kUnixEpochMicroseconds) / 1e6;
}

}  // namespace

namespace orv::cf {

// With the loop's lock held.  The loop holds one reference to a timer while
// the timer is in any of its modes, and one more while it is among the
// common items; the timer's link to the loop lasts while either holds.

// Links the timer to the loop; false when it is invalid or another loop's.
bool LinkTimerLocked(CFRunLoopRef rl, __CFRunLoopTimer* t) {
  std::lock_guard<std::mutex> link(t->lock);
  // Invalidation clears `valid` and then reads `loop` under this same lock, so either it finds the
  // link made here or the timer is refused.
  if (!t->valid.load() || (t->loop != nullptr && t->loop != rl)) return false;
  t->loop = rl;
  return true;
}

bool IsCommonTimer(CFRunLoopRef rl, __CFRunLoopTimer* t) {
  return std::find(rl->commonTimers.begin(), rl->commonTimers.end(), t) != rl->commonTimers.end();
}

void UnlinkUnusedTimerLocked(CFRunLoopRef rl, __CFRunLoopTimer* t) {
  // A common item keeps its link even when it is in no mode.
  if (!t->modes.Empty() || IsCommonTimer(rl, t)) return;
  std::lock_guard<std::mutex> link(t->lock);
  if (t->loop == rl) t->loop = nullptr;
}

void AddTimerLocked(CFRunLoopRef rl, __CFRunLoopTimer* t, ModeId mode) {
  if (t->modes.Contains(mode)) return;
  if (t->modes.Empty()) {
    if (!LinkTimerLocked(rl, t)) return;
    CFRetain(t);
    // Numbered only on entering its first mode. The number is part of the key, so a new one for a
    // second mode would leave the first mode's entry impossible to find and erase.
    t->seq = rl->nextSeq++;
  }
  t->modes.Add(mode);
  rl->modes[mode].timers.insert(KeyOf(t));
}

void RemoveTimerLocked(CFRunLoopRef rl, __CFRunLoopTimer* t, ModeId mode, Deferred& d) {
  if (!t->modes.Remove(mode)) return;
  rl->modes[mode].timers.erase(KeyOf(t));
  t->epoch.fetch_add(1, std::memory_order_relaxed);
  // Put off because the last release runs the destructor, which calls the context's release
  // function; that must not happen under the loop's lock.
  if (t->modes.Empty()) d.releases.push_back(t);
}

void RemoveTimerEverywhereLocked(CFRunLoopRef rl, __CFRunLoopTimer* t, Deferred& d) {
  if (Erase(rl->commonTimers, static_cast<CFRunLoopTimerRef>(t))) d.releases.push_back(t);
  // A copy, since each removal below changes the timer's own list while it would be walked.
  const ModeList modes = t->modes;  // one mode: no allocation
  modes.ForEach([&](ModeId m) { RemoveTimerLocked(rl, t, m, d); });
  UnlinkUnusedTimerLocked(rl, t);
}

void RedateLocked(CFRunLoopRef rl, __CFRunLoopTimer* t, std::int64_t date) {
  // The old keys must go before the date and number change, as they are looked up by those values.
  // The fresh number places the timer behind others of the same date: of two due at 500 with
  // numbers 3 and 4, re-dating the first to 500 gives it 5 and puts it second.
  t->modes.ForEach([&](ModeId m) { rl->modes[m].timers.erase(KeyOf(t)); });
  t->date = date;
  t->seq = rl->nextSeq++;
  t->epoch.fetch_add(1, std::memory_order_relaxed);
  t->modes.ForEach([&](ModeId m) { rl->modes[m].timers.insert(KeyOf(t)); });
}

}  // namespace orv::cf

using namespace orv::cf;

CFTypeID CFRunLoopTimerGetTypeID(void) { return orv::cf::kTypeRunLoopTimer; }

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fire_date,
                                       CFTimeInterval interval, CFOptionFlags, CFIndex order,
                                       CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context) {
  auto* t = new __CFRunLoopTimer;
  t->callout = callout;
  // Zero, negative and NaN intervals all become 0, which marks a timer that does not repeat.
  t->interval = interval > 0 ? interval : 0;
  t->order = order;
  t->date = MonotonicFromAbsolute(fire_date);
  t->info.Set(context);
  return t;
}

namespace {

// The timer's loop with a reference, or null.
CFRunLoopRef LoopOf(CFRunLoopTimerRef timer) {
  std::lock_guard<std::mutex> guard(timer->lock);
  // Retained while the timer's lock is held, because a loop being destroyed needs that lock to
  // unlink itself. The caller releases the result.
  return timer->loop && TryRetain(timer->loop) ? timer->loop : nullptr;
}

}  // namespace

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) {
  std::int64_t date;
  if (CFRunLoopRef rl = LoopOf(timer)) {
    {
      std::lock_guard<std::mutex> guard(rl->lock);
      date = timer->date;
    }
    CFRelease(rl);
  } else {
    date = timer->date;
  }
  return AbsoluteFromMonotonic(date);
}

namespace {

void SetDate(CFRunLoopTimerRef timer, std::int64_t date) {
  CFRunLoopRef rl = LoopOf(timer);
  if (rl == nullptr) {
    timer->date = date;
    return;
  }
  {
    std::lock_guard<std::mutex> guard(rl->lock);
    // A linked timer may be in no mode: a common item removed by name from its last mode, or one
    // taken out after LoopOf returned. No set holds a key for it then, so the date can simply be
    // written.
    if (timer->modes.Empty()) {
      timer->date = date;
    } else {
      RedateLocked(rl, timer, date);
      timer->modes.ForEach([&](ModeId m) { NotifyWaitersLocked(rl, m); });
      rl->WakeIfSleepingLocked();
    }
  }
  // Outside the guard's scope, since this may be the last reference and destroy the mutex with the
  // loop.
  CFRelease(rl);
}

}  // namespace

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fire_date) {
  SetDate(timer, MonotonicFromAbsolute(fire_date));
}

namespace orv::cf {

void RunLoopTimerSetNextFireInterval(CFRunLoopTimerRef timer, CFTimeInterval seconds) {
  std::int64_t date = MonotonicNow();
  // Written as a negation so that NaN also means never. Zero and negative values leave the date at
  // the present, and 1.5 adds 1500000.
  if (!(seconds < kForever)) {
    date = kNever;
  } else if (seconds > 0) {
    date += std::int64_t(std::llround(seconds * 1e6));
  }
  SetDate(timer, date);
}

CFAbsoluteTime RunLoopNextTimerDate(CFRunLoopRef loop, CFStringRef mode) {
  const ModeId name = InternMode(mode);
  std::int64_t date = kNever;
  {
    std::lock_guard<std::mutex> guard(loop->lock);
    auto it = loop->modes.find(name);
    if (it != loop->modes.end()) {
      for (const TimerKey& k : it->second.timers) {
        // The set is in date order, so the first timer not in its callout is the earliest. None at
        // all, or one dated never, gives HUGE_VAL.
        if (!k.timer->firing) {
          date = k.date;
          break;
        }
      }
    }
  }
  return date >= kNever ? HUGE_VAL : AbsoluteFromMonotonic(date);
}

}  // namespace orv::cf

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) { return timer->interval; }

Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer) { return timer->interval > 0; }

CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer) { return timer->order; }

void CFRunLoopTimerGetContext(CFRunLoopTimerRef timer, CFRunLoopTimerContext* context) {
  *context = timer->info.Get();
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
  if (!timer->valid.exchange(false)) return;
  if (CFRunLoopRef rl = LoopOf(timer)) {
    Deferred d;
    {
      std::lock_guard<std::mutex> guard(rl->lock);
      // Before the removal, which empties the list of modes walked here.
      timer->modes.ForEach([&](ModeId m) { NotifyWaitersLocked(rl, m); });
      RemoveTimerEverywhereLocked(rl, timer, d);
    }
    d.Run();
    CFRelease(rl);
  }
  timer->info.Drop();
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) { return timer->valid.load(); }

void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
  const ModeId name = InternMode(mode);
  std::lock_guard<std::mutex> guard(rl->lock);
  if (name == CommonModesId()) {
    if (!IsCommonTimer(rl, timer)) {
      if (!LinkTimerLocked(rl, timer)) return;
      // The common list's own reference, apart from the one AddTimerLocked takes for the modes: a
      // new timer added to the common modes ends up with two held by the loop.
      CFRetain(timer);
      rl->commonTimers.push_back(timer);
    }
    for (ModeId m : rl->commonModes) AddTimerLocked(rl, timer, m);
  } else {
    AddTimerLocked(rl, timer, name);
  }
  NotifyWaitersLocked(rl, name);
  rl->WakeIfSleepingLocked();
}

void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
  const ModeId name = InternMode(mode);
  Deferred d;
  {
    std::lock_guard<std::mutex> guard(rl->lock);
    {
      std::lock_guard<std::mutex> link(timer->lock);
      // The timer's modes are guarded by the lock of the loop it is in, so they may be read only
      // once that loop is known to be this one. The link cannot then be cleared by others, as
      // unlinking needs the loop's lock, held here.
      if (timer->loop != rl) return;
    }
    if (name == CommonModesId()) {
      if (Erase(rl->commonTimers, timer)) {
        d.releases.push_back(timer);
        for (ModeId m : rl->commonModes) RemoveTimerLocked(rl, timer, m, d);
      }
    } else {
      RemoveTimerLocked(rl, timer, name, d);
    }
    NotifyWaitersLocked(rl, name);
    // The timer is still alive here even if the loop's references were its last, because they wait
    // in the Deferred until Run.
    UnlinkUnusedTimerLocked(rl, timer);
  }
  d.Run();
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode mode) {
  const ModeId name = InternMode(mode);
  std::lock_guard<std::mutex> guard(rl->lock);
  if (name == CommonModesId()) {
    return std::find(rl->commonTimers.begin(), rl->commonTimers.end(), timer) !=
           rl->commonTimers.end();
  }
  {
    std::lock_guard<std::mutex> link(timer->lock);
    // Mode ids are shared by the whole process, so without this test a timer in another loop's
    // default mode would count as being in this loop's.
    if (timer->loop != rl) return false;
  }
  return timer->modes.Contains(name);
}
