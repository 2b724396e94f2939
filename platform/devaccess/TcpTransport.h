#pragma once
// TCP to a printer's raw port: connects, reads and the close wait end
// after their time-outs; writes loop until every byte is written or the
// connection fails.  No call raises SIGPIPE.

#include <cstddef>
#include <string>

namespace com_orv_cups_tessel1_util_1_0::devaccess {

// A connected socket, or -1 when the host cannot be reached within
// `timeoutMs`.
int TcpConnect(const std::string& host, int port, int timeoutMs);
// Bytes written: `length`, or fewer when the connection failed.
std::size_t TcpWriteAll(int fd, const void* bytes, std::size_t length);
// More than 0 bytes read; 0 when none came within `timeoutMs`; -1 when the
// connection failed or the peer closed it.
long TcpRead(int fd, void* buffer, std::size_t length, int timeoutMs);
// Half-closes, waits at most `timeoutMs` for the peer's close (reading and
// dropping what it still sends), then closes.
void TcpClose(int fd, int timeoutMs);

// Sends `request` and collects the answer up to and including the first
// form feed; false when the peer gives none within `timeoutMs` in all.
bool TcpQuery(const std::string& host, int port, const std::string& request, int timeoutMs,
              std::string& reply);

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess
