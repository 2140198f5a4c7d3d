#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/TIdPeerThread.h"
#include "http/TIdThread.h"

namespace tolvex {

struct TIdListeningSocket {
    int SocketId;
    std::string IP;
    int Port;
};

// Waits on the listening sockets and gives every accepted connection a thread of its own.
class TIdListenerThread : public TIdThread {
public:
    TIdListenerThread(std::vector<TIdListeningSocket> listeningSockets, std::shared_ptr<TIdPeerThreadList> peers,
                      std::shared_ptr<const TIdConnectionHandler> handler, int acceptTimeoutMs);
    ~TIdListenerThread() override;

    // Halt and end a wait at once.
    void Stop();

    // Stack of a connection thread: small, so that thousands of connections fit.
    static constexpr std::size_t PeerStackSize = 256 * 1024;

protected:
    void Work() override;

private:
    void AcceptAll(const TIdListeningSocket& binding);

    std::vector<TIdListeningSocket> sockets_;
    std::shared_ptr<TIdPeerThreadList> peers_;
    std::shared_ptr<const TIdConnectionHandler> handler_;
    int acceptTimeoutMs_;
    unsigned generation_;
    int wakeFd_;
};

}  // namespace tolvex
