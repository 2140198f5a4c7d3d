/*
 * Collects this host's addresses from getifaddrs and builds a visitor URL from the first one.
 * LocalNetworkAddresses gathers IPv4 and IPv6 texts in separate lists and joins them. Because
 * VisitorUrl takes the front entry, it prefers IPv4 whenever there is one.
 */
#include "platform/NetworkAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace tolvex::platform {

std::vector<std::string> LocalNetworkAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return {};
    }
    std::vector<std::string> v4;
    std::vector<std::string> v6;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        // INET6_ADDRSTRLEN is large enough for the text of either family.
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
                v4.emplace_back(text);
            }
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&address->sin6_addr)) {
                continue;
            }
            if (::inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) != nullptr) {
                v6.emplace_back(text);
            }
        }
    }
    ::freeifaddrs(list);
    // All IPv6 entries go after all IPv4 ones, and each group keeps the order of the interface
    // list.
    v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

std::string VisitorUrl(const std::vector<std::string>& addresses, int port, const std::string& scheme) {
    const std::string host = addresses.empty() ? std::string("127.0.0.1") : addresses.front();
    const bool v6 = host.find(':') != std::string::npos;
    return scheme + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace tolvex::platform
