#include "http/TIdTCPServer.h"

#include <sys/socket.h>

#include "http/IdExceptions.h"
#include "http/TIdListenerThread.h"
#include "http/TIdPeerThreadList.h"

namespace tolvex {

TIdTCPServer::TIdTCPServer() : peers_(std::make_shared<TIdPeerThreadList>()) {}

TIdTCPServer::~TIdTCPServer() {
    if (active_) {
        Deactivate();
    }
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
    std::vector<TIdListeningSocket> sockets;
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
            if (int code = SocketSetNonBlocking(binding.SocketId)) {
                throw EIdSocketError(code);
            }
            sockets.push_back({binding.SocketId, binding.IP, binding.Port});
        }
        auto handler = std::make_shared<const TIdConnectionHandler>(MakeConnectionHandler());
        auto listener = std::make_unique<TIdListenerThread>(sockets, peers_, std::move(handler), AcceptTimeout);
        if (!listener->Launch(false)) {
            throw EIdException("Cannot create thread.");
        }
        listener_ = std::move(listener);
    } catch (...) {
        closeAll();
        throw;
    }
    active_ = true;
}

void TIdTCPServer::Deactivate() {
    if (listener_) {
        listener_->Stop();
        listener_->HaltAndWait();
        listener_.reset();
    }
    for (std::size_t i = 0; i < Bindings.Count(); ++i) {
        Bindings[i].CloseSocket();
    }
    peers_->RetireWaitingThreads();
    DisconnectAllPeers();
    active_ = false;
}

void TIdTCPServer::DisconnectAllPeers() {
    peers_->DisconnectAll();
    peers_->WaitUntilEmpty(TerminateWaitTime);
}

std::size_t TIdTCPServer::PeerThreadCount() const { return peers_->Count(); }

TIdConnectionHandler TIdTCPServer::MakeConnectionHandler() {
    return [](TIdPeerThread& thread) { thread.PeerConnection->Disconnect(); };
}

}  // namespace tolvex
