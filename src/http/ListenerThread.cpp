#include "http/ListenerThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "http/ListeningSocket.h"
#include "http/ConnectionThreadList.h"

namespace tolvex::http {

namespace {

// Looks in a row without work before the listener tries to park.
constexpr int QuietLooksBeforeParking = 20;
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
    for (const auto& socket : sockets_) {
        ConnectionThread::StartThread(peers_, handler_, socket);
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
            case ListeningSocket::Look::Quiet:
                break;
            case ListeningSocket::Look::WokeSpare:
                quiet = false;
                break;
            case ListeningSocket::Look::NeedThread:
                quiet = false;
                // A failure is made up for at the next look.
                ConnectionThread::StartThread(peers_, handler_, socket);
                break;
        }
    }
    quietLooks_ = quiet ? quietLooks_ + 1 : 0;
    bool parked = quietLooks_ >= QuietLooksBeforeParking && Park();

    std::vector<pollfd> wake;
    wake.reserve(sockets_.size() + 1);
    wake.push_back({wakeFd_, POLLIN, 0});
    if (parked) {
        for (const auto& socket : sockets_) {
            wake.push_back({socket->ListenerFd(), POLLIN, 0});
        }
    }
    int timeout = parked ? (acceptTimeoutMs_ < 0 ? -1 : acceptTimeoutMs_) : LookIntervalMs;
    int ready = ::poll(wake.data(), wake.size(), timeout);
    if (parked) {
        for (const auto& socket : sockets_) {
            socket->UnparkListener();
        }
        if (ready > 0) {
            quietLooks_ = 0;  // every sleeper took a connection: look closely again
        }
        // After a quiet AcceptTimeout the listener parks again at once: an idle server wakes
        // it once per AcceptTimeout only.
    }
}

}  // namespace tolvex::http
