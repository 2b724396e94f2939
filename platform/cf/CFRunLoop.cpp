/*
 * Runs a thread's loop over timers, signalled sources and descriptors. CFRunLoopRunInMode takes
 * the loop's lock and notes the mode, then RunLocked goes round FireTimers, PerformSources and
 * Wait until a stop, an empty mode, a handled source or the deadline ends it. The lock is dropped
 * for callouts, so the state of a timer or source is tested again around them. Calls and releases
 * that must not happen under the lock collect in a Deferred, which is run once the lock is free.
 * Modes are interned strings, compared by address.
 */
#include "platform/cf/CFRunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cmath>

#include "platform/carbon/Clock.h"
#include "platform/cf/CFRunLoopInternal.h"

ORV_CF_CONSTANT_STRING(kCFRunLoopDefaultMode, "kCFRunLoopDefaultMode");
ORV_CF_CONSTANT_STRING(kCFRunLoopCommonModes, "kCFRunLoopCommonModes");

using namespace orv::cf;

namespace orv::cf {

// Call it without the loop's lock: callbacks and last releases may enter the loop again. The
// entries hold references that are given up here, and the lists are emptied so that one Deferred
// serves a whole run.
void Deferred::Run() {
  for (Notice& n : notices) {
    bool live = false;
    void* info = n.source->info.Take(&live);
    const CFRunLoopSourceContext& c = n.source->info.Callbacks();
    auto call = n.schedule ? c.schedule : c.cancel;
    // A source whose info is already gone gets no schedule or cancel call.
    if (live && call) {
      orv::cf::CFHolder<CFStringRef> mode(CopyModeString(n.mode));
      call(info, n.loop, mode.get());
    }
    if (live) n.source->info.Give(info);
    CFRelease(n.source);
    if (n.ownsLoop) CFRelease(n.loop);
  }
  notices.clear();
  for (__CFRunLoopTimer* t : dropInfo) {
    t->info.Drop();
    CFRelease(t);
  }
  dropInfo.clear();
  for (CFTypeRef r : releases) CFRelease(r);
  releases.clear();
}

}  // namespace orv::cf

namespace {

// A mode that was never added to has no entry and counts as empty. Sources count whether or not
// they are signalled.
bool ModeEmpty(CFRunLoopRef rl, ModeId mode) {
  auto it = rl->modes.find(mode);
  return it == rl->modes.end() || (it->second.sources.empty() && it->second.timers.empty());
}

// --- running (the loop's lock held on entry and exit, released for callouts) ---

using Guard = std::unique_lock<std::mutex>;

// Fires the timers of `mode` that are due now, in batches: a batch is
// taken under the lock, its callouts made without it (each only when its
// timer is still valid and neither re-dated nor removed since it was
// taken), and the one-shot timers that fired are invalidated after.
void FireTimers(CFRunLoopRef rl, ModeId mode, Guard& guard, Deferred& d) {
  constexpr std::size_t kBatch = 256;
  struct Taken {
    __CFRunLoopTimer* timer;  // a reference
    std::uint64_t epoch;
  };
  // Read once for all batches: a timer that comes due during the callouts waits for the next pass,
  // so short repeating timers cannot keep the loop here.
  const std::int64_t now = MonotonicNow();
  std::vector<Taken> batch;
  while (!rl->stopPending.load()) {
    auto it = rl->modes.find(mode);
    if (it == rl->modes.end()) return;
    batch.clear();
    for (const TimerKey& k : it->second.timers) {
      // The list is ordered by date, so the first later timer ends the search. With 300 timers
      // due, the batches are 256 and 44.
      if (k.date > now || batch.size() == kBatch) break;
      // The flag is set while the timer is in a batch, so a run nested in a callout skips it.
      if (k.timer->firing) continue;
      k.timer->firing = true;
      CFRetain(k.timer);
      batch.push_back({k.timer, k.timer->epoch.load(std::memory_order_relaxed)});
    }
    if (batch.empty()) return;
    guard.unlock();
    d.Run();
    std::size_t called = 0;
    while (called < batch.size()) {
      const Taken& taken = batch[called++];
      __CFRunLoopTimer* t = taken.timer;
      if (t->valid.load() && t->epoch.load(std::memory_order_relaxed) == taken.epoch) {
        bool live = false;
        void* info = t->info.Take(&live);
        // valid is read again because another thread may have invalidated the timer since the
        // first test.
        if (live && t->valid.load() && t->callout) t->callout(t, info);
        if (live) t->info.Give(info);
      }
      // Timers of the batch that were not reached stay in the mode, still due, and can fire in a
      // later pass.
      if (rl->stopPending.load()) break;
    }
    guard.lock();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      __CFRunLoopTimer* t = batch[i].timer;
      t->firing = false;
      // Not called (the loop was stopped first), re-dated, removed or invalid:
      // nothing more to do; otherwise it fired.
      if (i < called && t->valid.load() &&
          t->epoch.load(std::memory_order_relaxed) == batch[i].epoch && !t->modes.Empty()) {
        if (t->interval > 0) {
          // At least 1, as an interval under half a microsecond rounds to 0 and the division below
          // would fail.
          const std::int64_t step =
              std::max<std::int64_t>(1, std::int64_t(std::llround(t->interval * 1e6)));
          const std::int64_t late = std::max<std::int64_t>(0, MonotonicNow() - t->date);
          // Steps from the old date and not from now, so the rhythm does not drift. With date
          // 1000000, step 100000 and now 1250000, late / step is 2 and the new date is 1300000.
          RedateLocked(rl, t, t->date + (late / step + 1) * step);
        } else if (t->valid.exchange(false)) {
          // The exchange above succeeds only once, so the info is not dropped here when another
          // thread invalidated the timer first.
          RemoveTimerEverywhereLocked(rl, t, d);
          CFRetain(t);
          d.dropInfo.push_back(t);
        }
      }
      d.releases.push_back(t);
    }
  }
}

// Performs the signalled version-0 sources of `mode`; true when one ran.
bool PerformSources(CFRunLoopRef rl, ModeId mode, Guard& guard, Deferred& d) {
  auto it = rl->modes.find(mode);
  if (it == rl->modes.end()) return false;
  std::vector<CFRunLoopSourceRef> batch;
  for (CFRunLoopSourceRef s : it->second.sources) {
    if (s->kind == __CFRunLoopSource::Kind::kVersion0 && s->signalled.load()) {
      CFRetain(s);
      batch.push_back(s);
    }
  }
  // Stable, so sources of equal order keep their order in the mode.
  std::stable_sort(batch.begin(), batch.end(),
                   [](CFRunLoopSourceRef a, CFRunLoopSourceRef b) { return a->order < b->order; });
  bool handled = false;
  for (CFRunLoopSourceRef s : batch) {
    // An earlier callout may have removed or invalidated the source. The mark is cleared before
    // perform, so a signal sent during the callout is kept for the next pass.
    if (InMode(rl, mode, s) && s->valid.load() && s->signalled.exchange(false)) {
      guard.unlock();
      d.Run();
      bool live = false;
      void* info = s->info.Take(&live);
      if (live && s->valid.load() && s->info.Callbacks().perform) s->info.Callbacks().perform(info);
      if (live) s->info.Give(info);
      guard.lock();
      handled = true;
    }
    d.releases.push_back(s);
  }
  return handled;
}

// Waits in ppoll for `timeout` microseconds (-1: without limit).
int PollFor(std::vector<pollfd>& fds, std::int64_t timeout) {
  timespec limit{};
  if (timeout >= 0) {
    limit.tv_sec = time_t(timeout / 1000000);
    limit.tv_nsec = long(timeout % 1000000) * 1000;
  }
  int n;
  do {
    n = ::ppoll(fds.data(), nfds_t(fds.size()), timeout >= 0 ? &limit : nullptr, nullptr);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Sleeps until the deadline, the mode's next timer, a wake-up or a ready
// descriptor, and calls out the descriptors that are ready; true when one
// was called.
bool Wait(CFRunLoopRef rl, ModeId mode, std::int64_t deadline, Guard& guard, Deferred& d) {
  std::vector<CFRunLoopSourceRef> watched;
  bool pending = false;
  std::int64_t until = deadline;
  if (auto it = rl->modes.find(mode); it != rl->modes.end()) {
    for (CFRunLoopSourceRef s : it->second.sources) {
      if (s->kind == __CFRunLoopSource::Kind::kVersion0) {
        // One signalled source is enough: it makes the timeout 0, so the descriptors are looked at
        // without sleeping.
        pending = pending || s->signalled.load();
      } else if (s->valid.load() && s->descriptor->valid.load() &&
                 s->descriptor->enabled.load() != 0) {
        CFRetain(s);
        watched.push_back(s);
      }
    }
    for (const TimerKey& k : it->second.timers) {
      // Timers held by the batch of an outer run are passed over; the first other one is the
      // earliest.
      if (!k.timer->firing) {
        until = std::min(until, k.date);
        break;
      }
    }
  }
  std::stable_sort(watched.begin(), watched.end(),
                   [](CFRunLoopSourceRef a, CFRunLoopSourceRef b) { return a->order < b->order; });
  // The wake descriptor comes first, so watched[i] belongs to fds[i + 1].
  std::vector<pollfd> fds{{rl->wakeFd, POLLIN, 0}};
  for (CFRunLoopSourceRef s : watched) {
    const CFOptionFlags enabled = s->descriptor->enabled.load();
    short events = 0;
    if (enabled & kCFFileDescriptorReadCallBack) events |= POLLIN;
    if (enabled & kCFFileDescriptorWriteCallBack) events |= POLLOUT;
    fds.push_back({s->descriptor->fd, events, 0});
  }

  orv::carbon::Clock& clock = orv::carbon::CurrentClock();
  const std::int64_t now = clock.MonotonicMicroseconds();
  // A date already past gives 0 and not a negative number, since -1 means no limit.
  const std::int64_t timeout =
      pending ? 0 : (until >= kNever ? -1 : std::max<std::int64_t>(0, until - now));
  if (timeout != 0 && &clock == &orv::carbon::SystemClock()) {
    // Before sleeping, watch a moment for a change that is on its way (a
    // timer another thread is adding): taken without sleeping, it costs the
    // other thread no wake-up.
    const std::uint64_t seen = rl->changes.load(std::memory_order_acquire);
    guard.unlock();
    d.Run();
    bool changed = false;
    for (int spin = 0; spin < 1000 && !changed; ++spin) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      changed = rl->changes.load(std::memory_order_acquire) != seen;
    }
    guard.lock();
    // Looked at again under the lock, for a change made after the last spin. The lists gathered
    // above may then be out of date, so RunLocked has to go round again.
    if (changed || rl->changes.load(std::memory_order_acquire) != seen) {
      for (CFRunLoopSourceRef s : watched) d.releases.push_back(s);
      return false;
    }
  }
  // Set before the lock is let go, so a thread that takes the lock next finds the loop sleeping
  // and can wake it.
  rl->sleeping = timeout != 0;
  guard.unlock();
  d.Run();
  if (&clock == &orv::carbon::SystemClock() || timeout == 0) {
    PollFor(fds, timeout);
  } else if (PollFor(fds, 0) == 0) {
    // Another clock: it decides how long a wait for time lasts.
    if (timeout > 0) {
      clock.SleepUntil(now + timeout);
    } else {
      PollFor(fds, -1);
    }
  }
  guard.lock();
  rl->sleeping = false;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count;
    // Reading sets the eventfd's count back to 0; left unread, it would end every later wait at
    // once.
    [[maybe_unused]] ssize_t n = ::read(rl->wakeFd, &count, sizeof count);
    rl->wakePending = false;
  }

  bool handled = false;
  for (size_t i = 0; i < watched.size(); ++i) {
    CFRunLoopSourceRef s = watched[i];
    const short revents = fds[i + 1].revents;
    CFFileDescriptorRef f = s->descriptor;
    if (revents == 0 || !InMode(rl, mode, s) || !s->valid.load() || !f->valid.load()) continue;
    if (revents & POLLNVAL) {
      f->enabled.store(0);  // closed without being invalidated: never ready again
      continue;
    }
    CFOptionFlags types = 0;
    if (revents & (POLLIN | POLLHUP | POLLERR)) types |= kCFFileDescriptorReadCallBack;
    if (revents & (POLLOUT | POLLHUP | POLLERR)) types |= kCFFileDescriptorWriteCallBack;
    // Clears the bits before the callout, so that one enabling gives one call, and keeps only
    // those that were enabled: on a hang-up with just read enabled, both bits shrink to read.
    types &= f->enabled.fetch_and(~types);
    if (types == 0) continue;
    guard.unlock();
    d.Run();
    bool live = false;
    void* info = f->info.Take(&live);
    if (live && f->valid.load() && f->callout) f->callout(f, types, info);
    if (live) f->info.Give(info);
    guard.lock();
    handled = true;
  }
  for (CFRunLoopSourceRef s : watched) d.releases.push_back(s);
  return handled;
}

CFRunLoopRunResult RunLocked(CFRunLoopRef rl, ModeId mode, std::int64_t deadline,
                             bool returnAfterSource, Guard& guard, Deferred& d) {
  // Takes the stop away as it reads it, so one stop ends one run, the innermost of nested ones.
  auto stopped = [&] { return rl->stopPending.exchange(false); };
  for (;;) {
    if (stopped()) return kCFRunLoopRunStopped;
    FireTimers(rl, mode, guard, d);
    if (stopped()) return kCFRunLoopRunStopped;
    if (PerformSources(rl, mode, guard, d) && returnAfterSource) return kCFRunLoopRunHandledSource;
    if (stopped()) return kCFRunLoopRunStopped;
    // Asked after timers and sources have run, so a mode whose last one-shot timer has just fired
    // finishes here.
    if (ModeEmpty(rl, mode)) return kCFRunLoopRunFinished;
    if (Wait(rl, mode, deadline, guard, d) && returnAfterSource) return kCFRunLoopRunHandledSource;
    // A stop that came as the time ran out stays for the next run.
    if (MonotonicNow() >= deadline) return kCFRunLoopRunTimedOut;
  }
}

// --- the loops of threads ---

struct ThreadLoop {
  CFRunLoopRef loop = nullptr;
  ~ThreadLoop() {
    if (loop) CFRelease(loop);
  }
};
thread_local ThreadLoop tLoop;

CFRunLoopRef MainLoop() {
  // Never deleted: the static keeps a reference of its own, beside the one the main thread holds
  // in tLoop.
  static CFRunLoopRef main = new __CFRunLoop;
  return main;
}

bool IsMainThread() { return ::gettid() == ::getpid(); }

}  // namespace

__CFRunLoop::__CFRunLoop()
    : Object(orv::cf::kTypeRunLoop), wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

__CFRunLoop::~__CFRunLoop() {
  Deferred d;
  std::set<__CFRunLoopTimer*> timers;
  for (auto& [name, items] : modes) {
    for (CFRunLoopSourceRef s : items.sources) {
      {
        std::lock_guard<std::mutex> guard(s->lock);
        Erase(s->scheduled, std::make_pair(static_cast<CFRunLoopRef>(this), name));
      }
      d.notices.push_back({s, this, name, false, false});
    }
    for (const TimerKey& k : items.timers) timers.insert(k.timer);
  }
  for (CFRunLoopTimerRef t : commonTimers) {
    timers.insert(t);
    d.releases.push_back(t);
  }
  for (__CFRunLoopTimer* t : timers) {
    {
      std::lock_guard<std::mutex> link(t->lock);
      if (t->loop == this) t->loop = nullptr;
    }
    if (!t->modes.Empty()) d.releases.push_back(t);
    t->modes.Clear();
  }
  for (CFRunLoopSourceRef s : commonSources) d.releases.push_back(s);
  // The cancel calls receive this loop, so they are made while it still exists.
  d.Run();
  orv::cf::CloseWaitersLocked(this);
  if (wakeFd >= 0) ::close(wakeFd);
}

namespace orv::cf {

ModeId DefaultModeId() {
  // Never freed, so the address stays good as an id until the process ends.
  static const std::string* const name = new std::string(kDefaultModeName);
  return name;
}

ModeId CommonModesId() {
  static const std::string* const name = new std::string(kCommonModesName);
  return name;
}

// Equal names give one address, which is why ModeId values can be compared with ==. Null means the
// default mode.
ModeId InternMode(CFStringRef mode) {
  if (mode == nullptr || mode == kCFRunLoopDefaultMode) return DefaultModeId();
  if (mode == kCFRunLoopCommonModes) return CommonModesId();
  const std::string name = Utf8Lossy(mode);
  if (name == kDefaultModeName) return DefaultModeId();
  if (name == kCommonModesName) return CommonModesId();
  static std::mutex* lock = new std::mutex;
  static std::set<std::string>* names = new std::set<std::string>;  // nodes never move
  std::lock_guard<std::mutex> guard(*lock);
  return &*names->insert(name).first;
}

CFStringRef CopyModeString(ModeId mode) { return MakeStringUtf8(*mode); }

void WakeIfSleeping(CFRunLoopRef rl) {
  std::lock_guard<std::mutex> guard(rl->lock);
  rl->WakeIfSleepingLocked();
}

}  // namespace orv::cf

// --- loops ---

CFTypeID CFRunLoopGetTypeID(void) { return orv::cf::kTypeRunLoop; }

CFRunLoopRef CFRunLoopGetCurrent(void) {
  if (tLoop.loop == nullptr) {
    // The main loop is retained because tLoop releases it at thread end; a new loop's first
    // reference goes to tLoop.
    tLoop.loop = IsMainThread() ? static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(MainLoop())))
                                : new __CFRunLoop;
  }
  return tLoop.loop;
}

CFRunLoopRef CFRunLoopGetMain(void) { return MainLoop(); }

void CFRunLoopRun(void) {
  for (;;) {
    const CFRunLoopRunResult r = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false);
    if (r == kCFRunLoopRunStopped || r == kCFRunLoopRunFinished) return;
  }
}

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                      Boolean return_after_source_handled) {
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  const ModeId name = InternMode(mode);
  if (name == CommonModesId()) return kCFRunLoopRunFinished;
  const std::int64_t start = MonotonicNow();
  std::int64_t deadline = start;
  // Written with ! so that a NaN also means no limit.
  if (!(seconds < kForever)) {
    deadline = kNever;
  } else if (seconds > 0) {
    // A limit less than a microsecond ahead is still ahead: a loop on a
    // fake clock run until a date whose seconds carry rounding would
    // otherwise never get there.
    deadline = start + std::max<std::int64_t>(1, std::int64_t(std::llround(seconds * 1e6)));
  }
  Deferred d;
  CFRunLoopRunResult result;
  {
    Guard guard(rl->lock);
    // Used as a stack: a nested run pushes its mode, and the last entry is the current one.
    rl->running.push_back(name);
    BeginRunLocked(rl, name);
    result = RunLocked(rl, name, deadline, return_after_source_handled, guard, d);
    EndRunLocked(rl, name);
    rl->running.pop_back();
  }
  d.Run();
  return result;
}

void CFRunLoopStop(CFRunLoopRef rl) {
  std::lock_guard<std::mutex> guard(rl->lock);
  rl->stopPending.store(true);
  rl->Wake();
}

void CFRunLoopWakeUp(CFRunLoopRef rl) {
  if (WaitDescriptorsHandedOut()) {
    std::lock_guard<std::mutex> guard(rl->lock);
    NotifyWaitersLocked(rl, nullptr);
  }
  rl->Wake();
}

Boolean CFRunLoopIsWaiting(CFRunLoopRef rl) {
  std::lock_guard<std::mutex> guard(rl->lock);
  return rl->sleeping;
}

CFRunLoopMode CFRunLoopCopyCurrentMode(CFRunLoopRef rl) {
  std::lock_guard<std::mutex> guard(rl->lock);
  if (rl->running.empty()) return nullptr;
  return CopyModeString(rl->running.back());
}

void CFRunLoopAddCommonMode(CFRunLoopRef rl, CFRunLoopMode mode) {
  const ModeId name = InternMode(mode);
  if (name == CommonModesId()) return;
  Deferred d;
  {
    std::lock_guard<std::mutex> guard(rl->lock);
    // Adding a mode twice stops here, before the common items would be added again.
    if (Contains(rl->commonModes, name)) return;
    rl->commonModes.push_back(name);
    // What was added to the common modes earlier joins the new mode now. The schedule calls gather
    // in d and are made after the lock is gone.
    for (CFRunLoopSourceRef s : rl->commonSources) AddSourceLocked(rl, s, name, d);
    for (CFRunLoopTimerRef t : rl->commonTimers) AddTimerLocked(rl, t, name);
    NotifyWaitersLocked(rl, nullptr);
    rl->WakeIfSleepingLocked();
  }
  d.Run();
}
