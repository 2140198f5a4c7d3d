/*
 * Runs a PortMapper on a thread of its own and passes work and results across one mutex. Want and
 * ShutDown only set wish_ or quit_ and wake the thread, and TakeEvents empties the event list. Run
 * releases the lock around every mapper call, so callers never wait on the router, and picks its
 * next wake-up from the lease the mapper ended with.
 */
#include "router/RouterService.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace tolvex::router {

int RouterLeaseSeconds() {
    if (const char* text = std::getenv("TOLVEX_ROUTER_LEASE_SECONDS")) {
        // Values below 2, including text atoi cannot read, which gives 0, fall back to 3600.
        const int seconds = std::atoi(text);
        if (seconds >= 2) {
            return seconds;
        }
    }
    return 3600;
}

// The renewal period is half the lease: 3600 s gives 1800000 ms. thread_ is declared after every
// member Run uses, so those members are already built when the thread starts.
RouterService::RouterService(GatewayFinder finder, int leaseSeconds)
    : mapper_(std::move(finder), leaseSeconds),
      renewEvery_(std::chrono::milliseconds(leaseSeconds * 1000LL / 2)),
      thread_([this] { Run(); }) {}

RouterService::~RouterService() { ShutDown(); }

void RouterService::Want(std::vector<WantedPort> ports) {
    {
        std::lock_guard lock(mutex_);
        wish_ = std::move(ports);
    }
    wake_.notify_one();
}

void RouterService::ShutDown() {
    {
        std::lock_guard lock(mutex_);
        // A second call, such as the destructor's after an explicit ShutDown, returns at once.
        if (quit_) {
            return;
        }
        quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::vector<MapperEvent> RouterService::TakeEvents() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
}

void RouterService::Run() {
    // Far off rather than time_point::max(), which overflows inside some waits.
    const auto never = [] { return std::chrono::steady_clock::now() + std::chrono::hours(24 * 365); };
    auto nextRenewal = never();
    std::unique_lock lock(mutex_);
    for (;;) {
        // Wakes for a wish, for quit or at the renewal time; the predicate keeps spurious wake-ups
        // from being taken as work.
        wake_.wait_until(lock, nextRenewal, [this] { return quit_ || wish_.has_value(); });
        std::vector<MapperEvent> happened;
        // Quit wins over a pending wish: the forwardings are closed and the thread ends.
        if (quit_) {
            lock.unlock();
            happened = mapper_.Close();
            lock.lock();
            events_.insert(events_.end(), happened.begin(), happened.end());
            return;
        }
        if (wish_) {
            std::vector<WantedPort> wanted = std::move(*wish_);
            wish_.reset();
            lock.unlock();
            // An empty wish closes the mapper, which also forgets the router.
            happened = wanted.empty() ? mapper_.Close() : mapper_.Open(wanted);
        } else {
            lock.unlock();
            happened = mapper_.Renew();
        }
        lock.lock();
        events_.insert(events_.end(), happened.begin(), happened.end());
        const bool renew = mapper_.HasMappings() && mapper_.LeaseSeconds() > 0;
        // A permanent forwarding is still looked at now and then: routers forget at a restart.
        const auto every = renew ? renewEvery_ : std::chrono::milliseconds(mapper_.HasMappings() ? 1800000 : 0);
        nextRenewal = every.count() > 0 ? std::chrono::steady_clock::now() + every
                                        : never();
    }
}

}  // namespace tolvex::router
