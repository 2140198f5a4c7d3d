/*
 * Stands in for a port-mapping router in tests. FakeRouter holds the router's state, and
 * FakeGateway implements router::Gateway on a shared pointer to it, so a test keeps one handle to
 * change the answers and read what was asked while the code under test uses gateways. Every
 * gateway question runs under the router's lock and throws RouterError while Silent is set.
 * FinderOf hands out a new FakeGateway on the same router on each call.
 */
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "router/Gateway.h"

namespace tolvex::testing {

// A router in memory: its table, its rules and what it was asked.
struct FakeRouter {
    std::mutex Lock;
    std::string External = "81.2.69.1";
    std::string Self = "10.77.0.2";
    bool Listable = true;
    bool OnlyPermanent = false;
    bool Silent = false;  // every question times out
    // External ports that Add refuses. They are checked before the lease and ownership rules, so a
    // listed port reports PortNotAllowed even when OnlyPermanent is also set.
    std::vector<int> NotAllowed;
    std::map<int, router::MappingEntry> Table;
    // Recorded before any check, so refused requests are listed too; questions to a silent router
    // are not.
    std::vector<int> Leases;  // of every Add, in order
    // Counts answered Find calls only.
    int Finds = 0;
};

class FakeGateway final : public router::Gateway {
    // Every question under the router's lock; a silent router answers none.
    template <typename F>
    auto Ask(F answer) {
        std::lock_guard lock(router_->Lock);
        if (router_->Silent) {
            throw router::RouterError("no answer");
        }
        return answer();
    }
    std::shared_ptr<FakeRouter> router_;

public:
    explicit FakeGateway(std::shared_ptr<FakeRouter> router) : router_(std::move(router)) {}
    std::string Protocol() const override { return "UPnP"; }
    std::string LocalAddress() const override { return router_->Self; }
    std::string ExternalAddress() override { return Ask([&] { return router_->External; }); }
    bool CanList() const override { return router_->Listable; }
    std::optional<router::MappingEntry> Find(int port) override {
        return Ask([&]() -> std::optional<router::MappingEntry> {
            ++router_->Finds;
            auto it = router_->Table.find(port);
            return it == router_->Table.end() ? std::nullopt : std::optional(it->second);
        });
    }
    std::vector<router::MappingEntry> List() override {
        return Ask([&] {
            std::vector<router::MappingEntry> all;
            for (const auto& [port, entry] : router_->Table) {
                all.push_back(entry);
            }
            return all;
        });
    }
    router::AddResult Add(int external, int internal, const std::string& description, int lease) override {
        return Ask([&]() -> router::AddResult {
            router_->Leases.push_back(lease);
            if (std::find(router_->NotAllowed.begin(), router_->NotAllowed.end(), external) !=
                router_->NotAllowed.end()) {
                return {router::AddOutcome::PortNotAllowed, "606 Action not authorized"};
            }
            if (router_->OnlyPermanent && lease != 0) {
                return {router::AddOutcome::OnlyPermanent, "725"};
            }
            auto it = router_->Table.find(external);
            // An entry already held by Self is overwritten, so renewing one's own mapping
            // succeeds.
            if (it != router_->Table.end() && it->second.InternalClient != router_->Self) {
                return {router::AddOutcome::HeldByOther, "718"};
            }
            router_->Table[external] = {external, router_->Self, internal, description};
            return {router::AddOutcome::Added, {}};
        });
    }
    // The second argument is ignored; erasing a port that is not in the table changes nothing.
    void Remove(int external, int) override {
        Ask([&] { return router_->Table.erase(external); });
    }

};

inline router::GatewayFinder FinderOf(std::shared_ptr<FakeRouter> router) {
    return [router]() -> std::unique_ptr<router::Gateway> {
        // A null router gives a finder that finds no gateway.
        return router ? std::make_unique<FakeGateway>(router) : nullptr;
    };
}

}  // namespace tolvex::testing
