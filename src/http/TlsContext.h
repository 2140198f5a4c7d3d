#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

using SSL_CTX = struct ssl_ctx_st;

namespace tolvex::http {

// A server certificate chain with its key and the TLS settings of a port: TLS 1.2 and 1.3
// only, ECDHE with AES-GCM or ChaCha20-Poly1305 in the server's order of preference, the
// groups X25519, P-256 and P-384, ALPN "http/1.1", no compression and no renegotiation,
// resumption by tickets (keys made at random in memory, replaced every 12 hours) and by a
// session cache, kernel TLS where the system offers it. Shared by the connections that took
// it; immutable once made.
class TlsContext {
public:
    // chainPem: PEM certificates, leaf first; keyPem: PEM private key. Throws TlsSetupError
    // when either cannot be parsed or the key does not match the certificate.
    static std::shared_ptr<TlsContext> FromPem(std::string_view chainPem, std::string_view keyPem);
    // The same from files; TlsSetupError also when a file cannot be read.
    static std::shared_ptr<TlsContext> FromFiles(const std::string& chainPath, const std::string& keyPath);

    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* Native() const { return context_; }

    // The keys that seal session tickets: the current one seals, it and the one before open.
    // A new current key is made when the current one is older than RotationPeriod, so a
    // ticket opens for one to two periods.
    struct TicketKey {
        unsigned char Name[16];
        unsigned char CipherKey[32];
        unsigned char MacKey[32];
        std::chrono::steady_clock::time_point Made;
    };
    static constexpr std::chrono::hours RotationPeriod{12};
    // The current key, rotated first when due.
    TicketKey SealingKey();
    // The key of name (current or previous); false when neither has it. current: it is the
    // current one (else the ticket should be renewed).
    bool OpeningKey(const unsigned char* name, TicketKey& key, bool& current);

private:
    // What the messages call the chain and the key: their files, or nothing for texts.
    struct Sources {
        std::string ChainPath;
        std::string KeyPath;
    };
    static std::shared_ptr<TlsContext> Make(std::string_view chainPem, std::string_view keyPem, const Sources& from);
    TlsContext();
    // With ticketLock_ held.
    void RotateTicketKeysIfDue();

    SSL_CTX* context_ = nullptr;
    std::mutex ticketLock_;
    TicketKey currentTicketKey_{};
    TicketKey previousTicketKey_{};
    bool hasPreviousTicketKey_ = false;
};

}  // namespace tolvex::http
