/*
 * Runs the thread that watches the listening sockets. BeforeWork calls StartAcceptor once per
 * socket. Each Work pass then waits on an eventfd for up to the accept time-out and calls
 * StartAcceptor again for any socket with no idle thread. Stop sets the halt flag before writing
 * to the eventfd, so a waiting poll returns at once and the pass sees IsHalted.
 */
#include "http/TIdListenerThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "http/TIdListeningSocket.h"
#include "http/TIdPeerThreadList.h"

namespace tolvex {

TIdListenerThread::TIdListenerThread(std::vector<std::shared_ptr<TIdListeningSocket>> sockets,
                                     std::shared_ptr<TIdPeerThreadList> peers,
                                     std::shared_ptr<const TIdConnectionHandler> handler, int acceptTimeoutMs)
    : sockets_(std::move(sockets)),
      peers_(std::move(peers)),
      handler_(std::move(handler)),
      acceptTimeoutMs_(acceptTimeoutMs),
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
        // The nonblocking eventfd counter only needs to become nonzero, so the write's result is
        // not used.
        [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

void TIdListenerThread::BeforeWork() {
    for (const auto& socket : sockets_) {
        TIdPeerThread::StartAcceptor(peers_, handler_, socket);
    }
}

void TIdListenerThread::Work() {
    // If eventfd failed, poll gets no descriptors and simply sleeps out the time-out. A negative
    // time-out waits until Stop writes.
    pollfd wake{wakeFd_, POLLIN, 0};
    ::poll(&wake, wakeFd_ >= 0 ? 1 : 0, acceptTimeoutMs_ < 0 ? -1 : acceptTimeoutMs_);
    if (IsHalted()) {
        return;
    }
    for (const auto& socket : sockets_) {
        if (socket->Idle.load() == 0) {
            TIdPeerThread::StartAcceptor(peers_, handler_, socket);
        }
    }
}

}  // namespace tolvex
