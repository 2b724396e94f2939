// The descriptors through which another event loop drives a run loop
// (RunLoopWaitDescriptor, CFRunLoop.h).
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>

#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFRunLoopInternal.h"

namespace orv::cf {

namespace {

// Turns true when RunLoopWaitDescriptor first succeeds and stays true from then on, even after
// CloseWaitersLocked has closed the descriptors.
std::atomic<bool> gHandedOut{false};

void Write(WaitDescriptor* w) {
  const std::uint64_t one = 1;
  // The eventfd counter adds up, so several writes before a read show as one readable state. The
  // result can be ignored: a full counter makes this write fail, but the descriptor is readable
  // then anyway.
  [[maybe_unused]] ssize_t n = ::write(w->eventFd, &one, sizeof one);
}

// The enabled descriptor sources of the mode, as epoll events.
std::map<int, std::uint32_t> EnabledDescriptors(CFRunLoopRef rl, ModeId mode) {
  std::map<int, std::uint32_t> wanted;
  auto it = rl->modes.find(mode);
  if (it == rl->modes.end()) return wanted;
  for (CFRunLoopSourceRef s : it->second.sources) {
    if (s->kind != __CFRunLoopSource::Kind::kDescriptor || !s->valid.load()) continue;
    CFFileDescriptorRef f = s->descriptor;
    if (!f->valid.load()) continue;
    const CFOptionFlags enabled = f->enabled.load();
    std::uint32_t events = 0;
    if (enabled & kCFFileDescriptorReadCallBack) events |= EPOLLIN;
    if (enabled & kCFFileDescriptorWriteCallBack) events |= EPOLLOUT;
    // epoll keeps one registration per descriptor, so the masks of sources sharing one are merged:
    // a read source and a write source on descriptor 5 give EPOLLIN | EPOLLOUT.
    if (events != 0) wanted[f->fd] |= events;
  }
  return wanted;
}

// Removes what is no longer wanted, then adds or changes the rest. eventFd is not entered in
// watched, so the removal pass leaves it registered.
void Resync(CFRunLoopRef rl, WaitDescriptor* w) {
  const std::map<int, std::uint32_t> wanted = EnabledDescriptors(rl, w->mode);
  for (auto it = w->watched.begin(); it != w->watched.end();) {
    if (wanted.count(it->first) == 0) {
      ::epoll_ctl(w->epollFd, EPOLL_CTL_DEL, it->first, nullptr);  // gone when closed
      it = w->watched.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [fd, events] : wanted) {
    epoll_event e{};
    e.events = events;
    e.data.fd = fd;
    auto old = w->watched.find(fd);
    if (old != w->watched.end() && old->second == events) continue;
    // A descriptor closed and its number reused is no longer in the set.
    if (old == w->watched.end() || ::epoll_ctl(w->epollFd, EPOLL_CTL_MOD, fd, &e) != 0) {
      ::epoll_ctl(w->epollFd, EPOLL_CTL_ADD, fd, &e);
    }
    w->watched[fd] = events;
  }
}

}  // namespace

bool WaitDescriptorsHandedOut() { return gHandedOut.load(std::memory_order_acquire); }

// A null mode wakes every waiter, and the common-modes id wakes those whose mode is in
// commonModes. Writing eventFd makes epollFd itself readable, which is what the outer loop polls.
void NotifyWaitersLocked(CFRunLoopRef rl, ModeId mode) {
  for (WaitDescriptor* w : rl->waiters) {
    if (mode == nullptr || w->mode == mode ||
        (mode == CommonModesId() && Contains(rl->commonModes, w->mode))) {
      Write(w);
    }
  }
}

// Reading resets the counter, so earlier notifications stop showing and one sent during the run
// shows again. eventFd is non-blocking, so the read returns at once when nothing is pending.
void BeginRunLocked(CFRunLoopRef rl, ModeId mode) {
  for (WaitDescriptor* w : rl->waiters) {
    if (w->mode != mode) continue;
    std::uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(w->eventFd, &count, sizeof count);
  }
}

// Apart from the waiter's creation, this is where source changes reach its epoll set.
void EndRunLocked(CFRunLoopRef rl, ModeId mode) {
  for (WaitDescriptor* w : rl->waiters) {
    if (w->mode == mode) Resync(rl, w);
  }
}

// The run loop owns both descriptors, so the number a caller got from RunLoopWaitDescriptor is
// invalid after this.
void CloseWaitersLocked(CFRunLoopRef rl) {
  for (WaitDescriptor* w : rl->waiters) {
    ::close(w->epollFd);
    ::close(w->eventFd);
    delete w;
  }
  rl->waiters.clear();
}

int RunLoopWaitDescriptor(CFRunLoopRef loop, CFStringRef mode) {
  const ModeId name = InternMode(mode);
  if (name == CommonModesId()) return -1;
  // Held across lookup and creation, so two threads asking for the same mode get the same
  // descriptor.
  std::lock_guard<std::mutex> guard(loop->lock);
  for (WaitDescriptor* w : loop->waiters) {
    if (w->mode == name) return w->epollFd;
  }
  auto* w = new WaitDescriptor;
  w->mode = name;
  w->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  w->eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (w->epollFd < 0 || w->eventFd < 0) {
    if (w->epollFd >= 0) ::close(w->epollFd);
    if (w->eventFd >= 0) ::close(w->eventFd);
    delete w;
    return -1;
  }
  epoll_event e{};
  // Without EPOLLET this is level-triggered: a notification keeps epollFd readable until
  // BeginRunLocked drains it.
  e.events = EPOLLIN;
  e.data.fd = w->eventFd;
  ::epoll_ctl(w->epollFd, EPOLL_CTL_ADD, w->eventFd, &e);
  Resync(loop, w);
  loop->waiters.push_back(w);
  gHandedOut.store(true, std::memory_order_release);
  return w->epollFd;
}

}  // namespace orv::cf
