#pragma once
// The receiving end of Apple events: one application's socket (named by its
// signature, AppleEvents.h), handlers by event class and id, served when
// the application's loop polls. Peers of another user are closed at once.
// A message that breaks the wire's rules (a length of 0 or above the bound,
// a connection that ends inside a message, something that is not an event,
// an event without a handler) closes that connection; the others go on.
//
// One thread owns a server: it installs, polls (or serves it from its run
// loop) and closes. Handlers run inside Poll, or inside the loop's
// callouts, on that thread; a handler's result goes back as the reply's
// error, and its reply's direct object as the reply's items.

#include "platform/appleevents/AppleEvents.h"
#include "platform/cf/CFFileDescriptor.h"
#include "platform/cf/CFRunLoop.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orv::ae {

using EventHandler = std::function<OSErr(const AppleEvent& event, AppleEvent& reply)>;

class EventServer {
 public:
  EventServer();
  ~EventServer();
  EventServer(const EventServer&) = delete;
  EventServer& operator=(const EventServer&) = delete;

  // Makes the socket of `signature`: 0, or procNotFound when the private
  // folder cannot be had, -1 (errno set; EADDRINUSE when another server of
  // the signature answers) when the socket cannot be made.
  OSErr Open(OSType signature);
  // Closes every connection and removes the socket.
  void Close();
  bool IsOpen() const;

  // Replaces the handler of that class and id.
  void InstallHandler(AEEventClass eventClass, AEEventID eventID, EventHandler handler);
  void RemoveHandler(AEEventClass eventClass, AEEventID eventID);

  // Serves what is ready, waiting at most `timeoutMs` (0: not at all; -1:
  // until something arrives) for something to happen; answers the number
  // of events handled.
  int Poll(int timeoutMs);

  // Serves the server from `loop` in `mode` (the loop of the calling
  // thread): a descriptor source for the listener, and one for each
  // connection from its accept to its end, each serving its own descriptor
  // when it is ready. Nothing is served in another mode. Replaces an
  // earlier schedule; Unschedule and Close remove the sources.
  void Schedule(CFRunLoopRef loop, CFRunLoopMode mode);
  void Unschedule();

  // The listening socket.
  int Descriptor() const;
  // A descriptor that is readable while Poll has something to serve (a
  // connection to accept, a request or an end to read, a reply to send),
  // for a run loop that waits on it and then polls with 0; -1 when closed.
  int WaitDescriptor() const;
  // Connections open now; peers of another user closed so far; connections
  // closed for a message that broke the rules.
  std::size_t Connections() const;
  int RefusedPeers() const;
  int DroppedConnections() const;

 private:
  struct Connection;
  void Serve(Connection& connection, int& handled);
  bool Flush(Connection& connection);
  void Watch(Connection& connection, bool added);
  // Accepts every waiting connection.
  void AcceptWaiting();
  // Serves one connection that is ready and reaps it when it is done:
  // false when it was closed.
  bool ServeReady(Connection& connection, bool readable, int& handled);
  void CloseConnection(Connection& connection);
  void ScheduleConnection(Connection& connection);
  static void ListenerReady(CFFileDescriptorRef watch, CFOptionFlags, void* info);
  static void ConnectionReady(CFFileDescriptorRef watch, CFOptionFlags types, void* info);

  int fListener = -1;
  int fWait = -1;  // epoll over the listener and the connections
  std::string fPath;
  int fRefused = 0;
  int fDropped = 0;
  std::map<std::pair<AEEventClass, AEEventID>, EventHandler> fHandlers;
  std::vector<std::unique_ptr<Connection>> fConnections;
  // The run loop serving the server, its mode and the listener's source.
  CFRunLoopRef fLoop = nullptr;
  CFRunLoopMode fMode = nullptr;
  CFFileDescriptorRef fListenerWatch = nullptr;
};

}  // namespace orv::ae
