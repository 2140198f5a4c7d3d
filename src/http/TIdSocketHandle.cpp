#include "http/TIdSocketHandle.h"

#include "http/IdExceptions.h"

namespace tolvex {

void TIdSocketHandle::AllocateSocket() {
    CloseSocket();
    int id = InvalidSocketId;
    if (SocketCreate(id) != 0) {
        throw EIdInvalidSocket();
    }
    SocketId = id;
    SocketOpen = true;
}

void TIdSocketHandle::SetReuseAddress() {
    if (int code = SocketSetReuseAddress(SocketId)) {
        throw EIdSocketError(code);
    }
}

void TIdSocketHandle::Bind() {
    if (int code = SocketBind(SocketId, IP, Port)) {
        if (code == 10048) {
            throw EIdCouldNotBindSocket();
        }
        throw EIdSocketError(code);
    }
    std::string boundIp;
    int boundPort = 0;
    if (SocketLocalAddress(SocketId, boundIp, boundPort) == 0) {
        // An any-address binding stays an any-address binding for the next activation.
        if (!IP.empty()) {
            IP = boundIp;
        }
        Port = boundPort;
    }
}

void TIdSocketHandle::Listen(int backlog) {
    if (int code = SocketListen(SocketId, backlog)) {
        throw EIdSocketError(code);
    }
}

void TIdSocketHandle::Adopt(int socketId, std::string clientIp, int clientPort) {
    CloseSocket();
    SocketId = socketId;
    SocketOpen = true;
    ClientIP = std::move(clientIp);
    ClientPort = clientPort;
}

void TIdSocketHandle::CloseSocket(bool resetLocal) {
    if (SocketOpen) {
        // close() sends the FIN after the queued bytes itself; a separate shutdown of the
        // sending side would only cost a call per connection.
        SocketClose(SocketId);
    }
    SocketId = InvalidSocketId;
    SocketOpen = false;
    ClientIP.clear();
    ClientPort = 0;
    if (resetLocal) {
        IP.clear();
        Port = 0;
    }
}

TIdSocketHandle& TIdSocketHandles::Add() {
    items_.push_back(std::make_unique<TIdSocketHandle>());
    items_.back()->Port = DefaultPort;
    return *items_.back();
}

}  // namespace tolvex
