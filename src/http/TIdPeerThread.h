#pragma once

#include <semaphore>
#include <functional>
#include <memory>

#include "http/TIdTCPConnection.h"
#include "http/TIdThread.h"

namespace tolvex {

class TIdPeerThread;
class TIdPeerThreadList;

// The server's per-connection routine. It must not reach the server object: a thread may
// outlive a stop that gave up waiting for it.
using TIdConnectionHandler = std::function<void(TIdPeerThread&)>;

// Serves connections one after the other: runs the server's per-connection routine, then
// unlists itself and frees the connection, then waits a moment for the next connection of the
// same activation (TIdPeerThreadList) and otherwise ends and (detached) frees itself.
class TIdPeerThread : public TIdThread {
public:
    TIdPeerThread(std::shared_ptr<TIdPeerThreadList> list, std::shared_ptr<const TIdConnectionHandler> handler,
                  std::unique_ptr<TIdTCPServerConnection> connection, unsigned generation = 0);
    ~TIdPeerThread() override;

    std::unique_ptr<TIdTCPServerConnection> PeerConnection;

protected:
    void Work() override;
    void AfterWork() override;

private:
    friend class TIdPeerThreadList;
    void Serve();
    void Release();

    std::shared_ptr<TIdPeerThreadList> list_;
    std::shared_ptr<const TIdConnectionHandler> handler_;
    unsigned generation_;
    std::binary_semaphore wake_{0};  // a connection was handed over, or the generation ended
    TIdPeerThread* prev_ = nullptr;  // links of TIdPeerThreadList
    TIdPeerThread* next_ = nullptr;
    bool listed_ = false;
};

}  // namespace tolvex
