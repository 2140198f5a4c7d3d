#pragma once

#include <memory>
#include <string>
#include <vector>

#include "router/Gateway.h"
#include "router/PortMapper.h"

namespace tolvex::router {
class RouterService;
}  // namespace tolvex::router

namespace tolvex::app {

// The server's ports forwarded by the home router, as the core sees it: what to ask for,
// what to tell the user (once), and the internet address while it holds.
class HomeRouter {
public:
    // Where the router is looked for and how long its leases are; the real router by default.
    explicit HomeRouter(router::GatewayFinder finder = router::FindHomeRouter, int leaseSeconds = 0);
    HomeRouter(const HomeRouter&) = delete;
    HomeRouter& operator=(const HomeRouter&) = delete;
    ~HomeRouter();

    // The ports the server listens on now (httpsPort 0: none); acmePort: the HTTP port that
    // external port 80 goes to while a certificate order runs (0: none). Never waits.
    void Forward(int httpPort, int httpsPort, int acmePort);
    // Every forwarding removed (the server stopped, or the option went off). Never waits.
    void Withdraw();
    // Removes what is forwarded and ends the router's thread.
    void ShutDown();

    // What happened since the last call, in Polish, each said once.
    std::vector<std::string> TakeNews();

    // "Router: ..." for the menu's disabled line.
    const std::string& StateLine() const { return stateLine_; }
    // "http://EXTERNAL:PORT/" while the router forwards the HTTP port to a public address; "".
    std::string InternetAddress() const;
    // "https://EXTERNAL:PORT/" likewise for the HTTPS port; "".
    std::string SecureInternetAddress() const;
    // The router's external address, whatever it is ("" before it told).
    const std::string& ExternalAddress() const { return external_; }
    // Whether the router has answered (forwarded, refused, or is not there) since the ports
    // asked for last changed.
    bool Answered() const { return answered_; }

private:
    std::string Take(const router::MapperEvent& event);
    bool Forwarded(int port) const;

    router::GatewayFinder finder_;
    const int leaseSeconds_;
    std::unique_ptr<router::RouterService> service_;
    std::vector<router::WantedPort> wanted_;
    std::vector<int> forwarded_;
    std::string external_;
    std::string stateLine_;
    int httpPort_ = 0;
    int httpsPort_ = 0;
    bool answered_ = false;
};

}  // namespace tolvex::app
