/*
 * Keeps its own duplicate of a listening descriptor and closes it with this object. Accept answers
 * 10022 once stopped or when the duplicate is invalid.
 */
#include "http/TIdListeningSocket.h"

#include "platform/Socket.h"

namespace tolvex {

TIdListeningSocket::TIdListeningSocket(int socketId, std::string ip, int port)
    : IP(std::move(ip)), Port(port), socketId_(SocketDuplicate(socketId)) {}

TIdListeningSocket::~TIdListeningSocket() {
    if (socketId_ >= 0) {
        SocketClose(socketId_);
    }
}

int TIdListeningSocket::Accept(int& socketId, std::string& clientIp, int& clientPort) {
    if (socketId_ < 0 || Stopped()) {
        return 10022;
    }
    return SocketAccept(socketId_, socketId, clientIp, clientPort);
}

void TIdListeningSocket::Stop() {
    // The flag is set before the shutdown, so a woken accept that checks Stopped sees true.
    stopped_.store(true);
    if (socketId_ >= 0) {
        // Wakes every thread blocked in accept; later accepts fail at once.
        SocketShutdownBoth(socketId_);
    }
}

}  // namespace tolvex
