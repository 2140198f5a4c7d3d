// The request reader fed with arbitrary bytes through a real connection over a socket pair:
// request line, header block, body (within a budget), target, parameters, cookies and
// credentials, and the lingering close after the answer.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "http/BodyBudget.h"
#include "http/HandleConnection.h"
#include "http/RequestReader.h"
#include "http/Connection.h"

namespace {

using namespace tolvex;

void Handler(http::Request& request, http::Response& response) {
    std::string range = request.Headers.HeaderValue("Range");
    if (std::optional<http::ByteRange> span = http::ParseByteRange(range, 1000)) {
        if (span->Satisfiable && (span->First < 0 || span->Last >= 1000 || span->First > span->Last)) {
            std::abort();
        }
    }
    if (request.RequestPath.empty() || (request.RequestPath[0] != '/' && request.RequestPath != "*")) {
        std::abort();
    }
    if (request.RequestPath == "/throw") {
        throw std::runtime_error("handler failed");
    }
    response.Realm = request.LoginName;
    response.BodyText = request.ParamText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 100000) {
        return 0;  // must fit the socket pair's buffer
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return 0;
    }
    int bufferSize = 1 << 20;
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fds[1], SHUT_WR);

    http::Connection connection;
    connection.Socket.Adopt(fds[0], "127.0.0.1", 40000);
    http::ServerSettings settings;
    settings.OnRequest = Handler;
    settings.ServerSoftware = "fuzz";
    settings.IdleTimeoutMs = 1000;
    settings.MaxHeaderBytes = 8192;
    settings.MaxBodyBytes = 16384;
    settings.HeadTimeoutMs = 1000;
    // Room for one small body: a larger one gets 503 at once.
    settings.Bodies = std::make_shared<http::BodyBudget>(16384);
    settings.BodyWaitMs = 0;
    try {
        http::HandleConnection(settings, connection);
    } catch (const std::exception&) {
        // Every failure ends the connection quietly; only crashes matter here.
    }
    if (connection.Socket.SocketOpen) {
        std::abort();  // the connection must be closed on every path
    }
    ::close(fds[1]);
    return 0;
}
