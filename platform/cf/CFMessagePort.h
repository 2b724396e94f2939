// Core Foundation subset: message ports between processes of one user.
//
// A local port is a Unix stream socket named by the port in the private
// per-user folder (LocalSocket.h; docs/twain-bridge.md, "Transport"); a
// remote port is a connection to one. Peers of another user are closed by
// the local port at once. A message is its id and its data (a frame: id,
// data length, data); ports here send no replies.
//
// A local port serves its messages through its run-loop source
// (CFMessagePortCreateRunLoopSource, a descriptor source): the callout runs
// on the thread of the loop the source is in, once per message, in the
// order they came on one connection; the data it answers is released, never
// sent. A connection whose message breaks the rules (a length of 0 or above
// 4096 + 8 bytes, a data length that does not match) is closed, and the
// port goes on.
//
// CFMessagePortSendRequest writes the message and returns: a send time-out
// of 0 tries once. With a reply mode (not null) the message is sent and
// kCFMessagePortReceiveTimeout answered, since no reply ever comes;
// *returnData is set to null. A remote port whose local port has gone
// becomes invalid at its next send (kCFMessagePortIsInvalid).
//
// Invalidating a port closes its socket (a local port also removes its
// socket file and invalidates its source); the last CFRelease invalidates
// it. Context info follows the rule of CFRunLoop.h.
#pragma once

#include "platform/cf/CFBase.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFString.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFMessagePort* CFMessagePortRef;

enum {
  kCFMessagePortSuccess = 0,
  kCFMessagePortSendTimeout = -1,
  kCFMessagePortReceiveTimeout = -2,
  kCFMessagePortIsInvalid = -3,
  kCFMessagePortTransportError = -4,
  kCFMessagePortBecameInvalidError = -5
};

typedef struct {
  CFIndex version;  // 0
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
} CFMessagePortContext;

// `data` is null for a message without data; the answer (may be null) is
// released.
typedef CFDataRef (*CFMessagePortCallBack)(CFMessagePortRef local, SInt32 msgid, CFDataRef data,
                                           void* info);

CFTypeID CFMessagePortGetTypeID(void);
// Null when the name cannot name a socket, or a port of that name answers
// already (in this process or another). `should_free_info` (may be null)
// is set false.
CFMessagePortRef CFMessagePortCreateLocal(CFAllocatorRef alloc, CFStringRef name,
                                          CFMessagePortCallBack callout,
                                          CFMessagePortContext* context, Boolean* should_free_info);
// Null when no local port of that name accepts.
CFMessagePortRef CFMessagePortCreateRemote(CFAllocatorRef alloc, CFStringRef name);
Boolean CFMessagePortIsRemote(CFMessagePortRef port);
// Not owned.
CFStringRef CFMessagePortGetName(CFMessagePortRef port);
void CFMessagePortInvalidate(CFMessagePortRef port);
Boolean CFMessagePortIsValid(CFMessagePortRef port);
SInt32 CFMessagePortSendRequest(CFMessagePortRef remote, SInt32 msgid, CFDataRef data,
                                CFTimeInterval send_timeout, CFTimeInterval rcv_timeout,
                                CFStringRef reply_mode, CFDataRef* return_data);
// Caller owns; null for a remote or invalid port.
CFRunLoopSourceRef CFMessagePortCreateRunLoopSource(CFAllocatorRef alloc, CFMessagePortRef local,
                                                    CFIndex order);

#ifdef __cplusplus
}
#endif
