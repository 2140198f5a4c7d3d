#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

#include "http/Server.h"
#include "platform/FileSystem.h"
#include "support/LoopbackClient.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;
using Clock = std::chrono::steady_clock;

// A client that reads nothing of a 50 MiB download (a receive buffer of 4 KiB) and one that
// reads 64 KiB every 5 s, side by side, for 75 s: the kernel keeps taking bytes into its
// send buffer for the first, but the client takes none, so its response ends after the
// server's 60 s; the second moves, so it is kept.
TEST(SendStall, ClientThatTakesNothingIsEndedAfterAMinuteOneThatReadsSlowlyIsKept) {
    testing::TempFolder folder;
    const std::string path = folder.Write("big.bin", std::string(50 << 20, 'b'));
    Server server;
    server.SetDefaultPort(0);
    server.OnRequest = [&path](Request&, Response& response) {
        platform::OpenedEntry file = platform::OpenEntry(path);
        response.BodyType = "application/octet-stream";
        response.UseFile(std::move(file.Fd), file.Size);
    };
    server.SetActive(true);
    const int port = server.Bindings[0].Port;

    LoopbackClient stalled(port);
    const int small = 4096;
    ::setsockopt(stalled.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    stalled.Send("GET /big.bin HTTP/1.1\r\nHost: h\r\n\r\n");
    LoopbackClient slow(port);
    slow.Send("GET /big.bin HTTP/1.1\r\nHost: h\r\n\r\n");
    const auto start = Clock::now();
    ASSERT_TRUE(testing::WaitUntil([&] { return server.PeerThreadCount() == 2; }));

    std::size_t slowTook = 0;
    bool slowEnded = false;
    auto stalledEnded = Clock::time_point{};
    auto nextRead = start;
    while (Clock::now() - start < std::chrono::seconds(75)) {
        if (Clock::now() >= nextRead) {
            char piece[65536];
            const ssize_t n = ::recv(slow.Fd(), piece, sizeof piece, MSG_DONTWAIT);
            slowEnded = slowEnded || n == 0;
            slowTook += n > 0 ? static_cast<std::size_t>(n) : 0;
            nextRead += std::chrono::seconds(5);
        }
        if (stalledEnded == Clock::time_point{} && server.PeerThreadCount() < 2) {
            stalledEnded = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(stalledEnded, Clock::time_point{}) << "the client that takes nothing still holds its connection";
    const auto after = std::chrono::duration_cast<std::chrono::seconds>(stalledEnded - start).count();
    EXPECT_GE(after, 60);
    EXPECT_LE(after, 75);
    EXPECT_FALSE(slowEnded);
    EXPECT_GT(slowTook, std::size_t{0});
    EXPECT_EQ(server.PeerThreadCount(), 1u);
    server.SetActive(false);
}

}  // namespace
}  // namespace tolvex::http
