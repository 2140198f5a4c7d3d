#pragma once

#include <string>
#include <string_view>

namespace tolvex::platform {

// The group a client address counts in wherever clients are counted per address: an IPv4
// address alone, an IPv6 address with the rest of its /64 (one subscriber is commonly given a
// whole /64, so counting single IPv6 addresses would count nothing). An IPv4 address written
// as IPv6 ("::ffff:10.0.0.1") is its IPv4 address. Text that is no address is its own group.
std::string AddressGroup(std::string_view address);

}  // namespace tolvex::platform
