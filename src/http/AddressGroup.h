#pragma once

#include <string>
#include <string_view>

namespace tolvex::http {

// What counts as one client when connections or attempts are counted per address: an IPv4
// address as it is, an IPv6 address by its /64 (one home or host is given a whole /64, so its
// addresses are not many clients), written as that prefix ("2001:db8:1:2::/64"). Text that
// is no address is its own group.
std::string AddressGroup(std::string_view clientIp);

}  // namespace tolvex::http
