/*
 * Classifies dotted IPv4 text. It parses with inet_pton, converts to host order, and returns the
 * kind of the first table prefix containing the address, else Public.
 */
#include "router/AddressKind.h"

#include <arpa/inet.h>

#include <cstdint>
#include <string>

namespace tolvex::router {
namespace {

struct Range {
    std::uint32_t Base;
    int Bits;
    AddressKind Kind;
};

// Packs octets in host order, e.g. Ip(172, 16, 0, 0) = 0xAC100000.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// The IANA special-purpose registry, as far as it keeps an address off the internet.
constexpr Range kRanges[] = {
    {Ip(0, 0, 0, 0), 8, AddressKind::Reserved},        {Ip(10, 0, 0, 0), 8, AddressKind::Private},
    {Ip(100, 64, 0, 0), 10, AddressKind::Shared},      {Ip(127, 0, 0, 0), 8, AddressKind::Reserved},
    {Ip(169, 254, 0, 0), 16, AddressKind::Reserved},   {Ip(172, 16, 0, 0), 12, AddressKind::Private},
    {Ip(192, 0, 0, 0), 24, AddressKind::Reserved},     {Ip(192, 0, 2, 0), 24, AddressKind::Reserved},
    {Ip(192, 88, 99, 0), 24, AddressKind::Reserved},   {Ip(192, 168, 0, 0), 16, AddressKind::Private},
    {Ip(198, 18, 0, 0), 15, AddressKind::Reserved},    {Ip(198, 51, 100, 0), 24, AddressKind::Reserved},
    {Ip(203, 0, 113, 0), 24, AddressKind::Reserved},   {Ip(224, 0, 0, 0), 4, AddressKind::Reserved},
    {Ip(240, 0, 0, 0), 4, AddressKind::Reserved},
};

}  // namespace

AddressKind ClassifyIPv4(std::string_view text) {
    in_addr parsed{};
    // inet_pton takes only the plain dotted form: no octal, hex or short forms.
    if (text.empty() || text.size() > 15 || inet_pton(AF_INET, std::string(text).c_str(), &parsed) != 1) {
        return AddressKind::Invalid;
    }
    const std::uint32_t address = ntohl(parsed.s_addr);
    for (const Range& range : kRanges) {
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.Bits);
        if ((address & mask) == range.Base) {
            return range.Kind;
        }
    }
    return AddressKind::Public;
}

}  // namespace tolvex::router
