/*
 * Turns the server's ports into forwarding requests for a router service, and the service's events
 * into messages for the user and a state line for the menu. Forward builds the wanted list and
 * passes it on only when it has changed, creating the service on first use. TakeNews drains the
 * service's events through Take. Take keeps the forwarded ports, the external address and the
 * answered flag current, and the two address getters read them. ShutDown, which the destructor
 * also runs, ends the service and forgets both the wanted and the forwarded ports.
 */
#include "app/HomeRouter.h"

#include <algorithm>
#include <utility>

#include "app/AppTexts.h"
#include "router/RouterService.h"

namespace tolvex::app {
namespace {

// Pairs the external port with the local port and names the mapping with the prefix, the label and
// the external port, e.g. "ACME", 80, 5002 gives prefix + "ACME 80".
router::WantedPort Wanted(const char* what, int externalPort, int port) {
    return {externalPort, port, std::string(router::kDescriptionPrefix) + what + " " + std::to_string(externalPort)};
}

}  // namespace

// A lease of 0 or less falls back to RouterLeaseSeconds().
HomeRouter::HomeRouter(router::GatewayFinder finder, int leaseSeconds)
    : finder_(std::move(finder)),
      leaseSeconds_(leaseSeconds > 0 ? leaseSeconds : router::RouterLeaseSeconds()),
      stateLine_(RouterOffLine()) {}

HomeRouter::~HomeRouter() { ShutDown(); }

void HomeRouter::Forward(int httpPort, int httpsPort, int acmePort) {
    std::vector<router::WantedPort> wanted{Wanted("HTTP", httpPort, httpPort)};
    if (httpsPort != 0) {
        wanted.push_back(Wanted("HTTPS", httpsPort, httpsPort));
    }
    // External port 80 goes to the ACME port only when neither server port is already 80.
    // Otherwise the HTTP or HTTPS mapping holds it. Example: 8080, 8443, 5002 gives three entries;
    // 80, 8443, 5002 gives two.
    if (acmePort != 0 && httpPort != 80 && httpsPort != 80) {
        wanted.push_back(Wanted("ACME", 80, acmePort));
    }
    // An unchanged list neither asks the router again nor clears answered_.
    if (wanted == wanted_) {
        return;
    }
    httpPort_ = httpPort;
    httpsPort_ = httpsPort;
    if (!service_) {
        service_ = std::make_unique<router::RouterService>(finder_, leaseSeconds_);
    }
    // The "asking" line shows only when nothing was wanted before; changed ports keep the current
    // line.
    if (wanted_.empty()) {
        stateLine_ = RouterAskingLine();
    }
    wanted_ = wanted;
    answered_ = false;
    service_->Want(std::move(wanted));
}

void HomeRouter::Withdraw() {
    // Without a service or a wish there is nothing to remove. The service is kept, so a later
    // Forward reuses it.
    if (!service_ || wanted_.empty()) {
        return;
    }
    wanted_.clear();
    forwarded_.clear();
    // An empty list makes the service remove its mappings, and Removed events follow.
    service_->Want({});
    stateLine_ = RouterOffLine();
}

void HomeRouter::ShutDown() {
    if (service_) {
        service_->ShutDown();
        service_.reset();
    }
    wanted_.clear();
    forwarded_.clear();
}

std::vector<std::string> HomeRouter::TakeNews() {
    std::vector<std::string> news;
    if (!service_) {
        return news;
    }
    for (const router::MapperEvent& event : service_->TakeEvents()) {
        std::string text = Take(event);
        if (!text.empty()) {
            news.push_back(std::move(text));
        }
    }
    return news;
}

std::string HomeRouter::Take(const router::MapperEvent& event) {
    using Kind = router::MapperEvent::Kind;
    // Every event except Removed counts as an answer, and the flag stays set until the next
    // changed Forward.
    answered_ = answered_ || event.What != Kind::Removed;
    switch (event.What) {
        case Kind::NoRouter:
            forwarded_.clear();
            stateLine_ = RouterSilentLine();
            return NoRouterText(httpPort_);
        case Kind::BehindSecondNat:
            external_ = event.Address;
            forwarded_.clear();
            stateLine_ = RouterBehindNatLine();
            return BehindSecondNatText(event.Address);
        case Kind::Refused:
            forwarded_.erase(std::remove(forwarded_.begin(), forwarded_.end(), event.Port), forwarded_.end());
            stateLine_ = RouterRefusedLine(event.Port);
            return RouterRefusedText(event.Port, event.Refusal, event.Reason);
        case Kind::Mapped: {
            if (wanted_.empty()) {
                return {};  // withdrawn meanwhile; the removal follows
            }
            external_ = event.Address;
            // A port may be listed more than once here; the erase-remove calls drop every copy.
            forwarded_.insert(forwarded_.end(), event.Ports.begin(), event.Ports.end());
            // No news and no "forwarded" line until the HTTP port itself is mapped.
            if (!Forwarded(httpPort_)) {
                return {};
            }
            stateLine_ = RouterForwardedLine(event.Protocol);
            // The ACME port alone is no news: the order says how it went.
            const bool ours = std::any_of(event.Ports.begin(), event.Ports.end(),
                                          [this](int port) { return port == httpPort_ || port == httpsPort_; });
            return ours ? RouterForwardedText(event.Protocol, InternetAddress(), SecureInternetAddress()) : "";
        }
        case Kind::Removed:
            for (int port : event.Ports) {
                forwarded_.erase(std::remove(forwarded_.begin(), forwarded_.end(), port), forwarded_.end());
            }
            return {};
        case Kind::Failed: {
            // A router that stays silent through several renewals is said to be so once.
            const bool already = stateLine_ == RouterSilentLine();
            stateLine_ = RouterSilentLine();
            return already ? std::string() : RouterFailedText(event.Reason);
        }
    }
    // Reached only for a Kind value the switch does not name.
    return {};
}

bool HomeRouter::Forwarded(int port) const {
    // Port 0 never counts as forwarded, so an HTTPS port of 0 gives an empty secure address.
    return port != 0 && std::find(forwarded_.begin(), forwarded_.end(), port) != forwarded_.end();
}

std::string HomeRouter::InternetAddress() const {
    return Forwarded(httpPort_) ? "http://" + external_ + ":" + std::to_string(httpPort_) + "/" : std::string();
}

std::string HomeRouter::SecureInternetAddress() const {
    return Forwarded(httpsPort_) ? "https://" + external_ + ":" + std::to_string(httpsPort_) + "/" : std::string();
}

}  // namespace tolvex::app
