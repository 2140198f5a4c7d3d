#pragma once

#include <string>
#include <vector>

namespace tolvex::platform {

// The machine's own addresses on its networks, in text form: the IPv4 ones first, then the
// global IPv6 ones; interfaces that are down, loopback, and link-local addresses (which need
// an interface name to be reached) left out. Empty when there are none.
std::vector<std::string> LocalNetworkAddresses();

// The address a visitor on the same network types for this port: "http://ADDRESS:PORT/"
// (or with the scheme given), an IPv6 address in brackets; 127.0.0.1 when the machine has no
// other address.
std::string VisitorUrl(const std::vector<std::string>& addresses, int port, const std::string& scheme = "http");

}  // namespace tolvex::platform
