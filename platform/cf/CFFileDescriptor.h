// Core Foundation subset: file descriptors served by a run loop.
//
// A CFFileDescriptor watches one descriptor for reading and writing.  Its
// run-loop source (CFFileDescriptorCreateRunLoopSource, the same source on
// every call) is added to loops like any source (CFRunLoop.h); while a loop
// runs one of the source's modes it includes the descriptor in its wait for
// the call-backs that are enabled.  When the descriptor is ready the
// call-back type is disabled and the callout is called once with it, on
// the loop's thread: re-enable it (CFFileDescriptorEnableCallBacks) to hear
// again.  A callout is a source handled for CFRunLoopRunInMode.
//
// Enabling and disabling may happen on any thread and wake the loops that
// sleep, so they wait on the new set.  Invalidating removes the source from
// every loop, then (with close_on_invalidate) closes the descriptor; a
// descriptor closed by the caller must be invalidated first.  Context info
// follows the rule of CFRunLoop.h.
#pragma once

#include "platform/cf/CFBase.h"
#include "platform/cf/CFRunLoop.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int CFFileDescriptorNativeDescriptor;
typedef struct __CFFileDescriptor* CFFileDescriptorRef;

enum { kCFFileDescriptorReadCallBack = 1UL << 0, kCFFileDescriptorWriteCallBack = 1UL << 1 };

typedef void (*CFFileDescriptorCallBack)(CFFileDescriptorRef f, CFOptionFlags call_back_types,
                                         void* info);

typedef struct {
  CFIndex version;  // 0
  void* info;
  void* (*retain)(void* info);
  void (*release)(void* info);
  CFStringRef (*copyDescription)(void* info);
} CFFileDescriptorContext;

CFTypeID CFFileDescriptorGetTypeID(void);
// Null for a negative descriptor.  No call-back is enabled at first.
// `context` may be null.
CFFileDescriptorRef CFFileDescriptorCreate(CFAllocatorRef alloc,
                                           CFFileDescriptorNativeDescriptor fd,
                                           Boolean close_on_invalidate,
                                           CFFileDescriptorCallBack callout,
                                           const CFFileDescriptorContext* context);
CFFileDescriptorNativeDescriptor CFFileDescriptorGetNativeDescriptor(CFFileDescriptorRef f);
void CFFileDescriptorEnableCallBacks(CFFileDescriptorRef f, CFOptionFlags call_back_types);
void CFFileDescriptorDisableCallBacks(CFFileDescriptorRef f, CFOptionFlags call_back_types);
void CFFileDescriptorInvalidate(CFFileDescriptorRef f);
Boolean CFFileDescriptorIsValid(CFFileDescriptorRef f);
// Caller owns; null once the descriptor object is invalid.
CFRunLoopSourceRef CFFileDescriptorCreateRunLoopSource(CFAllocatorRef alloc, CFFileDescriptorRef f,
                                                       CFIndex order);

#ifdef __cplusplus
}
#endif
