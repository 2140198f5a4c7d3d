#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <poll.h>

#include <csignal>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/LoopbackClient.h"

namespace tolvex::testing {

// A self-signed certificate and its key, both PEM, made by OpenSSL for one test.
struct TestCertificate {
    std::string ChainPem;
    std::string KeyPem;

    // An ECDSA P-256 certificate for commonName, valid for a day.
    static TestCertificate Make(const std::string& commonName, const char* curve = "P-256") {
        EVP_PKEY* key = EVP_EC_gen(curve);
        X509* certificate = X509_new();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        TestCertificate made;
        made.ChainPem = ToPem([&](BIO* bio) { PEM_write_bio_X509(bio, certificate); });
        made.KeyPem =
            ToPem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
        X509_free(certificate);
        EVP_PKEY_free(key);
        return made;
    }

private:
    template <typename Write>
    static std::string ToPem(Write write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        long length = BIO_get_mem_data(bio, &data);
        std::string text(data, static_cast<std::size_t>(length));
        BIO_free(bio);
        return text;
    }
};

// A TLS client on 127.0.0.1 over a LoopbackClient's socket: it trusts whatever certificate
// the server shows (the tests look at it themselves) and can offer ALPN protocols, cap the
// TLS version and resume an earlier session.
class TlsClient {
public:
    struct Options {
        std::vector<std::string> Alpn;  // offered in this order; none: no ALPN
        int MaxVersion = 0;             // e.g. TLS1_1_VERSION; 0: the library's newest
        SSL_SESSION* Resume = nullptr;  // a session of an earlier connection
        bool WithoutTickets = false;    // resumed from the server's cache of session IDs only
    };

    explicit TlsClient(int port) : TlsClient(port, Options{}) {}
    TlsClient(int port, const Options& options) : tcp_(port) {
        // The library writes with write(): a server that has closed must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        context_ = SSL_CTX_new(TLS_client_method());
        if (options.MaxVersion != 0) {
            // Old versions are refused by the library's defaults before they reach a server.
            SSL_CTX_set_security_level(context_, 0);
            SSL_CTX_set_min_proto_version(context_, options.MaxVersion);
            SSL_CTX_set_max_proto_version(context_, options.MaxVersion);
            SSL_CTX_set_cipher_list(context_, "ALL:@SECLEVEL=0");
        }
        ssl_ = SSL_new(context_);
        if (!options.Alpn.empty()) {
            std::string wire;
            for (const std::string& protocol : options.Alpn) {
                wire.push_back(static_cast<char>(protocol.size()));
                wire += protocol;
            }
            SSL_set_alpn_protos(ssl_, reinterpret_cast<const unsigned char*>(wire.data()),
                                static_cast<unsigned>(wire.size()));
        }
        if (options.Resume != nullptr) {
            SSL_set_session(ssl_, options.Resume);
        }
        if (options.WithoutTickets) {
            SSL_set_options(ssl_, SSL_OP_NO_TICKET);
        }
        SSL_set_fd(ssl_, tcp_.Fd());
        tcp_.SetReceiveTimeout(10000);
        handshaken_ = tcp_.Connected() && SSL_connect(ssl_) == 1;
    }
    ~TlsClient() {
        // Ended without a word on the wire: a session freed unended could not be resumed.
        SSL_set_shutdown(ssl_, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
        SSL_free(ssl_);
        SSL_CTX_free(context_);
    }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    bool Handshaken() const { return handshaken_; }
    std::string Version() const { return SSL_get_version(ssl_); }
    std::string Alpn() const {
        const unsigned char* protocol = nullptr;
        unsigned length = 0;
        SSL_get0_alpn_selected(ssl_, &protocol, &length);
        return std::string(reinterpret_cast<const char*>(protocol), length);
    }
    bool Resumed() const { return SSL_session_reused(ssl_) == 1; }
    // The session to resume later, owned by the caller (SSL_SESSION_free). In TLS 1.3 the
    // tickets come after the handshake: call it once a response has been read.
    SSL_SESSION* Session() const { return SSL_get1_session(ssl_); }
    std::string PeerCommonName() const {
        X509* certificate = SSL_get1_peer_certificate(ssl_);
        if (certificate == nullptr) {
            return {};
        }
        char name[256] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof name);
        X509_free(certificate);
        return name;
    }

    void Send(std::string_view bytes) { SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())); }
    // Everything until the server ends the TLS stream or the connection (10 s at most for
    // each piece); CleanEnd then says whether it ended with close_notify.
    std::string ReceiveAll() {
        std::string all;
        for (;;) {
            std::string piece = ReceiveSome();
            if (piece.empty()) {
                return all;
            }
            all += piece;
        }
    }
    // What one read brings; empty at the end.
    std::string ReceiveSome() {
        char chunk[65536];
        int n = SSL_read(ssl_, chunk, sizeof chunk);
        if (n <= 0) {
            cleanEnd_ = SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN;
            return {};
        }
        return std::string(chunk, static_cast<std::size_t>(n));
    }
    // Reads until the text holds want bytes or the stream ends.
    std::string ReceiveBytes(std::size_t want) {
        std::string all;
        while (all.size() < want) {
            std::string piece = ReceiveSome();
            if (piece.empty()) {
                break;
            }
            all += piece;
        }
        return all;
    }
    bool CleanEnd() const { return cleanEnd_; }

private:
    LoopbackClient tcp_;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    bool handshaken_ = false;
    bool cleanEnd_ = false;
};

}  // namespace tolvex::testing
