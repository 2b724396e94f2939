#pragma once
// The percent escapes of a URI component ("%20" → " "), undone once.
//
// Each "%" followed by two hexadecimal digits (either case) becomes the
// byte they name.  Anything else stays as written: a "%" without two hex
// digits after it ("%4" at the end, "%zz"), and "%00", which would put a
// NUL into a name or serial that later reaches C interfaces and cuts it
// short there.  The result is not decoded again ("%2541" gives "%41").

#include <string>
#include <string_view>

namespace com_orv_cups_tessel1_util_1_0 {

std::string PercentDecode(std::string_view text);

}  // namespace com_orv_cups_tessel1_util_1_0
