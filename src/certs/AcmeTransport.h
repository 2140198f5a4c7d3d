#pragma once

#include <atomic>
#include <string>

typedef void CURL;

namespace tolvex::certs {

// What an ACME server answered: the status, the headers ACME reads, the body.
struct AcmeReply {
    long Status = 0;
    std::string Location;
    std::string ReplayNonce;  // only when it is base64url, as RFC 8555 section 6.5.1 says
    std::string RetryAfter;
    std::string Link;  // every Link header, joined by ", "
    std::string ContentType;
    std::string Body;
};

// HTTP for the ACME client, through libcurl: http and https only (https when an address names
// no scheme), no redirects followed, 10 s to connect and 30 s for a whole exchange, at most
// 1 MiB of body. The server's certificate is checked against the system's CAs, or against
// SSL_CERT_FILE / SSL_CERT_DIR when those are set (as OpenSSL itself would). One connection is
// kept between exchanges. Every failure to get an answer throws AcmeError "ACME: nie można
// połączyć się z URL: WHY."; a set cancelled flag ends a transfer under way with
// AcmeCancelled. Not thread-safe: one per obtaining.
class AcmeTransport {
public:
    explicit AcmeTransport(const std::atomic<bool>& cancelled);
    ~AcmeTransport();
    AcmeTransport(const AcmeTransport&) = delete;
    AcmeTransport& operator=(const AcmeTransport&) = delete;

    AcmeReply Get(const std::string& url);
    AcmeReply Head(const std::string& url);
    // A POST with a JWS body (Content-Type application/jose+json); accept: the Accept header,
    // empty for none.
    AcmeReply Post(const std::string& url, const std::string& jws, const std::string& accept = "");

    static constexpr std::size_t kMaxBody = 1 << 20;

private:
    enum class Method { Get, Head, Post };
    AcmeReply Perform(Method method, const std::string& url, const std::string& body, const std::string& accept);

    const std::atomic<bool>& cancelled_;
    CURL* curl_;
};

// The "ACME: przerwano uzyskiwanie certyfikatu." of a cancelled obtaining.
[[noreturn]] void ThrowAcmeCancelled();

}  // namespace tolvex::certs
