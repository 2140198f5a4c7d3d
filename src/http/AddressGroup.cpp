/*
 * Maps a client address text to its counting group: text without ':' or too long for IPv6 comes
 * back unchanged, and a parseable IPv6 address is cut to its first 64 bits, so "2001:db8::1:2:3:4"
 * becomes "2001:db8::/64".
 */
#include "http/AddressGroup.h"

#include <arpa/inet.h>

#include <cstring>

namespace tolvex::http {

std::string AddressGroup(std::string_view clientIp) {
    // The length check keeps the copy, together with its NUL, inside the INET6_ADDRSTRLEN buffer
    // below.
    if (clientIp.find(':') == std::string_view::npos || clientIp.size() >= INET6_ADDRSTRLEN) {
        return std::string(clientIp);
    }
    char text[INET6_ADDRSTRLEN];
    std::memcpy(text, clientIp.data(), clientIp.size());
    text[clientIp.size()] = '\0';
    unsigned char bytes[16];
    if (::inet_pton(AF_INET6, text, bytes) != 1) {
        return std::string(clientIp);
    }
    std::memset(bytes + 8, 0, 8);
    char prefix[INET6_ADDRSTRLEN];
    ::inet_ntop(AF_INET6, bytes, prefix, sizeof prefix);
    return std::string(prefix) + "/64";
}

}  // namespace tolvex::http
