#pragma once
// Reads a whole file that must be a regular one: what is not (a folder, a
// FIFO, a device, a dangling link) is refused before it is opened and again
// after, the open never blocks (a FIFO without a writer cannot hang the
// reader), and a file larger than the limit is refused rather than read
// into memory.  Links are followed.  Every message names the file, after
// `what` ("Model file", "Property list" ...).

#include <cstddef>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

// The limit of the driver's resource files read whole (model files,
// property lists, strings tables, keyword lists).
inline constexpr std::size_t kMaxResourceFileSize = std::size_t{16} << 20;

// The file's bytes.  Throws AOrvBadParameterException "<what> <path> is not
// a regular file" or "<what> <path> is larger than <limit> bytes", and
// AOrvNotFoundException "<what> <path> cannot be opened" (missing or not
// permitted) or "<what> <path> cannot be read".
std::string ReadRegularFile(const std::string& path, std::size_t limit, const std::string& what);

}  // namespace com_orv_cups_tessel1_util_1_0
