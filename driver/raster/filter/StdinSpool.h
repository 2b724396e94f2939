#pragma once
// Copies a job's document from a descriptor (the driver's standard input,
// when CUPS gives no file argument) into a CUPS temporary file, so that the
// sub-filter chain can read it as a file.  Reads and writes are retried when
// a signal interrupts them and a short write is continued; a copy that fails
// leaves no file behind.

#include <string>

namespace orv_filter {

// The path of the complete copy of everything `fd` delivers up to its end.
// On a read or write error or when no temporary file can be made: an
// "ERROR: " line and AOrvInternalException "Cannot save stdin data to
// temporary file \"\"".  On success a "DEBUG: " line "copying stdin data
// to temp print file \"<path>\"".  Log lines go to `logFd`.
std::string SpoolToTempFile(int fd, int logFd);

}  // namespace orv_filter
