/*
 * Coordinates the connection threads and the listener around one shared listening socket. An idle
 * thread calls WaitForWork and either blocks on a free per-sleeper epoll instance or queues its
 * semaphore as a spare with a time limit, then takes connections with TryAccept. The listener
 * calls Supervise to wake the newest spare, or to ask for a new thread, when the socket is
 * readable and nothing looks after it. It brackets its own poll with ParkListener and
 * UnparkListener. lock_ guards the free poller list, spares_, pausing_ and listenerParked_.
 */
#include "http/ListeningSocket.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include "platform/Socket.h"
#include "platform/SocketError.h"

namespace tolvex::http {

namespace {

// True when posted, false after timeoutMs.
bool TimedWait(sem_t& semaphore, int timeoutMs) {
    // The deadline is absolute on CLOCK_MONOTONIC, so a retry after EINTR does not lengthen the
    // wait; 900,000,000 ns now plus 250 ms gives 1,150,000,000 ns, carried to one more second and
    // 150,000,000 ns.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (sem_clockwait(&semaphore, CLOCK_MONOTONIC, &deadline) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

void Wait(sem_t& semaphore) {
    while (sem_wait(&semaphore) != 0) {
    }
}

}  // namespace

ListeningSocket::ListeningSocket(int socketId, std::string ip, int port, std::shared_ptr<TlsCertificateSlot> tls)
    : IP(std::move(ip)),
      Port(port),
      Tls(std::move(tls)),
      socketId_(platform::SocketDuplicate(socketId)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // One sleeper per processor keeps them all at work on a burst of clients; more would
    // only be woken for nothing.
    const unsigned sleepers = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
    // Stops at the first epoll instance that cannot be made or registered, so SleeperPlaces may
    // fall short of the sleeper count; none at all makes Valid false.
    for (unsigned i = 0; i < sleepers && socketId_ >= 0; ++i) {
        platform::UniqueFd poller(::epoll_create1(EPOLL_CLOEXEC));
        epoll_event event{};
        event.events = EPOLLIN | EPOLLEXCLUSIVE;
        if (!poller.IsValid() || ::epoll_ctl(poller.Get(), EPOLL_CTL_ADD, socketId_, &event) < 0) {
            break;
        }
        freeSleeperPolls_.push_back(poller.Get());
        sleeperPolls_.push_back(std::move(poller));
    }
}

ListeningSocket::~ListeningSocket() {
    if (socketId_ >= 0) {
        platform::SocketClose(socketId_);
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

int ListeningSocket::TryAccept(int& socketId, std::string& clientIp, int& clientPort) {
    if (socketId_ < 0 || Stopped()) {
        return platform::kSocketInvalidArgument;
    }
    return platform::SocketAccept(socketId_, socketId, clientIp, clientPort);
}

bool ListeningSocket::Readable() const {
    pollfd entry{socketId_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

bool ListeningSocket::WaitForWork(sem_t& spareWake, int idleKeepMs) {
    std::unique_lock<std::mutex> guard(lock_);
    if (Stopped()) {
        return false;
    }
    // Taking the poller off the free list under the lock keeps SleeperWatches true for the
    // listener for as long as this thread blocks unlocked in epoll_wait, which has no timeout.
    if (!freeSleeperPolls_.empty()) {
        int poller = freeSleeperPolls_.back();
        freeSleeperPolls_.pop_back();
        guard.unlock();
        epoll_event event{};
        while (::epoll_wait(poller, &event, 1, -1) < 0 && errno == EINTR) {
        }
        guard.lock();
        freeSleeperPolls_.push_back(poller);
        // Returning the poller may leave no sleeper watching; a listener that parked because one
        // watched is woken, so a client queued meanwhile is not left unattended.
        bool wakeListener = listenerParked_ && !SleeperWatches();
        guard.unlock();
        if (wakeListener) {
            std::uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
        }
        return !Stopped();
    }
    // Pushed last, so Supervise wakes the spare that idled the shortest.
    spares_.push_back(&spareWake);
    guard.unlock();
    if (TimedWait(spareWake, idleKeepMs)) {
        return !Stopped();
    }
    guard.lock();
    // Still listed means no post is coming, so the idle spare quits.
    auto self = std::find(spares_.begin(), spares_.end(), &spareWake);
    if (self != spares_.end()) {
        spares_.erase(self);
        return false;
    }
    // Not listed means Supervise or Stop popped it and posts; consuming that post keeps the
    // semaphore from carrying a stale count into this thread's next wait.
    guard.unlock();
    Wait(spareWake);  // taken off the list just now: the wake-up is on its way
    return !Stopped();
}

void ListeningSocket::AcceptPause::Begin() {
    // held_ makes Begin and End idempotent, so pausing_ counts each pause once and the
    // destructor's End balances it.
    if (!held_) {
        std::lock_guard<std::mutex> guard(socket_.lock_);
        ++socket_.pausing_;
        held_ = true;
    }
}

void ListeningSocket::AcceptPause::End() {
    if (held_) {
        std::lock_guard<std::mutex> guard(socket_.lock_);
        --socket_.pausing_;
        held_ = false;
    }
}

ListeningSocket::Look ListeningSocket::Supervise() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (Stopped() || LookedAfter()) {
            return Look::Quiet;
        }
    }
    // Polled without the lock, so LookedAfter is checked again below: a thread may have become a
    // sleeper or begun a pause meanwhile.
    if (!Readable()) {
        return Look::Quiet;
    }
    sem_t* spare = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (LookedAfter()) {
            return Look::Quiet;
        }
        if (spares_.empty()) {
            return Look::NeedThread;
        }
        spare = spares_.back();
        spares_.pop_back();
    }
    sem_post(spare);
    return Look::WokeSpare;
}

bool ListeningSocket::ParkListener() {
    std::lock_guard<std::mutex> guard(lock_);
    listenerParked_ = SleeperWatches();
    return listenerParked_;
}

void ListeningSocket::UnparkListener() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        listenerParked_ = false;
    }
    std::uint64_t count = 0;
    // Drains the eventfd counter so the next parked poll does not return at once for an old
    // wake-up; with nothing to drain the non-blocking read just fails.
    [[maybe_unused]] ssize_t got = ::read(wakeFd_, &count, sizeof count);
}

void ListeningSocket::Stop() {
    std::vector<sem_t*> spares;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the same lock WaitForWork checks it under, so a waiting thread either sees it
        // there or has its semaphore in the swapped list and is posted.
        stopped_.store(true);
        spares.swap(spares_);
    }
    if (socketId_ >= 0) {
        // Ends the sleepers' waits; later accepts fail at once.
        platform::SocketShutdownBoth(socketId_);
    }
    for (sem_t* spare : spares) {
        sem_post(spare);
    }
}

}  // namespace tolvex::http
