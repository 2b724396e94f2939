/*
 * Serves Apple events on one listening socket: bytes read from a connection gather in its input
 * buffer, whole frames are decoded, the handler of the event's class and id runs, and its encoded
 * reply waits in the output buffer until the socket takes it. Poll and the run loop's connection
 * call-back both go through ServeReady, so a connection behaves alike under either. The epoll set
 * mirrors what the connections wait for, for a caller that sleeps on it before polling.
 */
#include "platform/appleevents/EventServer.h"

#include "platform/appleevents/AEInternal.h"
#include "platform/cf/CFFileDescriptor.h"
#include "platform/cf/LocalSocket.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace orv::ae {

// Held through a unique_ptr, so its address stays put while fConnections grows or shrinks: Poll's
// list and the run loop's call-backs keep plain pointers to it.
struct EventServer::Connection {
  int fd = -1;
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> out;
  bool ended = false;    // the peer sent its last byte
  bool drop = false;     // close now
  bool dropped = false;  // closed for a broken rule
  EventServer* server = nullptr;
  CFFileDescriptorRef watch = nullptr;  // its source, while a loop serves the server
};

EventServer::EventServer() = default;

EventServer::~EventServer() { Close(); }

OSErr EventServer::Open(OSType signature) {
  Close();
  const std::string path = SocketPathForSignature(signature);
  if (path.empty()) return procNotFound;
  const int fd = orv::cf::ListenLocal(path);
  if (fd < 0) return -1;
  fListener = fd;
  fPath = path;
  // The listener and its path are stored first, so that Close can undo them when the epoll set
  // fails.
  fWait = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event watch{};
  watch.events = EPOLLIN;
  watch.data.fd = fd;
  if (fWait < 0 || ::epoll_ctl(fWait, EPOLL_CTL_ADD, fd, &watch) != 0) {
    const int saved = errno;
    Close();
    errno = saved;
    return -1;
  }
  return 0;
}

// Leaves the handlers and the counters as they are: a server opened again serves the same events.
void EventServer::Close() {
  Unschedule();
  for (auto& connection : fConnections) ::close(connection->fd);
  fConnections.clear();
  orv::cf::CloseListener(fListener, fPath);
  fListener = -1;
  if (fWait >= 0) ::close(fWait);
  fWait = -1;
  fPath.clear();
}

bool EventServer::IsOpen() const { return fListener >= 0; }

void EventServer::InstallHandler(AEEventClass eventClass, AEEventID eventID, EventHandler handler) {
  fHandlers[{eventClass, eventID}] = std::move(handler);
}

void EventServer::RemoveHandler(AEEventClass eventClass, AEEventID eventID) {
  fHandlers.erase({eventClass, eventID});
}

int EventServer::Descriptor() const { return fListener; }
int EventServer::WaitDescriptor() const { return fWait; }

// A connection is watched for reading until its peer's end, and for
// writing while a reply waits to be sent; a closed descriptor leaves the
// set by itself.
void EventServer::Watch(Connection& connection, bool added) {
  epoll_event watch{};
  watch.events = (connection.ended ? 0u : EPOLLIN) | (connection.out.empty() ? 0u : EPOLLOUT);
  watch.data.fd = connection.fd;
  ::epoll_ctl(fWait, added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, connection.fd, &watch);
}
std::size_t EventServer::Connections() const { return fConnections.size(); }
int EventServer::RefusedPeers() const { return fRefused; }
int EventServer::DroppedConnections() const { return fDropped; }

// True also when the socket is full: the rest stays queued for the next writable wake-up. False
// means the connection is lost. MSG_NOSIGNAL turns a write to a closed peer into an error instead
// of a SIGPIPE.
bool EventServer::Flush(Connection& connection) {
  while (!connection.out.empty()) {
    const ssize_t n =
        ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    connection.out.erase(connection.out.begin(), connection.out.begin() + n);
  }
  return true;
}

void EventServer::Serve(Connection& connection, int& handled) {
  for (;;) {
    std::uint8_t chunk[4096];
    const ssize_t n = ::read(connection.fd, chunk, sizeof chunk);
    if (n > 0) {
      connection.in.insert(connection.in.end(), chunk, chunk + n);
      // The limit is 4 + 4096 = 4100 bytes, a length word and the largest body. Past it the frames
      // are taken out first, so a steady sender cannot grow the buffer without end; unread bytes
      // keep the descriptor readable for the next round.
      if (connection.in.size() > 4 + kMaxMessageSize) break;  // a whole frame is there
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A read error counts as the peer's end; EAGAIN only says that nothing more is there now,
    // which needs a non-blocking descriptor.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) connection.ended = true;
    break;
  }
  std::vector<std::uint8_t> body;
  for (;;) {
    const orv::cf::FrameResult taken = orv::cf::TakeFrame(connection.in, kMaxMessageSize, body);
    if (taken == orv::cf::FrameResult::kNeedMore) break;
    WireMessage request;
    // A bad length, a body that does not decode, a reply in place of a request and an event nobody
    // handles all come out as end(), and so share one way to drop the connection.
    const auto handler = taken == orv::cf::FrameResult::kFrame && DecodeMessage(body, request) &&
                                 (request.kind == kRequestKind || request.kind == kNoReplyKind)
                             ? fHandlers.find({request.eventClass, request.eventID})
                             : fHandlers.end();
    if (handler == fHandlers.end()) {
      connection.drop = connection.dropped = true;
      return;
    }
    AppleEvent event{typeNull, nullptr}, reply{typeNull, nullptr};
    EventFromMessage(request, &event);
    WireMessage empty;
    empty.eventClass = typeAppleEvent;
    empty.eventID = kReplyEventID;
    empty.returnID = request.returnID;
    EventFromMessage(empty, &reply);
    // Called in its place in the map: a handler must not remove or replace itself, nor close the
    // server, while it runs.
    const OSErr error = handler->second(event, reply);
    WireMessage answer = MessageFromEvent(reply, kReplyKind);
    // The sender matches the reply by return id, so the request's is set whatever the handler did
    // to its reply.
    answer.returnID = request.returnID;
    answer.error = error;
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    ++handled;
    if (request.kind == kNoReplyKind) continue;  // its sender waits for nothing
    // A reply that cannot be encoded gives way to an empty one with an error, so the sender need
    // not wait for its time-out.
    if (!EncodeMessage(answer, connection.out)) {
      answer.items.clear();
      answer.error = errAEReplyNotValid;
      EncodeMessage(answer, connection.out);
    }
  }
  // What is left of a connection that ended is a message cut short.
  if (connection.ended && !connection.in.empty()) connection.drop = connection.dropped = true;
}

// The read call-back while the peer may send, the write call-back while a
// reply waits to be sent.
static CFOptionFlags CallBacksOf(bool ended, bool sending) {
  return (ended ? 0 : kCFFileDescriptorReadCallBack) |
         (sending ? kCFFileDescriptorWriteCallBack : 0);
}

// A connection whose peer has ended stays until its replies are out: a client may shut down its
// writing side and still read its answer. After false the connection is destroyed and must not be
// touched.
bool EventServer::ServeReady(Connection& connection, bool readable, int& handled) {
  if (readable) Serve(connection, handled);
  if (!connection.drop && !Flush(connection)) connection.drop = true;
  if (connection.ended && connection.out.empty()) connection.drop = true;
  if (connection.drop) {
    CloseConnection(connection);
    return false;
  }
  Watch(connection, false);
  if (connection.watch != nullptr) {
    // A call-back is disabled once it has fired; without this the loop would not hear the
    // descriptor again.
    CFFileDescriptorEnableCallBacks(connection.watch,
                                    CallBacksOf(connection.ended, !connection.out.empty()));
  }
  return true;
}

void EventServer::CloseConnection(Connection& connection) {
  if (connection.dropped) ++fDropped;
  // Invalidated before the close, since the descriptor's number may be given to the next
  // connection.
  if (connection.watch != nullptr) {
    CFFileDescriptorInvalidate(connection.watch);
    CFRelease(connection.watch);
  }
  ::close(connection.fd);
  fConnections.erase(std::find_if(fConnections.begin(), fConnections.end(),
                                  [&](const auto& held) { return held.get() == &connection; }));
}

void EventServer::AcceptWaiting() {
  for (int fd; (fd = orv::cf::AcceptSameUser(fListener, &fRefused)) >= 0;) {
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->server = this;
    Watch(*connection, true);
    fConnections.push_back(std::move(connection));
    if (fLoop != nullptr) ScheduleConnection(*fConnections.back());
  }
}

int EventServer::Poll(int timeoutMs) {
  if (fListener < 0) return 0;
  std::vector<pollfd> watch;
  std::vector<Connection*> polled;
  watch.push_back({fListener, POLLIN, 0});
  for (const auto& connection : fConnections) {
    watch.push_back(
        {connection->fd, static_cast<short>(POLLIN | (connection->out.empty() ? 0 : POLLOUT)), 0});
    // CloseConnection erases from fConnections during the loop below, which therefore goes by this
    // copy; it runs one place behind `watch`, whose first entry is the listener.
    polled.push_back(connection.get());
  }
  int ready = ::poll(watch.data(), watch.size(), timeoutMs);
  if (ready <= 0) return 0;
  int handled = 0;
  for (std::size_t i = 1; i < watch.size(); ++i)
    ServeReady(*polled[i - 1], watch[i].revents & (POLLIN | POLLHUP | POLLERR), handled);
  // Accepted last, so a new connection is first served by the next Poll, even when its request has
  // already arrived.
  if (watch[0].revents & POLLIN) AcceptWaiting();
  return handled;
}

void EventServer::ListenerReady(CFFileDescriptorRef watch, CFOptionFlags, void* info) {
  static_cast<EventServer*>(info)->AcceptWaiting();
  CFFileDescriptorEnableCallBacks(watch, kCFFileDescriptorReadCallBack);
}

void EventServer::ConnectionReady(CFFileDescriptorRef, CFOptionFlags types, void* info) {
  Connection& connection = *static_cast<Connection*>(info);
  int handled = 0;
  connection.server->ServeReady(connection, (types & kCFFileDescriptorReadCallBack) != 0, handled);
}

void EventServer::ScheduleConnection(Connection& connection) {
  // The context has no retain call-back, so the watch must be invalidated before the connection is
  // destroyed. The `false` below leaves closing the descriptor to the server.
  CFFileDescriptorContext context{0, &connection, nullptr, nullptr, nullptr};
  connection.watch =
      CFFileDescriptorCreate(nullptr, connection.fd, false, ConnectionReady, &context);
  CFRunLoopSourceRef source = CFFileDescriptorCreateRunLoopSource(nullptr, connection.watch, 0);
  CFRunLoopAddSource(fLoop, source, fMode);
  CFRelease(source);
  CFFileDescriptorEnableCallBacks(connection.watch,
                                  CallBacksOf(connection.ended, !connection.out.empty()));
}

void EventServer::Schedule(CFRunLoopRef loop, CFRunLoopMode mode) {
  Unschedule();
  if (fListener < 0 || loop == nullptr || mode == nullptr) return;
  fLoop = static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(loop)));
  fMode = static_cast<CFRunLoopMode>(CFRetain(mode));
  CFFileDescriptorContext context{0, this, nullptr, nullptr, nullptr};
  fListenerWatch = CFFileDescriptorCreate(nullptr, fListener, false, ListenerReady, &context);
  CFRunLoopSourceRef source = CFFileDescriptorCreateRunLoopSource(nullptr, fListenerWatch, 0);
  CFRunLoopAddSource(fLoop, source, fMode);
  CFRelease(source);
  CFFileDescriptorEnableCallBacks(fListenerWatch, kCFFileDescriptorReadCallBack);
  for (auto& connection : fConnections) ScheduleConnection(*connection);
}

// Connections stay open and can go on under Poll. The pointers are cleared, so a second call does
// nothing.
void EventServer::Unschedule() {
  if (fListenerWatch != nullptr) {
    CFFileDescriptorInvalidate(fListenerWatch);
    CFRelease(fListenerWatch);
    fListenerWatch = nullptr;
  }
  for (auto& connection : fConnections) {
    if (connection->watch == nullptr) continue;
    CFFileDescriptorInvalidate(connection->watch);
    CFRelease(connection->watch);
    connection->watch = nullptr;
  }
  if (fLoop != nullptr) CFRelease(fLoop);
  if (fMode != nullptr) CFRelease(fMode);
  fLoop = nullptr;
  fMode = nullptr;
}

}  // namespace orv::ae
