// Bounded connections and memory over loopback, with limits short enough for a test.
#include "http/Server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"
#include "support/LoopbackClient.h"
#include "support/WaitUntil.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;
using testing::WaitUntil;
using Clock = std::chrono::steady_clock;

// A gate the handler waits at until the test opens it.
class Gate {
public:
    void Pass() {
        std::unique_lock<std::mutex> guard(lock_);
        ++waiting_;
        opened_.wait_for(guard, std::chrono::seconds(10), [this] { return open_; });
        --waiting_;
    }
    int Waiting() {
        std::lock_guard<std::mutex> guard(lock_);
        return waiting_;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    int waiting_ = 0;
    bool open_ = false;
};

class ConnectionLimitsTest : public ::testing::Test {
protected:
    ~ConnectionLimitsTest() override {
        gate_.Open();
        server_.SetActive(false);
    }

    void Start() {
        server_.SetDefaultPort(0);
        server_.ServerSoftware = "S";
        server_.OnRequest = [this](Request& request, Response& response) {
            if (request.RequestPath == "/wait") {
                gate_.Pass();
            }
            response.BodyText = "ok " + request.RequestPath;
        };
        server_.SetActive(true);
        port_ = server_.Bindings[0].Port;
    }
    bool Answered(const std::string& answer, const std::string& path) const {
        return answer.starts_with("HTTP/1.1 200 OK\r\n") && answer.ends_with("\r\n\r\nok " + path);
    }

    Server server_;
    Gate gate_;
    int port_ = 0;
};

TEST_F(ConnectionLimitsTest, AtTheCapANewClientTakesThePlaceOfTheOldestUnfinishedHead) {
    server_.MaxConnections = 3;
    Start();
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>(port_));
        slow.back()->Send("GET /slow HTTP/1.0\r\nX: a");
        // One by one, so that their order is known.
        ASSERT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == static_cast<std::size_t>(i + 1); }));
    }
    EXPECT_TRUE(Answered(testing::WithoutDate(LoopbackClient::Exchange(port_, "GET /normal HTTP/1.0\r\n\r\n")), "/normal"));
    EXPECT_TRUE(slow[0]->ClosedSilently(2000));
    // The other two still wait for the rest of their heads and are served when it comes.
    slow[1]->Send("\r\n\r\n");
    EXPECT_TRUE(Answered(slow[1]->ReceiveAll(), "/slow"));
}

TEST_F(ConnectionLimitsTest, AtTheCapWithEveryConnectionPastItsHeadTheNewOneIsClosedAtOnce) {
    server_.MaxConnections = 2;
    Start();
    LoopbackClient first(port_);
    LoopbackClient second(port_);
    first.Send("GET /wait HTTP/1.0\r\n\r\n");
    second.Send("GET /wait HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return gate_.Waiting() == 2; }));

    LoopbackClient refused(port_);
    refused.Send("GET /late HTTP/1.0\r\n\r\n");
    auto start = Clock::now();
    EXPECT_TRUE(refused.ClosedSilently(2000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));

    gate_.Open();
    EXPECT_TRUE(Answered(testing::WithoutDate(first.ReceiveAll()), "/wait"));
    EXPECT_TRUE(Answered(testing::WithoutDate(second.ReceiveAll()), "/wait"));
    EXPECT_TRUE(Answered(testing::WithoutDate(LoopbackClient::Exchange(port_, "GET /after HTTP/1.0\r\n\r\n")), "/after"));
}

TEST_F(ConnectionLimitsTest, TricklingClientIsClosedAtTheHeadDeadlineWhileOthersAreServed) {
    server_.Limits.IdleTimeoutMs = 300;
    server_.Limits.HeadTimeoutMs = 600;
    Start();
    LoopbackClient trickler(port_);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < 100 && !done; ++i) {
            trickler.Send("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    auto start = Clock::now();
    int served = 0;
    while (Clock::now() - start < std::chrono::milliseconds(300)) {
        served += Answered(testing::WithoutDate(LoopbackClient::Exchange(port_, "GET /n HTTP/1.0\r\n\r\n")), "/n") ? 1 : 0;
    }
    EXPECT_TRUE(trickler.ClosedSilently(3000));
    auto took = Clock::now() - start;
    done = true;
    sender.join();
    EXPECT_GT(served, 0);
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 0; }));
}

TEST_F(ConnectionLimitsTest, BodiesInMemoryStayWithinTheBudget) {
    constexpr std::int64_t Body = 256 * 1024;
    server_.Limits.MaxBodyBytes = Body;
    server_.Limits.BodyMemoryBytes = 4 * Body;  // two bodies with their parameters
    server_.Limits.BodyWaitMs = 10000;
    std::atomic<int> holding{0};
    std::atomic<int> most{0};
    server_.SetDefaultPort(0);
    server_.OnRequest = [&](Request& request, Response& response) {
        int now = ++holding;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        --holding;
        response.BodyText = std::to_string(request.ParamText.size());
    };
    server_.SetActive(true);
    port_ = server_.Bindings[0].Port;

    const std::string post =
        "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(Body) + "\r\n\r\n" + std::string(Body, 'x');
    std::vector<std::string> answers(8);
    std::vector<std::thread> clients;
    for (std::string& answer : answers) {
        clients.emplace_back([&] { answer = testing::WithoutDate(LoopbackClient::Exchange(port_, post)); });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    for (const std::string& answer : answers) {
        EXPECT_TRUE(answer.ends_with("\r\n\r\n" + std::to_string(Body))) << answer.substr(0, 40);
    }
    EXPECT_LE(most.load(), 2);
}

TEST_F(ConnectionLimitsTest, BodyThatFindsNoRoomInTimeGets503) {
    server_.Limits.MaxBodyBytes = 1000;
    server_.Limits.BodyMemoryBytes = 2000;
    server_.Limits.BodyWaitMs = 100;
    Start();
    LoopbackClient holder(port_);
    holder.Send("POST /wait HTTP/1.0\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return gate_.Waiting() == 1; }));

    std::string answer =
        testing::WithoutDate(LoopbackClient::Exchange(port_, "POST /other HTTP/1.0\r\nContent-Length: 10\r\n\r\n0123456789"));
    const std::string page = "<HTML><BODY><B>503 Service Unavailable</B></BODY></HTML>\r\n";
    EXPECT_EQ(answer, "HTTP/1.1 503 Service Unavailable\r\nServer: S\r\nContent-Type: text/html\r\nContent-Length: " +
                          std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    // Requests without a body never wait for the budget.
    EXPECT_TRUE(Answered(testing::WithoutDate(LoopbackClient::Exchange(port_, "GET /get HTTP/1.0\r\n\r\n")), "/get"));
    gate_.Open();
    EXPECT_TRUE(Answered(testing::WithoutDate(holder.ReceiveAll()), "/wait"));
}

TEST_F(ConnectionLimitsTest, OneAddressHoldsItsCapAndANewConnectionTakesThePlaceOfItsOldestIdleOne) {
    server_.MaxConnectionsPerAddress = 2;
    Start();
    LoopbackClient idle(port_);
    idle.Send("GET /a HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_FALSE(testing::WithoutDate(idle.ReceiveSome(5000)).empty());
    // The server turns to waiting for the next request right after the response has left.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    LoopbackClient busy(port_);
    busy.Send("GET /wait HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return gate_.Waiting() == 1; }));

    // The third takes the idle one's place; a fourth finds only busy ones and is closed at once.
    LoopbackClient third(port_);
    third.Send("GET /wait HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(idle.ClosedSilently(2000));
    ASSERT_TRUE(WaitUntil([&] { return gate_.Waiting() == 2; }));
    LoopbackClient fourth(port_);
    fourth.Send("GET /late HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(fourth.ClosedSilently(2000));

    gate_.Open();
    EXPECT_TRUE(Answered(testing::WithoutDate(busy.ReceiveAll()), "/wait"));
    EXPECT_TRUE(Answered(testing::WithoutDate(third.ReceiveAll()), "/wait"));
}

TEST_F(ConnectionLimitsTest, ResponseThatMakesNoProgressEnds) {
    server_.Limits.SendStallMs = 300;
    const std::string big(32 * 1024 * 1024, 'x');
    server_.SetDefaultPort(0);
    server_.OnRequest = [&](Request&, Response& response) { response.BodyText = big; };
    server_.SetActive(true);
    port_ = server_.Bindings[0].Port;
    LoopbackClient client(port_);
    client.Send("GET /big HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 1; }));
    // The client reads nothing until the server has given up.
    EXPECT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 0; }, std::chrono::milliseconds(4000)));
    EXPECT_LT(testing::WithoutDate(client.ReceiveAll(2000)).size(), big.size());
}

TEST_F(ConnectionLimitsTest, BodyMustArriveWithinItsTimeHoweverItTrickles) {
    server_.Limits.BodyTimeoutMs = 500;
    server_.Limits.IdleTimeoutMs = 5000;
    Start();
    LoopbackClient client(port_);
    client.Send("POST / HTTP/1.0\r\nContent-Length: 100\r\n\r\n");
    // A byte every 50 ms: never silent for the idle limit, never whole within 1.5 s.
    for (int i = 0; i < 30; ++i) {
        client.Send("b");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(client.ClosedSilently(1000));
}

TEST_F(ConnectionLimitsTest, OpenThatFindsNoDescriptorAnswers503) {
    std::vector<platform::UniqueFd> taken;
    server_.SetDefaultPort(0);
    server_.ServerSoftware = "S";
    server_.OnRequest = [&taken](Request&, Response& response) {
        // The descriptors come back as soon as the open has failed, so that nothing after it
        // (the sanitizers' own checks among them) runs short.
        struct GiveBack {
            std::vector<platform::UniqueFd>& fds;
            ~GiveBack() { fds.clear(); }
        } giveBack{taken};
        platform::OpenedEntry file = platform::OpenEntry("/dev/null");
        response.BodyText = file.What == platform::OpenedEntry::Kind::Nothing ? "missing" : "there";
    };
    server_.SetActive(true);
    port_ = server_.Bindings[0].Port;
    // One whole request first: the sanitizers check each type the first time they meet it,
    // and that check itself needs a descriptor, which the test is about to take away.
    ASSERT_FALSE(LoopbackClient::Exchange(port_, "GET /warm HTTP/1.0\r\n\r\n").empty());
    ASSERT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 0; }));
    LoopbackClient client(port_);
    client.Send("GET /f HTTP/1.0\r\n");
    ASSERT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 1; }));

    // Every descriptor taken, below a low soft limit, while the request completes.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int i = 0; i < 256; ++i) {
        platform::UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!fd.IsValid()) {
            break;
        }
        taken.push_back(std::move(fd));
    }
    client.Send("\r\n");
    std::string answer = testing::WithoutDate(client.ReceiveAll(5000));
    ::setrlimit(RLIMIT_NOFILE, &saved);
    const std::string page = "<HTML><BODY><B>503 Service Unavailable</B></BODY></HTML>\r\n";
    EXPECT_EQ(answer, "HTTP/1.1 503 Service Unavailable\r\nServer: S\r\nContent-Type: text/html\r\nContent-Length: " +
                          std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
}

TEST(ConnectionCap, AThirdOfWhatTheDescriptorLimitLeavesUnlessSet) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 20000) {
        GTEST_SKIP() << "the hard descriptor limit is too low to try";
    }
    struct Case {
        rlim_t descriptors;
        std::size_t cap;
    };
    const Case cases[] = {{1024, 320}, {4096, 1344}, {20000, 4096}};
    Server server;
    for (const Case& c : cases) {
        rlimit limit = saved;
        limit.rlim_cur = c.descriptors;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        EXPECT_EQ(server.ConnectionCap(), c.cap) << c.descriptors;
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    server.MaxConnections = 7;
    EXPECT_EQ(server.ConnectionCap(), 7u);
}

}  // namespace
}  // namespace tolvex::http
