/*
 * Drives HandleConnection, the per-connection routine, over a local socket pair and checks the
 * bytes it writes back, whether it closes the socket and which exception ends it. Exchange feeds
 * one scripted request and can shut the peer's sending side so the routine sees end of input. It
 * then runs the routine with a chosen client address and collects the reply with its Date header
 * stripped. Answering and Echoing build handler settings, while BodyOf and EnginePage shape the
 * expected answers. The cases cover limits, timeouts, sessions, body lengths and budgets, chunked
 * and streamed output, and Basic logins.
 */
#include "http/HandleConnection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "http/BodyBudget.h"
#include "http/SessionList.h"
#include "support/ConnectionPair.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::ConnectionPair;

// One request through the per-connection routine on a socket pair; returns what was sent back.
struct Exchange {
    // The settings are copied in once; later cases change exchange.settings between runs, and
    // every Run passes the current copy to the routine.
    explicit Exchange(ServerSettings settings) : settings(std::move(settings)) {}

    // Each call builds a new socket pair, so runs share only settings, error and closed. With
    // closeSending false the peer stays open, so the routine can end only on its own limits or
    // timeouts, not on end of input; peer becomes the ClientIP that sessions are tied to.
    std::string Run(std::string_view request, bool closeSending = true, const char* peer = "127.0.0.1") {
        ConnectionPair pair;
        pair.Send(request);
        if (closeSending) {
            pair.ShutdownPeerSending();
        }
        pair.Connection->Socket.ClientIP = peer;
        // An exception leaving HandleConnection is kept as text so a test can check why the
        // connection ended; error is not cleared by Run, so it holds the last message across runs.
        try {
            HandleConnection(settings, *pair.Connection);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // SocketOpen false after the call means the routine closed the connection itself.
        closed = !pair.Connection->Socket.SocketOpen;
        // The Date header changes every second, so it is removed before whole answers are
        // compared.
        return testing::WithoutDate(pair.ReceiveAll());
    }

    ServerSettings settings;
    std::string error;
    bool closed = false;
};

// The lambda captures body by value, so the returned settings do not depend on the argument's
// lifetime.
ServerSettings Answering(std::string body) {
    ServerSettings settings;
    settings.OnRequest = [body](Request&, Response& response) { response.BodyText = body; };
    return settings;
}

// A server name of blanks only falls back to DefaultServerSoftware; an HTTP/1.0 request is
// answered with an HTTP/1.1 status line plus Connection: close, and the socket is closed.
TEST(HandleConnection, BlankServerSoftwareGivesTheEngineToken) {
    ServerSettings settings = Answering("x");
    settings.ServerSoftware = "  ";
    Exchange exchange(settings);
    EXPECT_EQ(exchange.Run("GET / HTTP/1.0\r\n\r\n"), std::string("HTTP/1.1 200 OK\r\nServer: ") +
                                                          DefaultServerSoftware +
                                                          "\r\nContent-Type: text/html\r\nContent-Length: 1\r\n"
                                                          "Connection: close\r\n\r\nx");
    EXPECT_TRUE(exchange.closed);
}

// The head lacks its closing blank line and the peer keeps sending open, so only the 30 ms idle
// timeout can end the read: nothing is written back and the socket is closed.
TEST(HandleConnection, SilentClientIsDroppedWithoutAnswer) {
    ServerSettings settings = Answering("x");
    settings.IdleTimeoutMs = 30;
    Exchange exchange(settings);
    EXPECT_EQ(exchange.Run("GET / HTTP/1.0\r\nHost: a\r\n", false), "");
    EXPECT_EQ(exchange.error, "Read timed out.");
    EXPECT_TRUE(exchange.closed);
}

TEST(HandleConnection, LimitsCloseWithoutAnswer) {
    ServerSettings settings = Answering("x");
    settings.MaxHeaderBytes = 40;
    settings.MaxBodyBytes = 5;
    settings.MaxParams = 3;
    Exchange exchange(settings);
    // Each of the first five breaks one limit and gets no answer at all: the body of 3 ampersands
    // splits into 4 params against MaxParams 3, the query a&b&c&d is 4 params too, the X-Long head
    // and the long path each pass 40 bytes, and a 6-byte body exceeds MaxBodyBytes 5.
    const char* requests[] = {
        "POST / HTTP/1.0\r\nContent-Length: 3\r\n\r\n&&&",
        "GET /?a&b&c&d HTTP/1.0\r\n\r\n",
        "GET / HTTP/1.0\r\nX-Long: 0123456789012345678901234567890\r\n\r\n",
        "GET /0123456789012345678901234567890123456789 HTTP/1.0\r\n\r\n",
        "POST / HTTP/1.0\r\nContent-Length: 6\r\n\r\nabcdef",
    };
    for (const char* request : requests) {
        EXPECT_EQ(exchange.Run(request), "") << request;
        EXPECT_TRUE(exchange.closed);
    }
    // Exactly at the limits the requests are served; the 5-byte body is answered with the peer
    // still open, so reading stops at the declared length instead of waiting for end of input.
    EXPECT_NE(exchange.Run("POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\nabcde", false), "");
    EXPECT_NE(exchange.Run("GET /?a&b&c HTTP/1.0\r\n\r\n"), "");
}

TEST(HandleConnection, HeaderLimitCountsEveryByteOfTheBlock) {
    ServerSettings settings = Answering("x");
    settings.MaxHeaderBytes = 40;
    Exchange exchange(settings);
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
    ServerSettings settings;
    settings.SessionState = true;
    settings.AutoStartSession = true;
    settings.SessionTimeOut = 600000;
    settings.SessionList = std::make_shared<SessionList>();
    settings.SessionList->TimeOut = 600000;
    settings.ServerSoftware = "S";
    settings.OnRequest = [](Request& request, Response& response) {
        // The session must be on the request and be the same object on the response.
        ASSERT_TRUE(request.Session);
        EXPECT_EQ(request.Session, response.Session);
        response.BodyText = request.Session->SessionId;
    };
    Exchange exchange(settings);
    std::string first = exchange.Run("GET / HTTP/1.0\r\n\r\n");
    // The body is the session id, so its last 15 bytes are the id, matching the Content-Length of
    // 15; Max-Age 600 is the 600000 ms timeout in seconds.
    std::string id = first.substr(first.size() - 15);
    EXPECT_EQ(first, "HTTP/1.1 200 OK\r\nSet-Cookie: IDHTTPSESSIONID=" + id +
                         "; Version=\"1\"; Path=/; Max-Age=600\r\nServer: S\r\nContent-Type: text/html\r\n"
                         "Content-Length: 15\r\nConnection: close\r\n\r\n" +
                         id);
    // The cookie name is sent in lower case and still finds the session: no new cookie is set and
    // the list keeps one entry.
    std::string again = exchange.Run("GET / HTTP/1.0\r\nCookie: idhttpsessionid=" + id + "\r\n\r\n");
    EXPECT_EQ(again.substr(again.size() - 15), id);
    EXPECT_EQ(again.find("Set-Cookie"), std::string::npos);
    EXPECT_EQ(exchange.settings.SessionList->Count(), 1u);

    // The same id from another address is not accepted: a fresh session and cookie are issued and
    // the list grows to two.
    std::string elsewhere =
        exchange.Run("GET / HTTP/1.0\r\nCookie: IDHTTPSESSIONID=" + id + "\r\n\r\n", true, "10.0.0.9");
    EXPECT_NE(elsewhere.find("Set-Cookie: IDHTTPSESSIONID="), std::string::npos);
    EXPECT_NE(elsewhere.substr(elsewhere.size() - 15), id);
    EXPECT_EQ(exchange.settings.SessionList->Count(), 2u);
}

// What the handler saw of the body and the login, as its body.
ServerSettings Echoing() {
    ServerSettings settings;
    settings.ServerSoftware = "S";
    settings.OnRequest = [](Request& request, Response& response) {
        // Brackets and bars keep empty fields visible: "[||]" means no params, no login name and
        // no password.
        response.BodyText = "[" + request.ParamText + "|" + request.LoginName + "|" + request.LoginPassword + "]";
    };
    return settings;
}

// Returns what follows the first blank line; a missing answer gives a marker instead, so it can't
// pass for an empty body such as a HEAD answer's.
std::string BodyOf(const std::string& response) {
    std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? "<no response>" : response.substr(end + 4);
}

// Builds the engine's own error answer: the status repeated as bold HTML, a Content-Length that
// counts the page's trailing CRLF, and the connection closed.
std::string EnginePage(int status, const std::string& text) {
    std::string body = "<HTML><BODY><B>" + std::to_string(status) + " " + text + "</B></BODY></HTML>\r\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + text +
           "\r\nServer: S\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST(HandleConnection, BodyIsReadForPostOnly) {
    ServerSettings settings = Echoing();
    settings.MaxBodyBytes = 10;
    Exchange exchange(settings);
    struct Case {
        std::string request;
        std::string seen;
    };
    // A POST body is read and put before the query with a CRLF between them; GET and HEAD leave a
    // declared body unread, and the HEAD answer carries no body at all.
    const Case cases[] = {
        {"POST /?q=1 HTTP/1.0\r\nContent-Length: 5\r\n\r\nabcde", "[abcde\r\nq=1||]"},
        {"GET /?q=1 HTTP/1.0\r\nContent-Length: 5\r\n\r\nabcde", "[q=1||]"},
        {"HEAD / HTTP/1.0\r\nContent-Length: 5\r\n\r\nabcde", ""},
        // Beyond the body limit, yet never read: served.
        {"GET / HTTP/1.0\r\nContent-Length: 100000000\r\n\r\nabc", "[||]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BodyOf(exchange.Run(c.request)), c.seen) << c.request;
        EXPECT_TRUE(exchange.closed);
    }
}

TEST(HandleConnection, LengthIsOnePlainNumberAndNoLengthMeansNoBody) {
    // No room at all for bodies: a request that declares none must not wait for any.
    ServerSettings settings = Echoing();
    settings.Bodies = std::make_shared<BodyBudget>(0);
    settings.BodyWaitMs = 10000;
    Exchange exchange(settings);
    const std::string refused = EnginePage(400, "Bad Request");
    struct Case {
        std::string request;
        std::string answer;  // the whole answer, or only the body when it starts with "["
    };
    // Every malformed or conflicting length gets the engine's 400 page: two different values, a
    // list, hex, a sign, an inner blank and a negative value. A POST with no length reads no body,
    // so abcdef is ignored and only q=1 reaches the handler, with no wait on the empty budget.
    const Case cases[] = {
        {"POST / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 40\r\n\r\n" + std::string(40, 'a'), refused},
        {"POST / HTTP/1.1\r\nContent-Length: 0, 40\r\n\r\n", refused},
        {"POST / HTTP/1.1\r\nContent-Length: 0x25\r\n\r\n" + std::string(37, 'a'), refused},
        {"POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\nabcde", refused},
        {"POST / HTTP/1.1\r\nContent-Length: 4 0\r\n\r\n", refused},
        {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", refused},
        {"POST /?q=1 HTTP/1.0\r\n\r\nabcdef", "[q=1||]"},
        // the same length twice is one length
        {"GET /?q=2 HTTP/1.0\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n", "[q=2||]"},
    };
    for (const Case& c : cases) {
        const std::string answer = exchange.Run(c.request);
        // Expected texts that start with a bracket are compared with the body only, the others
        // with the whole answer.
        EXPECT_EQ(c.answer.starts_with('[') ? BodyOf(answer) : answer, c.answer) << c.request;
        EXPECT_TRUE(exchange.closed);
    }
    // A POST without a length keeps its connection: what follows it is the next request.
    const std::string both = exchange.Run(
        "POST /?q=1 HTTP/1.1\r\nHost: a\r\n\r\nGET /?q=2 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    // The first answer ends with its body and the second status line follows right after it, so
    // the length-less POST consumed nothing of the next request.
    EXPECT_NE(both.find("[q=1||]HTTP/1.1 200 OK\r\n"), std::string::npos) << both;
    EXPECT_TRUE(both.ends_with("[q=2||]")) << both;
}

// A Transfer-Encoding naming chunked, in any letter case, alone or last in a list, gets 411 and a
// closed connection before OnRequest runs; calls counts handler entries, which must stay at zero.
TEST(HandleConnection, ChunkedBodyGets411WithoutTheHandler) {
    std::atomic<int> calls{0};
    ServerSettings settings = Echoing();
    settings.OnRequest = [&](Request&, Response&) { ++calls; };
    Exchange exchange(settings);
    for (const char* coding : {"chunked", "Chunked", "gzip, chunked"}) {
        EXPECT_EQ(exchange.Run(std::string("POST / HTTP/1.1\r\nTransfer-Encoding: ") + coding +
                               "\r\n\r\n5\r\nabcde\r\n0\r\n\r\n"),
                  EnginePage(411, "Length Required"))
            << coding;
        EXPECT_TRUE(exchange.closed);
    }
    EXPECT_EQ(calls.load(), 0);
}

TEST(HandleConnection, BodyWaitsForRoomInTheBudgetAndIsRefusedWith503WhenNoneComes) {
    auto budget = std::make_shared<BodyBudget>(10);
    ServerSettings settings = Echoing();
    settings.Bodies = budget;
    settings.BodyWaitMs = 50;
    Exchange exchange(settings);
    const std::string post = "POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\nabcde";

    // The budget holds 10 and 8 are taken, leaving 2, so a 5-byte body can't fit; after the 50 ms
    // BodyWaitMs the request gets 503.
    ASSERT_TRUE(budget->Reserve(8, 0));  // another request's body
    EXPECT_EQ(exchange.Run(post), EnginePage(503, "Service Unavailable"));
    EXPECT_EQ(BodyOf(exchange.Run("GET /?x=1 HTTP/1.0\r\n\r\n")), "[x=1||]");  // no body, no wait

    // With a 5000 ms wait, the other thread frees the 8 after about 100 ms, the 5 bytes then fit
    // and the body is served; the routine gives its reservation back when the request ends.
    exchange.settings.BodyWaitMs = 5000;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        budget->Release(8);
    });
    EXPECT_EQ(BodyOf(exchange.Run(post)), "[abcde||]");
    other.join();
    EXPECT_EQ(budget->InUse(), 0);  // given back once the request ended

    // A body larger than the whole budget can never fit.
    exchange.settings.MaxBodyBytes = 100;
    EXPECT_EQ(exchange.Run("POST / HTTP/1.0\r\nContent-Length: 11\r\n\r\nabcdefghijk"),
              EnginePage(503, "Service Unavailable"));
}

TEST(HandleConnection, HeadMustBeCompleteWithinItsDeadlineFromTheFirstByte) {
    ServerSettings settings = Answering("x");
    settings.IdleTimeoutMs = 200;
    settings.HeadTimeoutMs = 400;
    ConnectionPair pair;
    std::atomic<bool> closed{false};
    // The head is 19 + 200 = 219 bytes and never ends, which at 50 ms a byte would take about 11
    // s; the 200 ms idle timeout never fires, so only the 400 ms head deadline stops the read. The
    // bounds of 350 and 3000 ms leave timer slack.
    std::thread trickler([&] {
        // One byte every 50 ms never leaves the connection idle for long.
        const std::string head = "GET / HTTP/1.0\r\nX: " + std::string(200, 'a');
        for (char byte : head) {
            // closed stops the trickler once the routine returns; MSG_NOSIGNAL makes a send on a
            // closed socket return an error instead of raising SIGPIPE, which also ends the loop.
            if (closed || ::send(pair.Peer.Get(), &byte, 1, MSG_NOSIGNAL) != 1) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    auto start = std::chrono::steady_clock::now();
    std::string error;
    try {
        HandleConnection(settings, *pair.Connection);
    } catch (const std::exception& e) {
        error = e.what();
    }
    auto took = std::chrono::steady_clock::now() - start;
    closed = true;
    trickler.join();
    EXPECT_EQ(error, "Read timed out.");
    EXPECT_FALSE(pair.Connection->Socket.SocketOpen);
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    // Nothing is answered for the unfinished head.
    EXPECT_EQ(pair.ReceiveAvailable(), "");
}

TEST(HandleConnection, ErrorAfterTheHeaderEndsTheConnectionWithoutAnotherByte) {
    // A file that turns out shorter than its size said: the send fails after its first bytes.
    char name[] = "/tmp/tolvex-short-XXXXXX";
    // mkstemp followed by unlink leaves a file that only the descriptor reaches, so nothing stays
    // on disk.
    const platform::UniqueFd file(::mkstemp(name));
    ::unlink(name);
    ASSERT_EQ(::write(file.Get(), "first bytes", 11), 11);
    ServerSettings settings;
    settings.ServerSoftware = "S";
    settings.OnRequest = [&file](Request&, Response& response) {
        // UseFile takes its own UniqueFd, so each response gets a dup while the test keeps the
        // original; the declared 30000000 bytes far exceed the 11 written.
        response.UseFile(platform::UniqueFd(::dup(file.Get())), 30000000);
    };
    Exchange exchange(settings);
    // The header and the 11 real bytes go out, then the short read throws and the connection
    // closes without padding the body to its Content-Length.
    EXPECT_EQ(exchange.Run("GET / HTTP/1.0\r\n\r\n"),
              "HTTP/1.1 200 OK\r\nServer: S\r\nContent-Type: text/html\r\nContent-Length: 30000000\r\n"
              "Connection: close\r\n\r\nfirst bytes");
    EXPECT_EQ(exchange.error, "No data to read.");
    EXPECT_TRUE(exchange.closed);
}

TEST(HandleConnection, StreamedBodyIsChunkedForHttp11AndEndedByTheCloseForHttp10) {
    // Pieces as a producer makes them (an empty one must not end the body early); one that
    // fails after its first piece ends the connection without the last chunk, so no client
    // takes the body for whole.
    ServerSettings settings;
    settings.ServerSoftware = "S";
    settings.OnRequest = [](Request& request, Response& response) {
        response.BodyType = "application/zip";
        const bool fails = request.RequestPath == "/fails";
        response.UseStream([fails](StreamSink& sink) {
            sink.Write("abc");
            if (fails) throw std::runtime_error("shrank");
            sink.Write("");
            sink.Write(std::string(70000, 'x'));
        });
    };
    const std::string head11 =
        "HTTP/1.1 200 OK\r\nServer: S\r\nContent-Type: application/zip\r\n"
        "Transfer-Encoding: chunked\r\n";
    // 70000 is 11170 in hex, the chunk-size line expected before the large piece; the empty write
    // yields no chunk, so no zero-size chunk ends the body early.
    const std::string big = std::string(70000, 'x');
    struct Case {
        const char* Request;
        std::string Response;
        const char* Error;
    };
    // In the first case the HTTP/1.1 connection stays open for a second request whose stream fails
    // after abc: that answer stops without the closing zero chunk and error holds shrank. HEAD
    // gets the head only. For HTTP/1.0, keep-alive is ignored, no Transfer-Encoding is sent and
    // the close marks the body's end.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\nGET /fails HTTP/1.1\r\nHost: a\r\n\r\n",
         head11 + "\r\n3\r\nabc\r\n11170\r\n" + big + "\r\n0\r\n\r\n" + head11 + "\r\n3\r\nabc\r\n", "shrank"},
        {"HEAD / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", head11 + "Connection: close\r\n\r\n", ""},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
         "HTTP/1.1 200 OK\r\nServer: S\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\nabc" + big, ""},
        {"GET /fails HTTP/1.0\r\n\r\n",
         "HTTP/1.1 200 OK\r\nServer: S\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\nabc", "shrank"},
    };
    for (const Case& c : cases) {
        // A new Exchange for each case keeps the error text of a failing case from carrying into
        // the next.
        Exchange exchange(settings);
        EXPECT_EQ(exchange.Run(c.Request), c.Response) << c.Request;
        EXPECT_EQ(exchange.error, c.Error) << c.Request;
        EXPECT_TRUE(exchange.closed);
    }
}

TEST(HandleConnection, UnreadableLoginIsNoLogin) {
    Exchange exchange(Echoing());
    // Another scheme, or a Basic value with a trailing blank, an inner blank, too few characters
    // or characters outside the encoding, gives an empty login name and password; only the
    // well-formed value below is split into name and password.
    const char* values[] = {
        "Digest username=\"jan\"", "Bearer abc", "Basic amFuOnRham5l ", "Basic a b", "Basic Y", "Basic ***",
    };
    for (const char* value : values) {
        EXPECT_EQ(BodyOf(exchange.Run(std::string("GET / HTTP/1.0\r\nAuthorization: ") + value + "\r\n\r\n")), "[||]")
            << value;
    }
    EXPECT_EQ(BodyOf(exchange.Run("GET / HTTP/1.0\r\nAuthorization: Basic amFuOnRham5l\r\n\r\n")), "[|jan|tajne]");
}

}  // namespace
}  // namespace tolvex::http
