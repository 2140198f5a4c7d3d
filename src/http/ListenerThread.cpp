#include "http/ListenerThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "http/ListeningSocket.h"
#include "http/ConnectionThreadList.h"

namespace tolvex::http {

namespace {

constexpr int LookIntervalMs = 1;

}  // namespace

ListenerThread::ListenerThread(std::vector<std::shared_ptr<ListeningSocket>> sockets,
                               std::shared_ptr<ConnectionThreadList> peers,
                               std::shared_ptr<const ConnectionHandler> handler, int acceptTimeoutMs)
    : sockets_(std::move(sockets)),
      peers_(std::move(peers)),
      handler_(std::move(handler)),
      acceptTimeoutMs_(acceptTimeoutMs),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ListenerThread::~ListenerThread() {
    HaltAndWait();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void ListenerThread::Stop() {
    Halt();
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

void ListenerThread::BeforeWork() {
    // A sleeper for every place: one client after another then never leaves the socket
    // unwatched, which would wake the listener for every request.
    for (const auto& socket : sockets_) {
        for (std::size_t i = 0; i < socket->SleeperPlaces(); ++i) {
            ConnectionThread::StartThread(peers_, handler_, socket);
        }
    }
}

bool ListenerThread::Park() {
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        if (!sockets_[i]->ParkListener()) {
            for (std::size_t j = 0; j <= i; ++j) {
                sockets_[j]->UnparkListener();
            }
            return false;
        }
    }
    return true;
}

void ListenerThread::Work() {
    bool quiet = true;
    for (const auto& socket : sockets_) {
        switch (socket->Supervise()) {
            case ListeningSocket::Look::Quiet: break;
            case ListeningSocket::Look::WokeSpare: quiet = false; break;
            case ListeningSocket::Look::NeedThread:
                quiet = false;
                // A failure is made up for at the next look.
                ConnectionThread::StartThread(peers_, handler_, socket);
                break;
        }
    }
    // After a look that needed no thread the listener parks at once if a sleeper watches every
    // socket: nothing can wait unattended before the last sleeper of a socket takes a
    // connection, and that wakes the listener. Looking on for a while instead costs a wake-up
    // every millisecond under load, for nothing.
    bool parked = quiet && Park();

    std::vector<pollfd> wake;
    wake.reserve(sockets_.size() + 1);
    wake.push_back({wakeFd_, POLLIN, 0});
    if (parked) {
        for (const auto& socket : sockets_) {
            wake.push_back({socket->ListenerFd(), POLLIN, 0});
        }
    }
    int timeout = parked ? (acceptTimeoutMs_ < 0 ? -1 : acceptTimeoutMs_) : LookIntervalMs;
    ::poll(wake.data(), wake.size(), timeout);
    if (parked) {
        for (const auto& socket : sockets_) {
            socket->UnparkListener();
        }
        // After a quiet AcceptTimeout the listener looks once and parks again: an idle server
        // wakes it once per AcceptTimeout only.
    }
}

}  // namespace tolvex::http
