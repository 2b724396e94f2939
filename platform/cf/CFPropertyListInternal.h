// Internal: the old text form of property lists.
#pragma once

#include <string>
#include <string_view>

#include "platform/cf/CFPropertyList.h"

namespace orv::cf {

// Nesting deeper than this is refused by every reader and writer.
constexpr int kMaxPlistDepth = 512;

// Parses text in the old form, or the bare "key" = "value"; lines of a
// strings file, into mutable containers with immutable leaves.  Null with
// *error set ("line N: reason") when the text is malformed.
CFPropertyListRef ParseOpenStep(std::u16string_view text, std::string* error);

// Reads a binary property list into mutable containers with immutable
// leaves; null with *error set when it is malformed.
CFPropertyListRef ReadBinaryPlist(const UInt8* bytes, size_t length, std::string* error);

// Whether text is a well-formed XML property list (every element known,
// every key with a value, numbers and dates well formed); *why (may be
// null) gets the reason when not.
bool CheckXmlPlist(const char* text, size_t length, std::string* why);

}  // namespace orv::cf
