/*
 * Wraps Linux TCP socket calls so that each reports failure as the Winsock-numbered code from
 * SocketErrorCode rather than as errno. Calls that move data or wait retry on EINTR themselves.
 * They return a count, or the negated code, so the sign tells the two apart. Local and peer
 * addresses become text through AddressText, which writes IPv4-mapped IPv6 addresses in dotted
 * form with DottedIPv4Text.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/SocketError.h"

namespace tolvex::platform {

namespace {

int LastCode() { return SocketErrorCode(errno); }

// An IPv4 client of an IPv6 socket arrives as ::ffff:a.b.c.d; it is written a.b.c.d, as
// when it reaches an IPv4 socket.
void AddressText(const sockaddr_storage& address, std::string& ip, int& port) {
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            ip = DottedIPv4Text(&v6.sin6_addr.s6_addr[12]);
        } else {
            char text[INET6_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            ip = text;
        }
        port = ntohs(v6.sin6_port);
    } else {
        // Any family other than AF_INET6 is read as IPv4.
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ip = DottedIPv4Text(reinterpret_cast<const unsigned char*>(&v4.sin_addr));
        port = ntohs(v4.sin_port);
    }
}

}  // namespace

std::string DottedIPv4Text(const unsigned char* bytes) {
    std::string ip;
    ip.reserve(15);
    for (int i = 0; i < 4; ++i) {
        unsigned value = bytes[i];
        // Digits are written without leading zeros: 7 gives "7", 42 skips the hundreds digit, and
        // 105 gives "1", "0", "5".
        if (value >= 100) {
            ip.push_back(static_cast<char>('0' + value / 100));
        }
        if (value >= 10) {
            ip.push_back(static_cast<char>('0' + value / 10 % 10));
        }
        ip.push_back(static_cast<char>('0' + value % 10));
        if (i < 3) {
            ip.push_back('.');
        }
    }
    return ip;
}

int SocketCreate(int& socketId, bool ipv6) {
    // On failure socketId is left negative, which matches InvalidSocketId.
    socketId = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return socketId < 0 ? LastCode() : 0;
}

int SocketSetDualStack(int socketId) {
    int zero = 0;
    return ::setsockopt(socketId, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero) < 0 ? LastCode() : 0;
}

int SocketSetReuseAddress(int socketId) {
    int one = 1;
    return ::setsockopt(socketId, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0 ? LastCode() : 0;
}

int SocketBind(int socketId, const std::string& ip, int port) {
    if (port < 0 || port > 65535) {
        return kSocketInvalidArgument;  // cut to 16 bits it would name another port
    }
    int family = AF_INET;
    socklen_t familyLength = sizeof family;
    // The family is read back from the socket itself, so the caller does not have to repeat
    // whether it asked for IPv6.
    if (::getsockopt(socketId, SOL_SOCKET, SO_DOMAIN, &family, &familyLength) < 0) {
        return LastCode();
    }
    if (family == AF_INET6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        address.sin6_addr = in6addr_any;
        // inet_pton returns 1 only for a well-formed IPv6 text, so a dotted IPv4 address is
        // refused on an IPv6 socket.
        if (!ip.empty() && ::inet_pton(AF_INET6, ip.c_str(), &address.sin6_addr) != 1) {
            return kSocketAddressNotAvailable;
        }
        return ::bind(socketId, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ? LastCode() : 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (ip.empty()) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
        return kSocketAddressNotAvailable;
    }
    return ::bind(socketId, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ? LastCode() : 0;
}

int SocketListen(int socketId, int backlog) {
    // A client that stops reading must not hold its thread for ever: a send that makes no
    // progress for this long fails, and the connection ends like any broken one. Accepted
    // sockets inherit the time-out from the listening one, which saves a call per connection.
    const timeval sendStall{60, 0};
    ::setsockopt(socketId, SOL_SOCKET, SO_SNDTIMEO, &sendStall, sizeof sendStall);
    // The result of setting the time-out is not checked; only listen decides success.
    return ::listen(socketId, backlog) < 0 ? LastCode() : 0;
}

int SocketSetNonBlocking(int socketId) {
    int flags = ::fcntl(socketId, F_GETFL);
    if (flags < 0 || ::fcntl(socketId, F_SETFL, flags | O_NONBLOCK) < 0) {
        return LastCode();
    }
    return 0;
}

int SocketSetDeferAccept(int socketId, int seconds) {
    return ::setsockopt(socketId, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds) < 0 ? LastCode() : 0;
}

int SocketSetSendTimeout(int socketId, int timeoutMs) {
    timeval limit{};
    limit.tv_sec = timeoutMs / 1000;
    // The milliseconds are split into seconds and microseconds: 2500 gives 2 s and 500000 µs.
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    return ::setsockopt(socketId, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) < 0 ? LastCode() : 0;
}

int SocketDuplicate(int socketId) {
    int copy = ::fcntl(socketId, F_DUPFD_CLOEXEC, 0);
    // The error is negated so that it cannot be mistaken for a descriptor.
    return copy < 0 ? -LastCode() : copy;
}

int SocketLocalAddress(int socketId, std::string& ip, int& port) {
    sockaddr_storage address{};
    // sockaddr_storage holds either family, and length tells the kernel its size.
    socklen_t length = sizeof address;
    if (::getsockname(socketId, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        return LastCode();
    }
    AddressText(address, ip, port);
    return 0;
}

int SocketAccept(int listenId, int& socketId, std::string& peerIp, int& peerPort) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    for (;;) {
        // Without SOCK_NONBLOCK, the new socket blocks even when the listening one does not.
        socketId = ::accept4(listenId, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
        if (socketId >= 0) {
            break;
        }
        if (errno != EINTR) {
            return LastCode();
        }
    }
    AddressText(address, peerIp, peerPort);
    return 0;
}

int SocketWaitReadable(int socketId, int timeoutMs) {
    pollfd entry{socketId, POLLIN, 0};
    for (;;) {
        // An interruption restarts poll with the full time-out.
        int ready = ::poll(&entry, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (ready >= 0) {
            // poll counts a descriptor that has any event, so a hang-up or an error also gives 1,
            // and the next receive reports it.
            return ready > 0 ? 1 : 0;
        }
        if (errno != EINTR) {
            return -LastCode();
        }
    }
}

ssize_t SocketReceive(int socketId, void* buffer, std::size_t size, bool dontWait) {
    for (;;) {
        ssize_t n = ::recv(socketId, buffer, size, dontWait ? MSG_DONTWAIT : 0);
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            return -LastCode();
        }
    }
}

ssize_t SocketSend(int socketId, const void* data, std::size_t size, bool more) {
    for (;;) {
        // MSG_NOSIGNAL turns a send on a closed connection into EPIPE instead of SIGPIPE. A short
        // count is possible, and sending the rest is up to the caller.
        ssize_t n = ::send(socketId, data, size, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            return -LastCode();
        }
    }
}

ssize_t SocketSendFile(int socketId, int fileFd, std::int64_t& offset, std::size_t count) {
    for (;;) {
        // sendfile works on an off_t copy and advances it by the bytes sent. offset changes only
        // on success.
        off_t position = static_cast<off_t>(offset);
        ssize_t n = ::sendfile(socketId, fileFd, &position, count);
        if (n >= 0) {
            offset = position;
            return n;
        }
        if (errno != EINTR) {
            return -LastCode();
        }
    }
}

// The result of shutdown is discarded, as is that of close below.
void SocketShutdownBoth(int socketId) { ::shutdown(socketId, SHUT_RDWR); }

void SocketShutdownSending(int socketId) { ::shutdown(socketId, SHUT_WR); }

void SocketClose(int socketId) { ::close(socketId); }

}  // namespace tolvex::platform
