/*
 * Speaks UPnP IGD through miniupnpc for TCP forwardings. FromDevices picks a valid IGD from the
 * discovered devices and keeps its control URL, service type and this machine's LAN address in
 * Handles, which every later call uses. A negative return code is the library's own and becomes a
 * RouterError. A positive one is the router's UPnP error: Add maps it to an outcome, Find reads it
 * as no entry and List as the end of the table.
 */
#include "router/UpnpGateway.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <string>

namespace tolvex::router {
namespace {

// UPnP's own error numbers (the IGD device protocol).
constexpr int kActionNotAuthorized = 606;
constexpr int kConflictInMappingEntry = 718;
constexpr int kOnlyPermanentLeases = 725;

std::string ErrorText(int code) {
    const char* text = strupnperror(code);
    // When the library has no name for a code, only the number is shown.
    return std::to_string(code) + (text != nullptr ? std::string(" ") + text : std::string());
}

// A negative code is the library's: the router did not answer or answered nonsense.
void ThrowIfNoAnswer(int code, const char* action) {
    if (code < 0) {
        throw RouterError(std::string("UPnP ") + action + ": " + ErrorText(code));
    }
}

}  // namespace

struct UpnpGateway::Handles {
    UPNPUrls Urls{};
    IGDdatas Data{};
    char LanAddress[64] = "";

    ~Handles() { FreeUPNPUrls(&Urls); }
    const char* Control() const { return Urls.controlURL; }
    const char* Service() const { return Data.first.servicetype; }
};

UpnpGateway::UpnpGateway(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
UpnpGateway::~UpnpGateway() = default;

std::unique_ptr<UpnpGateway> UpnpGateway::FromDevices(UPNPDev* devices) {
    auto handles = std::make_unique<Handles>();
    const int found =
        UPNP_GetValidIGD(devices, &handles->Urls, &handles->Data, handles->LanAddress, sizeof handles->LanAddress);
    // 1: connected IGD; 2: an IGD the library thinks unconnected; 3: some other UPnP device.
    if (found != 1 && found != 2) {
        if (found != 0) {
            FreeUPNPUrls(&handles->Urls);
            // Zeroing after the free means the Handles destructor, which frees again, finds no old
            // pointers.
            handles->Urls = {};
        }
        return nullptr;
    }
    return std::unique_ptr<UpnpGateway>(new UpnpGateway(std::move(handles)));
}

std::string UpnpGateway::LocalAddress() const { return handles_->LanAddress; }

std::string UpnpGateway::ExternalAddress() {
    char address[40] = "";
    const int code = UPNP_GetExternalIPAddress(handles_->Control(), handles_->Service(), address);
    // Any nonzero code, the library's or the router's, is thrown, since without an address the
    // router cannot be judged.
    if (code != 0) {
        throw RouterError("UPnP GetExternalIPAddress: " + ErrorText(code));
    }
    return address;
}

std::optional<MappingEntry> UpnpGateway::Find(int externalPort) {
    const std::string port = std::to_string(externalPort);
    char client[40] = "", internalPort[6] = "", description[80] = "", enabled[4] = "", lease[16] = "";
    const int code = UPNP_GetSpecificPortMappingEntry(handles_->Control(), handles_->Service(), port.c_str(), "TCP",
                                                      nullptr, client, internalPort, description, enabled, lease);
    ThrowIfNoAnswer(code, "GetSpecificPortMappingEntry");
    if (code != 0) {
        return std::nullopt;  // NoSuchEntryInArray, or a router that will not say
    }
    // atoi gives 0 for an empty or unreadable internal port.
    return MappingEntry{externalPort, client, std::atoi(internalPort), description};
}

std::vector<MappingEntry> UpnpGateway::List() {
    std::vector<MappingEntry> entries;
    // Bounded: a router that answers every index would otherwise keep us here.
    for (int index = 0; index < 1024; ++index) {
        // Entries are asked for by index from 0 upwards; the first index the router rejects ends
        // the loop.
        const std::string at = std::to_string(index);
        char externalPort[6] = "", client[40] = "", internalPort[6] = "", protocol[4] = "", description[80] = "",
             enabled[6] = "", remoteHost[64] = "", lease[16] = "";
        const int code =
            UPNP_GetGenericPortMappingEntry(handles_->Control(), handles_->Service(), at.c_str(), externalPort, client,
                                            internalPort, protocol, description, enabled, remoteHost, lease);
        ThrowIfNoAnswer(code, "GetGenericPortMappingEntry");
        if (code != 0) {
            break;  // SpecifiedArrayIndexInvalid: the end of the table
        }
        // Entries of other protocols are skipped, as every forwarding made here is TCP.
        if (std::string(protocol) == "TCP") {
            entries.push_back({std::atoi(externalPort), client, std::atoi(internalPort), description});
        }
    }
    return entries;
}

AddResult UpnpGateway::Add(int externalPort, int internalPort, const std::string& description, int leaseSeconds) {
    const std::string external = std::to_string(externalPort);
    const std::string internal = std::to_string(internalPort);
    const std::string lease = std::to_string(leaseSeconds);
    // The internal client is always this machine's LAN address, and the lease goes as text, so a
    // lease of 0 is sent as "0".
    const int code = UPNP_AddPortMapping(handles_->Control(), handles_->Service(), external.c_str(), internal.c_str(),
                                         handles_->LanAddress, description.c_str(), "TCP", nullptr, lease.c_str());
    // Only the router's own codes reach the switch below.
    ThrowIfNoAnswer(code, "AddPortMapping");
    switch (code) {
        case 0: return {AddOutcome::Added, {}};
        case kConflictInMappingEntry: return {AddOutcome::HeldByOther, ErrorText(code)};
        case kActionNotAuthorized: return {AddOutcome::PortNotAllowed, ErrorText(code)};
        case kOnlyPermanentLeases: return {AddOutcome::OnlyPermanent, ErrorText(code)};
        default: return {AddOutcome::Failed, ErrorText(code)};
    }
}

// The internal port goes unused: the deletion names only the external port and protocol.
void UpnpGateway::Remove(int externalPort, int /*internalPort*/) {
    const std::string port = std::to_string(externalPort);
    const int code = UPNP_DeletePortMapping(handles_->Control(), handles_->Service(), port.c_str(), "TCP", nullptr);
    ThrowIfNoAnswer(code, "DeletePortMapping");
    // NoSuchEntryInArray: the router forgot it already, which is what was wanted.
    if (code != 0 && code != 714) {
        throw RouterError("UPnP DeletePortMapping: " + ErrorText(code));
    }
}

}  // namespace tolvex::router
