// Text bound for a log with secrets taken out.  A device URI may carry a
// user name and password ("smb://user:secret@host/queue"); CUPS keeps the
// debug history of a failed job in its error log, so every URI in a logged
// text loses its user-info ("smb://host/queue").
#pragma once

#include <string>
#include <string_view>

namespace LogSafety {

// `text` with the user-info (everything up to the last '@' of the
// authority) of every "scheme://authority" in it removed.
std::string RedactURIUserInfo(std::string_view text);

}  // namespace LogSafety
