#pragma once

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

// Serves one connection: runs the server's per-connection routine once, then unlists itself,
// frees its connection and (detached) itself.
class TIdPeerThread : public TIdThread {
public:
    TIdPeerThread(std::shared_ptr<TIdPeerThreadList> list, std::shared_ptr<const TIdConnectionHandler> handler,
                  std::unique_ptr<TIdTCPServerConnection> connection);
    ~TIdPeerThread() override;

    std::unique_ptr<TIdTCPServerConnection> PeerConnection;

protected:
    void Work() override;
    void AfterWork() override;

private:
    friend class TIdPeerThreadList;
    std::shared_ptr<TIdPeerThreadList> list_;
    std::shared_ptr<const TIdConnectionHandler> handler_;
    TIdPeerThread* prev_ = nullptr;  // links of TIdPeerThreadList
    TIdPeerThread* next_ = nullptr;
    bool listed_ = false;
};

}  // namespace tolvex
