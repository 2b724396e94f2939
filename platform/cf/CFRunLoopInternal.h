// Internal: the objects of run loops, their sources, timers and
// descriptors, shared by CFRunLoop.cpp (running), CFRunLoopSource.cpp,
// CFRunLoopTimer.cpp and CFFileDescriptor.cpp.  Not for use outside
// platform/cf.
//
// Locks: a loop's lock comes before a source's and a timer's link lock, and
// a descriptor's lock before its source's.  Sources and timers do not
// retain the loops they are in; they reach them under their own lock with
// TryRetain, which fails for a loop that is being destroyed (its destructor
// takes the same locks to unlink itself).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cf/CFFileDescriptor.h"
#include "platform/cf/CFInternal.h"
#include "platform/cf/CFRunLoop.h"

namespace orv::cf {

enum RunLoopTypeId : CFTypeID {
  kTypeRunLoop = 0x100,
  kTypeRunLoopSource,
  kTypeRunLoopTimer,
  kTypeFileDescriptor
};

// Takes a reference unless the object's count has already reached zero.
inline bool TryRetain(CFTypeRef cf) {
  const Object* o = Obj(cf);
  if (o->constant()) return true;
  long n = o->refs().load(std::memory_order_relaxed);
  while (n > 0) {
    if (o->refs().compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

// Wakes the loop when it sleeps (any thread).
void WakeIfSleeping(CFRunLoopRef rl);

// A descriptor another event loop watches for one mode of a loop
// (RunLoopWaitDescriptor): an epoll set of its own eventfd, written by
// changes to the loop, and the mode's enabled descriptor sources.
struct WaitDescriptor {
  const std::string* mode;
  int epollFd = -1;
  int eventFd = -1;
  std::map<int, std::uint32_t> watched;  // descriptor -> events in the set
};

// Whether any loop has handed out a wait descriptor (so that signalling a
// source costs nothing otherwise).
bool WaitDescriptorsHandedOut();

inline constexpr const char* kDefaultModeName = "kCFRunLoopDefaultMode";
inline constexpr const char* kCommonModesName = "kCFRunLoopCommonModes";
// A point of monotonic time that never comes.
inline constexpr std::int64_t kNever = INT64_MAX / 4;
// Seconds from which a time limit or a fire date counts as never.
inline constexpr double kForever = 1e9;

// The one clock's monotonic time, in microseconds.
std::int64_t MonotonicNow();

// A mode, by its name interned once for the process: two ids are the same
// mode exactly when they are equal.
using ModeId = const std::string*;
// The id of a mode's name (null: the default mode).
ModeId InternMode(CFStringRef mode);
ModeId DefaultModeId();
ModeId CommonModesId();
// The name as a string the caller owns.
CFStringRef CopyModeString(ModeId mode);

// The modes of a timer: nearly always one, kept without allocating.
class ModeList {
 public:
  bool Empty() const { return fFirst == nullptr; }
  bool Contains(ModeId m) const {
    return fFirst == m || std::find(fRest.begin(), fRest.end(), m) != fRest.end();
  }
  void Add(ModeId m) {
    if (fFirst == nullptr) {
      fFirst = m;
    } else {
      fRest.push_back(m);
    }
  }
  bool Remove(ModeId m) {
    if (fFirst == m) {
      fFirst = fRest.empty() ? nullptr : fRest.back();
      if (!fRest.empty()) fRest.pop_back();
      return true;
    }
    auto it = std::find(fRest.begin(), fRest.end(), m);
    if (it == fRest.end()) return false;
    fRest.erase(it);
    return true;
  }
  std::vector<ModeId> All() const {
    std::vector<ModeId> all;
    if (fFirst) all.push_back(fFirst);
    all.insert(all.end(), fRest.begin(), fRest.end());
    return all;
  }
  template <class F>
  void ForEach(F f) const {
    if (fFirst) f(fFirst);
    for (ModeId m : fRest) f(m);
  }
  void Clear() {
    fFirst = nullptr;
    fRest.clear();
  }

 private:
  ModeId fFirst = nullptr;
  std::vector<ModeId> fRest;
};

inline bool Contains(const std::vector<ModeId>& v, ModeId m) {
  return std::find(v.begin(), v.end(), m) != v.end();
}

template <class T>
bool Erase(std::vector<T>& v, const T& x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

// The info of a source, timer or descriptor context: retained once while
// the object is valid, and for each callout (when the context can retain).
template <class Context>
class ContextInfo {
 public:
  // Keeps the context (taking the info's first reference); no context is a
  // context without info or callbacks, and the callouts still run.
  void Set(const Context* context) {
    fContext = context ? *context : Context{};
    if (fContext.retain) {
      fContext.info = static_cast<void*>(
          const_cast<void*>(static_cast<const void*>(fContext.retain(fContext.info))));
    }
    fLive = true;
  }
  // The info with a reference for one callout; *live is false once dropped.
  void* Take(bool* live) {
    std::lock_guard<std::mutex> guard(fLock);
    *live = fLive;
    if (!fLive) return nullptr;
    void* info = fContext.info;
    if (fContext.retain) {
      info = static_cast<void*>(const_cast<void*>(static_cast<const void*>(fContext.retain(info))));
    }
    return info;
  }
  void Give(void* info) {
    if (fContext.retain && fContext.release) fContext.release(info);
  }
  // Releases the first reference (invalidation or destruction), once.
  void Drop() {
    void* info = nullptr;
    {
      std::lock_guard<std::mutex> guard(fLock);
      if (!fLive) return;
      fLive = false;
      info = fContext.info;
      fContext.info = nullptr;
    }
    if (fContext.release) fContext.release(info);
  }
  Context Get() {
    std::lock_guard<std::mutex> guard(fLock);
    return fContext;
  }
  const Context& Callbacks() const { return fContext; }

 private:
  std::mutex fLock;
  Context fContext{};
  bool fLive = false;
};

}  // namespace orv::cf

struct __CFRunLoopSource final : orv::cf::Object {
  enum class Kind { kVersion0, kDescriptor };
  __CFRunLoopSource(Kind k, CFIndex o) : Object(orv::cf::kTypeRunLoopSource), kind(k), order(o) {}
  ~__CFRunLoopSource() override;
  void Describe(std::u16string& out) const override;

  const Kind kind;
  const CFIndex order;
  orv::cf::ContextInfo<CFRunLoopSourceContext> info;  // kVersion0
  CFFileDescriptorRef descriptor = nullptr;           // kDescriptor, retained
  std::atomic<bool> valid{true};
  std::atomic<bool> signalled{false};

  std::mutex lock;                                                  // guards `scheduled`
  std::vector<std::pair<CFRunLoopRef, orv::cf::ModeId>> scheduled;  // loops not retained
};

struct __CFFileDescriptor final : orv::cf::Object {
  __CFFileDescriptor() : Object(orv::cf::kTypeFileDescriptor) {}
  ~__CFFileDescriptor() override;
  void Describe(std::u16string& out) const override;

  int fd = -1;
  bool closeOnInvalidate = false;
  CFFileDescriptorCallBack callout = nullptr;
  orv::cf::ContextInfo<CFFileDescriptorContext> info;
  std::atomic<bool> valid{true};
  std::atomic<CFOptionFlags> enabled{0};

  std::mutex lock;                      // guards `source`
  CFRunLoopSourceRef source = nullptr;  // not retained; cleared by the source's destructor
};

struct __CFRunLoopTimer final : orv::cf::Object {
  __CFRunLoopTimer() : Object(orv::cf::kTypeRunLoopTimer) {}
  ~__CFRunLoopTimer() override { info.Drop(); }
  void Describe(std::u16string& out) const override {
    orv::cf::AppendAscii(out, "<CFRunLoopTimer>");
  }

  CFRunLoopTimerCallBack callout = nullptr;
  CFTimeInterval interval = 0;
  CFIndex order = 0;
  std::atomic<bool> valid{true};

  orv::cf::ContextInfo<CFRunLoopTimerContext> info;
  std::mutex lock;              // guards `loop`
  CFRunLoopRef loop = nullptr;  // not retained; set while the timer is in its modes

  // Guarded by the loop's lock while the timer is in a loop.
  std::int64_t date = 0;
  std::uint64_t seq = 0;
  orv::cf::ModeList modes;
  bool firing = false;
  // Changes (under the loop's lock) whenever the timer is re-dated or leaves
  // a mode, so that a callout taken before the change is not made.
  std::atomic<std::uint64_t> epoch{0};
};

namespace orv::cf {

struct TimerKey {
  std::int64_t date;
  std::uint64_t seq;
  __CFRunLoopTimer* timer;
  bool operator<(const TimerKey& o) const {
    return std::tie(date, seq, timer) < std::tie(o.date, o.seq, o.timer);
  }
};

inline TimerKey KeyOf(__CFRunLoopTimer* t) { return TimerKey{t->date, t->seq, t}; }

struct ModeItems {
  std::vector<CFRunLoopSourceRef> sources;  // one reference each, in the order added
  std::set<TimerKey> timers;                // the loop holds one reference per timer
};

// What must happen once the loop's lock is released: source call-backs,
// releases, and the info of timers that went invalid.
struct Deferred {
  struct Notice {
    CFRunLoopSourceRef source;  // a reference
    CFRunLoopRef loop;          // a reference unless the loop is being destroyed
    ModeId mode;
    bool schedule;
    bool ownsLoop;
  };
  std::vector<Notice> notices;
  std::vector<CFTypeRef> releases;
  std::vector<__CFRunLoopTimer*> dropInfo;  // a reference each

  void Run();
};

}  // namespace orv::cf

struct __CFRunLoop final : orv::cf::Object {
  __CFRunLoop();
  ~__CFRunLoop() override;
  void Describe(std::u16string& out) const override { orv::cf::AppendAscii(out, "<CFRunLoop>"); }

  // Wakes the loop (any thread).
  void Wake() {
    const std::uint64_t one = 1;
    if (wakeFd >= 0) {
      [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
  }
  // Wakes the loop when it sleeps and no wake-up is on its way (the lock
  // held).
  void WakeIfSleepingLocked() {
    changes.fetch_add(1, std::memory_order_release);
    if (!sleeping || wakePending) return;
    wakePending = true;
    Wake();
  }

  std::mutex lock;
  std::map<orv::cf::ModeId, orv::cf::ModeItems> modes;
  std::vector<orv::cf::ModeId> commonModes{orv::cf::DefaultModeId()};
  std::vector<CFRunLoopSourceRef> commonSources;  // one reference each
  std::vector<CFRunLoopTimerRef> commonTimers;    // one reference each
  std::vector<orv::cf::ModeId> running;           // the modes of the runs, innermost last
  bool sleeping = false;
  bool wakePending = false;               // a wake-up written and not yet read
  std::atomic<std::uint64_t> changes{0};  // counts what may end a wait
  std::atomic<bool> stopPending{false};
  std::uint64_t nextSeq = 0;
  const int wakeFd;
  std::vector<orv::cf::WaitDescriptor*> waiters;  // owned; closed with the loop
};

namespace orv::cf {

// With the loop's lock held (CFRunLoopTimer.cpp, CFRunLoopSource.cpp).
void AddTimerLocked(CFRunLoopRef rl, __CFRunLoopTimer* t, ModeId mode);
void RemoveTimerEverywhereLocked(CFRunLoopRef rl, __CFRunLoopTimer* t, Deferred& d);
void RedateLocked(CFRunLoopRef rl, __CFRunLoopTimer* t, std::int64_t date);
void AddSourceLocked(CFRunLoopRef rl, CFRunLoopSourceRef s, ModeId mode, Deferred& d);
void RemoveSourceLocked(CFRunLoopRef rl, CFRunLoopSourceRef s, ModeId mode, Deferred& d);
bool InMode(CFRunLoopRef rl, ModeId mode, CFRunLoopSourceRef s);
// Writes the wait descriptors of `mode` (kCFRunLoopCommonModes: of every
// common mode; null: of every mode).
void NotifyWaitersLocked(CFRunLoopRef rl, ModeId mode);
// A run of `mode` begins: its wait descriptors are cleared.
void BeginRunLocked(CFRunLoopRef rl, ModeId mode);
// A run of `mode` ended: its wait descriptors watch the descriptor sources
// enabled now.
void EndRunLocked(CFRunLoopRef rl, ModeId mode);
void CloseWaitersLocked(CFRunLoopRef rl);

}  // namespace orv::cf
