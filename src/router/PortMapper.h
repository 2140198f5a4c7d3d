#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "router/AddressKind.h"
#include "router/Gateway.h"

namespace tolvex::router {

// A port to forward from the router to this machine.
struct WantedPort {
    int ExternalPort = 0;
    int Port = 0;  // on this machine
    std::string Description;  // "Tolvex Mirrowind HTTP 8080": our leftovers are known by it

    bool operator==(const WantedPort&) const = default;
};

// What became of one opening, renewal or removal.
struct MapperEvent {
    enum class Kind {
        NoRouter,      // nobody answered
        Mapped,        // every wanted port forwarded; Address is public
        BehindSecondNat,  // the router's own address is private, shared or reserved
        Refused,       // the router refused Port: Refusal and Reason say why
        Removed,       // our forwardings are gone
        Failed,        // the router broke off; Reason for the log
    };
    Kind What = Kind::NoRouter;
    std::string Protocol;
    std::string Address;  // the router's external address
    AddressKind AddressClass = AddressKind::Invalid;
    int Port = 0;
    AddOutcome Refusal = AddOutcome::Failed;
    std::string Reason;
    std::vector<int> Ports;  // Mapped: the ports forwarded
};

// The forwardings of this machine's ports on the home router, one step at a time; the caller
// decides when (RouterService runs it on its own thread). Keeps what it added, so it removes
// exactly that.
class PortMapper {
public:
    PortMapper(GatewayFinder finder, int leaseSeconds);

    // Finds the router, clears our leftovers, learns the external address and adds the wanted
    // ports. A port the router gave to another machine is left to it. Called again while open,
    // it removes what is no longer wanted and adds what is new.
    std::vector<MapperEvent> Open(const std::vector<WantedPort>& wanted);
    // Each of our ports asked for again; one the router forgot is added anew. Silent while all
    // is well.
    std::vector<MapperEvent> Renew();
    // Removes what Open added; the router is forgotten.
    std::vector<MapperEvent> Close();

    bool HasMappings() const { return !added_.empty(); }
    // The lease the router took (0: permanent, so no renewal is needed).
    int LeaseSeconds() const { return lease_; }

private:
    std::vector<MapperEvent> Discover();
    std::optional<MapperEvent> AddOne(const WantedPort& wanted);
    void RemoveLeftovers();

    GatewayFinder finder_;
    const int leaseWanted_;
    int lease_;
    std::unique_ptr<Gateway> gateway_;
    std::string address_;
    AddressKind addressKind_ = AddressKind::Invalid;
    std::vector<WantedPort> added_;
};

// The first words of every description we give: a forwarding with them and this machine's
// address is ours.
inline constexpr const char* kDescriptionPrefix = "Tolvex Mirrowind ";

}  // namespace tolvex::router
