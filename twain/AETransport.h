#pragma once
// The bridge's transport: each triplet an Apple event 'OVTE'/'OVTI' to
// 'ovSc' over platform/appleevents (docs/twain-bridge.md, "Transport").

#include "twain/TwainEvents.h"

#include <memory>

namespace orv::twainsource {

std::unique_ptr<TripletTransport> MakeAppleEventTransport();

}  // namespace orv::twainsource
