/*
 * Drives PortMapper and RouterService against a FakeRouter reached through FinderOf, then checks
 * the router's Table, its Leases record of each lease asked for, and the MapperEvent list that
 * Open, Renew and Close return. The FakeRouter is shared, so the test sees every add and removal
 * the mapper makes. Entries placed in the Table beforehand stand for other programs, other
 * machines or leftovers, and the tests check which of them the mapper touches.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

#include "router/PortMapper.h"
#include "router/RouterService.h"
#include "support/FakeRouter.h"
#include "support/WaitUntil.h"

namespace tolvex::router {
namespace {

using testing::FakeRouter;
using testing::FinderOf;

// Each wanted port uses the same number outside and inside. Its description starts with the same
// prefix as the leftover entries below, which the tests expect to be treated as ours only when the
// client also matches.
const std::vector<WantedPort> kWanted{{8080, 8080, "Tolvex Mirrowind HTTP 8080"},
                                      {8443, 8443, "Tolvex Mirrowind HTTPS 8443"}};

using Kind = MapperEvent::Kind;

TEST(PortMapperTest, ForwardsTheWantedPortsAndRemovesExactlyThemAtClose) {
    auto router = std::make_shared<FakeRouter>();
    // Same client as ours but a foreign description, so Close must not remove entries by client
    // alone.
    router->Table[7777] = {7777, "10.77.0.2", 7777, "Another program"};
    PortMapper mapper(FinderOf(router), 3600);
    const auto events = mapper.Open(kWanted);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].What, Kind::Mapped);
    EXPECT_EQ(events[0].Address, "81.2.69.1");
    EXPECT_EQ(events[0].Ports, (std::vector<int>{8080, 8443}));
    EXPECT_EQ(router->Table.at(8080).Description, "Tolvex Mirrowind HTTP 8080");
    // One add per wanted port, each asking for the 3600-second lease given to the constructor.
    EXPECT_EQ(router->Leases, (std::vector<int>{3600, 3600}));

    mapper.Close();
    EXPECT_EQ(router->Table.size(), 1u);
    EXPECT_TRUE(router->Table.count(7777));
}

TEST(PortMapperTest, ClearsOnlyOurOwnLeftoversAtOpen) {
    auto router = std::make_shared<FakeRouter>();
    // Removed at Open because both the prefix and the client match; 9998 differs only in client
    // and 7777 only in description, and both stay.
    router->Table[9999] = {9999, "10.77.0.2", 9999, "Tolvex Mirrowind HTTP 9999"};      // ours, from a crash
    router->Table[9998] = {9998, "10.77.0.5", 9998, "Tolvex Mirrowind HTTP 9998"};      // another machine's copy
    router->Table[7777] = {7777, "10.77.0.2", 7777, "Another program"};
    PortMapper mapper(FinderOf(router), 3600);
    mapper.Open(kWanted);
    EXPECT_FALSE(router->Table.count(9999));
    EXPECT_TRUE(router->Table.count(9998));
    EXPECT_TRUE(router->Table.count(7777));
}

// Arrange prepares the router before the mapper exists, and Refusal is the AddOutcome the single
// Refused event must carry.
struct RefusalCase {
    const char* Name;
    void (*Arrange)(FakeRouter&);
    AddOutcome Refusal;
};

class PortMapperRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PortMapperRefusalTest, SaysTheRefusalAndLeavesThePortAsItWas) {
    auto router = std::make_shared<FakeRouter>();
    GetParam().Arrange(*router);
    const auto before = router->Table;
    PortMapper mapper(FinderOf(router), 3600);
    const auto events = mapper.Open({kWanted[0]});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].What, Kind::Refused);
    EXPECT_EQ(events[0].Port, 8080);
    EXPECT_EQ(events[0].Refusal, GetParam().Refusal);
    // The table is the same size after Open and again after Close, so Close never removes a port
    // the mapper was refused.
    EXPECT_EQ(router->Table.size(), before.size());
    mapper.Close();
    EXPECT_EQ(router->Table.size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortMapperRefusalTest,
    ::testing::Values(
        RefusalCase{"HeldSeenInTheTable",
                    [](FakeRouter& r) { r.Table[8080] = {8080, "10.77.0.99", 8080, "Someone else"}; },
                    AddOutcome::HeldByOther},
        RefusalCase{"HeldFoundOnlyByAdding",
                    [](FakeRouter& r) {
                        // With listing off, the mapper cannot see the other holder in the table
                        // and learns of it only from the failed add.
                        r.Listable = false;
                        r.Table[8080] = {8080, "10.77.0.99", 8080, "Someone else"};
                    },
                    AddOutcome::HeldByOther},
        RefusalCase{"PortNotAllowed", [](FakeRouter& r) { r.NotAllowed = {8080}; }, AddOutcome::PortNotAllowed}),
    [](const auto& info) { return std::string(info.param.Name); });

// The router takes no timed lease, so the first add at 3600 fails and the retry asks for 0,
// leaving Leases at {3600, 0} and LeaseSeconds at 0.
TEST(PortMapperTest, TakesLeaseZeroWhereOnlyPermanentForwardingsAreAllowed) {
    auto router = std::make_shared<FakeRouter>();
    router->OnlyPermanent = true;
    PortMapper mapper(FinderOf(router), 3600);
    EXPECT_EQ(mapper.Open({kWanted[0]}).at(0).What, Kind::Mapped);
    EXPECT_EQ(router->Leases, (std::vector<int>{3600, 0}));
    EXPECT_EQ(mapper.LeaseSeconds(), 0);
    // A permanent forwarding still there is only looked at; a forgotten one comes back.
    mapper.Renew();
    // The forwarding was still there, so Renew added nothing and Leases stays at two.
    EXPECT_EQ(router->Leases.size(), 2u);
    router->Table.clear();
    mapper.Renew();
    // The re-add asks for 0 straight away rather than trying 3600 first.
    EXPECT_EQ(router->Leases, (std::vector<int>{3600, 0, 0}));
    EXPECT_TRUE(router->Table.count(8080));
}

// After the router forgets everything, Renew re-adds both ports and reports nothing. Once another
// machine holds 8443, Renew returns one HeldByOther event, and Close leaves that machine's entry
// alone.
TEST(PortMapperTest, RenewalAddsAgainWhatTheRouterForgotAndYieldsToAnotherMachine) {
    auto router = std::make_shared<FakeRouter>();
    PortMapper mapper(FinderOf(router), 3600);
    mapper.Open(kWanted);
    router->Table.clear();  // the router restarted
    EXPECT_TRUE(mapper.Renew().empty());
    EXPECT_EQ(router->Table.size(), 2u);

    router->Table[8443] = {8443, "10.77.0.99", 8443, "Someone else"};
    const auto events = mapper.Renew();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Refusal, AddOutcome::HeldByOther);
    mapper.Close();
    EXPECT_EQ(router->Table.at(8443).InternalClient, "10.77.0.99");
}

// Opening again with one more port adds only port 80, which maps to internal 8080. Opening with
// the first list again removes 80 and re-adds nothing, so Leases ends at three.
TEST(PortMapperTest, ChangesOnlyWhatChangedWhenOpenedAgain) {
    auto router = std::make_shared<FakeRouter>();
    PortMapper mapper(FinderOf(router), 3600);
    mapper.Open(kWanted);
    const WantedPort acme{80, 8080, "Tolvex Mirrowind ACME 80"};
    auto events = mapper.Open({kWanted[0], kWanted[1], acme});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Ports, std::vector<int>{80});
    EXPECT_EQ(router->Table.at(80).InternalPort, 8080);
    events = mapper.Open(kWanted);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(router->Table.count(80));
    EXPECT_EQ(router->Leases.size(), 3u);
}

struct AddressCase {
    const char* External;
    AddressKind Kind;
};

class PortMapperAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Any external address that is not Public gives one BehindSecondNat event carrying its class, and
// nothing is added; an empty address is classed Invalid.
TEST_P(PortMapperAddressTest, BehindASecondNatNothingIsForwarded) {
    auto router = std::make_shared<FakeRouter>();
    router->External = GetParam().External;
    PortMapper mapper(FinderOf(router), 3600);
    const auto events = mapper.Open(kWanted);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].What, Kind::BehindSecondNat);
    EXPECT_EQ(events[0].AddressClass, GetParam().Kind);
    EXPECT_TRUE(router->Table.empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, PortMapperAddressTest,
                         ::testing::Values(AddressCase{"100.64.0.1", AddressKind::Shared},
                                           AddressCase{"192.168.0.1", AddressKind::Private},
                                           AddressCase{"0.0.0.0", AddressKind::Reserved},
                                           AddressCase{"", AddressKind::Invalid}));

// A finder that yields no router gives NoRouter. A silent router makes Renew and Close report
// Failed, yet HasMappings is false after Close anyway.
TEST(PortMapperTest, NoRouterAndASilentOneAreSaid) {
    PortMapper none(FinderOf(nullptr), 3600);
    EXPECT_EQ(none.Open(kWanted).at(0).What, Kind::NoRouter);

    auto router = std::make_shared<FakeRouter>();
    PortMapper mapper(FinderOf(router), 3600);
    mapper.Open(kWanted);
    router->Silent = true;
    EXPECT_EQ(mapper.Renew().at(0).What, Kind::Failed);
    const auto closed = mapper.Close();
    EXPECT_EQ(closed.front().What, Kind::Failed);
    EXPECT_FALSE(mapper.HasMappings());
}

// The service's own thread uses the FakeRouter, so every check while it runs holds router->Lock.
TEST(RouterServiceTest, RenewsOnItsOwnThreadAndRemovesAtWithdrawAndShutDown) {
    auto router = std::make_shared<FakeRouter>();
    RouterService service(FinderOf(router), 2);  // renewal every second
    service.Want(kWanted);
    auto events = [&] { return service.TakeEvents(); };
    std::vector<MapperEvent> seen;
    ASSERT_TRUE(tolvex::testing::WaitUntil([&] {
        auto more = events();
        seen.insert(seen.end(), more.begin(), more.end());
        return !seen.empty();
    }));
    EXPECT_EQ(seen[0].What, Kind::Mapped);
    // Four or more leases means at least one renewal round has asked again after the first two
    // adds.
    ASSERT_TRUE(tolvex::testing::WaitUntil([&] {
        std::lock_guard lock(router->Lock);
        return router->Leases.size() >= 4;
    }));

    // Wanting nothing withdraws both ports; wanting them again maps them anew on the same running
    // service.
    service.Want({});
    ASSERT_TRUE(tolvex::testing::WaitUntil([&] {
        std::lock_guard lock(router->Lock);
        return router->Table.empty();
    }));
    service.Want(kWanted);
    ASSERT_TRUE(tolvex::testing::WaitUntil([&] {
        std::lock_guard lock(router->Lock);
        return router->Table.size() == 2;
    }));
    service.ShutDown();
    // The table is read without the lock because ShutDown has already removed the ports.
    EXPECT_TRUE(router->Table.empty());
}

}  // namespace
}  // namespace tolvex::router
