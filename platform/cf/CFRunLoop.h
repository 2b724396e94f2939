// Core Foundation subset: run loops, their sources and timers.
//
// One run loop per thread, made on the thread's first CFRunLoopGetCurrent
// and released when the thread ends; CFRunLoopGetMain is the loop of the
// process's main thread (the thread whose id is the process id), from any
// thread.  A loop runs only on its own thread (CFRunLoopRun and
// CFRunLoopRunInMode run the calling thread's loop), but any thread may add
// and remove sources and timers, signal sources, stop it and wake it: a
// change made from another thread wakes a loop that sleeps, so a timer
// added while the loop waits fires in that same run.  Callouts run on the
// loop's thread with no lock of the loop held: they may add, remove and
// invalidate anything, run the loop again (nested runs) and stop it.
//
// Modes are strings.  A source or timer belongs to the modes it was added
// in and is served only while the loop runs one of them; one added in
// kCFRunLoopCommonModes belongs to every mode of the loop's common set
// (kCFRunLoopDefaultMode, and those given to CFRunLoopAddCommonMode, also
// later).  A loop cannot be run in kCFRunLoopCommonModes itself
// (kCFRunLoopRunFinished).
//
// Time: fire dates are absolute times (CFDate.h), read against the wall
// time of the suite's one clock (platform/carbon/Clock.h) and kept as
// points of its monotonic time, so a change of the wall clock after a
// timer was dated does not move it.  The difference of the two times is
// taken once and kept while it stays within a millisecond, so one date
// always gives one point and a later date a later point.  With the system
// clock the loop sleeps in ppoll(2) until its next timer, its time limit, a
// wake-up or a ready descriptor.  With another clock installed (a test's
// fake clock) the loop never sleeps for a time: it looks at its
// descriptors and wake-ups without waiting and, when nothing is ready, asks
// the clock to sleep until the next timer or the time limit (a fake clock
// gets there at once); it blocks only when it has neither.  Before a loop
// on the system clock sleeps, it watches a few microseconds for a change on
// its way, so a stream of timers from another thread seldom costs that
// thread a wake-up.
//
// Timers fire in the order of their fire dates; timers of one date fire in
// the order they were added (or last re-dated).  A timer is one object in
// however many modes it is: it fires once per date.  One fire is one
// callout, taken from the loop's list under its lock just before it runs:
// a timer invalidated (or re-dated) before its callout begins does not
// fire, whichever thread invalidated it; invalidating from another thread
// does not wait for a callout already running.  A one-shot timer is
// invalidated once its callout returns; a repeating timer is re-dated to
// the first date of its interval after now (missed dates are skipped).  A
// timer belongs to at most one loop: adding it to a second loop is
// ignored.  The `order` of timers is kept but does not sort them.
//
// Version-0 sources: CFRunLoopSourceSignal marks a source, CFRunLoopWakeUp
// wakes its loop; the loop clears the mark and calls `perform` once, in
// the order of the sources' `order` (then the order added).  A source may
// be in several loops and modes.  `schedule` and `cancel` are called, with
// no lock held, when the source is added to and removed from a loop's
// mode (and for each mode on invalidation or when the loop goes).
//
// Descriptor sources come from CFFileDescriptor.h.
//
// Context info: `retain` is called when the object is made and around each
// callout, `release` when the object is invalidated (the info is then
// gone: callouts of an invalid object never run) or destroyed, whichever
// comes first.
//
// CFCopyTypeIDDescription knows no name for these three types (null).
#pragma once

#include "platform/cf/CFBase.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFString.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef struct __CFRunLoopTimer* CFRunLoopTimerRef;
typedef CFStringRef CFRunLoopMode;

// "kCFRunLoopDefaultMode" and "kCFRunLoopCommonModes".
extern const CFStringRef kCFRunLoopDefaultMode;
extern const CFStringRef kCFRunLoopCommonModes;

typedef enum {
  kCFRunLoopRunFinished = 1,      // the mode has no source and no timer
  kCFRunLoopRunStopped = 2,       // CFRunLoopStop
  kCFRunLoopRunTimedOut = 3,      // the time limit passed
  kCFRunLoopRunHandledSource = 4  // a source was handled (when asked to return then)
} CFRunLoopRunResult;

CFTypeID CFRunLoopGetTypeID(void);
// Not owned (retain to keep one beyond its thread's life).
CFRunLoopRef CFRunLoopGetCurrent(void);
CFRunLoopRef CFRunLoopGetMain(void);

// Runs the calling thread's loop in kCFRunLoopDefaultMode until it is
// stopped or the mode has nothing left.
void CFRunLoopRun(void);
// Runs the calling thread's loop in `mode` for at most `seconds` (0 or
// less: serves what is ready and returns; 1e9 or more: no limit).  With
// `return_after_source_handled`, returns after the first source callout
// (timers do not count).  A CFRunLoopStop that reached the loop while it
// was not running makes the next run return kCFRunLoopRunStopped at once.
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                      Boolean return_after_source_handled);
// Makes the loop's innermost run (or, when it is not running, its next
// run) return kCFRunLoopRunStopped.  Any thread.
void CFRunLoopStop(CFRunLoopRef rl);
// Wakes the loop when it sleeps, so that it serves its signalled sources.
void CFRunLoopWakeUp(CFRunLoopRef rl);
// Whether the loop sleeps now, waiting for something to happen.
Boolean CFRunLoopIsWaiting(CFRunLoopRef rl);
// The mode of the innermost run; null when the loop is not running.  Caller
// owns.
CFRunLoopMode CFRunLoopCopyCurrentMode(CFRunLoopRef rl);
void CFRunLoopAddCommonMode(CFRunLoopRef rl, CFRunLoopMode mode);

// Version-0 sources.
typedef struct {
  CFIndex version;  // 0
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
  Boolean (*equal)(const void* info1, const void* info2);
  CFHashCode (*hash)(const void* info);
  void (*schedule)(void* info, CFRunLoopRef rl, CFRunLoopMode mode);
  void (*cancel)(void* info, CFRunLoopRef rl, CFRunLoopMode mode);
  void (*perform)(void* info);
} CFRunLoopSourceContext;

CFTypeID CFRunLoopSourceGetTypeID(void);
// Null unless context->version is 0.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef alloc, CFIndex order,
                                         CFRunLoopSourceContext* context);
CFIndex CFRunLoopSourceGetOrder(CFRunLoopSourceRef source);
// Removes the source from every loop and mode; it is never served again.
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);
// Marks the source to be performed by the loops it is in (any thread);
// CFRunLoopWakeUp wakes a loop that sleeps.
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);

// Adding what is already there, or an invalid source, does nothing.
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
Boolean CFRunLoopContainsSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);

// Timers.
typedef struct {
  CFIndex version;  // 0
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
} CFRunLoopTimerContext;

typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

CFTypeID CFRunLoopTimerGetTypeID(void);
// `interval` above 0 makes a repeating timer; `flags` is ignored.
// `context` may be null (no info).
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef alloc, CFAbsoluteTime fire_date,
                                       CFTimeInterval interval, CFOptionFlags flags, CFIndex order,
                                       CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
// Re-dates the timer (it then fires after the timers of that date that
// are already there).  Any thread.
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fire_date);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer);
CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer);
// The info and callbacks given at creation; the info is null once the timer
// is invalid.
void CFRunLoopTimerGetContext(CFRunLoopTimerRef timer, CFRunLoopTimerContext* context);
// Removes the timer from its loop's modes; it never fires again.  Any thread.
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);

void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode mode);
void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode mode);
Boolean CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFRunLoopMode mode);

#ifdef __cplusplus
}

namespace orv::cf {

// Not of the platform's API: re-dates the timer to `seconds` after now on
// the monotonic clock alone, as CFRunLoopTimerSetNextFireDate does for an
// absolute date.  Timers dated so, one after another with one interval,
// fire in that order; dates read against the wall time cannot promise that
// to the microsecond.
void RunLoopTimerSetNextFireInterval(CFRunLoopTimerRef timer, CFTimeInterval seconds);

// Not of the platform's API: what another event loop (the user interface's)
// needs to serve this one from its own wait.
//
// A descriptor for `mode` of the loop (the same one on every call; owned by
// the loop; -1 for kCFRunLoopCommonModes).  It is readable while something
// may be waiting to be served in that mode: from the moment it is handed
// out, every change to the loop makes it readable, from any thread (a
// source signalled, added, removed or invalidated; CFRunLoopWakeUp; a timer
// added, re-dated, removed or invalidated; a descriptor's call-backs
// enabled), a change that names modes only for those modes, and it stays so
// until a run of the mode begins.  It is readable, too, while a descriptor
// source of the mode whose call-backs are enabled is ready; that set is
// read when the descriptor is made and again after each run of the mode.
// A run's own re-dating of its repeating timers is no change.  Timers that
// come due are not seen here: see RunLoopNextTimerDate.
int RunLoopWaitDescriptor(CFRunLoopRef loop, CFStringRef mode);
// The fire date of the first timer of `mode`; HUGE_VAL when it has none.
CFAbsoluteTime RunLoopNextTimerDate(CFRunLoopRef loop, CFStringRef mode);

}  // namespace orv::cf
#endif
