/*
 * Checks TcpServer through LineServer, a subclass whose connection handler echoes one line and
 * disconnects. The tests cover the binding made from the default port and its persistence across
 * reactivations, and refusal of a busy or out-of-range port that keeps the port for a later try.
 * They also cover running out of file descriptors, and deactivation ending idle connections and
 * every server thread. Thread counts come from the "Threads:" line of /proc/self/status, read
 * through ThreadCount, and peer counts from PeerThreadCount, polled because threads end after the
 * calls that cause it.
 */
#include "http/TcpServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "http/Error.h"
#include "support/LoopbackClient.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;

// Echoes one line, then closes: enough to hold a connection open while a test looks.
class LineServer : public TcpServer {
protected:
    // Each accepted connection runs this with its ConnectionThread. Disconnect happens on both
    // paths, and an exception is rethrown after it. The expected echoes ("again\n" coming back as
    // "again\r\n") show that ReadLine accepts a bare LF and WriteLine ends with CRLF.
    ConnectionHandler MakeConnectionHandler() override {
        return [](ConnectionThread& thread) {
            Connection& c = *thread.PeerConnection;
            try {
                c.WriteLine(c.ReadLine());
            } catch (...) {
                c.Disconnect();
                throw;
            }
            c.Disconnect();
        };
    }
};

bool WaitForNoPeers(const TcpServer& server) {
    // Polls up to 500 times at 10 ms, about 5 s, and reports whether the count reached zero.
    for (int i = 0; i < 500 && server.PeerThreadCount() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return server.PeerThreadCount() == 0;
}

TEST(TcpServer, FirstBindingTakesDefaultPortAndKeepsItsPort) {
    LineServer server;
    // With DefaultPort 0, activation creates exactly one binding, with an empty IP and a port
    // chosen by the system.
    server.Bindings.DefaultPort = 0;
    server.SetActive(true);
    ASSERT_EQ(server.Bindings.Count(), 1u);
    int port = server.Bindings[0].Port;
    EXPECT_NE(port, 0);
    EXPECT_EQ(server.Bindings[0].IP, "");
    EXPECT_EQ(LoopbackClient::Exchange(port, "hello\r\n"), "hello\r\n");
    server.SetActive(false);
    // The binding already exists, so changing the default port does not touch it: reactivation
    // reuses the old port.
    server.SetDefaultPort(1);
    server.SetActive(true);
    EXPECT_EQ(server.Bindings[0].Port, port);
    EXPECT_EQ(LoopbackClient::Exchange(port, "again\n"), "again\r\n");
    // Activating an active server is a no-op.
    server.SetActive(true);  // no change
    EXPECT_TRUE(server.Active());
}

TEST(TcpServer, BusyPortIsRefusedAndALaterActivationUsesTheSamePort) {
    LineServer first;
    first.SetDefaultPort(0);
    first.SetActive(true);
    int port = first.Bindings[0].Port;

    LineServer second;
    // Asks for the port `first` holds. The failed activation must leave the binding's socket
    // closed but its port recorded, so the later SetActive(true) retries the same port once
    // `first` lets go.
    second.SetDefaultPort(port);
    try {
        second.SetActive(true);
        FAIL() << "activation on a busy port succeeded";
    } catch (const CouldNotBindSocket& e) {
        EXPECT_STREQ(e.what(), "Could not bind socket. Address and port are already in use.");
    }
    EXPECT_FALSE(second.Active());
    EXPECT_FALSE(second.Bindings[0].SocketOpen);
    EXPECT_EQ(second.Bindings[0].Port, port);

    first.SetActive(false);
    second.SetActive(true);
    EXPECT_TRUE(second.Active());
    EXPECT_EQ(LoopbackClient::Exchange(port, "x\n"), "x\r\n");
}

TEST(TcpServer, PortOutsideTheTcpRangeIsRefused) {
    // -1, 65536 and 70000 all fall outside 0–65535. Each is refused with kSocketInvalidArgument,
    // and the binding keeps the refused number.
    for (int port : {-1, 65536, 70000}) {
        LineServer server;
        server.SetDefaultPort(port);
        try {
            server.SetActive(true);
            FAIL() << "port " << port << " was taken as port " << server.Bindings[0].Port;
        } catch (const SocketError& e) {
            EXPECT_EQ(e.LastError, platform::kSocketInvalidArgument);
            EXPECT_STREQ(e.what(), "Socket Error # 10022\r\nInvalid argument.");
        }
        EXPECT_FALSE(server.Active());
        EXPECT_FALSE(server.Bindings[0].SocketOpen);
        EXPECT_EQ(server.Bindings[0].Port, port);
    }
}

// Threads of this process, read through a descriptor opened while there were some to spare.
int ThreadCount(int statusFd) {
    // pread at offset 0 rereads the same descriptor on every call without seeking. At most 4095
    // bytes are read so the terminator fits, and a failed read gives an empty text. The result is
    // -1 when no "Threads:" line is found; otherwise atoi parses past its 8 characters, skipping
    // the whitespace.
    char text[4096];
    ssize_t n = ::pread(statusFd, text, sizeof text - 1, 0);
    text[n < 0 ? 0 : n] = '\0';
    const char* line = std::strstr(text, "Threads:");
    return line == nullptr ? -1 : std::atoi(line + 8);
}

// With the soft RLIMIT_NOFILE at 256 and every spare descriptor taken, the server's accept for the
// queued client fails. During 300 ms the process may gain at most two threads, so the server must
// not start a thread after each failed accept. Once descriptors are back, the same client still
// gets its echo.
TEST(TcpServer, OutOfDescriptorsStartsNoThreadAfterThreadForTheQueuedClient) {
#if defined(__SANITIZE_ADDRESS__)
    // Their checks open descriptors of their own and report nonsense without one.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    LineServer server;
    server.SetDefaultPort(0);
    server.SetActive(true);
    // Once a client has been answered, every thread the start brings is there to count.
    ASSERT_EQ(LoopbackClient::Exchange(server.Bindings[0].Port, "first\n"), "first\r\n");
    // Connected before the limit drops, so the client's own socket already exists.
    LoopbackClient client(server.Bindings[0].Port);
    ASSERT_TRUE(client.Connected());
    // Opened before the descriptors run out, since ThreadCount must reuse this one.
    int statusFd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(statusFd, 0);

    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    // Opens /dev/null until open fails, using up every descriptor below the limit of 256.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        filler.push_back(fd);
    }
    int before = ThreadCount(statusFd);
    client.Send("queued\n");  // its accept now fails for want of a descriptor
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int during = ThreadCount(statusFd);

    // The limit and descriptors are restored before the checks, so a failed expectation cannot
    // leave the process without descriptors.
    for (int fd : filler) {
        ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ::close(statusFd);
    EXPECT_LE(during, before + 2);
    EXPECT_EQ(client.ReceiveAll(), "queued\r\n");
}

TEST(TcpServer, DeactivationEndsAnIdleConnectionAtOnce) {
    LineServer server;
    server.SetDefaultPort(0);
    server.SetActive(true);
    LoopbackClient idle(server.Bindings[0].Port);
    idle.Send("half a line");
    // Waits, up to about 5 s, for the server to start a peer thread for the half-line client.
    for (int i = 0; i < 500 && server.PeerThreadCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server.PeerThreadCount(), 1u);
    auto start = std::chrono::steady_clock::now();
    server.SetActive(false);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(4000));  // the limit is 5 s; an idle client must not use it up
    EXPECT_EQ(server.PeerThreadCount(), 0u);
    // The client sees its connection closed with no data, since its line never ended.
    EXPECT_TRUE(idle.ClosedSilently());
}

TEST(TcpServer, DeactivationEndsEveryThreadOfTheServer) {
    int statusFd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(statusFd, 0);
    // Counted before the server exists: after deactivation the count must fall back to exactly
    // this value, polled for up to 3 s.
    int before = ThreadCount(statusFd);
    LineServer server;
    server.SetDefaultPort(0);
    server.SetActive(true);
    {
        // Several clients at once, so that threads sleep on the socket and wait as spares.
        std::vector<std::thread> clients;
        // Eight clients at once, so the server creates several threads.
        for (int i = 0; i < 8; ++i) {
            clients.emplace_back([&server] { LoopbackClient::Exchange(server.Bindings[0].Port, "x\n"); });
        }
        for (std::thread& client : clients) {
            client.join();
        }
    }
    EXPECT_GT(ThreadCount(statusFd), before);
    server.SetActive(false);
    int after = ThreadCount(statusFd);
    for (int i = 0; i < 300 && after > before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        after = ThreadCount(statusFd);
    }
    ::close(statusFd);
    EXPECT_EQ(after, before);
}

TEST(TcpServer, ClientsThatLeaveEarlyEndTheirThreadsQuietly) {
    LineServer server;
    server.SetDefaultPort(0);
    server.SetActive(true);
    {
        // `silent` never sends and `halfway` sends part of a line. Both close when the block ends,
        // and their threads must end without stopping the server, which then still echoes "still".
        LoopbackClient silent(server.Bindings[0].Port);
        ASSERT_TRUE(silent.Connected());
        LoopbackClient halfway(server.Bindings[0].Port);
        halfway.Send("half a li");
    }
    EXPECT_TRUE(WaitForNoPeers(server));
    EXPECT_EQ(LoopbackClient::Exchange(server.Bindings[0].Port, "still\n"), "still\r\n");
}

TEST(TcpServer, DeactivatingAnInactiveServerChangesNothing) {
    LineServer server;
    server.SetActive(false);
    EXPECT_FALSE(server.Active());
    // Deactivating a server that was never activated adds no binding, unlike activation, which
    // creates one from the default port.
    EXPECT_EQ(server.Bindings.Count(), 0u);
}

}  // namespace
}  // namespace tolvex::http
