#include "http/Dispatch.h"

#include <gtest/gtest.h>

#include "http/SessionList.h"
#include "support/ConnectionPair.h"

namespace tolvex::http {
namespace {

using testing::ConnectionPair;

// One request through the per-connection routine on a socket pair; returns what was sent back.
struct Exchange {
    explicit Exchange(Dispatch settings) : dispatch(std::move(settings)) {}

    std::string Run(std::string_view request, bool closeSending = true, const char* peer = "127.0.0.1") {
        ConnectionPair pair;
        pair.Send(request);
        if (closeSending) {
            pair.ShutdownPeerSending();
        }
        pair.Connection->Socket.ClientIP = peer;
        ConnectionThread thread(nullptr, nullptr, std::move(pair.Connection));
        try {
            HandleConnection(dispatch, thread);
        } catch (const std::exception& e) {
            error = e.what();
        }
        closed = !thread.PeerConnection->Socket.SocketOpen;
        return pair.ReceiveAll();
    }

    Dispatch dispatch;
    std::string error;
    bool closed = false;
};

Dispatch Answering(std::string body) {
    Dispatch dispatch;
    dispatch.OnRequest = [body](ConnectionThread&, Request&, Response& response) {
        response.BodyText = body;
    };
    return dispatch;
}

TEST(HandleConnection, BlankServerSoftwareGivesTheEngineToken) {
    Dispatch dispatch = Answering("x");
    dispatch.ServerSoftware = "  ";
    Exchange exchange(dispatch);
    EXPECT_EQ(exchange.Run("GET / HTTP/1.0\r\n\r\n"), std::string("HTTP/1.1 200 OK\r\nServer: ") +
                                                          DefaultServerSoftware +
                                                          "\r\nContent-Type: text/html\r\nContent-Length: 1\r\n\r\nx");
    EXPECT_TRUE(exchange.closed);
}

TEST(HandleConnection, SilentClientIsDroppedWithoutAnswer) {
    Dispatch dispatch = Answering("x");
    dispatch.IdleTimeoutMs = 30;
    Exchange exchange(dispatch);
    EXPECT_EQ(exchange.Run("GET / HTTP/1.0\r\nHost: a\r\n", false), "");
    EXPECT_EQ(exchange.error, "Read timed out.");
    EXPECT_TRUE(exchange.closed);
}

TEST(HandleConnection, LimitsCloseWithoutAnswer) {
    Dispatch dispatch = Answering("x");
    dispatch.MaxHeaderBytes = 40;
    dispatch.MaxBodyBytes = 5;
    dispatch.MaxParams = 3;
    Exchange exchange(dispatch);
    const char* requests[] = {
        "POST / HTTP/1.0\r\nContent-Length: 3\r\n\r\n&&&",
        "GET /?a&b&c&d HTTP/1.0\r\n\r\n",
        "GET / HTTP/1.0\r\nX-Long: 0123456789012345678901234567890\r\n\r\n",
        "GET /0123456789012345678901234567890123456789 HTTP/1.0\r\n\r\n",
        "POST / HTTP/1.0\r\nContent-Length: 6\r\n\r\nabcdef",
        "POST / HTTP/1.0\r\n\r\nabcdef",
    };
    for (const char* request : requests) {
        EXPECT_EQ(exchange.Run(request), "") << request;
        EXPECT_TRUE(exchange.closed);
    }
    EXPECT_NE(exchange.Run("POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\nabcde", false), "");
    EXPECT_NE(exchange.Run("GET /?a&b&c HTTP/1.0\r\n\r\n"), "");
}

TEST(HandleConnection, HeaderLimitCountsEveryByteOfTheBlock) {
    Dispatch dispatch = Answering("x");
    dispatch.MaxHeaderBytes = 40;
    Exchange exchange(dispatch);
    struct Case {
        std::string request;
        bool answered;
    };
    const Case cases[] = {
        // 16 + 24 bytes, and one more: the CR of every line counts.
        {"GET / HTTP/1.0\r\nX: " + std::string(17, 'a') + "\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nX: " + std::string(18, 'a') + "\r\n\r\n", false},
        {"GET / HTTP/1.0\nX: " + std::string(20, 'a') + "\n\n", true},
        {"GET / HTTP/1.0\nX: " + std::string(21, 'a') + "\n\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exchange.Run(c.request).empty(), !c.answered) << c.request;
        EXPECT_TRUE(exchange.closed);
    }
}

TEST(HandleConnection, SessionIsStartedAndFoundAgainFromTheSameAddressOnly) {
    Dispatch dispatch;
    dispatch.SessionState = true;
    dispatch.AutoStartSession = true;
    dispatch.SessionTimeOut = 600000;
    dispatch.SessionList = std::make_shared<SessionList>();
    dispatch.SessionList->TimeOut = 600000;
    dispatch.ServerSoftware = "S";
    dispatch.OnRequest = [](ConnectionThread&, Request& request, Response& response) {
        ASSERT_TRUE(request.Session);
        EXPECT_EQ(request.Session, response.Session);
        response.BodyText = request.Session->SessionId;
    };
    Exchange exchange(dispatch);
    std::string first = exchange.Run("GET / HTTP/1.0\r\n\r\n");
    std::string id = first.substr(first.size() - 15);
    EXPECT_EQ(first, "HTTP/1.1 200 OK\r\nSet-Cookie: IDHTTPSESSIONID=" + id +
                         "; Version=\"1\"; Path=/; Max-Age=600\r\nServer: S\r\nContent-Type: text/html\r\n"
                         "Content-Length: 15\r\n\r\n" + id);
    std::string again = exchange.Run("GET / HTTP/1.0\r\nCookie: idhttpsessionid=" + id + "\r\n\r\n");
    EXPECT_EQ(again.substr(again.size() - 15), id);
    EXPECT_EQ(again.find("Set-Cookie"), std::string::npos);
    EXPECT_EQ(exchange.dispatch.SessionList->Count(), 1u);

    std::string elsewhere = exchange.Run("GET / HTTP/1.0\r\nCookie: IDHTTPSESSIONID=" + id + "\r\n\r\n", true, "10.0.0.9");
    EXPECT_NE(elsewhere.find("Set-Cookie: IDHTTPSESSIONID="), std::string::npos);
    EXPECT_NE(elsewhere.substr(elsewhere.size() - 15), id);
    EXPECT_EQ(exchange.dispatch.SessionList->Count(), 2u);
}

}  // namespace
}  // namespace tolvex::http
