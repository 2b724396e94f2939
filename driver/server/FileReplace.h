#pragma once
// Rewriting a file whole without a window in which it is lost or half
// written: the new content goes to a temporary file in the same folder,
// which then takes the file's place by rename.  The file keeps its mode; a
// new file gets 0644 less the umask.

#include <cstddef>
#include <string>

// Throws AOrvException (errno, "Unable to write <path>") when the temporary
// file cannot be made, written or renamed; the old file is then unchanged
// and no temporary file is left.
void ReplaceFileContents(const std::string& path, const void* data, std::size_t size);
