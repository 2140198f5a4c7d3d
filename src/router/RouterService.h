#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "router/PortMapper.h"

namespace tolvex::router {

// The forwardings on the home router, looked after on a thread of its own: the router's
// answers are slow and may never come, so a caller only leaves its wish here and collects what
// became of it later. The thread renews the leases at half their time.
class RouterService {
public:
    RouterService(GatewayFinder finder, int leaseSeconds);
    RouterService(const RouterService&) = delete;
    RouterService& operator=(const RouterService&) = delete;
    // ShutDown.
    ~RouterService();

    // The ports to have forwarded from now on (replacing the earlier wish); empty: none.
    void Want(std::vector<WantedPort> ports);
    // Removes every forwarding, then ends the thread and joins it. A router that stopped
    // answering costs at most the time-out of the one question under way.
    void ShutDown();
    // What happened since the last call, oldest first.
    std::vector<MapperEvent> TakeEvents();

private:
    void Run();

    PortMapper mapper_;
    const std::chrono::milliseconds renewEvery_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::vector<WantedPort>> wish_;  // not yet taken up by the thread
    bool quit_ = false;
    std::vector<MapperEvent> events_;
    std::thread thread_;
};

// The lease asked of the router: 3600 s, or TOLVEX_ROUTER_LEASE_SECONDS where a test sets it.
int RouterLeaseSeconds();

}  // namespace tolvex::router
