/*
 * Checks AddressGroup. An IPv4 address stands for itself, including when it is mapped into IPv6.
 * An IPv6 address is cut to its /64 prefix and written in lower case. A scoped address, or text
 * that does not parse, comes back as given.
 */
#include "platform/AddressGroup.h"

#include <gtest/gtest.h>

namespace tolvex::platform {
namespace {

TEST(AddressGroup, IPv4AloneIPv6ByItsSlash64) {
    struct Case {
        const char* Address;
        const char* Group;
    };
    const Case cases[] = {
        {"192.0.2.1", "192.0.2.1"},
        {"::ffff:192.0.2.1", "192.0.2.1"},
        {"2001:db8:1:2::a", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:DB8:1:2::B", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::a", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"fe80::1", "fe80::/64"},
        {"fe80::1%eth0", "fe80::1%eth0"},
        {"not:an:address:", "not:an:address:"},
        {"", ""},
        {"nie-adres", "nie-adres"},
        {"1:2:3", "1:2:3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressGroup(c.Address), c.Group) << c.Address;
    }
}

}  // namespace
}  // namespace tolvex::platform
