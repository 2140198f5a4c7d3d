#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Socket.h"

namespace tolvex::http {

class TlsCertificateSlot;

// One socket with its addresses: a listening binding of the server or the socket of a
// connection.
class Binding {
public:
    Binding() = default;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding() { CloseSocket(); }

    int SocketId = platform::InvalidSocketId;
    bool SocketOpen = false;
    std::string IP;        // dotted IPv4 or IPv6 text; empty: every local address, IPv6 and IPv4
    std::string ClientIP;  // the other end
    std::string ClientGroup;  // what the caps per client count it as (AddressGroup)
    int Port = 0;
    int ClientPort = 0;

    // Of a listening binding. Tls: the certificate of an HTTPS port (none: plain HTTP).
    // Required: a binding that cannot be made fails the activation; one that is not required
    // is left out instead, its error in Failure (empty once it listens), and the others serve.
    std::shared_ptr<TlsCertificateSlot> Tls;
    bool Required = true;
    std::string Failure;

    // Creates the socket (closing one still held, IP and Port kept): for every local address
    // one IPv6 socket that takes IPv4 clients too, or an IPv4 one where the system has no
    // IPv6. Throws InvalidSocketError.
    void AllocateSocket();
    void SetReuseAddress();  // throws SocketError
    // Binds to IP:Port and reads the bound address back. Throws CouldNotBindSocket when the
    // address is in use, SocketError otherwise.
    void Bind();
    void Listen(int backlog);  // throws SocketError
    // Takes over an accepted socket; IP and Port are left to the caller (the listening
    // binding's), which saves a call per connection.
    void Adopt(int socketId, std::string clientIp, int clientPort);
    // Closes (the FIN follows the queued bytes); resetLocal clears IP and Port too.
    void CloseSocket(bool resetLocal = false);

private:
    bool dualStack_ = false;
};

// The server's listening bindings; DefaultPort is the port a binding made at activation takes.
class BindingList {
public:
    explicit BindingList(int defaultPort = 0) : DefaultPort(defaultPort) {}
    int DefaultPort;
    Binding& Add();  // a binding on every local address, Port = DefaultPort
    // Between activations only.
    void Remove(std::size_t index);
    std::size_t Count() const { return items_.size(); }
    Binding& operator[](std::size_t i) { return *items_[i]; }
    const Binding& operator[](std::size_t i) const { return *items_[i]; }

private:
    std::vector<std::unique_ptr<Binding>> items_;
};

}  // namespace tolvex::http
