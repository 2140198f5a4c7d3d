#include "http/Server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/Error.h"
#include "http/MimeTable.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "support/LoopbackClient.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;

constexpr const char* Product = "Tolvex Mirrowind (Brenwick)";

// The file at path given the way the request handler gives one: opened once, then its
// descriptor and size go to the response, which the engine sends.
void ServeFile(Response& response, const std::string& path) {
    platform::OpenedEntry file = platform::OpenEntry(path);
    if (!file.IsFile()) {
        throw platform::FileError("Cannot open file " + path);
    }
    response.UseFile(std::move(file.Fd), file.Size);
}

// A file of the given size with varied bytes, removed when the test ends.
class TempFile {
public:
    explicit TempFile(std::size_t size) {
        char name[] = "/tmp/tolvex-http-XXXXXX";
        int fd = ::mkstemp(name);
        ::close(fd);
        path_ = name;
        for (std::size_t i = 0; i < size; ++i) {
            content_.push_back(static_cast<char>('A' + i % 53));
        }
        std::ofstream(path_, std::ios::binary) << content_;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }
    const std::string& Content() const { return content_; }

private:
    std::string path_;
    std::string content_;
};

class HTTPServerTest : public ::testing::Test {
protected:
    void Start(RequestCallback handler) {
        server_.ServerSoftware = Product;
        // One request per connection: each exchange reads its answer to the end of the connection.
        server_.Limits.MaxRequestsPerConnection = 1;
        server_.SetDefaultPort(0);
        server_.OnRequest = std::move(handler);
        server_.SetActive(true);
        port_ = server_.Bindings[0].Port;
    }
    std::string Exchange(std::string_view request) const { return testing::WithoutDate(LoopbackClient::Exchange(port_, request)); }
    bool ClosedSilently(std::string_view request) const {
        LoopbackClient client(port_);
        client.Send(request);
        return client.ClosedSilently();
    }
    bool WaitForNoPeers() const {
        for (int i = 0; i < 500 && server_.PeerThreadCount() != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return server_.PeerThreadCount() == 0;
    }

    Server server_;
    int port_ = 0;
};

std::string Head(const std::string& status, const std::string& type, std::int64_t length,
                 const std::string& extra = "") {
    std::string head = "HTTP/1.1 " + status + "\r\nServer: " + Product + "\r\n";
    if (!type.empty()) {
        head += "Content-Type: " + type + "\r\n";
    }
    if (length >= 0) {
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    head += "Connection: close\r\n";
    return head + extra + "\r\n";
}

TEST_F(HTTPServerTest, FileIsSentWithItsLengthAfterThreeHeaders) {
    TempFile file(1534);
    Start([&](Request&, Response& response) { ServeFile(response, file.Path()); });
    EXPECT_EQ(Exchange("GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n"),
              Head("200 OK", "text/html", 1534) + file.Content());
}

TEST_F(HTTPServerTest, ResponsesCarryTheServersTypeTable) {
    TempFile file(10);
    std::string named = file.Path() + ".txt";
    std::rename(file.Path().c_str(), named.c_str());
    Start([&](Request&, Response& response) {
        response.BodyType = response.MimeTable->LookupType(named);
        ServeFile(response, named);
    });
    EXPECT_EQ(Exchange("GET /a.txt HTTP/1.0\r\n\r\n"), Head("200 OK", "text/plain", 10) + file.Content());
    std::rename(named.c_str(), file.Path().c_str());
}

TEST_F(HTTPServerTest, LargeFileArrivesWhole) {
    TempFile file(3 * 1024 * 1024 + 7);
    Start([&](Request&, Response& response) {
        response.BodyType = "application/octet-stream";
        ServeFile(response, file.Path());
    });
    EXPECT_EQ(Exchange("GET /big HTTP/1.0\r\n\r\n"),
              Head("200 OK", "application/octet-stream", 3 * 1024 * 1024 + 7) + file.Content());
}

TEST_F(HTTPServerTest, RefusedLoginCarriesTheChallengeLast) {
    Start([](Request&, Response& response) {
        response.Realm = "Muzyka";
        response.BodyText = "<html>401</html>";
    });
    EXPECT_EQ(
        Exchange("GET /muzyka/ HTTP/1.1\r\n\r\n"),
        Head("401 Unauthorized", "text/html", 16, "WWW-Authenticate: Basic realm=\"Muzyka\"\r\n") + "<html>401</html>");
}

TEST_F(HTTPServerTest, ChallengeSetByTheHandlerAlsoGoesLast) {
    Start([](Request&, Response& response) {
        response.SetStatus(401);
        response.Headers.SetHeader("WWW-Authenticate", "Basic realm=\"\"");
        response.BodyType = "text/html";
        response.BodyText = "<html>401</html>";
    });
    EXPECT_EQ(Exchange("GET / HTTP/1.1\r\n\r\n"),
              Head("401 Unauthorized", "text/html", 16, "WWW-Authenticate: Basic realm=\"\"\r\n") + "<html>401</html>");
}

TEST_F(HTTPServerTest, HandlerErrorBecomes500WithoutItsMessage) {
    Start([](Request& request, Response& response) {
        if (request.RequestPath == "/missing") {
            ServeFile(response, "/nonexistent/tolvex/plik.txt");
        }
        throw std::runtime_error("Something broke.");
    });
    const std::string page = "<HTML><BODY><B>500 Internal Server Error</B></BODY></HTML>\r\n";
    const std::int64_t length = static_cast<std::int64_t>(page.size());
    EXPECT_EQ(Exchange("GET / HTTP/1.0\r\n\r\n"), Head("500 Internal Server Error", "text/html", length) + page);
    // Not even the path of a file that could not be opened.
    EXPECT_EQ(Exchange("GET /missing HTTP/1.0\r\n\r\n"), Head("500 Internal Server Error", "text/html", length) + page);
}

TEST_F(HTTPServerTest, HandlerThatSetsNothingGivesHeadersOnly) {
    Start([](Request&, Response&) {});
    EXPECT_EQ(Exchange("GET / HTTP/1.0\r\n\r\n"), Head("200 OK", "text/html", -1));
}

TEST_F(HTTPServerTest, HeadGetsTheHeadersOfGetWithoutBody) {
    TempFile file(1534);
    Start([&](Request& request, Response& response) {
        if (request.RequestPath == "/file") {
            ServeFile(response, file.Path());
        } else {
            response.BodyText = "0123456789";
        }
    });
    EXPECT_EQ(Exchange("HEAD /file HTTP/1.0\r\n\r\n"), Head("200 OK", "text/html", 1534));
    EXPECT_EQ(Exchange("HEAD /text HTTP/1.0\r\n\r\n"), Head("200 OK", "text/html", 10));
    EXPECT_EQ(Exchange("GET /text HTTP/1.0\r\n\r\n"), Head("200 OK", "text/html", 10) + "0123456789");
}

TEST_F(HTTPServerTest, RangeRequestsOfAFile) {
    TempFile file(1534);
    Start([&](Request&, Response& response) { ServeFile(response, file.Path()); });
    struct Case {
        const char* range;
        const char* status;
        std::int64_t first;
        std::int64_t last;  // -1: nothing
        const char* contentRange;
    };
    const Case cases[] = {
        {"bytes=0-9", "206 Partial Content", 0, 9, "bytes 0-9/1534"},
        {"bytes=1500-", "206 Partial Content", 1500, 1533, "bytes 1500-1533/1534"},
        {"bytes=-34", "206 Partial Content", 1500, 1533, "bytes 1500-1533/1534"},
        {"bytes=1530-9999", "206 Partial Content", 1530, 1533, "bytes 1530-1533/1534"},
        {"bytes=2000-", "416 Requested Range Not Satisfiable", 0, -1, "bytes */1534"},
    };
    for (const Case& c : cases) {
        std::int64_t length = c.last < 0 ? 0 : c.last - c.first + 1;
        std::string body = c.last < 0 ? "" : file.Content().substr(c.first, length);
        EXPECT_EQ(Exchange(std::string("GET /f HTTP/1.1\r\nRange: ") + c.range + "\r\n\r\n"),
                  Head(c.status, "text/html", length, std::string("Content-Range: ") + c.contentRange + "\r\n") + body)
            << c.range;
    }
    // Any other form is ignored: the whole file.
    EXPECT_EQ(Exchange("GET /f HTTP/1.1\r\nRange: bytes=0-1,5-6\r\n\r\n"),
              Head("200 OK", "text/html", 1534) + file.Content());
}

// A body made at any offset: byte i is the i-th of content, or a failure from failAt on.
class TestSource : public BodySource {
public:
    TestSource(std::string content, std::uint64_t failAt) : content_(std::move(content)), failAt_(failAt) {}
    std::uint64_t Size() const override { return content_.size(); }
    std::size_t ReadAt(std::uint64_t offset, char* target, std::size_t count) override {
        if (offset + count > failAt_) {
            throw std::runtime_error("a file shrank");
        }
        const std::size_t n =
            std::min<std::uint64_t>(count, content_.size() - std::min<std::uint64_t>(offset, content_.size()));
        std::copy_n(content_.data() + offset, n, target);
        return n;
    }

private:
    std::string content_;
    std::uint64_t failAt_;
};

// A source is sent like a file: its length, its ETag, one Range span (206, 416), the whole
// for an If-Range of another version; HEAD gets the headers only, and gzip is never used.
TEST_F(HTTPServerTest, SourceIsSentLikeAFileWithItsValidator) {
    std::string content;
    for (int i = 0; i < 700000; ++i) {
        content.push_back(static_cast<char>('a' + i % 23));
    }
    Start([&](Request& request, Response& response) {
        response.ReadConditions(request.Headers);
        response.BodyType = "application/zip";
        response.UseSource(std::make_unique<TestSource>(content, ~std::uint64_t{0}), "\"v1\"");
    });
    const std::string size = std::to_string(content.size());
    auto head = [&](const std::string& status, std::size_t length, const std::string& range = "") {
        return Head(status, "application/zip", static_cast<std::int64_t>(length),
                    range.empty() ? "" : "Content-Range: " + range + "\r\n")
            .insert(std::string("HTTP/1.1 ").size() + status.size() + 2, "ETag: \"v1\"\r\n");
    };
    struct Case {
        const char* Headers;
        std::string Expected;
    };
    const Case cases[] = {
        {"", head("200 OK", content.size()) + content},
        {"Accept-Encoding: gzip\r\n", head("200 OK", content.size()) + content},
        {"Range: bytes=10-19\r\n", head("206 Partial Content", 10, "bytes 10-19/" + size) + content.substr(10, 10)},
        {"Range: bytes=300000-\r\n",
         head("206 Partial Content", content.size() - 300000, "bytes 300000-699999/" + size) + content.substr(300000)},
        {"Range: bytes=700000-\r\n", head("416 Requested Range Not Satisfiable", 0, "bytes */" + size)},
        {"Range: bytes=10-19\r\nIf-Range: \"v1\"\r\n",
         head("206 Partial Content", 10, "bytes 10-19/" + size) + content.substr(10, 10)},
        {"Range: bytes=10-19\r\nIf-Range: \"v0\"\r\n", head("200 OK", content.size()) + content},
        {"Range: bytes=10-19\r\nIf-Range: Sat, 12 Dec 2026 10:00:00 GMT\r\n", head("200 OK", content.size()) + content},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Exchange(std::string("GET /f HTTP/1.1\r\n") + c.Headers + "\r\n") == c.Expected) << c.Headers;
    }
    EXPECT_EQ(Exchange("HEAD /f HTTP/1.1\r\n\r\n"), head("200 OK", content.size()));
    EXPECT_EQ(Exchange("HEAD /f HTTP/1.0\r\nRange: bytes=0-0\r\n\r\n"),
              head("206 Partial Content", 1, "bytes 0-0/" + size));
}

// A source that cannot make its bytes ends the connection short of its length.
TEST_F(HTTPServerTest, SourceThatFailsEndsTheConnectionShort) {
    const std::string content(500000, 'z');
    Start([&](Request&, Response& response) {
        response.UseSource(std::make_unique<TestSource>(content, 300000), "\"v\"");
    });
    const std::string answer = Exchange("GET /f HTTP/1.1\r\n\r\n");
    EXPECT_NE(answer.find("Content-Length: 500000\r\n"), std::string::npos);
    EXPECT_LT(answer.size(), content.size());
    EXPECT_EQ(answer.find("HTTP/1.1 500"), std::string::npos);  // no error page after the head
}

// Describes what the handler saw, as its body.
void Describe(Request& request, Response& response) {
    std::string text = request.Command + "|" + request.RequestPath + "|" + request.Version + "|" + request.PeerAddress +
                       "|" + request.HostName + "|" + request.LoginName + "|" + request.LoginPassword + "|" +
                       request.ParamText + "|";
    for (const std::string& param : request.Params) {
        text += "[" + param + "]";
    }
    text += "|";
    for (std::size_t i = 0; i < request.Cookies.Count(); ++i) {
        text += request.Cookies[i].Name + "=" + request.Cookies[i].Value + ";";
    }
    response.BodyType = "text/plain";
    response.BodyText = text;
}

std::string BodyOf(const std::string& response) {
    std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? "<no response>" : response.substr(end + 4);
}

TEST_F(HTTPServerTest, WhatTheHandlerSees) {
    Start(Describe);
    struct Case {
        const char* request;
        const char* seen;
    };
    const Case cases[] = {
        {"GET /index.html HTTP/1.1\r\nHost: example\r\n\r\n", "GET|/index.html|HTTP/1.1|127.0.0.1|example|||||"},
        {"get /a\\b.txt HTTP/1.0\r\n\r\n", "GET|/a/b.txt|HTTP/1.0|127.0.0.1||||||"},
        {"GET /\r\n\r\n", "GET|/|/|127.0.0.1||||||"},
        {"GET http://h:8080/d/f#x HTTP/1.0\r\n\r\n", "GET|/d/f|HTTP/1.0|127.0.0.1|h|||||"},
        {"POST /form?c=3 HTTP/1.0\r\nContent-Length: 7\r\n\r\na=1&b=2",
         "POST|/form|HTTP/1.0|127.0.0.1||||a=1&b=2\r\nc=3|[a=1][b=2\r\nc=3]|"},
        {"GET /s?q=a+b%21&x= HTTP/1.0\r\n\r\n", "GET|/s|HTTP/1.0|127.0.0.1||||q=a+b%21&x=|[q=a b!][x=]|"},
        {"GET / HTTP/1.0\r\nContent-Length: 7 \r\n\r\n", "GET|/|HTTP/1.0|127.0.0.1||||||"},
        {"GET / HTTP/1.0\r\nCookie: a=1; b=2\r\nCookie: c=3\r\n\r\n", "GET|/|HTTP/1.0|127.0.0.1||||||a=1;b=2;c=3;"},
        // "jan:tajne:haslo" and "solo"
        {"GET / HTTP/1.0\r\nAuthorization: basic amFuOnRham5lOmhhc2xv\r\n\r\n",
         "GET|/|HTTP/1.0|127.0.0.1||jan|tajne:haslo|||"},
        {"GET / HTTP/1.0\r\nAuthorization: Basic c29sbw==\r\n\r\n", "GET|/|HTTP/1.0|127.0.0.1||solo||||"},
        // Another scheme, or a token that is not Base64: no login, yet an answer.
        {"GET / HTTP/1.0\r\nAuthorization: Digest abc\r\n\r\n", "GET|/|HTTP/1.0|127.0.0.1||||||"},
        {"GET / HTTP/1.0\r\nAuthorization: Basic c29sbw== \r\n\r\n", "GET|/|HTTP/1.0|127.0.0.1||||||"},
        {"GET / HTTP/1.0\r\nAuthorization: Basic Y\r\n\r\n", "GET|/|HTTP/1.0|127.0.0.1||||||"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BodyOf(Exchange(c.request)), c.seen) << c.request;
    }
}

TEST_F(HTTPServerTest, PostWithoutALengthHasNoBody) {
    // Read until the close, such a body would let one request hold a connection and the
    // bodies' memory for as long as it likes.
    std::atomic<int> calls{0};
    std::string seen = "unset";
    Start([&](Request& request, Response&) {
        seen = request.ParamText;
        ++calls;
    });
    LoopbackClient client(port_);
    client.Send("POST / HTTP/1.0\r\n\r\nx=1&y=2");
    client.ShutdownSending();
    EXPECT_TRUE(client.ReceiveAll().starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(WaitForNoPeers());
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(seen, "");
}

TEST_F(HTTPServerTest, BadRequestsAreClosedWithoutAByte) {
    std::atomic<int> calls{0};
    Start([&](Request&, Response& response) {
        ++calls;
        response.BodyText = "served";
    });
    const std::string oversized = "GET / HTTP/1.0\r\nX: " + std::string(70 * 1024, 'a') + "\r\n\r\n";
    const std::string requests[] = {
        "GET\r\n\r\n",
        "\r\n",
        "PUT /x HTTP/1.0\r\nContent-Length: 1\r\n\r\nx",
        "DELETE /x HTTP/1.0\r\n\r\n",
        "OPTIONS * HTTP/1.0\r\n\r\n",
        "POST / HTTP/1.0\r\nContent-Length: 20000000\r\n\r\n",
        oversized,
    };
    for (const std::string& request : requests) {
        EXPECT_TRUE(ClosedSilently(request)) << request.substr(0, 60);
    }
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(WaitForNoPeers());
    EXPECT_EQ(BodyOf(Exchange("GET / HTTP/1.0\r\n\r\n")), "served");
}

TEST_F(HTTPServerTest, ClientGoneMidRequestFreesItsThread) {
    Start(Describe);
    {
        LoopbackClient client(port_);
        client.Send("GET / HTTP/1.0\r\nHost: a");
    }
    {
        LoopbackClient client(port_);
        client.Send("POST / HTTP/1.0\r\nContent-Length: 100\r\n\r\nabc");
    }
    EXPECT_TRUE(WaitForNoPeers());
}

TEST_F(HTTPServerTest, FiftySimultaneousClientsAreEachAnswered) {
    constexpr int Clients = 50;
    // All from one address: the cap per address is ConnectionLimitsTest's, not this test's.
    server_.MaxConnectionsPerAddress = Clients;
    Start([](Request& request, Response& response) { response.BodyText = request.RequestPath; });
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < Clients; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(port_));
        ASSERT_TRUE(clients.back()->Connected());
    }
    for (int i = 0; i < Clients; ++i) {
        clients[i]->Send("GET /c" + std::to_string(i) + " HTTP/1.0\r\n\r\n");
    }
    for (int i = 0; i < Clients; ++i) {
        EXPECT_EQ(BodyOf(clients[i]->ReceiveAll()), "/c" + std::to_string(i));
    }
    EXPECT_TRUE(WaitForNoPeers());
}

TEST_F(HTTPServerTest, SessionStateCannotChangeWhileActive) {
    Start(Describe);
    try {
        server_.SetSessionState(true);
        FAIL() << "no exception";
    } catch (const SessionStateLocked& e) {
        EXPECT_STREQ(e.what(), "Cannot change session state when the server is active.");
    }
}

TEST(HTTPServerStop, ThreadOutlivingTheServerTouchesNothingFreed) {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    {
        Server server;
        server.SetDefaultPort(0);
        server.TerminateWaitTime = 50;
        server.OnRequest = [&](Request&, Response& response) {
            entered = true;
            for (int i = 0; i < 1000 && !release; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            response.BodyText = "late";
            finished = true;
        };
        server.SetActive(true);
        LoopbackClient client(server.Bindings[0].Port);
        client.Send("GET / HTTP/1.0\r\n\r\n");
        for (int i = 0; i < 1000 && !entered; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(entered);
        server.SetActive(false);  // gives up waiting for the busy handler
        EXPECT_FALSE(server.Active());
        EXPECT_EQ(server.PeerThreadCount(), 1u);
    }
    // The server is gone; the handler now ends and its thread cleans up after itself.
    release = true;
    for (int i = 0; i < 1000 && !finished; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(finished);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(HTTPServerStop, StopsAndStartsWhileClientsKeepComing) {
    Server server;
    server.SetDefaultPort(0);
    server.OnRequest = [](Request&, Response& response) { response.BodyText = "ok"; };
    server.SetActive(true);
    const int port = server.Bindings[0].Port;
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&] {
            while (!done) {
                std::string answer = testing::WithoutDate(LoopbackClient::Exchange(port, "GET / HTTP/1.0\r\n\r\n"));
                if (answer.ends_with("\r\n\r\nok")) {
                    ++answered;
                }
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.SetActive(false);
        EXPECT_EQ(server.PeerThreadCount(), 0u);
        server.SetActive(true);
    }
    done = true;
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(testing::WithoutDate(LoopbackClient::Exchange(port, "GET / HTTP/1.0\r\n\r\n")).substr(0, 15), "HTTP/1.1 200 OK");
}

TEST(HTTPServerSessions, NoTimeOutSwitchesSessionsOff) {
    Server server;
    server.SetDefaultPort(0);
    server.SetSessionState(true);
    server.SetActive(true);
    EXPECT_FALSE(server.SessionState());
}

TEST(HTTPServerSessions, StopEndsEverySessionOnce) {
    Server server;
    server.SetDefaultPort(0);
    server.SetSessionState(true);
    server.AutoStartSession = true;
    server.SessionTimeOut = 600000;
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    server.OnSessionStart = [&](Session&) { ++started; };
    server.OnSessionEnd = [&](Session&) { ++ended; };
    server.OnRequest = [](Request&, Response&) {};
    server.SetActive(true);
    std::string answer = testing::WithoutDate(LoopbackClient::Exchange(server.Bindings[0].Port, "GET / HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(answer.find("HTTP/1.1 200 OK\r\nSet-Cookie: IDHTTPSESSIONID="), 0u) << answer;
    EXPECT_EQ(server.SessionList->Count(), 1u);
    server.SetActive(false);
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(server.SessionList->Count(), 0u);
}

TEST(HTTPServerStatus, TableTexts) {
    Response response(nullptr);
    const std::pair<int, const char*> cases[] = {
        {200, "OK"},
        {206, "Partial Content"},
        {401, "Unauthorized"},
        {402, "Unknown Response Code"},
        {404, "Not Found"},
        {413, "Request Entity To Long"},
        {416, "Requested Range Not Satisfiable"},
        {500, "Internal Server Error"},
    };
    for (auto [code, text] : cases) {
        response.SetStatus(code);
        EXPECT_EQ(response.StatusCode, code);
        EXPECT_EQ(response.StatusText, text);
    }
}

}  // namespace
}  // namespace tolvex::http
