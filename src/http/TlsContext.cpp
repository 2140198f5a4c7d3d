#include "http/TlsContext.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>

#include "http/Error.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

namespace tolvex::http {

namespace {

// Before anything else of OpenSSL runs: no clean-up of its own at exit. Connection threads
// may still be ending when the program returns from main (a stop waits for them only so
// long), and that clean-up would free their per-thread state under them, which each thread
// frees again as it ends.
[[maybe_unused]] const bool kOpenSslWithoutCleanupAtExit = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// TLS 1.2 suites of the "intermediate" choice of current server guides, strongest first for
// the server's own order: forward secrecy (ECDHE) and an AEAD cipher only. TLS 1.3 keeps
// OpenSSL's own suites, which are all of that kind.
constexpr const char* Tls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* KeyExchangeGroups = "X25519:P-256:P-384";
// A session (ticket or cache entry) resumes for this long after its full handshake.
constexpr long SessionLifetimeSeconds = 12 * 3600;
// ALPN wire form of the one protocol served.
constexpr unsigned char Http11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
constexpr unsigned char SessionIdContext[] = "tolvex-https";

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// Quoted the Polish way.
std::string Quoted(const std::string& text) { return "\u201E" + text + "\u201D"; }

BioPtr MemoryBio(std::string_view text) { return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))); }

// A key protected by a pass phrase is refused rather than asked for on a terminal.
int NoPassPhrase(char*, int, int, void*) { return -1; }

// A client that offers HTTP/1.1 gets it; one that offers only others (h2 alone) goes on
// without ALPN and finds HTTP/1.1 anyway, as a client offering nothing does.
int SelectAlpn(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
               unsigned int inLength, void*) {
    unsigned char* selected = nullptr;
    if (SSL_select_next_proto(&selected, outLength, Http11, sizeof Http11, in, inLength) == OPENSSL_NPN_NEGOTIATED) {
        *out = selected;
        return SSL_TLSEXT_ERR_OK;
    }
    return SSL_TLSEXT_ERR_NOACK;
}

bool UseTicketKey(const TlsContext::TicketKey& key, unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac,
                  bool seal) {
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, const_cast<unsigned char*>(key.MacKey),
                                          sizeof key.MacKey),
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_MAC_CTX_set_params(mac, params) != 1) {
        return false;
    }
    return seal ? EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.CipherKey, iv) == 1
                : EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.CipherKey, iv) == 1;
}

// OpenSSL seals and opens the tickets; this only hands it the keys of the moment.
int TicketKeyCallback(SSL* ssl, unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac,
                      int seal) {
    auto* context = static_cast<TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (seal) {
        TlsContext::TicketKey key = context->SealingKey();
        const int ivLength = EVP_CIPHER_get_iv_length(EVP_aes_256_cbc());
        if (RAND_bytes(iv, ivLength) != 1 || !UseTicketKey(key, iv, cipher, mac, true)) {
            return 0;  // no ticket this time
        }
        std::memcpy(name, key.Name, sizeof key.Name);
        return 1;
    }
    TlsContext::TicketKey key;
    bool current = false;
    if (!context->OpeningKey(name, key, current)) {
        return 0;  // an unknown or retired key: a full handshake
    }
    if (!UseTicketKey(key, iv, cipher, mac, false)) {
        return -1;
    }
    return current ? 1 : 2;  // 2: a ticket of the previous key is replaced by a new one
}

bool MakeTicketKey(TlsContext::TicketKey& key) {
    key.Made = std::chrono::steady_clock::now();
    return RAND_bytes(key.Name, sizeof key.Name) == 1 && RAND_bytes(key.CipherKey, sizeof key.CipherKey) == 1 &&
           RAND_bytes(key.MacKey, sizeof key.MacKey) == 1;
}

[[noreturn]] void Fail(std::string message) {
    ERR_clear_error();
    throw TlsSetupError(std::move(message));
}

// The settings every port shares; false when the library refuses one.
bool ApplySettings(SSL_CTX* context) {
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE |
                                     SSL_OP_ENABLE_KTLS);
    // Writes return once some records have left, so a write waits for the socket in pieces
    // and may go on from where it stopped; a connection that idles gives its buffers back.
    SSL_CTX_set_mode(context,
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_SERVER);
    SSL_CTX_set_timeout(context, SessionLifetimeSeconds);
    SSL_CTX_set_alpn_select_cb(context, SelectAlpn, nullptr);
    return SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
           SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION) == 1 &&
           SSL_CTX_set_cipher_list(context, Tls12Ciphers) == 1 &&
           SSL_CTX_set1_groups_list(context, KeyExchangeGroups) == 1 &&
           SSL_CTX_set_session_id_context(context, SessionIdContext, sizeof SessionIdContext - 1) == 1 &&
           SSL_CTX_set_tlsext_ticket_key_evp_cb(context, TicketKeyCallback) == 1;
}

}  // namespace

TlsContext::TlsContext() = default;

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

std::shared_ptr<TlsContext> TlsContext::FromPem(std::string_view chainPem, std::string_view keyPem) {
    return Make(chainPem, keyPem, Sources{});
}

std::shared_ptr<TlsContext> TlsContext::FromFiles(const std::string& chainPath, const std::string& keyPath) {
    std::string chain;
    std::string key;
    try {
        chain = platform::ReadWholeFile(chainPath);
    } catch (const platform::FileError&) {
        throw TlsSetupError("Nie można odczytać pliku certyfikatu " + Quoted(chainPath) + ".");
    }
    try {
        key = platform::ReadWholeFile(keyPath);
    } catch (const platform::FileError&) {
        throw TlsSetupError("Nie można odczytać pliku klucza " + Quoted(keyPath) + ".");
    }
    return Make(chain, key, Sources{chainPath, keyPath});
}

std::shared_ptr<TlsContext> TlsContext::Make(std::string_view chainPem, std::string_view keyPem, const Sources& from) {
    ERR_clear_error();
    std::shared_ptr<TlsContext> made(new TlsContext());
    made->context_ = SSL_CTX_new(TLS_server_method());
    if (made->context_ == nullptr || !MakeTicketKey(made->currentTicketKey_) || !ApplySettings(made->context_)) {
        Fail("Nie można przygotować połączeń TLS.");
    }
    SSL_CTX_set_app_data(made->context_, made.get());

    BioPtr chainBio = MemoryBio(chainPem);
    X509Ptr leaf(chainBio ? PEM_read_bio_X509_AUX(chainBio.get(), nullptr, NoPassPhrase, nullptr) : nullptr);
    if (!leaf) {
        Fail(from.ChainPath.empty() ? "Tekst certyfikatu nie zawiera certyfikatu w formacie PEM."
                                    : "Plik " + Quoted(from.ChainPath) + " nie zawiera certyfikatu w formacie PEM.");
    }
    BioPtr keyBio = MemoryBio(keyPem);
    KeyPtr key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, NoPassPhrase, nullptr) : nullptr);
    if (!key) {
        Fail(from.KeyPath.empty()
                 ? "Tekst klucza nie zawiera klucza prywatnego w formacie PEM (bez hasła)."
                 : "Plik " + Quoted(from.KeyPath) + " nie zawiera klucza prywatnego w formacie PEM (bez hasła).");
    }
    if (X509_check_private_key(leaf.get(), key.get()) != 1) {
        Fail("Klucz prywatny nie pasuje do certyfikatu.");
    }
    if (SSL_CTX_use_certificate(made->context_, leaf.get()) != 1 ||
        SSL_CTX_use_PrivateKey(made->context_, key.get()) != 1) {
        // The library's security level refuses it: too short a key, a weak signature.
        Fail("Certyfikat ma zbyt słaby klucz lub podpis, by służyć połączeniom TLS.");
    }
    // The rest of the chain, in the order given, up to the end of the text.
    for (;;) {
        X509Ptr next(PEM_read_bio_X509(chainBio.get(), nullptr, NoPassPhrase, nullptr));
        if (!next) {
            break;
        }
        if (SSL_CTX_add0_chain_cert(made->context_, next.get()) != 1) {
            Fail("Certyfikat pośredni w łańcuchu ma zbyt słaby klucz lub podpis.");
        }
        next.release();  // the context owns it now
    }
    ERR_clear_error();  // the end of the text reads as a failed certificate
    return made;
}

void TlsContext::RotateTicketKeysIfDue() {
    // Only the one key before the current one still opens tickets.
    if (std::chrono::steady_clock::now() - currentTicketKey_.Made >= RotationPeriod) {
        TicketKey next;
        if (MakeTicketKey(next)) {
            previousTicketKey_ = currentTicketKey_;
            hasPreviousTicketKey_ = true;
            currentTicketKey_ = next;
        }
    }
}

TlsContext::TicketKey TlsContext::SealingKey() {
    std::lock_guard<std::mutex> guard(ticketLock_);
    RotateTicketKeysIfDue();
    return currentTicketKey_;
}

bool TlsContext::OpeningKey(const unsigned char* name, TicketKey& key, bool& current) {
    std::lock_guard<std::mutex> guard(ticketLock_);
    RotateTicketKeysIfDue();
    if (std::memcmp(name, currentTicketKey_.Name, sizeof currentTicketKey_.Name) == 0) {
        key = currentTicketKey_;
        current = true;
        return true;
    }
    if (hasPreviousTicketKey_ && std::memcmp(name, previousTicketKey_.Name, sizeof previousTicketKey_.Name) == 0) {
        key = previousTicketKey_;
        current = false;
        return true;
    }
    return false;
}

}  // namespace tolvex::http
