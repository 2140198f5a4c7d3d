/*
 * Checks, without blocking, whether the IPv4 addresses of an ACME domain include the router's
 * external address. Start queues one getaddrinfo_a request kept in a heap Lookup, and Take polls
 * it and hands back a warning text at most once per lookup. Abandon cancels or gives up a pending
 * request before a new start and on destruction.
 */
#include "app/DomainAddressCheck.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <ctime>

#include "app/AppTexts.h"

namespace tolvex::app {

// The name, hints and request share one heap block because the resolver keeps pointers to Name's
// characters, to Hints and to Request until it finishes. List is the one-element array that
// getaddrinfo_a and gai_suspend take.
struct DomainAddressCheck::Lookup {
    std::string Name;
    addrinfo Hints{};
    gaicb Request{};
    gaicb* List[1] = {&Request};

    // The result list is freed only when the resolver delivered one.
    ~Lookup() {
        if (Request.ar_result != nullptr) {
            freeaddrinfo(Request.ar_result);
        }
    }
};

DomainAddressCheck::DomainAddressCheck() = default;

DomainAddressCheck::~DomainAddressCheck() { Abandon(); }

void DomainAddressCheck::Abandon() {
    if (!lookup_) {
        return;
    }
    // Any answer other than EAI_NOTCANCELED means the request was cancelled or had finished, so
    // the block can be freed at once.
    if (gai_cancel(&lookup_->Request) == EAI_NOTCANCELED) {
        // Under way in the resolver: a moment for it to end, then the block is left to it (a
        // few hundred bytes, once) rather than freed under its feet.
        const timespec moment{1, 0};
        gai_suspend(lookup_->List, 1, &moment);
        if (gai_error(&lookup_->Request) == EAI_INPROGRESS) {
            static_cast<void>(lookup_.release());
            return;
        }
    }
    lookup_.reset();
}

void DomainAddressCheck::Start(const std::string& domain, const std::string& external) {
    // An unchanged pair returns here even after Take has delivered its answer. Each pair is
    // therefore looked up once until a different pair is started.
    if (domain == domain_ && external == external_) {
        return;
    }
    // The pending request must be abandoned first, because it points into the block that the next
    // line replaces.
    Abandon();
    domain_ = domain;
    external_ = external;
    lookup_ = std::make_unique<Lookup>();
    lookup_->Name = domain;
    lookup_->Hints.ai_family = AF_INET;
    lookup_->Hints.ai_socktype = SOCK_STREAM;
    lookup_->Request.ar_name = lookup_->Name.c_str();
    lookup_->Request.ar_request = &lookup_->Hints;
    // If queuing fails, the block is dropped and Take returns nullopt. The new pair is already
    // recorded, so a repeat of it does nothing.
    if (getaddrinfo_a(GAI_NOWAIT, lookup_->List, 1, nullptr) != 0) {
        lookup_.reset();
    }
}

std::optional<std::string> DomainAddressCheck::Take() {
    if (!lookup_ || gai_error(&lookup_->Request) == EAI_INPROGRESS) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (gai_error(&lookup_->Request) == 0) {
        std::string first;
        bool agrees = false;
        for (const addrinfo* at = lookup_->Request.ar_result; at != nullptr; at = at->ai_next) {
            char address[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr, address, sizeof address);
            if (first.empty()) {
                first = address;
            }
            agrees = agrees || external_ == address;
        }
        if (!first.empty() && !agrees) {
            text = DomainElsewhereText(domain_, first, external_);
        }
    }
    // The block is released after every finished outcome, so the same answer is never given twice.
    lookup_.reset();
    return text;
}

}  // namespace tolvex::app
