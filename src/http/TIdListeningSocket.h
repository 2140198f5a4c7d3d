#pragma once

#include <atomic>
#include <string>

namespace tolvex {

// A listening socket as its connection threads see it: they block in accept on it
// themselves, so a new connection wakes exactly one waiting thread and goes straight to it.
// Holds its own descriptor of the socket, closed when the last thread lets go, so that a
// thread still inside accept when the server stops never touches a reused descriptor.
class TIdListeningSocket {
public:
    // socketId: the binding's listening socket (blocking, with a receive time-out).
    TIdListeningSocket(int socketId, std::string ip, int port);
    ~TIdListeningSocket();
    TIdListeningSocket(const TIdListeningSocket&) = delete;
    TIdListeningSocket& operator=(const TIdListeningSocket&) = delete;

    const std::string IP;
    const int Port;
    std::atomic<int> Idle{0};  // threads waiting for a connection on this socket
    bool Stopped() const { return stopped_.load(); }
    bool Valid() const { return socketId_ >= 0; }

    // Waits for a connection: 0 with the new socket and the client's address, 10035 after the
    // receive time-out, another code on failure (10022 once stopped).
    int Accept(int& socketId, std::string& clientIp, int& clientPort);
    // Ends every wait in Accept for good.
    void Stop();

private:
    int socketId_;
    std::atomic<bool> stopped_{false};
};

}  // namespace tolvex
