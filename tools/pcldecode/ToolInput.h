#pragma once
// What orv-pcldecode's modes share: their command line (after the mode word,
// and the DIR of a mode that takes one, come the mode's options and at most
// one FILE, the input, standard input without it; each mode names the
// options it takes, anything else is a usage error), the input, the failure
// and the end of a run.

#include <cstddef>
#include <optional>
#include <string>

#include "tools/common/Arguments.h"

namespace pcldecode {

// The taker of `NAME COUNT`: a whole number from 1 to 2^24 into `out`.
orv::tools::Arguments::Take Count(const char* name, std::size_t& out);

// Reads argv[first] to argv[argc - 1]: the options of `arguments` and at
// most one FILE (a word not starting with "--") into `path`. What is wrong,
// empty when nothing is.
std::string ParseMode(orv::tools::Arguments& arguments, int argc, char** argv, int first,
                      std::optional<std::string>& path);

// A usage error: "orv-pcldecode: `message`" and `usage` on standard error;
// gives the exit status 2.
int Refuse(const char* usage, const std::string& message);

// ParseMode, then the input: nothing when the command line is wrong (the
// usage error said with `usage`, `status` 2) or the input cannot be read
// (`status` 1).
std::optional<std::string> ModeInput(orv::tools::Arguments& arguments, int argc, char** argv,
                                     int first, const char* usage, int& status);

// The whole of the file at `path`, or of standard input when there is no
// path; nothing when the file cannot be opened (said on standard error).
std::optional<std::string> ReadInput(const std::optional<std::string>& path);

// Says "orv-pcldecode: `what`" on standard error; gives the exit status 1.
int Fail(const std::string& what);

// Flushes standard output: `status`, or 1 when the output could not be
// written.
int Finish(int status);

}  // namespace pcldecode
