/*
 * Tests AddressGroup, which gives an IPv4 address back unchanged and cuts an IPv6 address to its
 * /64 prefix, so hosts in one /64 share a group. A scoped address, an unparsable one and empty
 * text all come back as given.
 */
#include "http/AddressGroup.h"

#include <gtest/gtest.h>

namespace tolvex::http {
namespace {

TEST(AddressGroup, Ipv4AsItIsIpv6ByItsSlash64) {
    struct Case {
        const char* address;
        const char* group;
    };
    const Case cases[] = {
        {"192.168.1.7", "192.168.1.7"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"fe80::1%eth0", "fe80::1%eth0"},
        {"not:an:address:", "not:an:address:"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressGroup(c.address), c.group) << c.address;
    }
}

}  // namespace
}  // namespace tolvex::http
