#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include <gtest/gtest.h>

namespace tolvex::testing {

// 127.0.0.1:port as the socket calls take it (port 0: the system picks one at bind).
inline sockaddr_in LoopbackAddress(int port = 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A listening socket on 127.0.0.1 holding a port the system chose, so that the server
// under test finds it in use.
class PortBlocker {
public:
    PortBlocker() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress();
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (fd_ < 0 || ::bind(fd_, generic, length) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, generic, &length) != 0) {
            ADD_FAILURE() << "cannot hold a port";
        }
        port_ = ntohs(address.sin_port);
    }
    ~PortBlocker() { Release(); }
    PortBlocker(const PortBlocker&) = delete;
    PortBlocker& operator=(const PortBlocker&) = delete;

    int Port() const { return port_; }
    void Release() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Whether a connection to 127.0.0.1:port is accepted.
inline bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A loopback port free for TCP and UDP alike right now (the system's pick, released at once).
inline int FreeLoopbackPort() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        int port = 0;
        {
            const PortBlocker tcp;
            port = tcp.Port();
        }
        const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(port);
        const bool free = ::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(udp);
        if (free) {
            return port;
        }
    }
    return 0;
}

}  // namespace tolvex::testing
