/*
 * Polls the application's event queue once per call, unless the board's preview value is nonzero.
 */
#include "scanner/pipeline/Neuron.h"

#include "platform/carbon/Events.h"

std::int32_t ClearMessageQueue::operator()() {
  const std::int32_t preview = CollabInt(fParticipant->CoGetValue(kIMisPreview));
  if (preview != 0) return preview;
  EventRecord event{};
  return WaitNextEvent(everyEvent, &event, 0, nullptr);
}
