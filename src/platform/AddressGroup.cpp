/*
 * Reduces a textual client address to its counting group by parsing it with inet_pton and printing
 * it back with inet_ntop, so different spellings of one IPv6 address give the same text.
 */
#include "platform/AddressGroup.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tolvex::platform {

std::string AddressGroup(std::string_view address) {
    // Text without a colon cannot be IPv6 and is returned unchanged, as is text too long for the
    // buffer; the length check also keeps the memcpy inside the zero-filled buffer, so it stays
    // terminated.
    if (address.find(':') == std::string_view::npos || address.size() >= INET6_ADDRSTRLEN) {
        return std::string(address);
    }
    char text[INET6_ADDRSTRLEN] = {};
    std::memcpy(text, address.data(), address.size());
    std::array<unsigned char, 16> bytes{};
    if (::inet_pton(AF_INET6, text, bytes.data()) != 1) {
        return std::string(address);
    }
    constexpr std::array<unsigned char, 12> kMappedIPv4{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // The ::ffff:0:0/96 prefix marks an IPv4 address carried in IPv6, and its last four bytes
    // print as dotted IPv4.
    if (std::equal(kMappedIPv4.begin(), kMappedIPv4.end(), bytes.begin())) {
        char dotted[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, bytes.data() + 12, dotted, sizeof dotted);
        return dotted;
    }
    // Zeroing the last eight bytes keeps the /64 prefix, so 2001:db8:1:2:aa::5 becomes
    // 2001:db8:1:2::/64.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    char group[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, bytes.data(), group, sizeof group);
    return std::string(group) + "/64";
}

}  // namespace tolvex::platform
