// Internal: conversions between UTF-16 units and byte encodings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cf/CFString.h"

namespace orv::cf {

bool EncodingKnown(CFStringEncoding enc);
// Null on bytes invalid in enc or an unknown encoding.
std::optional<std::u16string> Decode(const uint8_t* bytes, size_t n, CFStringEncoding enc);
// Encodes units, appending to *out (may be null: measure only) at most
// max_bytes bytes (-1: no limit).  Returns the units converted; *used (may
// be null) gets the bytes produced.  Stops at a unit enc cannot represent
// unless loss is non-zero.  external adds a byte-order mark to the
// unmarked UTF-16/UTF-32 encodings.
CFIndex Encode(std::u16string_view units, CFStringEncoding enc, UInt8 loss, bool external,
               std::string* out, CFIndex max_bytes, CFIndex* used);
CFIndex MaxBytesPerUnit(CFStringEncoding enc);

}  // namespace orv::cf
