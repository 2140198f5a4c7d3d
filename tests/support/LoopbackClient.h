#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace tolvex::testing {

// A raw TCP client on 127.0.0.1: exact bytes out, exact bytes back.
class LoopbackClient {
public:
    explicit LoopbackClient(int port) {
        socket_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    bool Connected() const { return connected_; }
    int Fd() const { return socket_.Get(); }
    // Blocking receives (a TLS library's) give up after timeoutMs.
    void SetReceiveTimeout(int timeoutMs) const {
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    void Send(std::string_view bytes) const { ::send(socket_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void ShutdownSending() const { ::shutdown(socket_.Get(), SHUT_WR); }

    // Everything until the server closes, waiting at most timeoutMs for each piece.
    std::string ReceiveAll(int timeoutMs = 10000) const {
        std::string all;
        char chunk[65536];
        for (;;) {
            pollfd entry{socket_.Get(), POLLIN, 0};
            if (::poll(&entry, 1, timeoutMs) <= 0) {
                return all;
            }
            ssize_t n = ::recv(socket_.Get(), chunk, sizeof chunk, 0);
            if (n <= 0) {
                endedByReset_ = n < 0 && errno == ECONNRESET;
                return all;
            }
            all.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // What one receive brings within timeoutMs; empty when nothing came or the server closed.
    std::string ReceiveSome(int timeoutMs = 10000) const {
        pollfd entry{socket_.Get(), POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0) {
            return {};
        }
        char chunk[65536];
        ssize_t n = ::recv(socket_.Get(), chunk, sizeof chunk, 0);
        return n > 0 ? std::string(chunk, static_cast<std::size_t>(n)) : std::string();
    }
    // Whether the last ReceiveAll ended in a reset rather than the server's normal end.
    bool EndedByReset() const { return endedByReset_; }

    // True when the server closed the connection (within timeoutMs) without sending a byte.
    bool ClosedSilently(int timeoutMs = 10000) const {
        pollfd entry{socket_.Get(), POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0) {
            return false;
        }
        char byte;
        return ::recv(socket_.Get(), &byte, 1, 0) <= 0;
    }

    // One request, the whole answer.
    static std::string Exchange(int port, std::string_view request) {
        LoopbackClient client(port);
        client.Send(request);
        return client.ReceiveAll();
    }

private:
    platform::UniqueFd socket_;
    bool connected_ = false;
    mutable bool endedByReset_ = false;
};

}  // namespace tolvex::testing
