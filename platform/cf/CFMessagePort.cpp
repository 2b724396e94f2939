#include "platform/cf/CFMessagePort.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/cf/CFFileDescriptor.h"
#include "platform/cf/CFRunLoopInternal.h"
#include "platform/cf/LocalSocket.h"

namespace {

constexpr CFTypeID kTypeMessagePort = 0x120;
// A message's id and data length, then at most 4096 bytes of data.
constexpr std::size_t kPortHeader = 8;
constexpr std::size_t kMaxPortMessage = 4096 + kPortHeader;

}  // namespace

struct __CFMessagePort final : orv::cf::Object {
  __CFMessagePort() : Object(kTypeMessagePort) {}
  ~__CFMessagePort() override;
  void Describe(std::u16string& out) const override {
    orv::cf::AppendAscii(out, "<CFMessagePort>");
  }

  bool remote = false;
  CFStringRef name = nullptr;  // retained
  std::string path;
  CFMessagePortCallBack callout = nullptr;
  orv::cf::ContextInfo<CFMessagePortContext> info;

  std::mutex lock;  // guards what follows
  bool valid = true;
  int fd = -1;      // the listener of a local port, the connection of a remote one
  int poller = -1;  // a local port's epoll set: the listener and its connections
  std::map<int, std::vector<std::uint8_t>> connections;
  CFFileDescriptorRef watcher = nullptr;  // the poller's descriptor object, retained
};

namespace {

void Close(CFMessagePortRef port, std::unique_lock<std::mutex>& held) {
  if (!port->valid) return;
  port->valid = false;
  for (auto& [fd, buffer] : port->connections) ::close(fd);
  port->connections.clear();
  if (port->remote) {
    ::close(port->fd);
  } else {
    orv::cf::CloseListener(port->fd, port->path);
  }
  port->fd = -1;
  CFFileDescriptorRef watcher = port->watcher;
  port->watcher = nullptr;
  const int poller = port->poller;
  port->poller = -1;
  held.unlock();
  if (watcher) {
    CFFileDescriptorInvalidate(watcher);
    CFRelease(watcher);
  }
  if (poller >= 0) ::close(poller);
  port->info.Drop();
  held.lock();
}

void DropConnection(CFMessagePortRef port, int fd) {
  ::epoll_ctl(port->poller, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  port->connections.erase(fd);
}

std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return value;
}

// Reads what the connection has; the whole messages go to `messages`.
// False when the connection is to be closed.
bool ReadConnection(int fd, std::vector<std::uint8_t>& buffer,
                    std::vector<std::pair<SInt32, std::vector<std::uint8_t>>>& messages) {
  bool ended = false;
  for (;;) {
    std::uint8_t chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      buffer.insert(buffer.end(), chunk, chunk + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  std::vector<std::uint8_t> body;
  for (;;) {
    const orv::cf::FrameResult taken = orv::cf::TakeFrame(buffer, kMaxPortMessage, body);
    if (taken == orv::cf::FrameResult::kNeedMore) break;
    if (taken == orv::cf::FrameResult::kBad || body.size() < kPortHeader ||
        Get32(body, 4) != body.size() - kPortHeader)
      return false;
    messages.emplace_back(static_cast<SInt32>(Get32(body, 0)),
                          std::vector<std::uint8_t>(body.begin() + kPortHeader, body.end()));
  }
  return !ended;
}

void Serve(CFFileDescriptorRef f, CFOptionFlags, void* context) {
  auto* port = static_cast<CFMessagePortRef>(context);
  if (!orv::cf::TryRetain(port)) return;
  std::vector<std::pair<SInt32, std::vector<std::uint8_t>>> messages;
  {
    std::unique_lock<std::mutex> held(port->lock);
    epoll_event events[16];
    const int ready = port->valid ? ::epoll_wait(port->poller, events, 16, 0) : 0;
    for (int i = 0; i < ready; ++i) {
      const int fd = events[i].data.fd;
      if (fd == port->fd) {
        for (int peer; (peer = orv::cf::AcceptSameUser(port->fd, nullptr)) >= 0;) {
          epoll_event watch{};
          watch.events = EPOLLIN;
          watch.data.fd = peer;
          ::epoll_ctl(port->poller, EPOLL_CTL_ADD, peer, &watch);
          // What the peer sent before it was accepted is served at once.
          if (!ReadConnection(peer, port->connections[peer], messages)) DropConnection(port, peer);
        }
      } else if (port->connections.count(fd) &&
                 !ReadConnection(fd, port->connections[fd], messages)) {
        DropConnection(port, fd);
      }
    }
  }
  for (auto& [id, bytes] : messages) {
    bool live = false;
    void* info = port->info.Take(&live);
    if (!live) break;
    CFDataRef data = bytes.empty()
                         ? nullptr
                         : CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFDataRef answer = port->callout ? port->callout(port, id, data, info) : nullptr;
    port->info.Give(info);
    if (data) CFRelease(data);
    if (answer) CFRelease(answer);
  }
  {
    std::lock_guard<std::mutex> held(port->lock);
    if (port->valid) CFFileDescriptorEnableCallBacks(f, kCFFileDescriptorReadCallBack);
  }
  CFRelease(port);
}

CFStringRef PortName(CFStringRef name, std::string& path) {
  if (!name) return nullptr;
  path = orv::cf::PrivateSocketPath(orv::cf::Utf8Lossy(name));
  return path.empty() ? nullptr : name;
}

}  // namespace

__CFMessagePort::~__CFMessagePort() {
  std::unique_lock<std::mutex> held(lock);
  Close(this, held);
  held.unlock();
  if (name) CFRelease(name);
}

CFTypeID CFMessagePortGetTypeID(void) { return kTypeMessagePort; }

CFMessagePortRef CFMessagePortCreateLocal(CFAllocatorRef, CFStringRef name,
                                          CFMessagePortCallBack callout,
                                          CFMessagePortContext* context,
                                          Boolean* should_free_info) {
  if (should_free_info) *should_free_info = false;
  std::string path;
  if (!PortName(name, path)) return nullptr;
  const int listener = orv::cf::ListenLocal(path);
  if (listener < 0) return nullptr;
  const int poller = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event watch{};
  watch.events = EPOLLIN;
  watch.data.fd = listener;
  if (poller < 0 || ::epoll_ctl(poller, EPOLL_CTL_ADD, listener, &watch) != 0) {
    if (poller >= 0) ::close(poller);
    orv::cf::CloseListener(listener, path);
    return nullptr;
  }
  auto* port = new __CFMessagePort;
  port->name = static_cast<CFStringRef>(CFRetain(name));
  port->path = path;
  port->callout = callout;
  port->info.Set(context);
  port->fd = listener;
  port->poller = poller;
  return port;
}

CFMessagePortRef CFMessagePortCreateRemote(CFAllocatorRef, CFStringRef name) {
  std::string path;
  if (!PortName(name, path)) return nullptr;
  const int fd = orv::cf::ConnectLocal(path);
  if (fd < 0) return nullptr;
  auto* port = new __CFMessagePort;
  port->remote = true;
  port->name = static_cast<CFStringRef>(CFRetain(name));
  port->path = path;
  port->fd = fd;
  return port;
}

Boolean CFMessagePortIsRemote(CFMessagePortRef port) { return port->remote; }

CFStringRef CFMessagePortGetName(CFMessagePortRef port) { return port->name; }

void CFMessagePortInvalidate(CFMessagePortRef port) {
  std::unique_lock<std::mutex> held(port->lock);
  Close(port, held);
}

Boolean CFMessagePortIsValid(CFMessagePortRef port) {
  std::lock_guard<std::mutex> held(port->lock);
  return port->valid;
}

SInt32 CFMessagePortSendRequest(CFMessagePortRef remote, SInt32 msgid, CFDataRef data,
                                CFTimeInterval send_timeout, CFTimeInterval, CFStringRef reply_mode,
                                CFDataRef* return_data) {
  if (return_data) *return_data = nullptr;
  std::unique_lock<std::mutex> held(remote->lock);
  if (!remote->valid || !remote->remote) return kCFMessagePortIsInvalid;
  const std::size_t length = data ? static_cast<std::size_t>(CFDataGetLength(data)) : 0;
  if (length + kPortHeader > kMaxPortMessage) return kCFMessagePortTransportError;
  std::vector<std::uint8_t> body;
  for (std::uint32_t word : {static_cast<std::uint32_t>(msgid), static_cast<std::uint32_t>(length)})
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  if (length > 0) body.insert(body.end(), CFDataGetBytePtr(data), CFDataGetBytePtr(data) + length);
  std::vector<std::uint8_t> frame;
  orv::cf::AppendFrame(frame, body.data(), body.size());
  std::size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n =
        ::send(remote->fd, frame.data() + done, frame.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd watch{remote->fd, POLLOUT, 0};
      const int wait = send_timeout > 0 ? static_cast<int>(send_timeout * 1000) : 0;
      if (::poll(&watch, 1, wait) > 0) continue;
      return kCFMessagePortSendTimeout;
    }
    Close(remote, held);
    return kCFMessagePortIsInvalid;
  }
  return reply_mode ? kCFMessagePortReceiveTimeout : kCFMessagePortSuccess;
}

CFRunLoopSourceRef CFMessagePortCreateRunLoopSource(CFAllocatorRef, CFMessagePortRef local,
                                                    CFIndex order) {
  std::lock_guard<std::mutex> held(local->lock);
  if (!local->valid || local->remote) return nullptr;
  if (!local->watcher) {
    CFFileDescriptorContext context{0, local, nullptr, nullptr, nullptr};
    local->watcher = CFFileDescriptorCreate(nullptr, local->poller, false, Serve, &context);
    if (!local->watcher) return nullptr;
    CFFileDescriptorEnableCallBacks(local->watcher, kCFFileDescriptorReadCallBack);
  }
  return CFFileDescriptorCreateRunLoopSource(nullptr, local->watcher, order);
}
