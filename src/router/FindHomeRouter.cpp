#include <miniupnpc/miniupnpc.h>

#include <chrono>

#include "router/Gateway.h"
#include "router/NatPmpGateway.h"
#include "router/UpnpGateway.h"

namespace tolvex::router {
namespace {

constexpr int kDiscoveryMs = 2000;
// NAT-PMP's answer is awaited a little past UPnP's discovery, all within the 3 s a user waits.
constexpr auto kNatPmpWait = std::chrono::milliseconds(2600);

}  // namespace

std::unique_ptr<Gateway> FindHomeRouter() {
    const auto deadline = std::chrono::steady_clock::now() + kNatPmpWait;
    // Asked first, so its answer arrives while UPnP's discovery waits.
    auto natPmp = std::make_unique<NatPmpGateway>();
    int error = 0;
    // One search type: the library waits the whole delay once per type it searches for, and a
    // device answers a search for an older version of its type too.
    const char* const types[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1", nullptr};
    UPNPDev* devices =
        upnpDiscoverDevices(types, kDiscoveryMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 0);
    if (devices != nullptr) {
        auto upnp = UpnpGateway::FromDevices(devices);
        freeUPNPDevlist(devices);
        if (upnp) {
            return upnp;
        }
    }
    if (natPmp->Answered(deadline)) {
        return natPmp;
    }
    return nullptr;
}

}  // namespace tolvex::router
