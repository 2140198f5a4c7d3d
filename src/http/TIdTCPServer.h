#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "http/TIdPeerThread.h"
#include "http/TIdSocketHandle.h"

namespace tolvex {

class TIdListenerThread;
class TIdListeningSocket;
class TIdPeerThreadList;

// Listening sockets, one listener thread and the connection threads, each serving one
// connection at a time (TIdPeerThread, TIdListeningSocket). Activation and deactivation happen
// on one controlling thread (the user-interface thread).
class TIdTCPServer {
public:
    TIdTCPServer();
    TIdTCPServer(const TIdTCPServer&) = delete;
    TIdTCPServer& operator=(const TIdTCPServer&) = delete;
    virtual ~TIdTCPServer();

    int AcceptTimeout = 1000;      // ms; longest wait of the listener
    int TerminateWaitTime = 5000;  // ms; longest wait for connection threads at deactivation
    TIdSocketHandles Bindings;

    int DefaultPort() const { return Bindings.DefaultPort; }
    void SetDefaultPort(int port) { Bindings.DefaultPort = port; }

    bool Active() const { return active_; }
    // Activation throws EIdCouldNotBindSocket ("Could not bind socket. Address and port are
    // already in use."), EIdInvalidSocket or EIdSocketError and then leaves Active false.
    virtual void SetActive(bool value);

    // Wakes every connection and waits for their threads, at most TerminateWaitTime.
    void DisconnectAllPeers();
    // Connection threads serving a connection now (PeerThreads); threads waiting for the next
    // connection are not counted.
    std::size_t PeerThreadCount() const;

protected:
    // The per-connection routine for the connections of this activation (see
    // TIdConnectionHandler); the base server closes every connection at once.
    virtual TIdConnectionHandler MakeConnectionHandler();

private:
    void Activate();
    void Deactivate();

    bool active_ = false;
    std::shared_ptr<TIdPeerThreadList> peers_;
    std::unique_ptr<TIdListenerThread> listener_;
    std::vector<std::shared_ptr<TIdListeningSocket>> listening_;
};

}  // namespace tolvex
