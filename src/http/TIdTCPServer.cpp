/*
 * Runs the server's activation cycle. Activate makes each binding listen, adding one default
 * binding when none exists, wraps each socket in a TIdListeningSocket and launches one
 * TIdListenerThread. That thread gets the sockets, the peer list peers_ and the connection
 * handler. Deactivate tears this down in the reverse order, then disconnects peers. SetActive acts
 * only when the requested state differs from the current one.
 */
#include "http/TIdTCPServer.h"

#include <sys/socket.h>

#include "http/IdExceptions.h"
#include "http/TIdListenerThread.h"
#include "http/TIdListeningSocket.h"
#include "http/TIdPeerThreadList.h"

namespace tolvex {

TIdTCPServer::TIdTCPServer() : peers_(std::make_shared<TIdPeerThreadList>()) {}

TIdTCPServer::~TIdTCPServer() {
    if (active_) {
        Deactivate();
    }
    // Runs even when inactive, so connection threads left from an earlier activation are still
    // woken and waited for.
    DisconnectAllPeers();
}

void TIdTCPServer::SetActive(bool value) {
    if (value == active_) {
        return;
    }
    if (value) {
        Activate();
    } else {
        Deactivate();
    }
}

void TIdTCPServer::Activate() {
    if (Bindings.Count() == 0) {
        Bindings.Add();
    }
    std::vector<std::shared_ptr<TIdListeningSocket>> sockets;
    // Closes every binding's socket, including bindings the loop never reached; used only on
    // failure.
    auto closeAll = [this] {
        for (std::size_t i = 0; i < Bindings.Count(); ++i) {
            Bindings[i].CloseSocket();
        }
    };
    try {
        for (std::size_t i = 0; i < Bindings.Count(); ++i) {
            TIdSocketHandle& binding = Bindings[i];
            binding.AllocateSocket();
            binding.SetReuseAddress();
            binding.Bind();
            // A short backlog makes a burst of clients wait for SYN retries or fail.
            binding.Listen(SOMAXCONN);
            // Connection threads take connections without waiting (TIdListeningSocket).
            if (int code = SocketSetNonBlocking(binding.SocketId)) {
                throw EIdSocketError(code);
            }
            // A thread woken for a connection then finds its request already there instead of
            // sleeping once more for it. Best effort: without it only that sleep is lost.
            SocketSetDeferAccept(binding.SocketId, 1);
            auto socket = std::make_shared<TIdListeningSocket>(binding.SocketId, binding.IP, binding.Port);
            if (!socket->Valid()) {
                throw EIdSocketError(10024);
            }
            sockets.push_back(std::move(socket));
        }
        // Made once per activation and handed to the listener thread as a shared const pointer.
        auto handler = std::make_shared<const TIdConnectionHandler>(MakeConnectionHandler());
        auto listener = std::make_unique<TIdListenerThread>(sockets, peers_, std::move(handler), AcceptTimeout);
        if (!listener->Launch(false)) {
            throw EIdException("Cannot create thread.");
        }
        // Assigned only after the launch succeeds, so a failure leaves listener_ and listening_ as
        // they were and active_ false.
        listener_ = std::move(listener);
        listening_ = std::move(sockets);
    } catch (...) {
        // Stops the wrapped sockets and closes all bindings before rethrowing, so a failed
        // activation leaves nothing listening.
        for (const auto& socket : sockets) {
            socket->Stop();
        }
        closeAll();
        throw;
    }
    active_ = true;
}

void TIdTCPServer::Deactivate() {
    if (listener_) {
        // The listener is joined before its sockets are stopped and closed, so it has ended before
        // they go.
        listener_->Stop();
        listener_->HaltAndWait();
        listener_.reset();
    }
    for (const auto& socket : listening_) {
        socket->Stop();
    }
    listening_.clear();
    for (std::size_t i = 0; i < Bindings.Count(); ++i) {
        Bindings[i].CloseSocket();
    }
    DisconnectAllPeers();
    active_ = false;
}

void TIdTCPServer::DisconnectAllPeers() {
    peers_->DisconnectAll();
    // Returns after at most TerminateWaitTime milliseconds, 5000 by default, even if threads
    // remain.
    peers_->WaitUntilEmpty(TerminateWaitTime);
}

std::size_t TIdTCPServer::PeerThreadCount() const { return peers_->Count(); }

TIdConnectionHandler TIdTCPServer::MakeConnectionHandler() {
    return [](TIdPeerThread& thread) { thread.PeerConnection->Disconnect(); };
}

}  // namespace tolvex
