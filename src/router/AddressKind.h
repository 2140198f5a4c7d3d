#pragma once

#include <string_view>

namespace tolvex::router {

// What a router's external IPv4 address says about the way in from the internet.
enum class AddressKind {
    Public,    // friends on the internet reach it
    Private,   // 10/8, 172.16/12, 192.168/16: a second router in front of this one
    Shared,    // 100.64.0.0/10: the provider's carrier-grade NAT
    Reserved,  // loopback, link-local, documentation, multicast, 0/8, 240/4 and the like
    Invalid,   // not a dotted IPv4 address at all
};

AddressKind ClassifyIPv4(std::string_view text);

}  // namespace tolvex::router
