#pragma once
// Not of the platform's API: the private per-user folder and the files a
// program of this user alone may read.
//
// The folder is $TMPDIR (else /tmp), then "orv-<euid>", made with the
// permissions 0700 and refused when it is a link or another user's; one
// of ours left open to others (an older umask) is closed first.
//
// A private file is created, never taken over: created exclusively (an
// existing file, folder or link at its path, a dangling link included, is
// an error and is left as it is), no link followed, the permissions 0600
// (less the umask), closed on exec. Where the file is put is the caller's
// choice: the private folder, a preferences folder, beside a target.

#include <fcntl.h>

#include <string>

namespace orv::cf {

// The private per-user folder (created when missing); empty when it cannot
// be had.
std::string PrivateFolderPath();

// Creates the private file `path` and opens it with `access` (O_WRONLY or
// O_RDWR); the descriptor, or -1 with errno set (EEXIST when anything is
// at `path`).
int OpenPrivateFile(const std::string& path, int access = O_WRONLY);

}  // namespace orv::cf
