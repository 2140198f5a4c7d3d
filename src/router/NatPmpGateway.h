#pragma once

#include <chrono>
#include <memory>

#include "router/Gateway.h"

namespace tolvex::router {

// NAT-PMP through libnatpmp, to the gateway of the default route. The library offers no PCP.
class NatPmpGateway final : public Gateway {
public:
    // Sends the first question at once and returns; Answered waits for the answer.
    NatPmpGateway();
    ~NatPmpGateway() override;

    // Whether the router told its external address by the deadline.
    bool Answered(std::chrono::steady_clock::time_point deadline);

    std::string Protocol() const override { return "NAT-PMP"; }
    std::string LocalAddress() const override { return {}; }
    std::string ExternalAddress() override { return external_; }
    bool CanList() const override { return false; }
    std::optional<MappingEntry> Find(int) override { return std::nullopt; }
    std::vector<MappingEntry> List() override { return {}; }
    AddResult Add(int externalPort, int internalPort, const std::string& description, int leaseSeconds) override;
    void Remove(int externalPort, int internalPort) override;

private:
    struct Session;
    std::unique_ptr<Session> session_;
    std::string external_;
};

}  // namespace tolvex::router
