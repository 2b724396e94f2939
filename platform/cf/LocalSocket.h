#pragma once
// Not of the platform's API: the Unix stream sockets that carry messages
// between processes of one user (the message ports here, the Apple events
// of platform/appleevents; docs/twain-bridge.md, "Transport").
//
// Sockets live in the private per-user folder: $TMPDIR (else /tmp), then
// "orv-<euid>", made with the permissions 0700 and refused when it is a
// link or another user's. A listener removes a socket file that nobody
// answers on (left by a server that died), refuses to take one that still
// answers, sets its socket's mode to 0600 and closes every accepted
// connection whose peer (SO_PEERCRED) is not of its effective user id.
// Messages are frames: a 32-bit little-endian length N of 1 to the
// caller's bound, then N bytes.

#include "platform/cf/PrivateFiles.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::cf {

// `name` in the private folder; empty when the folder cannot be had, or the
// name is empty, "." or "..", holds '/' or does not fit a socket address.
std::string PrivateSocketPath(const std::string& name);

// A listening, non-blocking socket at `path`; -1 (errno set: EADDRINUSE
// when a server answers there) on failure.
int ListenLocal(const std::string& path);
// Closes the listener and removes its socket file.
void CloseListener(int fd, const std::string& path);
// A connected, blocking socket to `path`; -1 (errno set) on failure.
int ConnectLocal(const std::string& path);
// The next connection waiting on `listener`, non-blocking: -1 when none
// waits; a peer of another user is closed at once and counted in
// `refused` (when not null), and the next one is tried.
int AcceptSameUser(int listener, int* refused);

// Appends the frame of `size` bytes to `out`.
void AppendFrame(std::vector<std::uint8_t>& out, const std::uint8_t* body, std::size_t size);
enum class FrameResult { kNeedMore, kFrame, kBad };
// Takes the first whole frame of `buffer` into `body` (kFrame); kBad for a
// length of 0 or above `bound`.
FrameResult TakeFrame(std::vector<std::uint8_t>& buffer, std::size_t bound,
                      std::vector<std::uint8_t>& body);
// Writes all of `bytes` to a blocking socket (MSG_NOSIGNAL); false when the
// peer is gone.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes);

}  // namespace orv::cf
