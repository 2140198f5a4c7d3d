/*
 * Checks VisitorUrl, which builds an http URL from the first address and a port, and
 * LocalNetworkAddresses, which lists this machine's addresses. Because the machine's addresses
 * cannot be fixed, the second test only checks the shape and order of whatever comes back; an
 * empty list passes.
 */
#include "platform/NetworkAddresses.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace tolvex::platform {
namespace {

TEST(VisitorUrlTest, TheFirstAddressWithThePortAnIPv6OneInBrackets) {
    struct Case {
        std::vector<std::string> Addresses;
        int Port;
        const char* Url;
    };
    const Case cases[] = {
        {{"192.168.1.5", "2001:db8::5"}, 8080, "http://192.168.1.5:8080/"},
        {{"2001:db8::5"}, 80, "http://[2001:db8::5]:80/"},
        {{}, 8080, "http://127.0.0.1:8080/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisitorUrl(c.Addresses, c.Port), c.Url);
    }
}

// Whatever this machine has: real addresses only, IPv4 before IPv6, no loopback.
TEST(LocalNetworkAddressesTest, ListsTheMachinesOwnAddressesIPv4First) {
    bool seenV6 = false;
    for (const std::string& address : LocalNetworkAddresses()) {
        in6_addr v6{};
        in_addr v4{};
        const bool isV4 = ::inet_pton(AF_INET, address.c_str(), &v4) == 1;
        ASSERT_TRUE(isV4 || ::inet_pton(AF_INET6, address.c_str(), &v6) == 1) << address;
        // Once an IPv6 address has been seen, any IPv4 one after it fails.
        EXPECT_FALSE(isV4 && seenV6) << "IPv4 after IPv6: " << address;
        seenV6 = seenV6 || !isV4;
        EXPECT_NE(address, "127.0.0.1");
        EXPECT_NE(address, "::1");
    }
}

}  // namespace
}  // namespace tolvex::platform
