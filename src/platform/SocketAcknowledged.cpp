#include "platform/SocketAcknowledged.h"

// linux/tcp.h alone: it has the newer fields of tcp_info, and netinet/tcp.h would clash with it
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace tolvex::platform {

std::int64_t SocketBytesAcknowledged(int socketId) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socketId, IPPROTO_TCP, TCP_INFO, &info, &length) < 0 ||
        length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) {
        return -1;
    }
    return static_cast<std::int64_t>(info.tcpi_bytes_acked);
}

}  // namespace tolvex::platform
