#pragma once

#include <memory>
#include <vector>

#include "http/TIdPeerThread.h"
#include "http/TIdThread.h"

namespace tolvex {

class TIdListeningSocket;
class TIdPeerThreadList;

// Keeps at least one connection thread waiting on every listening socket: starts the first
// ones at once and looks again at least every AcceptTimeout, so that a connection thread that
// could not be created is made up for. The connection threads accept for themselves.
class TIdListenerThread : public TIdThread {
public:
    TIdListenerThread(std::vector<std::shared_ptr<TIdListeningSocket>> sockets,
                      std::shared_ptr<TIdPeerThreadList> peers,
                      std::shared_ptr<const TIdConnectionHandler> handler, int acceptTimeoutMs);
    ~TIdListenerThread() override;

    // Halt and end a wait at once.
    void Stop();

protected:
    void BeforeWork() override;
    void Work() override;

private:
    std::vector<std::shared_ptr<TIdListeningSocket>> sockets_;
    std::shared_ptr<TIdPeerThreadList> peers_;
    std::shared_ptr<const TIdConnectionHandler> handler_;
    int acceptTimeoutMs_;
    int wakeFd_;
};

}  // namespace tolvex
