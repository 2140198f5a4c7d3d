/*
 * Tests whether a local X server accepts connections. It parses the display number from the name
 * and connects to its unix socket, first under the abstract name and then under the path in
 * /tmp/.X11-unix.
 */
#include "platform/DisplayProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/UniqueFd.h"

namespace tolvex::platform {
namespace {

// Connects to a unix socket path; abstract names start with '\0'.
bool Connects(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.IsValid()) {
        return false;
    }
    // The length covers only the path bytes used, with no terminator; for an abstract name the
    // leading '\0' is part of that length, so the name matches exactly.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    return ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

}  // namespace

bool LocalX11DisplayAnswers(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view host = display.substr(0, colon);
    // Any host other than empty or "unix" names a remote display, which is not probed.
    if (!host.empty() && host != "unix") {
        return true;
    }
    std::string_view number = display.substr(colon + 1);
    // The screen part after a dot is dropped, so "unix:1.0" gives display 1 and the socket X1.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const std::string socketPath = "/tmp/.X11-unix/X" + std::string(number);
    return Connects(std::string(1, '\0') + socketPath) || Connects(socketPath);
}

}  // namespace tolvex::platform
