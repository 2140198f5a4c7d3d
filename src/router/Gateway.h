#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvex::router {

// A router that did not answer, or answered nonsense; the text is for the log.
class RouterError : public std::runtime_error {
public:
    explicit RouterError(const std::string& message) : std::runtime_error(message) {}
};

// One TCP port forwarding as the router lists it.
struct MappingEntry {
    int ExternalPort = 0;
    std::string InternalClient;
    int InternalPort = 0;
    std::string Description;
};

enum class AddOutcome {
    Added,
    HeldByOther,     // the router gave the port to another machine
    PortNotAllowed,  // the router's rules do not let this port through
    OnlyPermanent,   // the router takes only leases of 0 (UPnP 725)
    Failed,          // anything else; Reason says what
};

struct AddResult {
    AddOutcome Outcome = AddOutcome::Failed;
    std::string Reason;
};

// A router found on the local network, spoken to in one protocol. Every call may wait on the
// network for a few seconds at most and throws RouterError when the router does not answer.
class Gateway {
public:
    virtual ~Gateway() = default;

    // "UPnP" or "NAT-PMP".
    virtual std::string Protocol() const = 0;
    // This machine's address on the router's side ("" when the protocol does not tell).
    virtual std::string LocalAddress() const = 0;
    virtual std::string ExternalAddress() = 0;
    // Whether the router can say what a port is forwarded to (NAT-PMP cannot).
    virtual bool CanList() const = 0;
    // The forwarding of an external TCP port; nullopt when there is none.
    virtual std::optional<MappingEntry> Find(int externalPort) = 0;
    // Every TCP forwarding of the router.
    virtual std::vector<MappingEntry> List() = 0;
    // The external port forwarded to the internal one of this machine; leaseSeconds 0 means
    // permanent (UPnP only: NAT-PMP reads 0 as removal).
    virtual AddResult Add(int externalPort, int internalPort, const std::string& description, int leaseSeconds) = 0;
    virtual void Remove(int externalPort, int internalPort) = 0;
};

// Looks for a router on the local network within its time; nullptr when none answered.
using GatewayFinder = std::function<std::unique_ptr<Gateway>()>;

// The real one: UPnP IGD first (discovery within 2 s), NAT-PMP asked at the same time.
std::unique_ptr<Gateway> FindHomeRouter();

}  // namespace tolvex::router
