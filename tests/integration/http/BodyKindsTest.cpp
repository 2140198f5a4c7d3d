/*
 * Checks how the server sends bodies, talking raw HTTP over loopback and reading answers back as
 * text with the small parsers below. File bodies are gzipped as they are sent when the client
 * asks, but go unchanged for ranges, for clients that did not ask, or when the compression memory
 * budget is zero, and HEAD gives the same head without reading the file. Other tests bound memory
 * under stalled gzip readers, require a Date on every kind of response, and serve a generated
 * BodySource with ranges, If-Range, 416 and a failure halfway. Tests with their own handler
 * activate the server themselves instead of calling Start.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/HttpDate.h"
#include "http/Server.h"
#include "platform/FileSystem.h"
#include "support/Gunzip.h"
#include "support/LoopbackClient.h"
#include "support/TempFolder.h"
#include "support/Unchunked.h"
#include "support/WaitUntil.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;
using testing::Unchunked;

// Head including its blank line, so it can be compared whole with the answer to a HEAD request.
std::string HeadOf(const std::string& response) { return response.substr(0, response.find("\r\n\r\n") + 4); }
std::string BodyOf(const std::string& response) {
    const std::size_t end = response.find("\r\n\r\n");
    // A marker instead of an empty string when no head ends, so a missing response never equals an
    // expected empty body.
    return end == std::string::npos ? "<no response>" : response.substr(end + 4);
}
std::string HeaderOf(const std::string& response, const std::string& name) {
    const std::string head = HeadOf(response);
    // Searching for CRLF, the name and ": " skips the status line and needs the exact spelling; an
    // absent header gives "", which tests use to check absence.
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) {
        return "";
    }
    // Skips the CRLF, the name and ": ": for "Vary" found at position a, the value starts at a + 8
    // and runs to the next CRLF.
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}
// Text a compressor has to work on: lines that differ.
std::string SomeText(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        // Multiplying by 7919 modulo the prime 100003 scatters the line numbers so that lines
        // differ; resize then cuts the text to exactly size bytes.
        text += "linia " + std::to_string(line * 7919 % 100003) + " zażółć gęślą jaźń\n";
    }
    text.resize(size);
    return text;
}

// Resident memory of this process in KiB, from the VmRSS line of /proc/self/status; stoll skips
// the spaces and stops at the unit. Gives 0 when the line is not found.
std::int64_t ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stoll(line.substr(6));
        }
    }
    return 0;
}

// Files served the way the request handler serves them: opened, stamped, typed by name.
class CompressedFileTest : public ::testing::Test {
protected:
    // Tests write their files and change server_ settings before calling this, since it installs
    // the handler and activates the server.
    void Start() {
        server_.ServerSoftware = "S";
        server_.Limits.MaxRequestsPerConnection = 1;
        server_.SetDefaultPort(0);
        server_.OnRequest = [this](Request& request, Response& response) {
            // Lets the request's conditional and Range headers act on the file response, as the
            // range case below relies on.
            response.ReadConditions(request.Headers);
            response.BodyType = request.RequestPath.ends_with(".txt") ? "text/plain" : "application/octet-stream";
            if (request.RequestPath == "/pipe.txt") {
                // a descriptor nothing can be read from at an offset: only a HEAD gets through
                int fds[2];
                ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
                ::close(fds[1]);
                // The read end of a pipe whose write end is closed, promised as 8 << 20 = 8 MiB
                // with a made-up stamp: any read finds end of data at once.
                response.UseFile(platform::UniqueFd(fds[0]), 8 << 20, Response::FileStamp{1, 1, 1});
                return;
            }
            platform::OpenedEntry file = platform::OpenEntry(folder_.Path() + request.RequestPath);
            ASSERT_TRUE(file.IsFile());
            response.UseFile(std::move(file.Fd), file.Size,
                             Response::FileStamp{file.ModifiedTime, file.ModifiedNs, file.Inode});
        };
        server_.SetActive(true);
        // The system picked the port, so it is known only after activation.
        port_ = server_.Bindings[0].Port;
    }
    std::string Get(const std::string& request) const {
        return testing::WithoutDate(LoopbackClient::Exchange(port_, request));
    }

    testing::TempFolder folder_;
    Server server_;
    int port_ = 0;
};

TEST_F(CompressedFileTest, FileIsCompressedAsItIsSentAndHeadMakesNothing) {
    const std::string text = SomeText(300 * 1024);
    folder_.Write("a.txt", text);
    Start();
    const std::string gzip = "Accept-Encoding: gzip\r\n";

    const std::string chunked = Get("GET /a.txt HTTP/1.1\r\nHost: h\r\nConnection: close\r\n" + gzip + "\r\n");
    EXPECT_EQ(HeaderOf(chunked, "Content-Encoding"), "gzip");
    EXPECT_EQ(HeaderOf(chunked, "Vary"), "Accept-Encoding");
    EXPECT_EQ(HeaderOf(chunked, "Transfer-Encoding"), "chunked");
    EXPECT_EQ(HeaderOf(chunked, "Content-Length"), "");
    EXPECT_EQ(testing::Gunzip(Unchunked(BodyOf(chunked))), text);
    // Under half the size shows the body was really compressed, not just framed as gzip.
    EXPECT_LT(BodyOf(chunked).size(), text.size() / 2);

    // A client that reads no chunks takes the body to the end of the connection.
    const std::string untilClose = Get("GET /a.txt HTTP/1.0\r\nConnection: keep-alive\r\n" + gzip + "\r\n");
    // HTTP/1.0 cannot read chunks, so keep-alive is refused and the gzipped body ends with the
    // connection, with no chunked framing.
    EXPECT_EQ(HeaderOf(untilClose, "Connection"), "close");
    EXPECT_EQ(HeaderOf(untilClose, "Transfer-Encoding"), "");
    EXPECT_EQ(testing::Gunzip(BodyOf(untilClose)), text);

    // The same head as the GET, without reading a byte of the file.
    EXPECT_EQ(Get("HEAD /a.txt HTTP/1.1\r\nHost: h\r\nConnection: close\r\n" + gzip + "\r\n"), HeadOf(chunked));
    // A pipe cannot be read at an offset, so this head comes from headers alone and has no body.
    const std::string head = Get("HEAD /pipe.txt HTTP/1.1\r\nHost: h\r\nConnection: close\r\n" + gzip + "\r\n");
    EXPECT_EQ(HeaderOf(head, "Content-Encoding"), "gzip");
    EXPECT_EQ(BodyOf(head), "");
    // The GET of it finds nothing to read: it ends without the last chunk.
    EXPECT_EQ(Unchunked(BodyOf(Get("GET /pipe.txt HTTP/1.1\r\nHost: h\r\n" + gzip + "\r\n"))), "<broken>");

    // Not asked, or a range: as it is.
    const std::string plain = Get("GET /a.txt HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    // Without Accept-Encoding the length is known and sent: 300 × 1024 = 307200.
    EXPECT_EQ(HeaderOf(plain, "Content-Length"), std::to_string(text.size()));
    EXPECT_EQ(BodyOf(plain), text);
    // bytes=0-4 is five bytes, sent uncompressed although gzip was asked.
    EXPECT_EQ(BodyOf(Get("GET /a.txt HTTP/1.1\r\nHost: h\r\nRange: bytes=0-4\r\n" + gzip + "\r\n")), text.substr(0, 5));
}

TEST_F(CompressedFileTest, OverTheBudgetTheFileGoesAsItIs) {
    const std::string text = SomeText(4096);
    folder_.Write("a.txt", text);
    // No memory allowed for compression, so even a gzip request gets the file raw; Vary is still
    // sent, since the choice still depends on Accept-Encoding.
    server_.Limits.CompressionMemoryBytes = 0;
    Start();
    for (const char* method : {"GET", "HEAD"}) {
        const std::string response =
            Get(std::string(method) + " /a.txt HTTP/1.1\r\nHost: h\r\nConnection: close\r\nAccept-Encoding: gzip\r\n\r\n");
        EXPECT_EQ(HeaderOf(response, "Content-Encoding"), "") << method;
        EXPECT_EQ(HeaderOf(response, "Vary"), "Accept-Encoding") << method;
        EXPECT_EQ(HeaderOf(response, "Content-Length"), "4096") << method;
    }
}

TEST_F(CompressedFileTest, ClientsThatReadNothingHoldNoCopyOfTheFile) {
    // 48 readers of an 8 MiB text file who take nothing: a copy of it each, or each its
    // compressed form, would take some 400 MiB; windows of compression a few dozen.
    folder_.Write("big.txt", SomeText(8 << 20));
    server_.MaxConnectionsPerAddress = 64;
    Start();
    const std::int64_t before = ResidentKiB();
    std::vector<std::unique_ptr<LoopbackClient>> readers;
    for (int i = 0; i < 48; ++i) {
        auto reader = std::make_unique<LoopbackClient>(port_);
        // A tiny receive buffer fills at once, so the server has to stop writing to this reader
        // and keep its response pending.
        const int small = 4096;
        ::setsockopt(reader->Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        reader->Send("GET /big.txt HTTP/1.1\r\nHost: h\r\nAccept-Encoding: gzip\r\n\r\n");
        readers.push_back(std::move(reader));
    }
    for (auto& reader : readers) {
        // Each reader got a status line, so each response has begun before memory is measured.
        ASSERT_TRUE(reader->ReceiveSome().starts_with("HTTP/1.1 200 OK\r\n"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::int64_t grown = ResidentKiB() - before;
    std::cout << "resident memory grew by " << grown / 1024 << " MiB with 48 stalled gzip readers\n";
    // 48 copies of 8 MiB would be 384 MiB; the limit sits well below that.
    EXPECT_LT(grown, 120 * 1024);
    // and a normal client is served meanwhile
    EXPECT_EQ(HeaderOf(Get("HEAD /big.txt HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"), "Content-Length"),
              std::to_string(8 << 20));
}

// Every kind of response here, including a handler's exception, a malformed Content-Length and a
// chunked POST, must carry a Date within 5 seconds of the test's clock.
TEST_F(CompressedFileTest, EveryResponseSaysWhenItWasMade) {
    server_.ServerSoftware = "S";
    server_.SetDefaultPort(0);
    server_.OnRequest = [](Request& request, Response& response) {
        if (request.RequestPath == "/301") {
            response.SetStatus(301);
            response.Headers.SetHeader("Location", "/x/");
        } else if (request.RequestPath == "/401") {
            response.Realm = "r";
        } else if (request.RequestPath == "/404") {
            response.SetStatus(404);
        } else if (request.RequestPath == "/500") {
            throw std::runtime_error("inside");
        }
    };
    server_.SetActive(true);
    port_ = server_.Bindings[0].Port;
    const char* requests[] = {
        "GET /200 HTTP/1.0\r\n\r\n",
        "GET /301 HTTP/1.0\r\n\r\n",
        "GET /401 HTTP/1.0\r\n\r\n",
        "GET /404 HTTP/1.0\r\n\r\n",
        "GET /500 HTTP/1.0\r\n\r\n",
        "GET /400 HTTP/1.0\r\nContent-Length: 0x5\r\n\r\n",
        "POST /411 HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
    };
    for (const char* request : requests) {
        const std::string response = LoopbackClient::Exchange(port_, request);
        const std::optional<std::int64_t> date = ParseHttpDate(HeaderOf(response, "Date"));
        ASSERT_TRUE(date.has_value()) << response;
        EXPECT_LE(std::abs(*date - std::time(nullptr)), 5) << response;
    }
}

// A body made piece by piece at any offset, as a folder's archive is made.
class Pattern : public BodySource {
public:
    // breaksAt defaults to all ones, so reads never fail unless a limit is given.
    explicit Pattern(std::uint64_t size, std::uint64_t breaksAt = ~std::uint64_t{0}) : size_(size), breaksAt_(breaksAt) {}
    // A letter picked by offset × 7 mod 26: offsets 0, 1, 2 give 'a', 'h', 'o', so any slice can
    // be recomputed without the source.
    static char At(std::uint64_t offset) { return static_cast<char>('a' + offset * 7 % 26); }
    std::uint64_t Size() const override { return size_; }
    // Throws once a read would reach past breaksAt_, otherwise fills up to count bytes and stops
    // at size_, returning the short count: reading 10 at 299995 of 300000 gives 5.
    std::size_t ReadAt(std::uint64_t offset, char* target, std::size_t count) override {
        if (offset + count > breaksAt_) {
            throw std::runtime_error("shrank");
        }
        std::size_t n = 0;
        for (; n < count && offset + n < size_; ++n) {
            target[n] = At(offset + n);
        }
        return n;
    }

private:
    std::uint64_t size_;
    std::uint64_t breaksAt_;
};

std::string PatternText(std::uint64_t from, std::uint64_t count) {
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) {
        text.push_back(Pattern::At(from + i));
    }
    return text;
}

TEST_F(CompressedFileTest, SourceIsAnsweredLikeAFile) {
    static constexpr std::uint64_t kSize = 300000;
    server_.ServerSoftware = "S";
    server_.Limits.MaxRequestsPerConnection = 1;
    server_.SetDefaultPort(0);
    server_.OnRequest = [](Request& request, Response& response) {
        response.ReadConditions(request.Headers);
        response.BodyType = "application/zip";
        // Only /broken fails, on the first read that reaches past 100000 bytes.
        response.UseSource(std::make_unique<Pattern>(kSize, request.RequestPath == "/broken" ? 100000 : ~0ull),
                           "\"z1\"");
    };
    server_.SetActive(true);
    port_ = server_.Bindings[0].Port;
    const std::string whole = PatternText(0, kSize);
    const std::string headWhole = "HTTP/1.1 200 OK\r\nETag: \"z1\"\r\nServer: S\r\nContent-Type: application/zip\r\n"
                                  "Content-Length: 300000\r\nConnection: close\r\n\r\n";
    struct Case {
        std::string Headers;
        std::string Response;
    };
    const Case cases[] = {
        {"", headWhole + whole},
        {"Accept-Encoding: gzip\r\n", headWhole + whole},
        {"Range: bytes=10-19\r\n",
         "HTTP/1.1 206 Partial Content\r\nETag: \"z1\"\r\nServer: S\r\nContent-Type: application/zip\r\n"
         "Content-Length: 10\r\nConnection: close\r\nContent-Range: bytes 10-19/300000\r\n\r\n" +
             PatternText(10, 10)},
        {"Range: bytes=299990-\r\nIf-Range: \"z1\"\r\n",
         "HTTP/1.1 206 Partial Content\r\nETag: \"z1\"\r\nServer: S\r\nContent-Type: application/zip\r\n"
         "Content-Length: 10\r\nConnection: close\r\nContent-Range: bytes 299990-299999/300000\r\n\r\n" +
             PatternText(299990, 10)},
        {"Range: bytes=10-19\r\nIf-Range: \"z0\"\r\n", headWhole + whole},
        {"Range: bytes=400000-\r\n",
         "HTTP/1.1 416 Requested Range Not Satisfiable\r\nETag: \"z1\"\r\nServer: S\r\nContent-Type: "
         "application/zip\r\nContent-Length: 0\r\nConnection: close\r\nContent-Range: bytes */300000\r\n\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get("GET /z HTTP/1.1\r\nHost: h\r\nConnection: close\r\n" + c.Headers + "\r\n"), c.Response)
            << c.Headers;
        // A HEAD must give exactly the GET's head and nothing after it.
        EXPECT_EQ(Get("HEAD /z HTTP/1.1\r\nHost: h\r\nConnection: close\r\n" + c.Headers + "\r\n"),
                  HeadOf(c.Response))
            << c.Headers;
    }
    // A body that cannot be made to its end ends the connection short of its length.
    const std::string broken = Get("GET /broken HTTP/1.1\r\nHost: h\r\n\r\n");
    // The length was already promised when the source failed, so the body stops short, yet the
    // bytes that came are the right prefix.
    EXPECT_EQ(HeaderOf(broken, "Content-Length"), "300000");
    EXPECT_LT(BodyOf(broken).size(), kSize);
    EXPECT_EQ(BodyOf(broken), whole.substr(0, BodyOf(broken).size()));
}

}  // namespace
}  // namespace tolvex::http
