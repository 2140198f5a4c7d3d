/*
 * Runs a Server over loopback whose handler reads the bodies of paths beginning "/up" itself, in
 * 7-byte pieces, and reports what it got, while other paths get their body parsed into ParamText.
 * Each case sends a second, pipelined request after the first. Its answer shows whether the
 * connection survived the first: after a counted or chunked body the handler read, after an
 * ignored one, after a body parsed as parameters, and after broken chunk coding. A last test
 * leaves a streamed body half sent and expects a silent close. Start activates the server, so any
 * Limits must be set before calling it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "http/Server.h"
#include "support/LoopbackClient.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;

// A handler that pulls the bodies of /up... in small pieces and says what it got; other
// requests get their parameters as always.
class StreamedBodyTest : public ::testing::Test {
protected:
    void Start() {
        // Port 0 lets the system choose a free port, which is read back from Bindings[0] once the
        // server is active.
        server_.SetDefaultPort(0);
        server_.ServerSoftware = "S";
        // The choice is made from the request head alone, and "/up/ignored" matches too, so it
        // gets a Body that the handler then leaves unread.
        server_.StreamsBody = [](const Request& head) { return head.RequestPath.starts_with("/up"); };
        server_.OnRequest = [this](Request& request, Response& response) {
            ++calls_;
            // No Body means the server read the body itself: for "/other" the three bytes "a=1"
            // arrive as ParamText.
            if (!request.Body) {
                response.BodyText = "params [" + request.ParamText + "]";
                return;
            }
            std::string got;
            if (request.RequestPath != "/up/ignored") {
                // A 7-byte buffer forces several Read calls: the 10 bytes "0123456789" come as 7,
                // then 3, and then a 0 ends the loop.
                char piece[7];
                while (std::size_t n = request.Body->Read(piece, sizeof piece)) {
                    got.append(piece, n);
                }
            }
            // DeclaredLength is the Content-Length (10 or 5), and -1 for the chunked request, as
            // the second case expects.
            response.BodyText = "got " + std::to_string(request.Body->DeclaredLength()) + " [" + got + "] [" +
                                request.ParamText + "]";
        };
        server_.SetActive(true);
        port_ = server_.Bindings[0].Port;
    }
    std::string Exchange(const std::string& request) const {
        return testing::WithoutDate(LoopbackClient::Exchange(port_, request));
    }
    // Builds the expected response without a Date header, which WithoutDate strips from the real
    // one, and adds a Connection line only when one is given.
    static std::string Answer(const std::string& body, const std::string& connection) {
        return "HTTP/1.1 200 OK\r\nServer: S\r\nContent-Type: text/html\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n" + (connection.empty() ? "" : "Connection: " + connection + "\r\n") +
               "\r\n" + body;
    }

    Server server_;
    int port_ = 0;
    // Atomic because the handler runs on the server's connection threads, not the test's.
    std::atomic<int> calls_{0};
};

TEST_F(StreamedBodyTest, HandlerPullsCountedAndChunkedBodiesAndAWholeOneKeepsTheConnection) {
    Start();
    // Pipelined after each case's request: its "params []" answer appears only if the server kept
    // the connection after the first response.
    const std::string next = "GET /next HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
    struct Case {
        std::string request;
        std::string answer;
    };
    // In the chunked case the extension ";name=value" and the trailer "X-Sum: 1" are skipped, and
    // the chunks "hello" and " world" are joined.
    const Case cases[] = {
        {"POST /up?q=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\n0123456789" + next,
         Answer("got 10 [0123456789] [q=1]", "") + Answer("params []", "close")},
        {"POST /up HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5\r\nhello\r\n6;name=value\r\n world\r\n0\r\nX-Sum: 1\r\n\r\n" +
             next,
         Answer("got -1 [hello world] []", "") + Answer("params []", "close")},
        // what the handler leaves unread ends the connection after the response
        {"POST /up/ignored HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nabcde" + next,
         Answer("got 5 [] []", "close")},
        // a body nobody pulls is read as it always was
        {"POST /other HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\na=1" + next,
         Answer("params [a=1]", "") + Answer("params []", "close")},
        // a broken chunked coding: the end, without a response
        {"POST /up HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", ""},
        {"POST /up HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n0\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exchange(c.request), c.answer) << c.request;
    }
}

TEST_F(StreamedBodyTest, ClientSilentInTheMiddleOfItsBodyIsEndedWithoutAResponse) {
    // Set before Start. The client sends 5 of its 10 declared bytes, then stays quiet; after 300
    // ms the server must close without answering, well within the 5000 ms the client waits.
    server_.Limits.StreamedBodyIdleMs = 300;
    Start();
    LoopbackClient client(port_);
    client.Send("POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\n01234");
    EXPECT_TRUE(client.ClosedSilently(5000));
}

}  // namespace
}  // namespace tolvex::http
