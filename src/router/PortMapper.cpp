/*
 * Keeps the home router's forwardings in step with the wanted ports, one call at a time, through a
 * Gateway obtained from the finder. Open discovers the router when none is held, removes ports no
 * longer wanted and adds the new ones. Discover clears this machine's leftovers and drops a router
 * whose external address is not public. Renew asks again for each added port, and Close removes
 * them and forgets the router. added_ lists just the ports the router took, while lease_ can fall
 * to 0 for a router that takes only permanent leases; a RouterError ends a step and is reported as
 * a Failed event.
 */
#include "router/PortMapper.h"

#include <algorithm>
#include <utility>

namespace tolvex::router {
namespace {

// Equality covers all three fields, so the same ports with a new description count as a different
// wish: removed first, then added again.
bool Contains(const std::vector<WantedPort>& ports, const WantedPort& port) {
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}

MapperEvent Failure(const std::string& protocol, const std::string& reason) {
    MapperEvent event;
    event.What = MapperEvent::Kind::Failed;
    event.Protocol = protocol;
    event.Reason = reason;
    return event;
}

}  // namespace

PortMapper::PortMapper(GatewayFinder finder, int leaseSeconds)
    : finder_(std::move(finder)), leaseWanted_(leaseSeconds), lease_(leaseSeconds) {}

std::vector<MapperEvent> PortMapper::Discover() {
    // Each discovery starts again from the wanted lease, since a new router may take it where the
    // old one took only permanent ones.
    lease_ = leaseWanted_;
    gateway_ = finder_();
    if (!gateway_) {
        // A default MapperEvent is of kind NoRouter.
        return {MapperEvent{}};
    }
    address_ = gateway_->ExternalAddress();
    addressKind_ = ClassifyIPv4(address_);
    // Leftovers are cleared before the address is judged, so those a crashed run left go even when
    // this router is then dropped.
    RemoveLeftovers();
    if (addressKind_ != AddressKind::Public) {
        // A forwarding on this router would promise friends an address they cannot reach.
        MapperEvent event;
        event.What = MapperEvent::Kind::BehindSecondNat;
        event.Protocol = gateway_->Protocol();
        event.Address = address_;
        event.AddressClass = addressKind_;
        // Without a gateway, the next Open discovers again.
        gateway_.reset();
        return {event};
    }
    return {};
}

std::vector<MapperEvent> PortMapper::Open(const std::vector<WantedPort>& wanted) {
    std::vector<MapperEvent> events;
    const std::string protocol = gateway_ ? gateway_->Protocol() : std::string();
    try {
        if (!gateway_) {
            events = Discover();
            if (!gateway_) {
                return events;
            }
        }
        // Unwanted ports are removed first, so an external port now wanted for another internal
        // port is freed before it is asked for again.
        for (auto it = added_.begin(); it != added_.end();) {
            if (Contains(wanted, *it)) {
                ++it;
                continue;
            }
            // If this throws, the port stays in added_, and a later Close still tries to remove
            // it.
            gateway_->Remove(it->ExternalPort, it->Port);
            it = added_.erase(it);
        }
        MapperEvent mapped;
        mapped.What = MapperEvent::Kind::Mapped;
        mapped.Protocol = gateway_->Protocol();
        mapped.Address = address_;
        mapped.AddressClass = addressKind_;
        for (const WantedPort& port : wanted) {
            if (Contains(added_, port)) {
                continue;
            }
            // A refused port is reported and left out of added_, so the next Open with the same
            // wish asks for it again.
            if (auto refusal = AddOne(port)) {
                events.push_back(std::move(*refusal));
            } else {
                added_.push_back(port);
                mapped.Ports.push_back(port.ExternalPort);
            }
        }
        // A repeated Open with unchanged ports adds nothing and so reports no Mapped event.
        if (!mapped.Ports.empty()) {
            events.push_back(std::move(mapped));
        }
    } catch (const RouterError& error) {
        events.push_back(Failure(gateway_ ? gateway_->Protocol() : protocol, error.what()));
    }
    return events;
}

std::optional<MapperEvent> PortMapper::AddOne(const WantedPort& wanted) {
    MapperEvent refused;
    refused.What = MapperEvent::Kind::Refused;
    refused.Protocol = gateway_->Protocol();
    refused.Port = wanted.ExternalPort;
    if (gateway_->CanList()) {
        const auto existing = gateway_->Find(wanted.ExternalPort);
        // Where the router can list, a port forwarded to another address is left to it rather than
        // overwritten; one forwarded to this machine is asked for again.
        if (existing && existing->InternalClient != gateway_->LocalAddress()) {
            refused.Refusal = AddOutcome::HeldByOther;
            refused.Reason = existing->InternalClient;
            return refused;
        }
    }
    AddResult result = gateway_->Add(wanted.ExternalPort, wanted.Port, wanted.Description, lease_);
    if (result.Outcome == AddOutcome::OnlyPermanent && lease_ != 0) {
        // Removed at stop and exit all the same; only a crash leaves it, and the next start clears it.
        lease_ = 0;
        result = gateway_->Add(wanted.ExternalPort, wanted.Port, wanted.Description, lease_);
    }
    if (result.Outcome == AddOutcome::Added) {
        return std::nullopt;
    }
    refused.Refusal = result.Outcome;
    refused.Reason = result.Reason;
    return refused;
}

void PortMapper::RemoveLeftovers() {
    if (!gateway_->CanList()) {
        return;
    }
    const std::string self = gateway_->LocalAddress();
    for (const MappingEntry& entry : gateway_->List()) {
        // Only forwardings to this machine carrying our description prefix are removed, so other
        // machines' and other programs' stay.
        if (entry.InternalClient == self && entry.Description.starts_with(kDescriptionPrefix)) {
            gateway_->Remove(entry.ExternalPort, entry.InternalPort);
        }
    }
}

std::vector<MapperEvent> PortMapper::Renew() {
    std::vector<MapperEvent> events;
    if (!gateway_) {
        return events;
    }
    try {
        for (auto it = added_.begin(); it != added_.end();) {
            // A port with a lease is simply asked for again; a permanent one is first looked up,
            // on routers that can list.
            if (gateway_->CanList() && lease_ == 0) {
                // A permanent forwarding is only looked at: one the router forgot is added again.
                const auto existing = gateway_->Find(it->ExternalPort);
                if (existing && existing->InternalClient == gateway_->LocalAddress()) {
                    ++it;
                    continue;
                }
            }
            // Asking again extends the lease of a forwarding the router still has and makes one
            // it forgot (after a restart of the router) anew.
            if (auto refusal = AddOne(*it)) {
                events.push_back(std::move(*refusal));
                // A refused renewal drops the port from added_, so Close will not delete a
                // forwarding that another machine now holds.
                it = added_.erase(it);
            } else {
                ++it;
            }
        }
    } catch (const RouterError& error) {
        // The loop stops at the first throw; ports not reached keep their place in added_ for the
        // next renewal.
        events.push_back(Failure(gateway_->Protocol(), error.what()));
    }
    return events;
}

std::vector<MapperEvent> PortMapper::Close() {
    std::vector<MapperEvent> events;
    if (!gateway_) {
        return events;
    }
    MapperEvent removed;
    removed.What = MapperEvent::Kind::Removed;
    removed.Protocol = gateway_->Protocol();
    for (const WantedPort& port : added_) {
        // Each removal has its own try, so one failure does not stop the others.
        try {
            gateway_->Remove(port.ExternalPort, port.Port);
            removed.Ports.push_back(port.ExternalPort);
        } catch (const RouterError& error) {
            events.push_back(Failure(gateway_->Protocol(), error.what()));
        }
    }
    added_.clear();
    gateway_.reset();
    // Removed is reported even with an empty Ports list, so the caller always learns the router
    // was let go.
    events.push_back(std::move(removed));
    return events;
}

}  // namespace tolvex::router
