#include "platform/cf/CFFileDescriptor.h"

#include <unistd.h>

#include "platform/cf/CFRunLoopInternal.h"

using orv::cf::TryRetain;

namespace {

// The descriptor's source with a reference, or null.
CFRunLoopSourceRef SourceOf(CFFileDescriptorRef f) {
  std::lock_guard<std::mutex> guard(f->lock);
  return f->source && TryRetain(f->source) ? f->source : nullptr;
}

// Wakes the loops that serve the descriptor's source, so they wait on its
// new call-backs; `enabled`: call-backs were enabled, which the wait
// descriptors of the source's modes hear too.
void WakeLoops(CFFileDescriptorRef f, bool enabled) {
  CFRunLoopSourceRef s = SourceOf(f);
  if (s == nullptr) return;
  std::vector<std::pair<CFRunLoopRef, orv::cf::ModeId>> loops;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    for (const auto& entry : s->scheduled) {
      if (TryRetain(entry.first)) loops.push_back(entry);
    }
  }
  for (const auto& [rl, mode] : loops) {
    {
      std::lock_guard<std::mutex> guard(rl->lock);
      if (enabled) orv::cf::NotifyWaitersLocked(rl, mode);
      rl->WakeIfSleepingLocked();
    }
    CFRelease(rl);
  }
  CFRelease(s);
}

}  // namespace

__CFFileDescriptor::~__CFFileDescriptor() {
  info.Drop();
  if (closeOnInvalidate && valid.load() && fd >= 0) ::close(fd);
}

void __CFFileDescriptor::Describe(std::u16string& out) const {
  orv::cf::AppendAscii(out, "<CFFileDescriptor " + std::to_string(fd) + ">");
}

CFTypeID CFFileDescriptorGetTypeID(void) { return orv::cf::kTypeFileDescriptor; }

CFFileDescriptorRef CFFileDescriptorCreate(CFAllocatorRef, CFFileDescriptorNativeDescriptor fd,
                                           Boolean close_on_invalidate,
                                           CFFileDescriptorCallBack callout,
                                           const CFFileDescriptorContext* context) {
  if (fd < 0) return nullptr;
  auto* f = new __CFFileDescriptor;
  f->fd = fd;
  f->closeOnInvalidate = close_on_invalidate;
  f->callout = callout;
  f->info.Set(context);
  return f;
}

CFFileDescriptorNativeDescriptor CFFileDescriptorGetNativeDescriptor(CFFileDescriptorRef f) {
  return f->fd;
}

void CFFileDescriptorEnableCallBacks(CFFileDescriptorRef f, CFOptionFlags call_back_types) {
  const CFOptionFlags known = kCFFileDescriptorReadCallBack | kCFFileDescriptorWriteCallBack;
  const CFOptionFlags before = f->enabled.fetch_or(call_back_types & known);
  if ((before | (call_back_types & known)) != before) WakeLoops(f, true);
}

void CFFileDescriptorDisableCallBacks(CFFileDescriptorRef f, CFOptionFlags call_back_types) {
  const CFOptionFlags before = f->enabled.fetch_and(~call_back_types);
  if ((before & call_back_types) != 0) WakeLoops(f, false);
}

void CFFileDescriptorInvalidate(CFFileDescriptorRef f) {
  if (!f->valid.exchange(false)) return;
  if (CFRunLoopSourceRef s = SourceOf(f)) {
    CFRunLoopSourceInvalidate(s);
    CFRelease(s);
  }
  if (f->closeOnInvalidate) ::close(f->fd);
  f->info.Drop();
}

Boolean CFFileDescriptorIsValid(CFFileDescriptorRef f) { return f->valid.load(); }

CFRunLoopSourceRef CFFileDescriptorCreateRunLoopSource(CFAllocatorRef, CFFileDescriptorRef f,
                                                       CFIndex order) {
  if (!f->valid.load()) return nullptr;
  std::lock_guard<std::mutex> guard(f->lock);
  if (f->source && TryRetain(f->source)) return f->source;
  auto* s = new __CFRunLoopSource(__CFRunLoopSource::Kind::kDescriptor, order);
  CFRetain(f);
  s->descriptor = f;
  f->source = s;
  return s;
}
