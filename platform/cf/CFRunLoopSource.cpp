/*
 * Puts sources into the modes of run loops, takes them out again, and signals and invalidates
 * them. Each membership is kept on both sides: the mode's list holds a reference to the source,
 * while the source's `scheduled` list names the loop and mode without one. Changes are made under
 * the loop's lock and queue their call-backs and releases in a Deferred, which runs once that lock
 * is free. Invalidating and signalling start from the source, so they first copy `scheduled` with
 * the loops retained and lock each loop afterwards.
 */
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFRunLoopInternal.h"

using orv::cf::TryRetain;

namespace orv::cf {

// The loop's lock held.

void AddSourceLocked(CFRunLoopRef rl, CFRunLoopSourceRef s, ModeId mode, Deferred& d) {
  ModeItems& items = rl->modes[mode];
  if (std::find(items.sources.begin(), items.sources.end(), s) != items.sources.end()) return;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    // Invalidation clears `valid` before it takes this lock to read `scheduled`, so either the
    // source is seen as invalid here or invalidation finds the entry written below.
    if (!s->valid.load()) return;
    s->scheduled.emplace_back(rl, mode);
  }
  CFRetain(s);
  items.sources.push_back(s);
  // A second reference, for the notice; the one above belongs to the mode's list.
  CFRetain(s);
  CFRetain(rl);
  d.notices.push_back({s, rl, mode, true, true});
}

void RemoveSourceLocked(CFRunLoopRef rl, CFRunLoopSourceRef s, ModeId mode, Deferred& d) {
  auto it = rl->modes.find(mode);
  if (it == rl->modes.end() || !Erase(it->second.sources, s)) return;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    Erase(s->scheduled, std::make_pair(rl, mode));
  }
  // The mode's reference goes with the notice.
  CFRetain(rl);
  d.notices.push_back({s, rl, mode, false, true});
}

bool InMode(CFRunLoopRef rl, ModeId mode, CFRunLoopSourceRef s) {
  auto it = rl->modes.find(mode);
  if (it == rl->modes.end()) return false;
  const auto& v = it->second.sources;
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace orv::cf

using namespace orv::cf;

__CFRunLoopSource::~__CFRunLoopSource() {
  info.Drop();
  if (descriptor) {
    {
      std::lock_guard<std::mutex> guard(descriptor->lock);
      // Cleared only while it still names this source. The lock is let go before the release
      // below, which may destroy the descriptor and its mutex.
      if (descriptor->source == this) descriptor->source = nullptr;
    }
    CFRelease(descriptor);
  }
}

void __CFRunLoopSource::Describe(std::u16string& out) const {
  orv::cf::AppendAscii(out, "<CFRunLoopSource>");
}

CFTypeID CFRunLoopSourceGetTypeID(void) { return orv::cf::kTypeRunLoopSource; }

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order,
                                         CFRunLoopSourceContext* context) {
  if (context == nullptr || context->version != 0) return nullptr;
  auto* s = new __CFRunLoopSource(__CFRunLoopSource::Kind::kVersion0, order);
  s->info.Set(context);
  return s;
}

CFIndex CFRunLoopSourceGetOrder(CFRunLoopSourceRef source) { return source->order; }

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
  if (!source->valid.exchange(false)) return;
  std::vector<std::pair<CFRunLoopRef, ModeId>> targets;
  {
    std::lock_guard<std::mutex> guard(source->lock);
    for (const auto& [rl, mode] : source->scheduled) {
      if (TryRetain(rl)) targets.emplace_back(rl, mode);
    }
  }
  for (const auto& [rl, mode] : targets) {
    Deferred d;
    {
      std::lock_guard<std::mutex> guard(rl->lock);
      RemoveSourceLocked(rl, source, mode, d);
      // A common source in two modes gives two targets, but the common list's single reference is
      // given back in the first pass only; the second finds nothing to erase.
      if (Erase(rl->commonSources, source)) d.releases.push_back(source);
      NotifyWaitersLocked(rl, mode);
      rl->WakeIfSleepingLocked();
    }
    d.Run();
    CFRelease(rl);
  }
  // Last, so that the notices above run first. The caller needs a reference of its own, since
  // those of the loops have been given back by now.
  source->info.Drop();
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) { return source->valid.load(); }

void CFRunLoopSourceSignal(CFRunLoopSourceRef source) {
  // Set before the early return, so the flag stands even when no wait descriptor exists.
  // WakeIfSleepingLocked is not called on this path.
  source->signalled.store(true);
  if (!WaitDescriptorsHandedOut()) return;
  std::vector<std::pair<CFRunLoopRef, ModeId>> targets;
  {
    std::lock_guard<std::mutex> guard(source->lock);
    for (const auto& [rl, mode] : source->scheduled) {
      if (TryRetain(rl)) targets.emplace_back(rl, mode);
    }
  }
  for (const auto& [rl, mode] : targets) {
    {
      std::lock_guard<std::mutex> guard(rl->lock);
      NotifyWaitersLocked(rl, mode);
    }
    CFRelease(rl);
  }
}

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
  if (!source->valid.load()) return;
  const ModeId name = InternMode(mode);
  Deferred d;
  {
    std::lock_guard<std::mutex> guard(rl->lock);
    if (name == CommonModesId()) {
      if (std::find(rl->commonSources.begin(), rl->commonSources.end(), source) ==
          rl->commonSources.end()) {
        CFRetain(source);
        rl->commonSources.push_back(source);
      }
      for (ModeId m : rl->commonModes) AddSourceLocked(rl, source, m, d);
    } else {
      AddSourceLocked(rl, source, name, d);
    }
    NotifyWaitersLocked(rl, name);
    rl->WakeIfSleepingLocked();
  }
  d.Run();
}

void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
  const ModeId name = InternMode(mode);
  Deferred d;
  {
    std::lock_guard<std::mutex> guard(rl->lock);
    if (name == CommonModesId()) {
      // A source added only by mode name is no common item and stays where it is; a common one
      // leaves every common mode, even one it was also added to by name.
      if (Erase(rl->commonSources, source)) {
        d.releases.push_back(source);
        for (ModeId m : rl->commonModes) RemoveSourceLocked(rl, source, m, d);
      }
    } else {
      RemoveSourceLocked(rl, source, name, d);
    }
    NotifyWaitersLocked(rl, name);
    rl->WakeIfSleepingLocked();
  }
  d.Run();
}

Boolean CFRunLoopContainsSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
  const ModeId name = InternMode(mode);
  std::lock_guard<std::mutex> guard(rl->lock);
  if (name == CommonModesId()) {
    // A source added by name to each common mode is still not a common item, and gives false.
    return std::find(rl->commonSources.begin(), rl->commonSources.end(), source) !=
           rl->commonSources.end();
  }
  return InMode(rl, name, source);
}
