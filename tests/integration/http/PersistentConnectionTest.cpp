// Persistent connections over loopback: which requests keep their connection, how many they
// may carry, how long one may idle, and that an idle one gives way first.
#include "http/Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackClient.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;
using Clock = std::chrono::steady_clock;

// One whole response read off a connection that may stay open: its head, then as many body
// bytes as its Content-Length says. Empty when it does not arrive within a few seconds.
std::string ReadResponse(const LoopbackClient& client, std::string& pending) {
    auto until = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::size_t head = pending.find("\r\n\r\n");
        if (head != std::string::npos) {
            std::size_t length = 0;
            std::size_t field = pending.find("Content-Length: ");
            if (field != std::string::npos && field < head) {
                length = std::stoul(pending.substr(field + 16));
            }
            std::size_t total = head + 4 + length;
            if (pending.size() >= total) {
                std::string response = pending.substr(0, total);
                pending.erase(0, total);
                return response;
            }
        }
        if (Clock::now() > until) {
            return {};
        }
        std::string more = testing::WithoutDate(client.ReceiveSome(5000));
        if (more.empty()) {
            return {};
        }
        pending += more;
    }
}

std::string ResponseFor(const std::string& path, const std::string& connection) {
    std::string body = "ok " + path;
    return "HTTP/1.1 200 OK\r\nServer: S\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + (connection.empty() ? "" : "Connection: " + connection + "\r\n") + "\r\n" + body;
}

class PersistentConnectionTest : public ::testing::Test {
protected:
    void Start() {
        server_.SetDefaultPort(0);
        server_.ServerSoftware = "S";
        server_.OnRequest = [](Request& request, Response& response) {
            response.BodyText = "ok " + request.RequestPath;
        };
        server_.SetActive(true);
        port_ = server_.Bindings[0].Port;
    }

    Server server_;
    int port_ = 0;
};

TEST_F(PersistentConnectionTest, RequestKeepsItsConnectionAsItsVersionAndHeaderSay) {
    struct Case {
        const char* request;     // the first request, up to its blank line
        const char* connection;  // the Connection header of its response
        bool kept;
    };
    const Case cases[] = {
        {"GET /a HTTP/1.1\r\nHost: h\r\n", "", true},
        {"GET /a HTTP/1.1\r\nConnection: Keep-Alive\r\n", "", true},
        {"GET /a HTTP/1.0\r\nConnection: keep-alive\r\n", "keep-alive", true},
        {"GET /a HTTP/1.1\r\nConnection: close\r\n", "close", false},
        {"GET /a HTTP/1.0\r\n", "close", false},
        {"GET /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "close", false},  // a body nobody reads
        {"POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "", true},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        LoopbackClient client(port_);
        ASSERT_TRUE(client.Connected());
        std::string request = c.request;
        client.Send(request.find("\r\n\r\n") == std::string::npos ? request + "\r\n" : request);
        std::string pending;
        EXPECT_EQ(ReadResponse(client, pending), ResponseFor("/a", c.connection));
        client.Send("GET /b HTTP/1.1\r\nConnection: close\r\n\r\n");
        std::string rest = pending + testing::WithoutDate(client.ReceiveAll(5000));
        EXPECT_EQ(rest, c.kept ? ResponseFor("/b", "close") : "");
    }
}

TEST_F(PersistentConnectionTest, SixtyFourKeptConnectionsFromOneAddressAreAllServed) {
    // a household behind one address, or a download manager beside a browser
    Start();
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < 64; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(port_));
        clients.back()->Send("GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: h\r\n\r\n");
    }
    for (int i = 0; i < 64; ++i) {
        std::string pending;
        EXPECT_EQ(ReadResponse(*clients[i], pending), ResponseFor("/" + std::to_string(i), "")) << i;
    }
    for (int i = 0; i < 64; ++i) {
        clients[i]->Send("GET /again HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(testing::WithoutDate(clients[i]->ReceiveAll(5000)), ResponseFor("/again", "close")) << i;
    }
}

TEST_F(PersistentConnectionTest, PipelinedRequestsAreAnsweredInOrderUpToTheLimitAndTheLastSaysClose) {
    server_.Limits.MaxRequestsPerConnection = 3;
    Start();
    LoopbackClient client(port_);
    ASSERT_TRUE(client.Connected());
    std::string requests;
    for (const char* path : {"/1", "/2", "/3", "/4"}) {
        requests += std::string("GET ") + path + " HTTP/1.1\r\nHost: h\r\n\r\n";
    }
    client.Send(requests);
    std::string answer = testing::WithoutDate(client.ReceiveAll(5000));
    EXPECT_EQ(answer, ResponseFor("/1", "") + ResponseFor("/2", "") + ResponseFor("/3", "close"));
    EXPECT_FALSE(client.EndedByReset());
}

TEST_F(PersistentConnectionTest, IdleConnectionEndsAfterTheIdleTimeAndEveryRequestKeepsItsHeadDeadline) {
    server_.Limits.KeepAliveIdleMs = 300;
    server_.Limits.HeadTimeoutMs = 400;
    server_.Limits.IdleTimeoutMs = 5000;
    Start();
    struct Case {
        const char* name;
        std::vector<std::string> afterFirst;  // sent 100 ms apart after the first response
    };
    const Case cases[] = {
        {"silent", {}},
        {"a trickled second head", {"G", "E", "T", " ", "/", "b", " ", "H", "T", "T", "P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackClient client(port_);
        ASSERT_TRUE(client.Connected());
        client.Send("GET /a HTTP/1.1\r\nHost: h\r\n\r\n");
        std::string pending;
        ASSERT_EQ(ReadResponse(client, pending), ResponseFor("/a", ""));
        auto start = Clock::now();
        for (const std::string& piece : c.afterFirst) {
            client.Send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(client.ClosedSilently(3000));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    }
}

TEST_F(PersistentConnectionTest, AtTheCapAnIdleConnectionGoesBeforeAnUnfinishedHead) {
    server_.MaxConnections = 2;
    Start();
    LoopbackClient unfinished(port_);
    unfinished.Send("GET /slow HTTP/1.1\r\nX: a");
    ASSERT_TRUE(unfinished.Connected());
    auto until = Clock::now() + std::chrono::seconds(5);
    while (server_.PeerThreadCount() < 1 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    LoopbackClient idle(port_);
    idle.Send("GET /a HTTP/1.1\r\nHost: h\r\n\r\n");
    std::string pending;
    ASSERT_EQ(ReadResponse(idle, pending), ResponseFor("/a", ""));
    // The server turns to waiting for the next request right after the response has left.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    EXPECT_EQ(testing::WithoutDate(LoopbackClient::Exchange(port_, "GET /new HTTP/1.0\r\n\r\n")), ResponseFor("/new", "close"));
    EXPECT_TRUE(idle.ClosedSilently(2000));
    unfinished.Send("\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(testing::WithoutDate(unfinished.ReceiveAll(2000)), ResponseFor("/slow", "close"));
}

}  // namespace
}  // namespace tolvex::http
