#include "http/TIdListenerThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "http/TIdPeerThreadList.h"
#include "platform/Socket.h"

namespace tolvex {

namespace {

// Accepts per listening socket before the stop request is looked at again.
constexpr int AcceptBurst = 64;

}  // namespace

TIdListenerThread::TIdListenerThread(std::vector<TIdListeningSocket> listeningSockets, std::shared_ptr<TIdPeerThreadList> peers,
                                     std::shared_ptr<const TIdConnectionHandler> handler, int acceptTimeoutMs)
    : sockets_(std::move(listeningSockets)),
      peers_(std::move(peers)),
      handler_(std::move(handler)),
      acceptTimeoutMs_(acceptTimeoutMs),
      generation_(peers_->Generation()),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TIdListenerThread::~TIdListenerThread() {
    HaltAndWait();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void TIdListenerThread::Stop() {
    Halt();
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

void TIdListenerThread::Work() {
    std::vector<pollfd> watch;
    watch.reserve(sockets_.size() + 1);
    for (const TIdListeningSocket& socket : sockets_) {
        watch.push_back({socket.SocketId, POLLIN, 0});
    }
    if (wakeFd_ >= 0) {
        watch.push_back({wakeFd_, POLLIN, 0});
    }
    int ready = ::poll(watch.data(), watch.size(), acceptTimeoutMs_ < 0 ? -1 : acceptTimeoutMs_);
    if (ready <= 0 || IsHalted()) {
        return;
    }
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        if (watch[i].revents & POLLIN) {
            AcceptAll(sockets_[i]);
        }
    }
}

void TIdListenerThread::AcceptAll(const TIdListeningSocket& binding) {
    const int listenId = binding.SocketId;
    for (int i = 0; i < AcceptBurst && !IsHalted(); ++i) {
        int socketId = InvalidSocketId;
        std::string peerIp;
        int peerPort = 0;
        int code = SocketAccept(listenId, socketId, peerIp, peerPort);
        if (code == 10035) {
            return;
        }
        if (code == 10024 || code == 10055) {
            // Out of descriptors or memory: the waiting client stays queued; pause instead of
            // spinning on a socket that stays readable.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return;
        }
        if (code != 0) {
            continue;  // the client gave up before its accept
        }
        auto connection = std::make_unique<TIdTCPServerConnection>();
        connection->Binding.Adopt(socketId, std::move(peerIp), peerPort);
        connection->Binding.IP = binding.IP;
        connection->Binding.Port = binding.Port;
        if (peers_->HandToWaitingThread(connection)) {
            continue;
        }
        auto* thread = new TIdPeerThread(peers_, handler_, std::move(connection), generation_);
        peers_->Add(*thread);
        if (!thread->Launch(true, PeerStackSize)) {
            delete thread;  // unlists itself and closes the connection
        }
    }
}

}  // namespace tolvex
