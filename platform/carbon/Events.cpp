/*
 * Answers event requests from one atomically swapped source, and turns the lack of an event into a
 * timed wait and a null event.
 */
#include "platform/carbon/Events.h"

#include "platform/carbon/Timer.h"

#include <atomic>

namespace {

std::atomic<orv::carbon::EventSource*> gSource{nullptr};

}  // namespace

namespace orv::carbon {

EventSource* InstallEventSource(EventSource* source) {
  return gSource.exchange(source, std::memory_order_acq_rel);
}

}  // namespace orv::carbon

Boolean WaitNextEvent(EventMask mask, EventRecord* event, UInt32 sleep, RgnHandle) {
  EventRecord taken{};
  orv::carbon::EventSource* source = gSource.load(std::memory_order_acquire);
  const bool found = source != nullptr && source->NextEvent(mask, taken);
  if (!found) {
    if (sleep > 0) Delay(sleep, nullptr);
    // Clears anything the source stored before answering false; the tick count is read after the
    // wait.
    taken = EventRecord{};
    taken.what = nullEvent;
    taken.when = TickCount();
  }
  if (event != nullptr) *event = taken;
  return found;
}
