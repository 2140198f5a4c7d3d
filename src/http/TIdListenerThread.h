#pragma once

#include <memory>
#include <vector>

#include "http/TIdPeerThread.h"
#include "http/TIdThread.h"

namespace tolvex {

class TIdListeningSocket;
class TIdPeerThreadList;

// Looks after the listening sockets: starts their first connection threads and, whenever a
// connection waits while every thread of its socket is busy, wakes a spare thread or starts a
// new one (TIdListeningSocket). Looks every millisecond while that can happen; otherwise it
// parks and wakes at least every AcceptTimeout. The connection threads accept for themselves.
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
    bool Park();

    std::vector<std::shared_ptr<TIdListeningSocket>> sockets_;
    std::shared_ptr<TIdPeerThreadList> peers_;
    std::shared_ptr<const TIdConnectionHandler> handler_;
    int acceptTimeoutMs_;
    int wakeFd_;
    int quietLooks_ = 0;
};

}  // namespace tolvex
