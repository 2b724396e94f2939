// Text bound for a log with secrets taken out.  A device URI may carry a
// user name and password ("smb://user:secret@host/queue"); a log may be
// kept and read long after (CUPS keeps the debug history of a failed job
// in its error log, the device-model framework writes the user's log
// files), so every URI in a logged line loses its user-info
// ("smb://host/queue"), and the user-info of the job's own device URI is
// removed wherever else it appears.
//
// The redaction errs towards removing too much: a URI's user-info runs to
// the last '@' of its token, and the token runs to the end of the line or
// to the next URI, since a password may hold '/', '?', '#', blanks and
// quotes.  It works on whole lines: a line redacted in pieces could split a
// URI between them.
#pragma once

#include <string>
#include <string_view>

namespace LogSafety {

// `line` with the user-info of every "scheme://" in it removed.
std::string RedactURIUserInfo(std::string_view line);

// The user-info of `uri` (everything between "://" and the last '@');
// empty when it has none.
std::string_view UserInfoOf(std::string_view uri);

// `line` with every occurrence of the user-info of `deviceURI` removed,
// then every URI's user-info removed.
std::string RedactLine(std::string_view line, std::string_view deviceURI);

// The device URI whose user-info RedactLine removes for the log stream:
// DEVICE_URI from the process environment as it was at the first use,
// unless set.  Safe from any thread.
std::string DeviceURI();
void SetDeviceURI(std::string_view uri);

// RedactLine with DeviceURI().
std::string RedactLine(std::string_view line);

}  // namespace LogSafety
