// SANE statuses as the driver-bundle ABI's device errors.
#pragma once

#include <sane/sane.h>

#include <cstdint>

namespace orv_sane {

// The TERR of a SANE status (0 for SANE_STATUS_GOOD); the end of a frame is
// TERR 15, or 102 when `feeder` (a feeder scan).
std::uint32_t TerrOf(SANE_Status status, bool feeder);

// Whether a frame of this format can be delivered: grey or interleaved RGB
// (a frame of one colour, as three-pass devices send, cannot: TERR 10).
bool DeliverableFormat(SANE_Frame format);

}  // namespace orv_sane
