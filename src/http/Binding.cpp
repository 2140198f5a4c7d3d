/*
 * Manages the socket behind either a listening binding or an accepted connection. AllocateSocket
 * must come before SetReuseAddress, Bind and Listen, which all act on SocketId. For an empty IP,
 * AllocateSocket tries a dual-stack IPv6 socket, and Bind replaces it with a plain IPv4 socket
 * when that bind fails for other reasons. Adopt fills a Binding from an accepted socket instead,
 * and CloseSocket returns either kind to its closed state.
 */
#include "http/Binding.h"

#include "platform/AddressGroup.h"

#include "http/Error.h"

namespace tolvex::http {

void Binding::AllocateSocket() {
    CloseSocket();
    int id = platform::InvalidSocketId;
    // A ':' marks IPv6 text. It decides the family only when no dual-stack socket was made.
    bool ipv6 = IP.find(':') != std::string::npos;
    dualStack_ = false;
    if (IP.empty()) {
        // A failed dual-stack create or option leaves id invalid, so the plain socket below is
        // tried instead of failing.
        if (platform::SocketCreate(id, true) == 0) {
            if (platform::SocketSetDualStack(id) == 0) {
                dualStack_ = true;
            } else {
                platform::SocketClose(id);
                id = platform::InvalidSocketId;
            }
        }
    }
    // With an empty IP and no dual-stack socket, ipv6 is false, so the fallback is an IPv4 socket
    // on every local address.
    if (id == platform::InvalidSocketId && platform::SocketCreate(id, ipv6) != 0) {
        throw InvalidSocketError();
    }
    SocketId = id;
    SocketOpen = true;
}

void Binding::SetReuseAddress() {
    if (int code = platform::SocketSetReuseAddress(SocketId)) {
        throw SocketError(code);
    }
}

void Binding::Bind() {
    int code = platform::SocketBind(SocketId, IP, Port);
    // Only a dual-stack socket retries, and not for address-in-use, access-denied or
    // invalid-argument, which are reported as they are.
    if (code != 0 && dualStack_ && code != platform::kSocketAddressInUse && code != platform::kSocketAccessDenied &&
        code != platform::kSocketInvalidArgument) {
        // A system with IPv6 switched off: every local address over IPv4 alone.
        CloseSocket();
        int id = platform::InvalidSocketId;
        if (platform::SocketCreate(id, false) != 0) {
            throw InvalidSocketError();
        }
        SocketId = id;
        SocketOpen = true;
        dualStack_ = false;
        // The fresh socket needs reuse-address set again, since it replaces the one the caller
        // configured.
        code = platform::SocketSetReuseAddress(SocketId);
        if (code == 0) {
            code = platform::SocketBind(SocketId, IP, Port);
        }
    }
    if (code != 0) {
        if (code == platform::kSocketAddressInUse) {
            throw CouldNotBindSocket();
        }
        throw SocketError(code);
    }
    std::string boundIp;
    int boundPort = 0;
    // If reading the address back fails, IP and Port keep the requested values. On success, a
    // requested Port of 0 becomes the port the system chose.
    if (platform::SocketLocalAddress(SocketId, boundIp, boundPort) == 0) {
        // An any-address binding stays an any-address binding for the next activation.
        if (!IP.empty()) {
            IP = boundIp;
        }
        Port = boundPort;
    }
}

void Binding::Listen(int backlog) {
    if (int code = platform::SocketListen(SocketId, backlog)) {
        throw SocketError(code);
    }
}

void Binding::Adopt(int socketId, std::string clientIp, int clientPort) {
    // CloseSocket first releases any socket still held and clears the client fields. IP and Port
    // stay, because resetLocal is false.
    CloseSocket();
    SocketId = socketId;
    SocketOpen = true;
    ClientIP = std::move(clientIp);
    ClientGroup = platform::AddressGroup(ClientIP);
    ClientPort = clientPort;
}

void Binding::CloseSocket(bool resetLocal) {
    if (SocketOpen) {
        // close() sends the FIN after the queued bytes itself; a separate shutdown of the
        // sending side would only cost a call per connection.
        platform::SocketClose(SocketId);
    }
    SocketId = platform::InvalidSocketId;
    SocketOpen = false;
    ClientIP.clear();
    ClientGroup.clear();
    ClientPort = 0;
    if (resetLocal) {
        IP.clear();
        Port = 0;
    }
}

Binding& BindingList::Add() {
    // Each binding sits behind its own unique_ptr, so the returned reference survives later Adds
    // that grow the vector.
    items_.push_back(std::make_unique<Binding>());
    items_.back()->Port = DefaultPort;
    return *items_.back();
}

void BindingList::Remove(std::size_t index) {
    // An index out of range is ignored. Erasing destroys the Binding, whose destructor closes its
    // socket.
    if (index < items_.size()) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

}  // namespace tolvex::http
