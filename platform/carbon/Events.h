#pragma once
// Carbon's event queue as the scanner uses it: WaitNextEvent over an
// installable event source. Without a source there are no events. Events
// are taken on the main thread only.

#include "platform/carbon/MacTypes.h"

typedef UInt16 EventKind;
typedef UInt16 EventMask;
typedef UInt16 EventModifiers;
typedef struct OpaqueRgnHandle* RgnHandle;

enum : EventKind {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
};

// Mask bits: 1 << kind.
enum : EventMask {
  mDownMask = 1 << mouseDown,
  mUpMask = 1 << mouseUp,
  keyDownMask = 1 << keyDown,
  keyUpMask = 1 << keyUp,
  autoKeyMask = 1 << autoKey,
  everyEvent = 0xFFFF,
};

// Modifier bits and the character part of a key event's message.
enum : EventModifiers {
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  optionKey = 0x0800,
  controlKey = 0x1000
};
enum : UInt32 { charCodeMask = 0x000000FF, keyCodeMask = 0x0000FF00 };

struct EventRecord {
  EventKind what;
  UInt32 message;
  UInt32 when;
  Point where;
  EventModifiers modifiers;
};

// Takes the next event whose kind is in `mask` off the queue into
// `*event` and answers true. With none, `*event` becomes a null event
// (what 0, when the tick count) after waiting `sleep` ticks on the clock
// (Timer.h's Delay), and the answer is false. The mouse region is not
// used.
Boolean WaitNextEvent(EventMask mask, EventRecord* event, UInt32 sleep, RgnHandle mouseRgn);

namespace orv::carbon {

// Where WaitNextEvent takes its events from (tests script one).
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Removes the first queued event whose kind is in `mask` and stores it
  // in `event`; false when there is none.
  virtual bool NextEvent(EventMask mask, EventRecord& event) = 0;
};

// Installs `source` (nullptr: no events); returns the one installed
// before. The source must outlive its installation.
EventSource* InstallEventSource(EventSource* source);

}  // namespace orv::carbon
