#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tolvex::app {

// Whether the ACME domain's DNS address is the router's external address: a certificate order
// is answered on that address, so a domain pointing elsewhere fails however the ports stand.
// The lookup runs in the resolver's own background (getaddrinfo_a); nothing here waits on DNS.
class DomainAddressCheck {
public:
    DomainAddressCheck();
    DomainAddressCheck(const DomainAddressCheck&) = delete;
    DomainAddressCheck& operator=(const DomainAddressCheck&) = delete;
    ~DomainAddressCheck();

    // Looks the domain up, unless this pair was looked at already.
    void Start(const std::string& domain, const std::string& external);
    // Once the answer is in: the text that says the difference, once; nullopt while waiting,
    // when they agree, or when the domain has no IPv4 address yet (the order says that itself).
    std::optional<std::string> Take();

private:
    struct Lookup;
    void Abandon();

    std::unique_ptr<Lookup> lookup_;
    std::string domain_;
    std::string external_;
};

}  // namespace tolvex::app
