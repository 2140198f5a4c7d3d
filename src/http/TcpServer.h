#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "http/ConnectionThread.h"
#include "http/Binding.h"

namespace tolvex::http {

class ListenerThread;
class ListeningSocket;
class ConnectionThreadList;

// Listening sockets, one listener thread and the connection threads, each serving one
// connection at a time (ConnectionThread, ListeningSocket). Activation and deactivation happen
// on one controlling thread (the user-interface thread).
class TcpServer {
public:
    TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;
    virtual ~TcpServer();

    int AcceptTimeout = 1000;      // ms; longest wait of the listener
    int TerminateWaitTime = 5000;  // ms; longest wait for connection threads at deactivation
    // Open connections at once; 0: a third of what the descriptor limit leaves after a
    // reserve (at most MaxConnectionsCeiling), since a connection may hold a folder and a file
    // besides its socket, so that the listener, the log and the files a response opens always
    // find a descriptor. Activation first raises the descriptor limit as far as the system
    // allows. Read at activation.
    int MaxConnections = 0;
    static constexpr int MaxConnectionsCeiling = 4096;
    // Open connections of one client at once (an IPv6 client counted by its /64, see
    // platform::AddressGroup): a household behind one address, or a download manager's 16 connections
    // beside a browser, fit; 0: no such cap. Read at activation.
    int MaxConnectionsPerAddress = 256;
    // A send that moves no byte for this long fails; 0: no limit. Set on the listening sockets
    // at activation, so every accepted connection has it without a call of its own.
    int SendTimeoutMs = 0;
    BindingList Bindings;

    int DefaultPort() const { return Bindings.DefaultPort; }
    void SetDefaultPort(int port) { Bindings.DefaultPort = port; }

    bool Active() const { return active_; }
    // Activation throws CouldNotBindSocket ("Could not bind socket. Address and port are
    // already in use."), InvalidSocketError or SocketError and then leaves Active false; a
    // binding that is not Required only gets its Failure, unless no binding listens at all.
    virtual void SetActive(bool value);

    // Wakes every connection and waits for their threads, at most TerminateWaitTime.
    void DisconnectAllPeers();
    // Connection threads serving a connection now (PeerThreads); threads waiting for the next
    // connection are not counted.
    std::size_t PeerThreadCount() const;
    // The cap in force for the descriptor limit of now (MaxConnections when set).
    std::size_t ConnectionCap() const;

protected:
    // The per-connection routine for the connections of this activation (see
    // ConnectionHandler); the base server closes every connection at once.
    virtual ConnectionHandler MakeConnectionHandler();

private:
    void Activate();
    void Deactivate();
    // The binding's socket made, bound and listening; throws as SetActive says.
    std::shared_ptr<ListeningSocket> Listen(Binding& binding);

    bool active_ = false;
    std::shared_ptr<ConnectionThreadList> peers_;
    std::unique_ptr<ListenerThread> listener_;
    std::vector<std::shared_ptr<ListeningSocket>> listening_;
};

}  // namespace tolvex::http
