// How connections end, seen from real clients over loopback: told so, and never reset under a
// response they are still reading.
#include "http/Server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/UniqueFd.h"
#include "support/LoopbackClient.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;

// The bytes after the header block; npos without one.
std::size_t BodySize(const std::string& answer) {
    std::size_t head = answer.find("\r\n\r\n");
    return head == std::string::npos ? std::string::npos : answer.size() - head - 4;
}

class ConnectionEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        body_.resize(8 * 1024 * 1024);
        for (std::size_t i = 0; i < body_.size(); ++i) {
            body_[i] = static_cast<char>('a' + i % 26);
        }
        server_.SetDefaultPort(0);
        server_.ServerSoftware = "S";
        server_.OnRequest = [this](Request& request, Response& response) {
            if (request.RequestPath == "/big") {
                response.BodyText = body_;
            } else if (request.RequestPath == "/mib") {
                response.BodyText = body_.substr(0, std::size_t{1} << 20);
            } else {
                response.BodyText = "small";
            }
        };
        server_.SetActive(true);
        port_ = server_.Bindings[0].Port;
    }
    // Limits are read at activation.
    void Restart() {
        server_.SetActive(false);
        server_.SetActive(true);
        port_ = server_.Bindings[0].Port;
    }

    Server server_;
    std::string body_;
    int port_ = 0;
};

TEST_F(ConnectionEndTest, ResponseThatEndsItsConnectionSaysSo) {
    for (const char* request : {"GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", "GET / HTTP/1.0\r\n\r\n"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(testing::WithoutDate(LoopbackClient::Exchange(port_, request)),
                  "HTTP/1.1 200 OK\r\nServer: S\r\nContent-Type: text/html\r\nContent-Length: 5\r\n"
                  "Connection: close\r\n\r\nsmall");
    }
}

TEST_F(ConnectionEndTest, SecondRequestSentDuringALargeResponseDoesNotCutIt) {
    LoopbackClient client(port_);
    ASSERT_TRUE(client.Connected());
    client.Send("GET /big HTTP/1.0\r\n\r\n");
    // A client that goes on as if the connection stayed open, and reads only later: the
    // server has written everything and closes while this request is still unread.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.Send("GET /again HTTP/1.0\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string answer = testing::WithoutDate(client.ReceiveAll());
    EXPECT_FALSE(client.EndedByReset());
    EXPECT_EQ(BodySize(answer), body_.size());
}

TEST_F(ConnectionEndTest, UnreadBodyOfAGetDoesNotResetTheResponse) {
    LoopbackClient client(port_);
    ASSERT_TRUE(client.Connected());
    client.Send("GET /big HTTP/1.1\r\nHost: h\r\nContent-Length: 200000\r\n\r\n");
    std::thread body([&] {
        for (int i = 0; i < 20; ++i) {
            client.Send(std::string(10000, 'b'));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string answer = testing::WithoutDate(client.ReceiveAll());
    body.join();
    EXPECT_FALSE(client.EndedByReset());
    EXPECT_EQ(BodySize(answer), body_.size());
}

TEST_F(ConnectionEndTest, ClientThatSaysItClosesGetsTheWholeResponseAndAPlainEnd) {
    for (const char* option : {"close", "Close", "keep-alive, close", " TE ,CLOSE "}) {
        SCOPED_TRACE(option);
        LoopbackClient client(port_);
        ASSERT_TRUE(client.Connected());
        client.Send(std::string("GET /big HTTP/1.1\r\nHost: h\r\nConnection: ") + option + "\r\n\r\n");
        std::string answer = testing::WithoutDate(client.ReceiveAll());
        EXPECT_FALSE(client.EndedByReset());
        EXPECT_EQ(BodySize(answer), body_.size());
    }
}

TEST_F(ConnectionEndTest, NextRequestSentAsSoonAsTheHeadArrivesNeverCutsTheLastResponse) {
    // The last response of a connection: the client's next request arrives a moment after the
    // server has written everything, and must not turn the end into a reset.
    server_.Limits.MaxRequestsPerConnection = 1;
    Restart();
    for (const char* version : {"HTTP/1.0", "HTTP/1.1"}) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            SCOPED_TRACE(std::string(version) + " attempt " + std::to_string(attempt));
            LoopbackClient client(port_);
            ASSERT_TRUE(client.Connected());
            client.Send(std::string("GET /mib ") + version + "\r\nHost: h\r\n\r\n");
            std::string head = testing::WithoutDate(client.ReceiveSome(5000));
            ASSERT_FALSE(head.empty());
            client.Send(std::string("GET /again ") + version + "\r\nHost: h\r\n\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::string answer = head + testing::WithoutDate(client.ReceiveAll());
            EXPECT_FALSE(client.EndedByReset());
            EXPECT_EQ(BodySize(answer), std::size_t{1} << 20);
        }
    }
}

TEST_F(ConnectionEndTest, ResponseArrivesWhileTheServerStillWaitsForTheRestOfTheRequest) {
    // The last bytes of a response wait for the end of the connection, which a lingering
    // close sends at once, long before it stops waiting for the client.
    server_.Limits.LingerQuietMs = 5000;
    for (const char* request : {"GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\n",
                                "GET / HTTP/1.1\r\nHost: h\r\n\r\nGET /next HTTP/1.1\r\n"}) {
        SCOPED_TRACE(request);
        LoopbackClient client(port_);
        ASSERT_TRUE(client.Connected());
        client.Send(request);
        std::string answer = testing::WithoutDate(client.ReceiveAll(1000));
        EXPECT_EQ(answer.substr(answer.size() - 9), "\r\n\r\nsmall");
    }
}

}  // namespace
}  // namespace tolvex::http
