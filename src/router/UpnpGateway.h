#pragma once

#include <memory>

#include "router/Gateway.h"

struct UPNPDev;

namespace tolvex::router {

// UPnP IGD (WANIPConnection or WANPPPConnection) through libminiupnpc.
class UpnpGateway final : public Gateway {
public:
    // The first valid IGD of the devices found; nullptr when none is one. A router whose
    // external address the library calls "not connected" (it does so for every private or
    // reserved address) still counts: what that address means is judged by the caller.
    static std::unique_ptr<UpnpGateway> FromDevices(UPNPDev* devices);
    ~UpnpGateway() override;

    std::string Protocol() const override { return "UPnP"; }
    std::string LocalAddress() const override;
    std::string ExternalAddress() override;
    bool CanList() const override { return true; }
    std::optional<MappingEntry> Find(int externalPort) override;
    std::vector<MappingEntry> List() override;
    AddResult Add(int externalPort, int internalPort, const std::string& description, int leaseSeconds) override;
    void Remove(int externalPort, int internalPort) override;

private:
    struct Handles;
    explicit UpnpGateway(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

}  // namespace tolvex::router
