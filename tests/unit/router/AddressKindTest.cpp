/*
 * Checks ClassifyIPv4 against a table of dotted IPv4 strings, each paired with the AddressKind it
 * must give, with cases placed on both sides of each range's edges and on malformed text.
 */
#include <gtest/gtest.h>

#include "router/AddressKind.h"

namespace tolvex::router {
namespace {

// One row of the table: the address text handed to ClassifyIPv4 and the kind it must return.
struct Case {
    const char* Address;
    AddressKind Kind;
};

class AddressKindTest : public ::testing::TestWithParam<Case> {};

// The address is streamed into the failure message, so a failing row names itself even though the
// parameters carry no name.
TEST_P(AddressKindTest, TellsWhetherFriendsOnTheInternetReachIt) {
    EXPECT_EQ(ClassifyIPv4(GetParam().Address), GetParam().Kind) << GetParam().Address;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AddressKindTest,
    ::testing::Values(Case{"81.2.69.1", AddressKind::Public}, Case{"8.8.8.8", AddressKind::Public},
                      Case{"100.63.255.255", AddressKind::Public}, Case{"100.64.0.0", AddressKind::Shared},
                      Case{"100.64.0.1", AddressKind::Shared}, Case{"100.127.255.255", AddressKind::Shared},
                      Case{"100.128.0.0", AddressKind::Public}, Case{"10.0.0.1", AddressKind::Private},
                      Case{"172.15.255.255", AddressKind::Public}, Case{"172.16.0.1", AddressKind::Private},
                      Case{"172.31.255.255", AddressKind::Private}, Case{"172.32.0.0", AddressKind::Public},
                      Case{"192.168.1.1", AddressKind::Private}, Case{"127.0.0.1", AddressKind::Reserved},
                      Case{"0.0.0.0", AddressKind::Reserved}, Case{"169.254.3.4", AddressKind::Reserved},
                      Case{"192.0.0.9", AddressKind::Reserved}, Case{"192.0.2.1", AddressKind::Reserved},
                      Case{"198.18.0.1", AddressKind::Reserved}, Case{"198.19.255.255", AddressKind::Reserved},
                      Case{"198.20.0.0", AddressKind::Public}, Case{"198.51.100.7", AddressKind::Reserved},
                      Case{"203.0.113.9", AddressKind::Reserved}, Case{"224.0.0.1", AddressKind::Reserved},
                      Case{"240.0.0.1", AddressKind::Reserved}, Case{"255.255.255.255", AddressKind::Reserved},
                      Case{"", AddressKind::Invalid}, Case{"1.2.3", AddressKind::Invalid},
                      Case{"1.2.3.256", AddressKind::Invalid}, Case{"01.2.3.4", AddressKind::Invalid},
                      Case{"::1", AddressKind::Invalid}, Case{"81.2.69.1 ", AddressKind::Invalid}));

}  // namespace
}  // namespace tolvex::router
