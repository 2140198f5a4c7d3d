#include "http/TcpServer.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <exception>

#include "http/Error.h"
#include "http/ListenerThread.h"
#include "http/ListeningSocket.h"
#include "http/ConnectionThreadList.h"
#include "platform/DescriptorLimit.h"

namespace tolvex::http {

TcpServer::TcpServer() : peers_(std::make_shared<ConnectionThreadList>()) {}

TcpServer::~TcpServer() {
    if (active_) {
        Deactivate();
    }
    DisconnectAllPeers();
}

void TcpServer::SetActive(bool value) {
    if (value == active_) {
        return;
    }
    if (value) {
        Activate();
    } else {
        Deactivate();
    }
}

void TcpServer::Activate() {
    if (Bindings.Count() == 0) {
        Bindings.Add();
    }
    std::vector<std::shared_ptr<ListeningSocket>> sockets;
    auto closeAll = [this] {
        for (std::size_t i = 0; i < Bindings.Count(); ++i) {
            Bindings[i].CloseSocket();
        }
    };
    try {
        std::exception_ptr firstFailure;
        for (std::size_t i = 0; i < Bindings.Count(); ++i) {
            Binding& binding = Bindings[i];
            binding.Failure.clear();
            try {
                sockets.push_back(Listen(binding));
            } catch (const Error& error) {
                if (binding.Required) {
                    throw;
                }
                // An extra port (HTTPS) that cannot listen leaves the others serving.
                binding.CloseSocket();
                binding.Failure = error.what();
                if (!firstFailure) {
                    firstFailure = std::current_exception();
                }
            }
        }
        if (sockets.empty()) {
            std::rethrow_exception(firstFailure);  // nothing would serve
        }
        platform::RaiseDescriptorLimit();
        peers_->SetCap(ConnectionCap());
        peers_->SetCapPerAddress(static_cast<std::size_t>(std::max(MaxConnectionsPerAddress, 0)));
        auto handler = std::make_shared<const ConnectionHandler>(MakeConnectionHandler());
        auto listener = std::make_unique<ListenerThread>(sockets, peers_, std::move(handler), AcceptTimeout);
        if (!listener->Launch(false)) {
            throw Error("Cannot create thread.");
        }
        listener_ = std::move(listener);
        listening_ = std::move(sockets);
    } catch (...) {
        for (const auto& socket : sockets) {
            socket->Stop();
        }
        closeAll();
        throw;
    }
    active_ = true;
}

std::shared_ptr<ListeningSocket> TcpServer::Listen(Binding& binding) {
    binding.AllocateSocket();
    binding.SetReuseAddress();
    binding.Bind();
    // A short backlog makes a burst of clients wait for SYN retries or fail.
    binding.Listen(SOMAXCONN);
    // Connection threads take connections without waiting (ListeningSocket).
    if (int code = platform::SocketSetNonBlocking(binding.SocketId)) {
        throw SocketError(code);
    }
    // A thread woken for a connection then finds its request already there instead of
    // sleeping once more for it. Best effort: without it only that sleep is lost.
    platform::SocketSetDeferAccept(binding.SocketId, 1);
    if (SendTimeoutMs > 0) {
        if (int code = platform::SocketSetSendTimeout(binding.SocketId, SendTimeoutMs)) {
            throw SocketError(code);
        }
    }
    auto socket = std::make_shared<ListeningSocket>(binding.SocketId, binding.IP, binding.Port, binding.Tls);
    if (!socket->Valid()) {
        throw SocketError(platform::kSocketTooManyOpenFiles);
    }
    return socket;
}

void TcpServer::Deactivate() {
    if (listener_) {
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

void TcpServer::DisconnectAllPeers() {
    peers_->DisconnectAll();
    peers_->WaitUntilEmpty(TerminateWaitTime);
}

std::size_t TcpServer::PeerThreadCount() const { return peers_->Count(); }

std::size_t TcpServer::ConnectionCap() const {
    if (MaxConnections > 0) {
        return static_cast<std::size_t>(MaxConnections);
    }
    // Descriptors kept back for the listener, the log, the program's own files and whatever
    // a library opens; each connection may hold a folder and a file besides its socket.
    constexpr rlim_t reserve = 64;
    rlimit limit{};
    rlim_t descriptors = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    constexpr rlim_t perConnection = 3;
    if (descriptors == RLIM_INFINITY) {
        descriptors = static_cast<rlim_t>(MaxConnectionsCeiling) * perConnection + reserve;
    }
    rlim_t cap = descriptors > reserve + 48 ? (descriptors - reserve) / perConnection : 16;
    return static_cast<std::size_t>(std::min<rlim_t>(cap, MaxConnectionsCeiling));
}

ConnectionHandler TcpServer::MakeConnectionHandler() {
    return [](ConnectionThread& thread) { thread.PeerConnection->Disconnect(); };
}

}  // namespace tolvex::http
