#pragma once
// Helpers of the launching layer's own files.

#include "platform/cf/CFString.h"
#include "platform/launch/LaunchTypes.h"

#include <string>

namespace orv::launch {

// The string as UTF-8; empty for null.
std::string Utf8(CFStringRef text);
// A string of UTF-8 bytes; null when they are not UTF-8. Caller owns.
CFStringRef CreateString(const std::string& text);
// `text` as a Pascal string of at most `maxLength` bytes, cut before a
// character that would not fit whole.
void SetPascal(StringPtr destination, const std::string& text, std::size_t maxLength);

}  // namespace orv::launch
