// One port for IPv6 and IPv4 clients, over the loopback addresses of both.
#include "http/Server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <string>

#include "http/Error.h"
#include "platform/UniqueFd.h"
#include "support/LoopbackClient.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;

// One request to [::1]:port; reachable tells whether the connection was made.
std::string ExchangeOverIPv6(int port, std::string_view request, bool& reachable) {
    platform::UniqueFd socket(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    address.sin6_addr = in6addr_loopback;
    reachable = socket.IsValid() && ::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    std::string all;
    if (!reachable) {
        return all;
    }
    ::send(socket.Get(), request.data(), request.size(), MSG_NOSIGNAL);
    char chunk[4096];
    for (;;) {
        pollfd entry{socket.Get(), POLLIN, 0};
        if (::poll(&entry, 1, 5000) <= 0) {
            return all;
        }
        ssize_t n = ::recv(socket.Get(), chunk, sizeof chunk, 0);
        if (n <= 0) {
            return all;
        }
        all.append(chunk, static_cast<std::size_t>(n));
    }
}

bool IPv6LoopbackAvailable() {
    platform::UniqueFd socket(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    return socket.IsValid() && ::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

std::string BodyOf(const std::string& response) {
    std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? "<no response>" : response.substr(end + 4);
}

TEST(DualStack, BothFamiliesOnOnePortEachClientInItsOwnForm) {
    if (!IPv6LoopbackAvailable()) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    Server server;
    server.SetDefaultPort(0);
    server.OnRequest = [](Request& request, Response& response) { response.BodyText = request.PeerAddress; };
    server.SetActive(true);
    const int port = server.Bindings[0].Port;
    EXPECT_EQ(server.Bindings[0].IP, "");

    EXPECT_EQ(BodyOf(testing::WithoutDate(LoopbackClient::Exchange(port, "GET / HTTP/1.0\r\n\r\n"))), "127.0.0.1");
    bool reachable = false;
    EXPECT_EQ(BodyOf(ExchangeOverIPv6(port, "GET / HTTP/1.0\r\n\r\n", reachable)), "::1");
    EXPECT_TRUE(reachable);
}

TEST(DualStack, PortHeldByAnIPv4ListenerIsInUse) {
    platform::UniqueFd other(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(other.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(other.Get(), 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(other.Get(), reinterpret_cast<sockaddr*>(&address), &length);

    Server server;
    server.SetDefaultPort(ntohs(address.sin_port));
    try {
        server.SetActive(true);
        FAIL() << "the port was taken twice";
    } catch (const CouldNotBindSocket& e) {
        EXPECT_STREQ(e.what(), "Could not bind socket. Address and port are already in use.");
    }
    EXPECT_FALSE(server.Active());
}

TEST(DualStack, BindingToOneIPv4AddressStaysIPv4) {
    Server server;
    server.SetDefaultPort(0);
    server.Bindings.Add().IP = "127.0.0.1";
    server.OnRequest = [](Request& request, Response& response) { response.BodyText = request.PeerAddress; };
    server.SetActive(true);
    EXPECT_EQ(server.Bindings[0].IP, "127.0.0.1");
    EXPECT_EQ(BodyOf(testing::WithoutDate(LoopbackClient::Exchange(server.Bindings[0].Port, "GET / HTTP/1.0\r\n\r\n"))), "127.0.0.1");
}

}  // namespace
}  // namespace tolvex::http
