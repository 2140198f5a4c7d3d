#pragma once

#include <semaphore.h>

#include <functional>
#include <memory>

#include "http/TIdTCPConnection.h"
#include "http/TIdThread.h"

namespace tolvex {

class TIdListeningSocket;
class TIdPeerThread;
class TIdPeerThreadList;

// The server's per-connection routine. It must not reach the server object: a thread may
// outlive a stop that gave up waiting for it.
using TIdConnectionHandler = std::function<void(TIdPeerThread&)>;

// A connection thread. It accepts its connection itself on its listening socket, serves it
// (listed in the server's PeerThreads meanwhile), frees it, and takes the next one; when none
// waits it sleeps as TIdListeningSocket arranges, and a spare thread left idle for IdleKeepMs
// ends. Creating and ending a platform thread per connection would cost more than the whole
// request.
class TIdPeerThread : public TIdThread {
public:
    static constexpr int IdleKeepMs = 2000;
    // Small, so that thousands of connections fit.
    static constexpr std::size_t StackSize = 256 * 1024;

    // A thread serving one given connection (listening none), as the fuzzer uses it.
    TIdPeerThread(std::shared_ptr<TIdPeerThreadList> list, std::shared_ptr<const TIdConnectionHandler> handler,
                  std::unique_ptr<TIdTCPServerConnection> connection,
                  std::shared_ptr<TIdListeningSocket> listening = nullptr);
    ~TIdPeerThread() override;

    // Starts a detached thread taking connections of listening. False when no thread could be
    // created.
    static bool StartThread(const std::shared_ptr<TIdPeerThreadList>& list,
                              const std::shared_ptr<const TIdConnectionHandler>& handler,
                              const std::shared_ptr<TIdListeningSocket>& listening);

    std::unique_ptr<TIdTCPServerConnection> PeerConnection;

protected:
    void Work() override;
    void AfterWork() override;

private:
    friend class TIdPeerThreadList;
    bool AcceptNext();
    void Serve();
    void Release();

    std::shared_ptr<TIdPeerThreadList> list_;
    std::shared_ptr<const TIdConnectionHandler> handler_;
    std::shared_ptr<TIdListeningSocket> listening_;
    sem_t spareWake_;    // see TIdListeningSocket::WaitForWork
    bool fresh_ = true;  // has not taken a connection yet
    TIdPeerThread* prev_ = nullptr;  // links of TIdPeerThreadList
    TIdPeerThread* next_ = nullptr;
    bool listed_ = false;
};

}  // namespace tolvex
