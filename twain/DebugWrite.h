#pragma once
// The data source's debug writers: one line each to standard error while
// the environment variable ORV_TWAIN_DEBUG is set, nothing otherwise.

#include "platform/twain/Twain.h"

#include <cstdint>
#include <string>

namespace orv::twainsource {

void DebugWrite(const char* message);
// "<message>, value = 0x<value>"
void DebugMessageValue(const char* message, std::uint32_t value);
// "<message> = <value in hex> (<value>)"
void DebugValue(const char* message, std::int32_t value);
// The triplet's names ("default ..." for codes without one) and, for a
// capability, its name and container type.
void DebugWriteTriplet(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, const void* pData);

// The line DebugWriteTriplet writes.
std::string TripletText(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, const void* pData);

}  // namespace orv::twainsource
