/*
 * Tests three things: HomeRouter's port forwarding against a FakeRouter, the core's use of it
 * across start, stop, restart and exit, and DomainAddressCheck's comparison of a domain's address
 * with the router's external one. Forwarding is not awaited by its callers, so each check polls
 * with WaitUntil. The router's results are drained through TakeNews or TendRouter. The fake
 * router's table is read only under its Lock.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/AppCore.h"
#include "app/DomainAddressCheck.h"
#include "app/HomeRouter.h"
#include "support/CoreFixture.h"
#include "support/FakeRouter.h"
#include "support/WaitUntil.h"

namespace tolvex::app {
namespace {

using testing::FakeRouter;
using testing::FinderOf;

// Lists the forwarded external ports in the table's iteration order; the tests give them
// ascending.
bool TableIs(FakeRouter& router, std::vector<int> ports) {
    std::lock_guard lock(router.Lock);
    std::vector<int> held;
    for (const auto& [port, entry] : router.Table) {
        held.push_back(port);
    }
    return held == ports;
}

// While a certificate order runs, external port 80 leads to the HTTP port; then it goes.
TEST(HomeRouterTest, ForwardsPort80ToTheHttpPortOnlyWhileAnOrderRuns) {
    auto router = std::make_shared<FakeRouter>();
    HomeRouter home(FinderOf(router), 3600);
    // The arguments are the HTTP port, the HTTPS port, and the internal port that external 80
    // should lead to, with 0 meaning none. For example, Forward(8080, 8443, 8080) adds 80 leading
    // to 8080.
    home.Forward(8080, 8443, 0);
    ASSERT_TRUE(testing::WaitUntil([&] { return TableIs(*router, {8080, 8443}); }));
    home.Forward(8080, 8443, 8080);
    ASSERT_TRUE(testing::WaitUntil([&] { return TableIs(*router, {80, 8080, 8443}); }));
    EXPECT_EQ(router->Table.at(80).InternalPort, 8080);
    EXPECT_EQ(router->Table.at(80).Description, "Tolvex Mirrowind ACME 80");
    home.Forward(8080, 8443, 0);
    ASSERT_TRUE(testing::WaitUntil([&] { return TableIs(*router, {8080, 8443}); }));
    std::vector<std::string> news;
    // News is drained on every poll until an internet address is known.
    ASSERT_TRUE(testing::WaitUntil([&] {
        for (auto& text : home.TakeNews()) {
            news.push_back(text);
        }
        return !home.InternetAddress().empty();
    }));
    EXPECT_EQ(home.InternetAddress(), "http://81.2.69.1:8080/");
    EXPECT_EQ(home.SecureInternetAddress(), "https://81.2.69.1:8443/");
    home.ShutDown();
    // ShutDown has withdrawn every mapping by the time it returns, so the table is checked without
    // waiting.
    EXPECT_TRUE(TableIs(*router, {}));
}

// An order waits for the router's answer about port 80: there is none right after the ports
// asked for change, and there is one once the router's news about them is taken in.
TEST(HomeRouterTest, AnsweredOnlyOnceTheRouterHasSpokenAboutTheLatestPorts) {
    auto router = std::make_shared<FakeRouter>();
    HomeRouter home(FinderOf(router), 3600);
    EXPECT_FALSE(home.Answered());
    home.Forward(8080, 0, 0);
    // Right after Forward nothing counts as answered, because the router has not yet spoken about
    // these ports.
    EXPECT_FALSE(home.Answered());
    ASSERT_TRUE(testing::WaitUntil([&] {
        home.TakeNews();
        return home.Answered() && TableIs(*router, {8080});
    }));
    home.TakeNews();
    home.Forward(8080, 0, 8080);
    EXPECT_FALSE(home.Answered());
    ASSERT_TRUE(testing::WaitUntil([&] {
        home.TakeNews();
        return home.Answered();
    }));
    EXPECT_TRUE(TableIs(*router, {80, 8080}));
    home.ShutDown();
}

// The core asks at every start and withdraws at stop, restart and exit, never waiting on the
// router in between.
TEST(HomeRouterTest, TheCoreForwardsAtStartAndWithdrawsAtStopAndExit) {
    testing::CoreFolders folders;
    auto router = std::make_shared<FakeRouter>();
    folders.RouterFinder = FinderOf(router);
    folders.WriteConfig({{"Start", 1}, {"Port", 0}, {"Message", 0}, {"RouterPorts", 1}});
    testing::CoreEventRecorder events;
    testing::FakeNoIPClient noIP;
    AppCore core(folders.CoreSetup(), events, noIP);
    core.Start();
    const int port = core.ListeningPort();
    // The configured port 0 becomes a real port at start, and that real port is the one forwarded.
    ASSERT_TRUE(testing::WaitUntil([&] { return TableIs(*router, {port}); }));
    ASSERT_TRUE(testing::WaitUntil([&] {
        // TendRouter is polled so the core takes in the router's news.
        core.TendRouter();
        return !core.InternetAddress().empty();
    }));
    EXPECT_EQ(core.InternetAddress(), "http://81.2.69.1:" + std::to_string(port) + "/");
    EXPECT_EQ(core.RouterStateLine(), "Router: porty przekierowane (UPnP)");
    // Said even with Message=0: the user asked for the router.
    ASSERT_FALSE(events.Announcements.empty());
    EXPECT_EQ(events.Announcements.back(), "Router przekierował porty na ten komputer (UPnP).\nAdres w internecie: http://81.2.69.1:" +
                                               std::to_string(port) + "/");

    // The internet address is cleared at once at stop, while the mapping's removal has to be
    // waited for.
    core.StopServer(true);
    EXPECT_TRUE(core.InternetAddress().empty());
    ASSERT_TRUE(testing::WaitUntil([&] { return TableIs(*router, {}); }));
    core.StartServer(true);
    ASSERT_TRUE(testing::WaitUntil([&] { return TableIs(*router, {port}); }));
    core.RestartServer();
    // Even right after a restart, ShutDown leaves the table empty when it returns.
    core.ShutDown();
    EXPECT_TRUE(TableIs(*router, {}));
}

TEST(HomeRouterTest, AStopNeverWaitsOnARouterThatDoesNotAnswer) {
    testing::CoreFolders folders;
    std::mutex hold;
    // With hold locked here, the finder below blocks until held.unlock().
    std::unique_lock held(hold);
    // A router whose discovery hangs until the test lets it go.
    folders.RouterFinder = [&hold]() -> std::unique_ptr<router::Gateway> {
        std::lock_guard wait(hold);
        return nullptr;
    };
    folders.WriteConfig({{"Start", 1}, {"Port", 0}, {"Message", 0}, {"RouterPorts", 1}});
    testing::CoreEventRecorder events;
    testing::FakeNoIPClient noIP;
    AppCore core(folders.CoreSetup(), events, noIP);
    core.Start();
    EXPECT_EQ(core.State(), ServerState::Running);
    // Stop and start both return while discovery is still blocked, and the state line shows the
    // request as pending.
    core.StopServer(true);
    core.StartServer(true);
    EXPECT_EQ(core.State(), ServerState::Running);
    EXPECT_EQ(core.RouterStateLine(), "Router: pytam o przekierowanie portów…");
    // Unlocked before ShutDown so the blocked discovery can return.
    held.unlock();
    core.ShutDown();
}

}  // namespace
}  // namespace tolvex::app

namespace tolvex::app {
namespace {

struct DomainCase {
    const char* External;
    std::optional<std::string> Said;
};

// Each case gives the external address the router reports and the text expected, or nullopt when
// the domain leads to that same address.
class DomainAddressCheckTest : public ::testing::TestWithParam<DomainCase> {};

// localhost answers from the hosts file: no network is asked.
TEST_P(DomainAddressCheckTest, SaysWhenTheDomainLeadsElsewhere) {
    DomainAddressCheck check;
    check.Start("localhost", GetParam().External);
    std::optional<std::string> said;
    bool answered = false;
    // When a text is expected, this waits for it; otherwise the wait ends at once and the loop
    // below keeps asking for about half a second, 50 tries 10 ms apart.
    ASSERT_TRUE(testing::WaitUntil([&] {
        said = check.Take();
        answered = said.has_value();
        return answered || !GetParam().Said;
    }));
    // When they agree nothing comes, however long one waits.
    for (int i = 0; i < 50 && !answered; ++i) {
        said = check.Take();
        answered = said.has_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(said, GetParam().Said);
    EXPECT_EQ(check.Take(), std::nullopt) << "said once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DomainAddressCheckTest,
    ::testing::Values(DomainCase{"127.0.0.1", std::nullopt},
                      DomainCase{"81.2.69.1",
                                 "Domena localhost wskazuje na adres 127.0.0.1, a router ma adres zewnętrzny "
                                 "81.2.69.1: certyfikat ACME nie zostanie wydany, dopóki wpis DNS domeny nie "
                                 "wskaże 81.2.69.1."}));

}  // namespace
}  // namespace tolvex::app
