#pragma once

#include <sys/socket.h>

#include <memory>
#include <string>
#include <string_view>

#include "http/Connection.h"
#include "platform/UniqueFd.h"

namespace tolvex::testing {

// A connection whose other end is a plain descriptor of a socket pair: the test writes the
// client's bytes there and reads back what the connection sent.
struct ConnectionPair {
    ConnectionPair() {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        Connection = std::make_unique<http::Connection>();
        Connection->Socket.Adopt(fds[0], "127.0.0.1", 40000);
        Peer.Reset(fds[1]);
    }

    void Send(std::string_view bytes) const { ::send(Peer.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void ClosePeer() { Peer.Reset(); }
    void ShutdownPeerSending() const { ::shutdown(Peer.Get(), SHUT_WR); }

    // Everything the connection sent, once the connection is closed.
    std::string ReceiveAll() const {
        std::string all;
        char chunk[65536];
        for (;;) {
            ssize_t n = ::recv(Peer.Get(), chunk, sizeof chunk, 0);
            if (n <= 0) {
                return all;
            }
            all.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // What the connection has sent so far, without waiting.
    std::string ReceiveAvailable() const {
        std::string all;
        char chunk[65536];
        for (;;) {
            ssize_t n = ::recv(Peer.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (n <= 0) {
                return all;
            }
            all.append(chunk, static_cast<std::size_t>(n));
        }
    }

    std::unique_ptr<http::Connection> Connection;
    platform::UniqueFd Peer;
};

}  // namespace tolvex::testing
