#pragma once

#include <cstdint>

namespace tolvex::platform {

// The bytes the peer of a TCP socket has acknowledged since the connection began (TCP_INFO),
// so that what a client took is told from what the kernel merely took into its buffers; -1
// for a socket that is not TCP or a kernel that does not say.
std::int64_t SocketBytesAcknowledged(int socketId);

}  // namespace tolvex::platform
