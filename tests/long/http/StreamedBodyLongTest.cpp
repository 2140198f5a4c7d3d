/*
 * Sends a 2 GiB body to a streaming handler in 1 MiB pieces, while a second connection declares 1
 * GiB but sends only 1 MiB. The handler checks every byte against PatternAt and reports its count
 * and mismatches. A watcher thread waits on the stalled connection and expects it to close between
 * 60 and 75 s, without a response.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "http/Server.h"
#include "support/LoopbackClient.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;
using Clock = std::chrono::steady_clock;

// A position-derived byte lets the handler verify each offset. For example, offset 2 gives 262 %
// 251 = 11. The sender and the checker both cast through this one function, so char signedness
// cannot cause mismatches.
char PatternAt(std::uint64_t offset) { return static_cast<char>(offset * 131 % 251); }

// 2 GiB sent in pieces with pauses between them arrives whole at a handler that pulls it,
// while beside it a body that stops after its first MiB is ended once its client has been
// silent for the engine's minute, without a response.
TEST(StreamedBodyLong, SteadyTwoGibibytesArriveWholeAStalledBodyEndsAfterAMinute) {
    constexpr std::uint64_t kSize = std::uint64_t{2} << 30;
    Server server;
    server.SetDefaultPort(0);
    // Streaming every request makes the handler pull the body through Body->Read instead of
    // receiving it whole.
    server.StreamsBody = [](const Request&) { return true; };
    server.OnRequest = [](Request& request, Response& response) {
        std::string piece(1 << 20, '\0');
        std::uint64_t at = 0;
        std::uint64_t wrong = 0;
        // Read returning 0 ends the loop, so `at` is the total number of bytes received.
        while (std::size_t n = request.Body->Read(piece.data(), piece.size())) {
            for (std::size_t i = 0; i < n; ++i) {
                wrong += piece[i] != PatternAt(at + i) ? 1 : 0;
            }
            at += n;
        }
        response.BodyText = "got " + std::to_string(at) + " wrong " + std::to_string(wrong);
    };
    server.SetActive(true);
    const int port = server.Bindings[0].Port;

    LoopbackClient stalled(port);
    stalled.Send("POST /stalled HTTP/1.1\r\nHost: h\r\nContent-Length: 1073741824\r\n\r\n" +
                 std::string(1 << 20, 'x'));
    const auto stalledFrom = Clock::now();
    std::thread watcher([&] {
        char byte;
        // 90 s is beyond the 75 s bound, so a recv that only times out fails the upper check.
        const timeval wait{90, 0};
        ::setsockopt(stalled.Fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const ssize_t n = ::recv(stalled.Fd(), &byte, 1, 0);
        const auto after = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - stalledFrom).count();
        // Either 0 (closed) or -1 is accepted; any byte received means a response was sent.
        EXPECT_LE(n, 0) << "a response to a body that never came whole";
        EXPECT_GE(after, 60);
        EXPECT_LE(after, 75);
    });

    LoopbackClient steady(port);
    // Connection: close lets ReceiveAll read the answer to the end of the stream.
    steady.Send("POST /steady HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: " + std::to_string(kSize) +
                "\r\n\r\n");
    std::string piece(1 << 20, '\0');
    for (std::uint64_t at = 0; at < kSize; at += piece.size()) {
        for (std::size_t i = 0; i < piece.size(); ++i) {
            piece[i] = PatternAt(at + i);
        }
        // MSG_NOSIGNAL turns a server close into a failed send rather than SIGPIPE.
        ASSERT_EQ(::send(steady.Fd(), piece.data(), piece.size(), MSG_NOSIGNAL), static_cast<ssize_t>(piece.size()));
        // 2048 pieces with a 2 ms pause each give the steady body pauses between pieces while
        // keeping it far from a minute's silence.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string answer = steady.ReceiveAll(60000);
    EXPECT_TRUE(answer.ends_with("got " + std::to_string(kSize) + " wrong 0")) << answer.substr(0, 200);
    watcher.join();
    server.SetActive(false);
}

}  // namespace
}  // namespace tolvex::http
