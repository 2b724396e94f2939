#pragma once
// An event queue for tests (platform/carbon/Events.h): WaitNextEvent takes
// the events the test queued, in order, and nothing once they are gone.
// It installs itself while it lives and puts the source before it back when
// it goes. Main thread only, as the event queue is.

#include "platform/carbon/Events.h"

#include <cstddef>
#include <deque>

namespace orv_test {

class ScriptedEvents final : public orv::carbon::EventSource {
 public:
  ScriptedEvents() { fPrevious = orv::carbon::InstallEventSource(this); }
  ScriptedEvents(const ScriptedEvents&) = delete;
  ScriptedEvents& operator=(const ScriptedEvents&) = delete;
  ~ScriptedEvents() override { orv::carbon::InstallEventSource(fPrevious); }

  ScriptedEvents& Add(EventKind what, UInt32 message = 0, EventModifiers modifiers = 0) {
    EventRecord event{};
    event.what = what;
    event.message = message;
    event.modifiers = modifiers;
    fQueue.push_back(event);
    return *this;
  }
  std::size_t Remaining() const { return fQueue.size(); }

  bool NextEvent(EventMask mask, EventRecord& event) override {
    for (auto it = fQueue.begin(); it != fQueue.end(); ++it) {
      if ((mask & (1u << it->what)) != 0) {
        event = *it;
        fQueue.erase(it);
        return true;
      }
    }
    return false;
  }

 private:
  std::deque<EventRecord> fQueue;
  orv::carbon::EventSource* fPrevious = nullptr;
};

}  // namespace orv_test
